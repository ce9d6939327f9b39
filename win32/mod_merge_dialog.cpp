// The Win32 apply-mod dialog.

#include "win32/mod_merge_dialog.h"

#include <algorithm>

#include "platform/utf16.h"
#include "win32/list_rows.h"
#include "win32/main_window.h"

namespace velmoran::win32 {
namespace {

// Shows a ModMergeDialog in a modal window: the ModMergeDialog holds the paths and the model read
// from them, the window its layout and whether the mod was applied. The constructor builds the
// controls, then Run handles messages until EndModal. Commands go through OnCommand, which finds
// the control's table entry, to Press or ReadSources. These hand the edit boxes' text to the
// ModMergeDialog and call ShowModel, which refills the counts, the list and the side buttons. List
// rows keep no text: DrawRow asks for it by index when a row is painted.
constexpr wchar_t kDialogClass[] = L"VelmoranModMerge";

// The id of the control at `index` of kModMergeControls.
int IdAt(size_t index) {
    // One plain signature to pass to CreateDialogControls, since ModMergeId is overloaded on index
    // and name.
    return ModMergeId(index);
}

// A category's position here is its offset from kChanges0 in ShowModel, so kDefinitions at 1 is
// shown in the control with id kChanges0 + 1. Reordering one without the other mislabels the
// counts.
constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

}  // namespace

ModMergeWindow::ModMergeWindow(ModMergeDialog& dialog, HWND owner,
                               std::function<HFONT(LayoutFont)> fonts)
    : dialog_(dialog), owner_(owner), fonts_(std::move(fonts)) {
    dpi_ = owner ? WindowDpi(owner) : WindowDpi(nullptr);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    RECT rect{0, 0, Scale(kModMergeWidth, dpi_), Scale(kModMergeHeight, dpi_)};
    ::AdjustWindowRectEx(&rect, style, FALSE, WS_EX_DLGMODALFRAME);
    // AdjustWindowRectEx moves left and top below zero for the frame, so the outer size is the
    // difference of the edges, not right and bottom alone.
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // Over the owner, at its top-left corner, inside the work area of its monitor.
    RECT at{};
    if (owner)
        ::GetWindowRect(owner, &at);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // If the monitor cannot be asked, the window keeps its full size and the owner's corner.
    if (::GetMonitorInfoW(::MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The size is cut first, so that the upper bound of each clamp is not below its lower one.
        // With a work area from 0 to 1920, a width of 800 and an owner at 1500, left becomes 1120.
        width = std::min<int>(width, work.right - work.left);
        height = std::min<int>(height, work.bottom - work.top);
        at.left = std::clamp<LONG>(at.left, work.left, work.right - width);
        at.top = std::clamp<LONG>(at.top, work.top, work.bottom - height);
    }
    Create(kDialogClass, WS_EX_DLGMODALFRAME,
           Utf8ToWide(std::string(kModMergeTitle.In(dialog_.language()))), style,
           POINT{at.left, at.top}, SIZE{width, height}, owner);
    try {
        // A constructor that throws does not run its own destructor, so the window is destroyed
        // here, while the members its messages use still exist.
        CreateControls();
    } catch (...) {
        Destroy();
        throw;
    }
}

void ModMergeWindow::CreateControls() {
    // Made in the table's order, which is its tab order, with each label just before the
    // control its access key goes to. The fields and labels take the window's font.
    std::vector<size_t> order(kModMergeControls.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    CreateDialogControls(hwnd(), kModMergeControls, order, IdAt, Command::kModApply,
                         dialog_.language(), dpi_, fonts_);
    ::SetWindowTextW(::GetDlgItem(hwnd(), kModField), Utf8ToWide(dialog_.modPath()).c_str());
    ::SetWindowTextW(::GetDlgItem(hwnd(), kOriginalField),
                     Utf8ToWide(dialog_.originalPath()).c_str());
    // The list must exist before its row height can be fitted; until then WM_MEASUREITEM is
    // answered with the initial 16.
    rowHeight_ = FitRowHeight(::GetDlgItem(hwnd(), kConflicts), dpi_);
    ShowModel();
}

bool ModMergeWindow::Run() {
    RunModal(owner_, ::GetDlgItem(hwnd(), ModMergeId(kModMergeFocus)),
             [this](const MSG& msg) { return PreTranslate(msg); });
    // Set only by Press, from the result of ApplyPressed, so cancelling or closing gives false.
    return applied_;
}

bool ModMergeWindow::PreTranslate(const MSG& msg) {
    // Only keys sent to a direct child of the dialog go on, so the id below is one within this
    // window.
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN || ::GetParent(msg.hwnd) != hwnd())
        return false;
    const int id = ::GetDlgCtrlID(msg.hwnd);
    for (size_t i = 0; i < kModMergeControls.size(); ++i) {
        const ControlLayout& entry = kModMergeControls[i];
        // Enter on the apply button is left to the dialog manager, which sends IDOK for it.
        if (ModMergeId(i) == id && entry.kind == ControlKind::kButton &&
            entry.command != Command::kModApply) {
            Press(entry.command);
            return true;
        }
    }
    return false;
}

std::string ModMergeWindow::FieldText(int id) const {
    HWND edit = ::GetDlgItem(hwnd(), id);
    // GetWindowTextW counts the terminator in the buffer size, hence one more. "abc" needs a
    // buffer of 4 and is cut back to the 3 characters copied; an empty field gives an empty
    // string.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return WideToUtf8(text);
}

void ModMergeWindow::ReadSources() {
    // Both texts are passed, whichever field was left, and the window is then refilled from the
    // resulting model.
    dialog_.FieldsEdited(FieldText(kModField), FieldText(kOriginalField));
    ShowModel();
}

void ModMergeWindow::ShowModel() {
    // Null is a normal state: the counts are blank, the list is empty and the side buttons are
    // disabled.
    const ModMergeModel* model = dialog_.model();
    for (size_t i = 0; i < std::size(kCategories); ++i) {
        ::SetWindowTextW(::GetDlgItem(hwnd(), kChanges0 + static_cast<int>(i)),
                         model ? Utf8ToWide(model->ChangesText(kCategories[i])).c_str() : L"");
    }
    HWND list = ::GetDlgItem(hwnd(), kConflicts);
    const size_t count = model ? model->ConflictCount() : 0;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(list, LB_SETCOUNT, count, 0);
    // The reset dropped the selection, so the first row is selected again and the side buttons
    // have a row to act on.
    if (count > 0) {
        ::SendMessageW(list, LB_SETSEL, TRUE, 0);
        ::SendMessageW(list, LB_SETCARETINDEX, 0, FALSE);
    }
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    for (const Command command : {Command::kModKeepMine, Command::kModTakeOthers}) {
        for (size_t i = 0; i < kModMergeControls.size(); ++i) {
            if (kModMergeControls[i].command == command)
                ::EnableWindow(::GetDlgItem(hwnd(), ModMergeId(i)), count > 0);
        }
    }
}

void ModMergeWindow::SetSelectedSides(MergeSide side) {
    ModMergeModel* model = dialog_.model();
    if (model == nullptr)
        return;
    HWND list = ::GetDlgItem(hwnd(), kConflicts);
    const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
    // The list answers an error with -1, which would become a huge size without the clamp to 0.
    std::vector<int> rows(static_cast<size_t>(std::max<LRESULT>(count, 0)));
    const LRESULT got = count > 0 ? ::SendMessageW(list, LB_GETSELITEMS, rows.size(),
                                                   reinterpret_cast<LPARAM>(rows.data()))
                                  : 0;
    // Only the entries the list really filled in are kept.
    rows.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    // A row's index is its conflict's index, as in DrawRow. The selection stays, and the repaint
    // fetches the new text.
    for (const int row : rows)
        model->SetSide(static_cast<size_t>(row), side);
    ::InvalidateRect(list, nullptr, FALSE);
}

LRESULT ModMergeWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(rowHeight_);
            return TRUE;
        case WM_DRAWITEM:
            DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_CLOSE:
            EndModal();
            return 0;
        default:
            return Default(message, wParam, lParam);
    }
}

// Ids outside the table are ignored, and so are notifications from controls that are neither edit
// boxes nor buttons.
void ModMergeWindow::OnCommand(int id, int code) {
    for (size_t i = 0; i < kModMergeControls.size(); ++i) {
        if (ModMergeId(i) != id)
            continue;
        const ControlLayout& entry = kModMergeControls[i];
        if (entry.kind == ControlKind::kEdit && code == EN_KILLFOCUS) {
            // Leaving a changed field reads the sources once both are filled.
            ReadSources();
        } else if (entry.kind == ControlKind::kButton && code == BN_CLICKED) {
            // Also Enter and Esc through the dialog manager, which send no code.
            Press(entry.command);
        }
        return;
    }
}

void ModMergeWindow::Press(Command command) {
    if (command == Command::kModBrowse || command == Command::kModOriginalBrowse) {
        const bool mod = command == Command::kModBrowse;
        if (!(mod ? dialog_.BrowseMod() : dialog_.BrowseOriginal()))
            return;
        ::SetWindowTextW(::GetDlgItem(hwnd(), mod ? kModField : kOriginalField),
                         Utf8ToWide(mod ? dialog_.modPath() : dialog_.originalPath()).c_str());
        // Setting the text from code sends no EN_KILLFOCUS, so the sources must be read
        // explicitly.
        ReadSources();
    } else if (command == Command::kModKeepMine || command == Command::kModTakeOthers) {
        SetSelectedSides(command == Command::kModKeepMine ? MergeSide::kMine : MergeSide::kOthers);
    } else if (command == Command::kModApply) {
        // The fields are read afresh, because Enter in an edit box applies without moving the
        // focus, and so without the EN_KILLFOCUS that calls ReadSources.
        applied_ = dialog_.ApplyPressed(FieldText(kModField), FieldText(kOriginalField));
        ShowModel();
        // When nothing was applied, the dialog stays open with the refreshed model for another
        // try.
        if (applied_)
            EndModal();
    } else if (command == Command::kModCancel) {
        EndModal();
    }
}

void ModMergeWindow::DrawRow(const DRAWITEMSTRUCT& item) {
    DrawListRow(item, Utf8ToWide(dialog_.ConflictRow(item.itemID)),
                reinterpret_cast<HFONT>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)), dpi_,
                true);
}

}  // namespace velmoran::win32
