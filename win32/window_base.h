#pragma once

// What every Win32 window of the editor shares: its object found from its HWND (attached by the
// window's first message, WM_NCCREATE or WM_INITDIALOG, and detached before the window goes),
// one noexcept procedure that runs the object's Handle, the errors that Handle throws kept and
// shown after the message that failed has returned (a failed paint shows no box inside the
// paint), the control's focus kept while another window is in front, and the modal loop of the
// windows that run over an owner. A window is one of its own class, or a dialog (the system's
// dialog class, which keeps its focus and default button itself).

#include "platform/windows_api.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/layout.h"

namespace velmoran::win32 {

class WindowBase {
  public:
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    HWND hwnd() const { return hwnd_; }

  protected:
    WindowBase() = default;
    // Destroys the window, detached first: a half-destroyed object sees none of its messages.
    virtual ~WindowBase();

    // Registers the window class `className` once (the button face behind it, the arrow
    // cursor, `icon`) and creates the window with it, attached to this object from its first
    // message on; call it from the constructor of the window's own class. Throws Error when
    // the window cannot be made.
    void Create(const wchar_t* className, DWORD exStyle, const std::wstring& title, DWORD style,
                POINT at, SIZE size, HWND owner, HMENU menu = nullptr, HICON icon = nullptr);
    // Creates the window as a dialog without controls over `owner`, of `style`, attached to
    // this object from WM_INITDIALOG on; Handle then answers as a dialog procedure does
    // (Default: not handled). Throws Error when the window cannot be made.
    void CreateAsDialog(DWORD style, HWND owner);
    // Destroys the window now (also when a constructor fails half-way).
    void Destroy() noexcept;

    // The window's messages. What it throws ends the message (with 0) and is shown after it.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Shows an error that a message of this window ran into; by default the error box titled
    // "Velmoran" over this window.
    virtual void ShowError(const std::string& message);
    // The default course of a message.
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    // Shows the window over `owner`, which takes no input meanwhile, gives `focus` the focus
    // (where not null) and handles messages until EndModal: each first through `preTranslate`
    // (true: handled), then through the dialog manager (Tab, Shift+Tab, the arrows in a group,
    // Enter and Esc). A WM_QUIT is left for the message loop outside. The owner takes input
    // again before the window hides, so that it gets the activation back.
    void RunModal(HWND owner, HWND focus, const std::function<bool(const MSG&)>& preTranslate);
    void EndModal() { modalEnded_ = true; }
    bool modalEnded() const { return modalEnded_; }

  private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    static INT_PTR CALLBACK DialogProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                            LPARAM lParam) noexcept;
    // Makes `self` the object of `hwnd`.
    static void Attach(WindowBase* self, HWND hwnd);
    // What both procedures do with a message of the attached window.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // Keeps an error to show after the message returns.
    void KeepError(std::string message) noexcept;
    void ShowKeptErrors();
    // WM_ACTIVATE: what had the focus when another window came to the front gets it back.
    bool KeepFocus(WPARAM wParam);

    HWND hwnd_ = nullptr;
    bool dialog_ = false;
    std::vector<std::string> keptErrors_;
    HWND focusBeforeDeactivation_ = nullptr;
    bool modalEnded_ = false;
};

// Makes the controls of a dialog's table as children of `parent`, in `order` (indexes into
// `table`: the dialog manager tabs in the order they are made), each with the id `idOf` gives
// its index, its caption in `language`, its font from `fonts` (the system's dialog font where
// that gives none) and its rectangle scaled for `dpi`. The button of `enter` is the default
// one; the first radio button starts their group and is its one tab stop; a label shows its
// access key where it has one. Returns them in the table's order (null for those not made).
std::vector<HWND> CreateDialogControls(HWND parent, std::span<const ControlLayout> table,
                                       std::span<const size_t> order,
                                       const std::function<int(size_t)>& idOf, Command enter,
                                       Language language, UINT dpi,
                                       const std::function<HFONT(LayoutFont)>& fonts);

// The shown top-level window of this process titled `title` (UTF-8), or null. It sends no
// message, so another thread may look while the window's own thread is busy: tests and
// benchmarks find a dialog that runs modally so, by its title in the layout.
HWND FindShownWindow(std::string_view title);

// Gives the owner-drawn `list` rows as tall as its font asks at `dpi`; returns that height.
int FitRowHeight(HWND list, UINT dpi);

}  // namespace velmoran::win32
