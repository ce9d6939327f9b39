// The Win32 apply-mod dialog.

#include "win32/mod_merge_dialog.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/utf16.h"
#include "win32/list_rows.h"
#include "win32/main_window.h"

namespace velmoran::win32 {
namespace {

constexpr wchar_t kDialogClass[] = L"VelmoranModMerge";
constexpr int kWidth = 420;
constexpr int kHeight = 404;
HWND g_current = nullptr;

constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

// One control: its id, window class, styles, place at 96 dpi and caption in both languages.
struct Control {
    int id;
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    const char* russian;
    const char* english;
};

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// In the tab order.
const Control kControls[] = {
    {ModMergeWindow::kModLabel, L"STATIC", kChild | SS_LEFT, 0, 8, 8, 404, 14, "&Сцена мода:",
     "&Mod's scene:"},
    {ModMergeWindow::kModField, L"EDIT", kChild | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE, 8, 24, 320, 21, "", ""},
    {ModMergeWindow::kModBrowse, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0,
     334, 23, 78, 23, "Обзор...", "Browse..."},
    {ModMergeWindow::kOriginalLabel, L"STATIC", kChild | SS_LEFT, 0, 8, 52, 404, 14,
     "&Оригинал, из которого сделан мод:", "&Original the mod was made from:"},
    {ModMergeWindow::kOriginalField, L"EDIT", kChild | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL,
     WS_EX_CLIENTEDGE, 8, 68, 320, 21, "", ""},
    {ModMergeWindow::kOriginalBrowse, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON,
     0, 334, 67, 78, 23, "Обзор...", "Browse..."},
    {ModMergeWindow::kChanges0, L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0, 8, 98, 404, 15, "",
     ""},
    {ModMergeWindow::kChanges1, L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0, 8, 114, 404, 15,
     "", ""},
    {ModMergeWindow::kChanges2, L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0, 8, 130, 404, 15,
     "", ""},
    {ModMergeWindow::kChanges3, L"STATIC", kChild | SS_LEFT | SS_NOPREFIX, 0, 8, 146, 404, 15,
     "", ""},
    {ModMergeWindow::kConflictsLabel, L"STATIC", kChild | SS_LEFT, 0, 8, 166, 404, 14,
     "&Конфликты:", "&Conflicts:"},
    {ModMergeWindow::kConflicts, L"LISTBOX",
     kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED |
         LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
     WS_EX_CLIENTEDGE, 8, 182, 404, 150, "", ""},
    {ModMergeWindow::kKeepMine, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, 8,
     340, 160, 23, "Оставить &эту сцену", "Keep &this scene"},
    {ModMergeWindow::kTakeOthers, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0,
     174, 340, 160, 23, "Взять из &мода", "Take from the &mod"},
    {ModMergeWindow::kApply, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 226,
     373, 90, 23, "Применить", "Apply"},
    {ModMergeWindow::kCancel, L"BUTTON", kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0, 322,
     373, 90, 23, "Отмена", "Cancel"},
};

}  // namespace

HWND ModMergeWindow::Current() {
    return g_current;
}

const char* ModMergeWindow::Say(const char* russian, const char* english) const {
    return dialog_.language() == Language::kEnglish ? english : russian;
}

ModMergeWindow::ModMergeWindow(ModMergeDialog& dialog, HWND owner,
                               std::function<HFONT(LayoutFont)> fonts)
    : dialog_(dialog), owner_(owner), fonts_(std::move(fonts)) {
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
    dpi_ = owner ? WindowDpi(owner) : WindowDpi(nullptr);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT rect{0, 0, Scale(kWidth, dpi_), Scale(kHeight, dpi_)};
    ::AdjustWindowRectEx(&rect, style, FALSE, WS_EX_DLGMODALFRAME);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // Over the owner, at its top-left corner, inside the work area of its monitor.
    RECT at{};
    if (owner)
        ::GetWindowRect(owner, &at);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        width = std::min<int>(width, work.right - work.left);
        height = std::min<int>(height, work.bottom - work.top);
        at.left = std::clamp<LONG>(at.left, work.left, work.right - width);
        at.top = std::clamp<LONG>(at.top, work.top, work.bottom - height);
    }
    hwnd_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kDialogClass,
                              Utf8ToWide(Say("Применить мод", "Apply Mod")).c_str(), style,
                              at.left, at.top, width, height, owner, nullptr, instance, this);
    if (!hwnd_)
        throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
    HFONT font = fonts_ ? fonts_(LayoutFont::kWindow) : nullptr;
    if (!font)
        font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (const Control& entry : kControls) {
        std::string text = Say(entry.russian, entry.english);
        if (entry.id == kModField)
            text = dialog_.modPath();
        else if (entry.id == kOriginalField)
            text = dialog_.originalPath();
        HWND child = ::CreateWindowExW(
            entry.exStyle, entry.className, Utf8ToWide(text).c_str(), entry.style,
            Scale(entry.x, dpi_), Scale(entry.y, dpi_), Scale(entry.width, dpi_),
            Scale(entry.height, dpi_), hwnd_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
        if (!child)
            throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // The list's rows are as tall as its font asks.
    HWND list = ::GetDlgItem(hwnd_, kConflicts);
    HDC dc = ::GetDC(list);
    HGDIOBJ previous = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
    rowHeight_ = std::max<int>(1, metrics.tmHeight + Scale(1, dpi_));
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, rowHeight_);
    ShowModel();
}

ModMergeWindow::~ModMergeWindow() {
    if (g_current == hwnd_)
        g_current = nullptr;
    if (owner_)
        ::EnableWindow(owner_, TRUE);
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

bool ModMergeWindow::Run() {
    g_current = hwnd_;
    if (owner_)
        ::EnableWindow(owner_, FALSE);
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetFocus(::GetDlgItem(hwnd_, kModField));
    MSG msg{};
    while (!done_ && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Enter on a button presses that button: the dialog manager would send the default
        // button's command for one that is not the default, and "Отмена" must never apply.
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && ::GetParent(msg.hwnd) == hwnd_) {
            const int id = ::GetDlgCtrlID(msg.hwnd);
            if (id == kCancel || id == kModBrowse || id == kOriginalBrowse || id == kKeepMine ||
                id == kTakeOthers) {
                Command(id, BN_CLICKED);
                continue;
            }
        }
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
    return applied_;
}

std::string ModMergeWindow::FieldText(int id) const {
    HWND edit = ::GetDlgItem(hwnd_, id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return WideToUtf8(text);
}

void ModMergeWindow::ReadSources() {
    dialog_.SetModPath(FieldText(kModField));
    dialog_.SetOriginalPath(FieldText(kOriginalField));
    std::pair<std::string, std::string> paths{dialog_.modPath(), dialog_.originalPath()};
    if (dialog_.model() == nullptr && !paths.first.empty() && !paths.second.empty() &&
        paths != tried_) {
        tried_ = std::move(paths);
        dialog_.Read();
    }
    ShowModel();
}

void ModMergeWindow::ShowModel() {
    const ModMergeModel* model = dialog_.model();
    for (size_t i = 0; i < std::size(kCategories); ++i) {
        ::SetWindowTextW(::GetDlgItem(hwnd_, kChanges0 + static_cast<int>(i)),
                         model ? Utf8ToWide(model->ChangesText(kCategories[i])).c_str() : L"");
    }
    HWND list = ::GetDlgItem(hwnd_, kConflicts);
    const size_t count = model ? model->ConflictCount() : 0;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(list, LB_SETCOUNT, count, 0);
    if (count > 0) {
        ::SendMessageW(list, LB_SETSEL, TRUE, 0);
        ::SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    ::EnableWindow(::GetDlgItem(hwnd_, kKeepMine), count > 0);
    ::EnableWindow(::GetDlgItem(hwnd_, kTakeOthers), count > 0);
}

std::string ModMergeWindow::RowText(size_t row) const {
    const ModMergeModel* model = dialog_.model();
    if (model == nullptr || row >= model->ConflictCount())
        return {};
    const char* side = model->side(row) == MergeSide::kMine ? Say("[эта сцена] ", "[this scene] ")
                                                            : Say("[мод] ", "[the mod] ");
    return side + model->ConflictText(row);
}

void ModMergeWindow::SetSelectedSides(MergeSide side) {
    ModMergeModel* model = dialog_.model();
    if (model == nullptr)
        return;
    HWND list = ::GetDlgItem(hwnd_, kConflicts);
    const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    const LRESULT got = count > 0 ? ::SendMessageW(list, LB_GETSELITEMS, rows.size(),
                                                   reinterpret_cast<LPARAM>(rows.data()))
                                  : 0;
    rows.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    for (const int row : rows)
        model->SetSide(static_cast<size_t>(row), side);
    ::InvalidateRect(list, nullptr, FALSE);
}

LRESULT CALLBACK ModMergeWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ModMergeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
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

LRESULT ModMergeWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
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
            done_ = true;
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

void ModMergeWindow::Command(int id, int code) {
    switch (id) {
        case kApply: {
            if (code != BN_CLICKED && code != 0)
                return;
            // Fields typed but not yet read are read first and shown; the next press applies.
            const bool wasRead = dialog_.model() != nullptr;
            ReadSources();
            if (wasRead && dialog_.model() != nullptr) {
                applied_ = true;
                done_ = true;
            }
            return;
        }
        case kCancel:
            if (code == BN_CLICKED || code == 0)
                done_ = true;
            return;
        case kModBrowse:
        case kOriginalBrowse: {
            if (code != BN_CLICKED)
                return;
            const bool mod = id == kModBrowse;
            if (!(mod ? dialog_.BrowseMod() : dialog_.BrowseOriginal()))
                return;
            ::SetWindowTextW(::GetDlgItem(hwnd_, mod ? kModField : kOriginalField),
                             Utf8ToWide(mod ? dialog_.modPath() : dialog_.originalPath()).c_str());
            tried_ = {};
            ReadSources();
            return;
        }
        case kModField:
        case kOriginalField:
            // Leaving a changed field reads the sources once both are filled.
            if (code == EN_KILLFOCUS)
                ReadSources();
            return;
        case kKeepMine:
        case kTakeOthers:
            if (code == BN_CLICKED)
                SetSelectedSides(id == kKeepMine ? MergeSide::kMine : MergeSide::kOthers);
            return;
        default:
            return;
    }
}

void ModMergeWindow::DrawRow(const DRAWITEMSTRUCT& item) {
    DrawListRow(item, Utf8ToWide(RowText(item.itemID)),
                reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)), dpi_,
                true);
}

}  // namespace velmoran::win32
