// The Win32 import-from-scene dialog.

#include "win32/scene_import_dialog.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/utf16.h"
#include "win32/list_rows.h"
#include "win32/main_window.h"

namespace velmoran::win32 {
namespace {

constexpr wchar_t kDialogClass[] = L"VelmoranSceneImport";
// Control ids: the layout's index plus this, except the two buttons, which are the dialog's
// IDOK and IDCANCEL, so that Enter and Esc press them.
constexpr int kFirstId = 300;
HWND g_current = nullptr;

int IdOf(size_t index) {
    const Command command = kSceneImportControls[index].command;
    if (command == Command::kSceneImportApply)
        return IDOK;
    if (command == Command::kSceneImportCancel)
        return IDCANCEL;
    return kFirstId + static_cast<int>(index);
}

// The window class and styles of an entry; the first category button starts the group and is
// its one tab stop.
void ClassOf(const ControlLayout& entry, bool firstRadio, const wchar_t*& name, DWORD& style,
             DWORD& exStyle) {
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD tabStop = entry.tabPosition != kNoTabStop ? WS_TABSTOP : 0;
    exStyle = 0;
    switch (entry.kind) {
        case ControlKind::kList:
            name = L"LISTBOX";
            style = child | tabStop | WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED |
                    LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
            exStyle = WS_EX_CLIENTEDGE;
            return;
        case ControlKind::kRadioButton:
            name = L"BUTTON";
            style = child | BS_AUTORADIOBUTTON | (firstRadio ? WS_GROUP | WS_TABSTOP : 0);
            return;
        case ControlKind::kEdit:
            name = L"EDIT";
            style = child | tabStop | WS_GROUP | ES_AUTOHSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            return;
        case ControlKind::kButton:
            name = L"BUTTON";
            style =
                child | tabStop | WS_GROUP |
                (entry.command == Command::kSceneImportApply ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            return;
        default:
            name = L"STATIC";
            style = child | SS_LEFT | SS_NOPREFIX;
            return;
    }
}

}  // namespace

HWND SceneImportDialog::Current() {
    return g_current;
}

SceneImportDialog::SceneImportDialog(SceneImportModel& model, HWND owner,
                                     std::function<HFONT(LayoutFont)> fonts, UINT dpi)
    : model_(model), owner_(owner), fonts_(std::move(fonts)) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW window{};
        window.cbSize = sizeof window;
        window.lpfnWndProc = WindowProc;
        window.hInstance = instance;
        window.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window.lpszClassName = kDialogClass;
        ::RegisterClassExW(&window);
        registered = true;
    }
    // The owner's layout scale, which fits its work area; the dialog is smaller than the main
    // window, so it fits there too.
    dpi_ = dpi != 0 ? dpi : WindowDpi(owner);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT rect{0, 0, Scale(kSceneImportWidth, dpi_), Scale(kSceneImportHeight, dpi_)};
    ::AdjustWindowRectEx(&rect, style, FALSE, WS_EX_DLGMODALFRAME);
    // Over the owner, at its top-left corner.
    RECT at{};
    if (owner)
        ::GetWindowRect(owner, &at);
    hwnd_ = ::CreateWindowExW(
        WS_EX_DLGMODALFRAME, kDialogClass,
        Utf8ToWide(std::string(kSceneImportTitle.In(model_.language()))).c_str(), style, at.left,
        at.top, rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, instance, this);
    if (!hwnd_)
        throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
    // Created in the tab order, so that the dialog manager's order is the layout's.
    std::vector<size_t> order(kSceneImportControls.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [](size_t a, size_t b) {
        const auto position = [](size_t i) {
            const int tab = kSceneImportControls[i].tabPosition;
            return tab == kNoTabStop ? 1000 : tab;
        };
        return position(a) < position(b);
    });
    controls_.assign(kSceneImportControls.size(), nullptr);
    bool firstRadio = true;
    for (const size_t i : order) {
        const ControlLayout& entry = kSceneImportControls[i];
        const wchar_t* name = nullptr;
        DWORD controlStyle = 0;
        DWORD exStyle = 0;
        ClassOf(entry, entry.kind == ControlKind::kRadioButton && firstRadio, name, controlStyle,
                exStyle);
        if (entry.kind == ControlKind::kRadioButton)
            firstRadio = false;
        HWND child = ::CreateWindowExW(
            exStyle, name, Utf8ToWide(std::string(TextIn(entry, model_.language()))).c_str(),
            controlStyle, Scale(entry.rect.x, dpi_), Scale(entry.rect.y, dpi_),
            Scale(entry.rect.width, dpi_), Scale(entry.rect.height, dpi_), hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(i))), instance, nullptr);
        if (!child)
            throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
        HFONT font = fonts_ ? fonts_(entry.font) : nullptr;
        if (!font)
            font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (entry.kind == ControlKind::kRadioButton &&
            CategoryOfCommand(entry.command) == model_.category())
            ::SendMessageW(child, BM_SETCHECK, BST_CHECKED, 0);
        controls_[i] = child;
    }
    // The list's rows are as tall as its font asks.
    HWND list = Control("ImportList");
    HDC dc = ::GetDC(list);
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
    rowHeight_ = std::max<int>(1, metrics.tmHeight + Scale(1, dpi_));
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, rowHeight_);
    ScrollWholeList(list);
    ShowRows();
    FitInto(WorkAreaNear(owner ? owner : hwnd_));
}

void SceneImportDialog::FitInto(const ScreenRect& work) {
    RECT frame{};
    ::GetWindowRect(hwnd_, &frame);
    RECT at{frame.left, frame.top, 0, 0};
    if (owner_)
        ::GetWindowRect(owner_, &at);
    const ScreenRect placed =
        PlaceOnScreen({at.left, at.top, frame.right - frame.left, frame.bottom - frame.top}, work);
    ::SetWindowPos(hwnd_, nullptr, placed.left, placed.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SceneImportDialog::~SceneImportDialog() {
    if (g_current == hwnd_)
        g_current = nullptr;
    if (owner_)
        ::EnableWindow(owner_, TRUE);
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

HWND SceneImportDialog::Control(std::string_view name) const {
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        if (kSceneImportControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

bool SceneImportDialog::Run() {
    g_current = hwnd_;
    if (owner_)
        ::EnableWindow(owner_, FALSE);
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetFocus(Control("ImportList"));
    MSG msg{};
    while (!done_ && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (PreTranslate(msg))
            continue;
        if (!::IsDialogMessageW(hwnd_, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (msg.message == WM_QUIT)
        ::PostQuitMessage(static_cast<int>(msg.wParam));
    // The owner takes input again before this window goes, so that it gets the activation.
    if (owner_)
        ::EnableWindow(owner_, TRUE);
    ::ShowWindow(hwnd_, SW_HIDE);
    g_current = nullptr;
    return imported_;
}

RowRanges SceneImportDialog::SelectedRanges() const {
    HWND list = Control("ImportList");
    const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    const LRESULT got = count > 0 ? ::SendMessageW(list, LB_GETSELITEMS, rows.size(),
                                                   reinterpret_cast<LPARAM>(rows.data()))
                                  : 0;
    rows.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    // The list gives the rows ascending: runs of neighbours become one range each.
    RowRanges ranges;
    for (const int row : rows) {
        const auto at = static_cast<size_t>(row);
        if (!ranges.empty() && ranges.back().first + ranges.back().count == at)
            ++ranges.back().count;
        else
            ranges.push_back({at, 1});
    }
    return ranges;
}

void SceneImportDialog::SelectionChanged() {
    const bool any = ::SendMessageW(Control("ImportList"), LB_GETSELCOUNT, 0, 0) > 0;
    ::EnableWindow(Control("ImportApply"), any ? TRUE : FALSE);
}

bool SceneImportDialog::PreTranslate(const MSG& msg) {
    // Enter on "Отмена" is "Отмена": the dialog manager would send the default button's
    // command for a button that is not the default one.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
        msg.hwnd == Control("ImportCancel")) {
        Finish(false);
        return true;
    }
    // Ctrl+A on the list selects every row, as on the main window's list.
    if (msg.message == WM_KEYDOWN && msg.wParam == 'A' && ::GetKeyState(VK_CONTROL) < 0 &&
        msg.hwnd == Control("ImportList")) {
        const LRESULT rows = ::SendMessageW(msg.hwnd, LB_GETCOUNT, 0, 0);
        if (rows > 0)
            ::SendMessageW(msg.hwnd, LB_SELITEMRANGEEX, 0, rows - 1);
        SelectionChanged();
        return true;
    }
    return false;
}

void SceneImportDialog::Finish(bool imported) {
    if (imported)
        model_.AcceptRanges(SelectedRanges());
    imported_ = imported;
    done_ = true;
}

void SceneImportDialog::ShowRows() {
    HWND list = Control("ImportList");
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(list, LB_SETCOUNT, model_.RowCount(), 0);
    // What was selected in this category when it was left comes back; the caret and the
    // anchor start on the first row (or the first selected one), so that Shift+End selects
    // from there without Home first.
    for (const RowRange& range : model_.Selection())
        ::SendMessageW(list, LB_SELITEMRANGEEX, range.first, range.first + range.count - 1);
    if (model_.RowCount() > 0) {
        const size_t first = model_.Selection().empty() ? 0 : model_.Selection().front().first;
        ::SendMessageW(list, LB_SETANCHORINDEX, first, 0);
        ::SendMessageW(list, LB_SETCARETINDEX, first, FALSE);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    ::SetWindowTextW(Control("ImportCount"), Utf8ToWide(model_.CountText()).c_str());
    SelectionChanged();
}

LRESULT CALLBACK SceneImportDialog::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SceneImportDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    self->hwnd_ = hwnd;  // also for the messages that come before CreateWindowEx returns
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        // A row that cannot be painted stays blank; nothing here changes the scene.
        return 0;
    }
}

LRESULT SceneImportDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(rowHeight_);
            return TRUE;
        case WM_DRAWITEM:
            DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CLOSE:
            Finish(false);
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

void SceneImportDialog::Command(int id, int code) {
    if (id == IDOK || id == IDCANCEL) {
        // Enter while nothing is chosen presses nothing: "Импортировать" is greyed out.
        SelectionChanged();
        if (id == IDOK && !::IsWindowEnabled(Control("ImportApply")))
            return;
        if (code == BN_CLICKED || code == 0)
            Finish(id == IDOK);
        return;
    }
    const int index = id - kFirstId;
    if (index < 0 || index >= static_cast<int>(kSceneImportControls.size()))
        return;
    const ControlLayout& entry = kSceneImportControls[static_cast<size_t>(index)];
    if (entry.kind == ControlKind::kList && code == LBN_SELCHANGE) {
        SelectionChanged();
    } else if (entry.kind == ControlKind::kRadioButton && code == BN_CLICKED) {
        if (const auto category = CategoryOfCommand(entry.command);
            category && model_.CategoryClick(*category, SelectedRanges()))
            ShowRows();
    } else if (entry.kind == ControlKind::kEdit && code == EN_CHANGE) {
        HWND edit = controls_[static_cast<size_t>(index)];
        std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<size_t>(
            ::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        if (const auto row = model_.SearchChanged(WideToUtf8(text))) {
            HWND list = Control("ImportList");
            if (::SendMessageW(list, LB_GETCARETINDEX, 0, 0) != static_cast<LRESULT>(*row)) {
                ::SendMessageW(list, LB_SETCARETINDEX, *row, FALSE);
                ::InvalidateRect(list, nullptr, FALSE);
            }
        }
    }
}

void SceneImportDialog::DrawRow(const DRAWITEMSTRUCT& item) {
    // The caret's mark stays without the focus, so that a found row is seen.
    DrawListRow(item, Utf8ToWide(model_.RowText(item.itemID)),
                reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)), dpi_,
                true);
}

}  // namespace velmoran::win32
