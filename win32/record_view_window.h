#pragma once

// The record view in Win32: a window of its own over the main one that shows what a
// RecordViewModel holds (its title, its properties, its hex dump as an owner-data list in a
// monospace font) and copies the dump. It runs modally; Esc or the close button closes it and
// Tab reaches every part.

#include "platform/windows_api.h"

#include <array>
#include <string_view>

#include "editor/layout.h"
#include "editor/window.h"
#include "win32/window_base.h"

namespace velmoran {
class RecordViewModel;
}

namespace velmoran::win32 {

// The id of a control of kRecordViewControls: its index there plus 301, but the button Esc
// presses (kRecordViewEscape), which is IDCANCEL.
constexpr int RecordViewId(std::string_view name) {
    if (name == kRecordViewEscape)
        return IDCANCEL;
    for (size_t i = 0; i < kRecordViewControls.size(); ++i) {
        if (kRecordViewControls[i].name == name)
            return 301 + static_cast<int>(i);
    }
    return 0;
}

class RecordViewWindow final : public WindowBase {
  public:
    // Creates the window over `owner`, shown and not yet modal; `view` must outlive it.
    RecordViewWindow(const RecordViewModel& view, HWND owner, UINT dpi);
    ~RecordViewWindow() override;

    // The user closed it.
    bool closed() const { return modalEnded(); }
    // Keeps the owner disabled and handles the messages until the window is closed.
    void RunModal();
    // Makes the window no larger than `work` and moves it to lie wholly there; it opens so in
    // its owner's work area.
    void FitInto(const ScreenRect& work);

  private:
    HWND control(int id) const { return ::GetDlgItem(hwnd(), id); }
    static constexpr int kProperties = RecordViewId("properties");
    static constexpr int kDump = RecordViewId("dump");
    static constexpr int kCopy = RecordViewId("copy");
    static constexpr int kClose = RecordViewId("close");

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    // The layout's font at the view's DPI, made when first asked for.
    HFONT Font(LayoutFont font);
    void Arrange();
    void DrawRow(const DRAWITEMSTRUCT& item);
    void CopyDump();

    const RecordViewModel& view_;
    HWND owner_;
    UINT dpi_;
    std::array<HFONT, kFonts.size()> fonts_{};  // the layout's fonts it uses, at its DPI
    int rowHeight_ = 16;
};

}  // namespace velmoran::win32
