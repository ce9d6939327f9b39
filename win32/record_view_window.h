#pragma once

// The record view in Win32: a window of its own over the main one that shows what a
// RecordViewModel holds (its title, its properties, its hex dump as an owner-data list in a
// monospace font) and copies the dump. It runs modally; Esc or the close button closes it and
// Tab reaches every part.

#include "platform/windows_api.h"

#include <string_view>

#include "editor/window.h"

namespace velmoran {
class RecordViewModel;
}

namespace velmoran::win32 {

// `text` (UTF-8, lines ended by "\n") as CF_UNICODETEXT wants it: UTF-16 with "\r\n" and a
// final NUL, in movable global memory that the caller owns (or gives to the clipboard). About
// two bytes of memory per byte of text besides the text itself.
HGLOBAL ClipboardText(std::string_view text);

class RecordViewWindow {
  public:
    // Control ids of the view; the close button is IDCANCEL, so that Esc presses it.
    static constexpr int kProperties = 301;
    static constexpr int kDump = 302;
    static constexpr int kCopy = 303;
    static constexpr int kClose = IDCANCEL;

    // Creates the window over `owner`, shown and not yet modal; `view` must outlive it.
    RecordViewWindow(const RecordViewModel& view, HWND owner, UINT dpi);
    ~RecordViewWindow();
    RecordViewWindow(const RecordViewWindow&) = delete;
    RecordViewWindow& operator=(const RecordViewWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    HWND control(int id) const { return ::GetDlgItem(hwnd_, id); }
    // The user closed it.
    bool closed() const { return closed_; }
    // Keeps the owner disabled and handles the messages until the window is closed.
    void RunModal();
    // Makes the window no larger than `work` and moves it to lie wholly there; it opens so in
    // its owner's work area.
    void FitInto(const ScreenRect& work);

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Arrange();
    void DrawRow(const DRAWITEMSTRUCT& item);
    void CopyDump();

    const RecordViewModel& view_;
    HWND owner_;
    UINT dpi_;
    HWND hwnd_ = nullptr;
    HFONT fixed_ = nullptr;
    int rowHeight_ = 16;
    bool closed_ = false;
};

}  // namespace velmoran::win32
