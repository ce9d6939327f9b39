// The base of the editor's Win32 windows.

#include "win32/window_base.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

#include "editor/dialogs.h"
#include "platform/error.h"
#include "platform/utf16.h"

namespace velmoran::win32 {
namespace {

// Posted to a window that kept errors: they are shown when the message loop takes it.
constexpr UINT kShowKeptErrors = WM_APP + 1;

}  // namespace

// By now the derived part is gone and Handle is pure virtual again, so the window must not reach
// this object; Destroy detaches it first.
WindowBase::~WindowBase() {
    Destroy();
}

void WindowBase::Create(const wchar_t* className, DWORD exStyle, const std::wstring& title,
                        DWORD style, POINT at, SIZE size, HWND owner, HMENU menu, HICON icon) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW known{};
    known.cbSize = sizeof known;
    // A later window of the same class name finds the class registered and shares it, including
    // the icon given the first time.
    if (!::GetClassInfoExW(instance, className, &known)) {
        WNDCLASSEXW window{};
        window.cbSize = sizeof window;
        window.lpfnWndProc = Procedure;
        window.hInstance = instance;
        window.hIcon = icon;
        window.hIconSm = icon;
        window.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // Windows takes a system colour as a class brush only as its index plus one.
        window.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window.lpszClassName = className;
        ::RegisterClassExW(&window);
    }
    // `this` comes back in WM_NCCREATE, where Procedure attaches it. hwnd_ is therefore set during
    // this call, and `made` serves only to tell failure.
    const HWND made = ::CreateWindowExW(exStyle, className, title.c_str(), style, at.x, at.y,
                                        size.cx, size.cy, owner, menu, instance, this);
    if (!made)
        throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
}

void WindowBase::CreateAsDialog(DWORD style, HWND owner) {
    // A dialog template without controls: DLGTEMPLATE, then no menu, the default class and
    // an empty title (three WORDs); DLGTEMPLATE's DWORDs align it.
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } dialog{};
    dialog.header.style = style;
    // Set before the window is made, because WM_INITDIALOG already runs through Dispatch and
    // Default during the creation call, and both answer differently for a dialog.
    dialog_ = true;
    if (!::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), &dialog.header, owner,
                                      DialogProcedure, reinterpret_cast<LPARAM>(this)))
        throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
}

// Safe to call twice: hwnd_ is cleared first, so a second call finds nothing to do. With the user
// data cleared too, the messages sent by DestroyWindow find no object and take the default course,
// and Dispatch does not see WM_NCDESTROY.
void WindowBase::Destroy() noexcept {
    if (hwnd_) {
        const HWND going = std::exchange(hwnd_, nullptr);
        ::SetWindowLongPtrW(going, GWLP_USERDATA, 0);
        ::DestroyWindow(going);
    }
}

LRESULT WindowBase::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    // A dialog's own procedure takes what its dialog procedure leaves.
    return dialog_ ? FALSE : ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void WindowBase::ShowError(const std::string& message) {
    ::MessageBoxW(hwnd_, Utf8ToWide(message).c_str(), Utf8ToWide(kAppTitle).c_str(),
                  MB_OK | MB_ICONSTOP);
}

void WindowBase::Attach(WindowBase* self, HWND hwnd) {
    self->hwnd_ = hwnd;  // also for the messages that come before the window is made
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
}

LRESULT CALLBACK WindowBase::Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept {
    // The messages that come before WM_NCCREATE find no object and go to DefWindowProcW below.
    if (message == WM_NCCREATE)
        Attach(static_cast<WindowBase*>(
                   reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams),
               hwnd);
    // Detached before the object goes.
    auto* self = reinterpret_cast<WindowBase*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

INT_PTR CALLBACK WindowBase::DialogProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG)
        Attach(reinterpret_cast<WindowBase*>(lParam), hwnd);
    // Null until WM_INITDIALOG and again after detaching; FALSE then leaves the message to the
    // dialog's own procedure.
    auto* self = reinterpret_cast<WindowBase*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return FALSE;
    return static_cast<INT_PTR>(self->Dispatch(message, wParam, lParam));
}

// Both procedures end here, and no exception may cross back into Windows, so whatever Handle
// throws is turned into a kept error. The shared messages are taken first; the others go to
// Handle, as does WM_ACTIVATE when KeepFocus has not answered it.
LRESULT WindowBase::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    try {
        switch (message) {
            case kShowKeptErrors:
                ShowKeptErrors();
                return dialog_ ? TRUE : 0;
            case WM_ACTIVATE:
                // Returning 0 skips the default handling of WM_ACTIVATE, which would give the
                // focus to the window itself and take it from the control just restored.
                if (!dialog_ && KeepFocus(wParam))
                    return 0;
                break;
            // Clearing hwnd_ also ends a running RunModal loop and makes a later Destroy do
            // nothing.
            case WM_NCDESTROY: {
                // Destroyed from outside (with its owner, say): nothing of it is left to reach.
                const HWND going = std::exchange(hwnd_, nullptr);
                ::SetWindowLongPtrW(going, GWLP_USERDATA, 0);
                return dialog_ ? FALSE : ::DefWindowProcW(going, message, wParam, lParam);
            }
            default:
                break;
        }
        return Handle(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        KeepError(kOutOfMemory);
    } catch (const std::exception& error) {
        KeepError(error.what());
    } catch (...) {
        KeepError(kUnknownError);
    }
    // For a dialog this 0 reads as FALSE, so the dialog's own procedure still handles the failed
    // message.
    return 0;
}

void WindowBase::KeepError(std::string message) noexcept {
    try {
        // Each error posts its own note, but the first note taken shows everything kept so far;
        // later notes then find an empty list. If storing the message fails, the fixed
        // out-of-memory text is shown at once.
        keptErrors_.push_back(std::move(message));
        ::PostMessageW(hwnd_, kShowKeptErrors, 0, 0);
    } catch (...) {
        ::MessageBoxA(hwnd_, kOutOfMemory, kAppTitle, MB_OK | MB_ICONSTOP);
    }
}

void WindowBase::ShowKeptErrors() {
    std::vector<std::string> errors;
    // An error box runs its own message loop, in which this window can fail again and keep new
    // errors. Swapping the list out first keeps the loop below off a vector that grows under it.
    errors.swap(keptErrors_);
    for (const std::string& error : errors)
        ShowError(error);
}

bool WindowBase::KeepFocus(WPARAM wParam) {
    // A top-level window that is no dialog keeps its control's focus itself: what had it when
    // another window came to the front (a box, a dialog, another program) gets it back.
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        // Focus outside this window's children leaves the earlier remembered control in place.
        if (focused && ::IsChild(hwnd_, focused))
            focusBeforeDeactivation_ = focused;
        return false;
    }
    // The control may have been destroyed, hidden or disabled in the meantime; then the default
    // handling chooses the focus.
    if (focusBeforeDeactivation_ && ::IsWindow(focusBeforeDeactivation_) &&
        ::IsWindowVisible(focusBeforeDeactivation_) &&
        ::IsWindowEnabled(focusBeforeDeactivation_)) {
        ::SetFocus(focusBeforeDeactivation_);
        return true;
    }
    return false;
}

// The loop ends by EndModal, by the window's destruction, by WM_QUIT or by a GetMessageW error.
// modalEnded_ is not reset here, so a call after EndModal passes over the loop.
void WindowBase::RunModal(HWND owner, HWND focus,
                          const std::function<bool(const MSG&)>& preTranslate) {
    // Only an owner that was enabled is enabled again at the end; one already disabled, say by
    // another modal window, stays so.
    const bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    ::ShowWindow(hwnd_, SW_SHOW);
    if (focus)
        ::SetFocus(focus);
    MSG msg{};
    while (!modalEnded_ && hwnd_ && ::IsWindow(hwnd_)) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. The quit is posted again with its
        // exit code, since this loop has already removed it from the queue.
        if (got <= 0) {
            if (got == 0)
                ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
            break;
        }
        if (preTranslate && preTranslate(msg))
            continue;
        // IsDialogMessageW translates and dispatches what it handles, so only the messages it
        // declines are dispatched here.
        if (!::IsDialogMessageW(hwnd_, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    if (hwnd_)
        ::ShowWindow(hwnd_, SW_HIDE);
    // Errors of the last messages, whose note the loop did not take before it ended.
    ShowKeptErrors();
}

std::vector<HWND> CreateDialogControls(HWND parent, std::span<const ControlLayout> table,
                                       std::span<const size_t> order,
                                       const std::function<int(size_t)>& idOf, Command enter,
                                       Language language, UINT dpi,
                                       const std::function<HFONT(LayoutFont)>& fonts) {
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // Indexed as the table, not as `order`: with order {2, 0}, the first control made lands in
    // made[2], and made[1] stays null.
    std::vector<HWND> made(table.size(), nullptr);
    bool firstRadio = true;
    for (const size_t i : order) {
        const ControlLayout& entry = table[i];
        const DWORD tabStop = entry.tabPosition != kNoTabStop ? WS_TABSTOP : 0;
        const wchar_t* windowClass = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE;
        DWORD exStyle = 0;
        switch (entry.kind) {
            case ControlKind::kList:
                windowClass = L"LISTBOX";
                // LBS_NODATA needs the fixed owner-drawn style and no stored strings: the list
                // knows only its row count, and the parent draws each row.
                style |= tabStop | WS_VSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL |
                         LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::kRadioButton:
                windowClass = L"BUTTON";
                // Only the first radio button gets WS_GROUP, so the arrows move among those made
                // after it; its table tab position is not consulted. The WS_GROUP of an edit or
                // button made later closes the group.
                style |= BS_AUTORADIOBUTTON | (firstRadio ? WS_GROUP | WS_TABSTOP : 0);
                firstRadio = false;
                break;
            case ControlKind::kEdit:
                windowClass = L"EDIT";
                style |= tabStop | WS_GROUP | ES_AUTOHSCROLL;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case ControlKind::kButton:
                windowClass = L"BUTTON";
                style |= tabStop | WS_GROUP |
                         (entry.command == enter ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                break;
            case ControlKind::kLabel:
                // Without an access key, SS_NOPREFIX shows an "&" in the caption as it is.
                style |= SS_LEFT | (HasAccessKey(entry) ? 0 : SS_NOPREFIX);
                break;
            case ControlKind::kStatusBar:
            case ControlKind::kPanel:
            case ControlKind::kProgressBar:
            case ControlKind::kText:
                style |= SS_LEFT | SS_NOPREFIX;
                break;
        }
        // Position and size are each rounded to the nearest pixel: 15 at 120 DPI is 18.75, so 19.
        // For a child window the menu argument carries its id.
        HWND child = ::CreateWindowExW(
            exStyle, windowClass, Utf8ToWide(std::string(TextIn(entry, language))).c_str(), style,
            MulDiv(entry.rect.x, static_cast<int>(dpi), 96),
            MulDiv(entry.rect.y, static_cast<int>(dpi), 96),
            MulDiv(entry.rect.width, static_cast<int>(dpi), 96),
            MulDiv(entry.rect.height, static_cast<int>(dpi), 96), parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(i))), instance, nullptr);
        // Controls made before a failure remain children of `parent` and go when it is destroyed.
        if (!child)
            throw Error("Cannot create the window (" + std::to_string(::GetLastError()) + ")");
        // WM_SETFONT does not hand over ownership, so a font from `fonts` must outlive the
        // control; the stock font needs no deletion.
        HFONT font = fonts ? fonts(entry.font) : nullptr;
        if (!font)
            font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        made[i] = child;
    }
    return made;
}

HWND FindShownWindow(std::string_view title) {
    const std::wstring wanted = Utf8ToWide(std::string(title));
    // FindWindowEx compares the captions Windows keeps, without asking the windows.
    for (HWND at = ::FindWindowExW(nullptr, nullptr, nullptr, wanted.c_str()); at;
         at = ::FindWindowExW(nullptr, at, nullptr, wanted.c_str())) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(at, &process);
        // Another program, or a second running copy, may have a window with the same title, so the
        // search goes on past those and past hidden ones.
        if (process == ::GetCurrentProcessId() && ::IsWindowVisible(at))
            return at;
    }
    return nullptr;
}

int FitRowHeight(HWND list, UINT dpi) {
    HDC dc = ::GetDC(list);
    // A fresh device context does not carry the list's font, so it is selected for measuring, and
    // the previous one is put back before the release.
    HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(list, dc);
    // The font's height plus one pixel scaled by DPI: a height of 16 gives 17 at 96 DPI, and 18 at
    // 144, where 1.5 rounds to 2. The row is at least one pixel high.
    const int height = std::max<int>(1, metrics.tmHeight + MulDiv(1, static_cast<int>(dpi), 96));
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, height);
    return height;
}

}  // namespace velmoran::win32
