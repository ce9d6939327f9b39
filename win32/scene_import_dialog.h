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
#include "editor/window.h"
#include "win32/window_base.h"

namespace velmoran::win32 {

// The id of a control of kSceneImportControls: its index there plus kFirstSceneImportId,
// except the two buttons, which are the dialog's IDOK and IDCANCEL, so that Enter and Esc press
// them.
inline constexpr int kFirstSceneImportId = 300;
constexpr int SceneImportId(size_t index) {
    if (kSceneImportControls[index].command == Command::kSceneImportApply)
        return IDOK;
    if (kSceneImportControls[index].command == Command::kSceneImportCancel)
        return IDCANCEL;
    return kFirstSceneImportId + static_cast<int>(index);
}
// The id of the control of that name (found in a shown dialog with GetDlgItem); 0 for none.
constexpr int SceneImportId(std::string_view name) {
    for (size_t i = 0; i < kSceneImportControls.size(); ++i) {
        if (kSceneImportControls[i].name == name)
            return SceneImportId(i);
    }
    return 0;
}

class SceneImportDialog final : public WindowBase {
  public:
    // `fonts` gives the layout's fonts at `dpi`, the owner's layout scale (null: the system's
    // dialog font; 0: the DPI of the owner's monitor). It opens over the owner's top-left
    // corner, moved as far as it must be to lie wholly in the owner's work area.
    SceneImportDialog(SceneImportModel& model, HWND owner, std::function<HFONT(LayoutFont)> fonts,
                      UINT dpi = 0);

    // Shows the dialog and handles its messages until "Импортировать" (true) or "Отмена" or
    // closing it (false). The owner takes no input meanwhile.
    bool Run();

    // The dialog's own keys for a message taken from the queue (Enter on "Отмена", Ctrl+A on
    // the list); true when handled.
    bool PreTranslate(const MSG& msg);
    // Moves the dialog to lie wholly in `work` (its owner's top-left corner where it can).
    void FitInto(const ScreenRect& work);
    UINT dpi() const { return dpi_; }

  private:
    // The control of the layout's name, or null.
    HWND Control(std::string_view name) const;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    void Command(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    void ShowRows();
    // The rows selected now, as ranges.
    RowRanges SelectedRanges() const;
    // "Импортировать" can be pressed while a row is selected.
    void SelectionChanged();
    void Finish(bool imported);

    SceneImportModel& model_;
    HWND owner_;
    std::function<HFONT(LayoutFont)> fonts_;
    std::vector<HWND> controls_;  // in the order of kSceneImportControls
    UINT dpi_ = 96;
    int rowHeight_ = 16;
    bool imported_ = false;
};

}  // namespace velmoran::win32
