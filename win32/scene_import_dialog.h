#pragma once

// The import-from-scene dialog of the Win32 window: a modal window over its owner with the
// controls of kSceneImportControls, scaled by the owner's DPI, forwarding its events to the
// SceneImportModel, which holds every rule. Tab, Shift+Tab, the arrows in the category group,
// Enter (the focused button, else "Импортировать") and Esc ("Отмена") work as in a dialog.

#include "platform/windows_api.h"

#include <functional>
#include <string_view>
#include <vector>

#include "editor/layout.h"
#include "editor/scene_import_model.h"

namespace velmoran::win32 {

class SceneImportDialog {
  public:
    // `fonts` gives the layout's fonts at the owner's DPI (null: the system's dialog font).
    SceneImportDialog(SceneImportModel& model, HWND owner, std::function<HFONT(LayoutFont)> fonts);
    ~SceneImportDialog();
    SceneImportDialog(const SceneImportDialog&) = delete;
    SceneImportDialog& operator=(const SceneImportDialog&) = delete;

    // Shows the dialog and handles its messages until "Импортировать" (true) or "Отмена" or
    // closing it (false). The owner takes no input meanwhile.
    bool Run();

    HWND hwnd() const { return hwnd_; }
    // The control of the layout's name, or null.
    HWND Control(std::string_view name) const;
    // The dialog being shown, for tests that work it from another thread; null when none.
    static HWND Current();

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    void ShowRows();
    void Finish(bool imported);

    SceneImportModel& model_;
    HWND owner_;
    std::function<HFONT(LayoutFont)> fonts_;
    HWND hwnd_ = nullptr;
    std::vector<HWND> controls_;  // in the order of kSceneImportControls
    UINT dpi_ = 96;
    int rowHeight_ = 16;
    bool done_ = false;
    bool imported_ = false;
};

}  // namespace velmoran::win32
