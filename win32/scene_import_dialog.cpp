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
int IdOf(size_t index) {
    return SceneImportId(index);
}

}  // namespace

SceneImportDialog::SceneImportDialog(SceneImportModel& model, HWND owner,
                                     std::function<HFONT(LayoutFont)> fonts, UINT dpi)
    : model_(model), owner_(owner), fonts_(std::move(fonts)) {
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
    Create(kDialogClass, WS_EX_DLGMODALFRAME,
           Utf8ToWide(std::string(kSceneImportTitle.In(model_.language()))), style,
           POINT{at.left, at.top}, SIZE{rect.right - rect.left, rect.bottom - rect.top}, owner);
    try {
        CreateControls();
    } catch (...) {
        Destroy();
        throw;
    }
}

void SceneImportDialog::CreateControls() {
    // Created in the tab order, so that the dialog manager's order is the layout's; the
    // controls without a tab stop come last.
    std::vector<size_t> order(kSceneImportTabOrder.begin(), kSceneImportTabOrder.end());
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        if (kSceneImportControls[i].tabPosition == kNoTabStop)
            order.push_back(i);
    }
    controls_ =
        CreateDialogControls(hwnd(), kSceneImportControls, order, IdOf,
                             velmoran::Command::kSceneImportApply, model_.language(), dpi_, fonts_);
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        const ControlLayout& entry = kSceneImportControls[i];
        if (entry.kind == ControlKind::kRadioButton &&
            CategoryOfCommand(entry.command) == model_.category())
            ::SendMessageW(controls_[i], BM_SETCHECK, BST_CHECKED, 0);
    }
    HWND list = Control("ImportList");
    rowHeight_ = FitRowHeight(list, dpi_);
    ScrollWholeList(list);
    ShowRows();
    FitInto(WorkAreaNear(owner_ ? owner_ : hwnd()));
}

void SceneImportDialog::FitInto(const ScreenRect& work) {
    RECT frame{};
    ::GetWindowRect(hwnd(), &frame);
    RECT at{frame.left, frame.top, 0, 0};
    if (owner_)
        ::GetWindowRect(owner_, &at);
    const ScreenRect placed =
        PlaceOnScreen({at.left, at.top, frame.right - frame.left, frame.bottom - frame.top}, work);
    ::SetWindowPos(hwnd(), nullptr, placed.left, placed.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SceneImportDialog::Control(std::string_view name) const {
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        if (kSceneImportControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

bool SceneImportDialog::Run() {
    RunModal(owner_, Control(kSceneImportFocus),
             [this](const MSG& msg) { return PreTranslate(msg); });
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
    EndModal();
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
            return Default(message, wParam, lParam);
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
    const int index = id - kFirstSceneImportId;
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
