#pragma once

// The apply-mod dialog of the Win32 window: a modal window over its owner with the mod's scene
// and its original (an edit box and a browse button each), what the mod changes per category,
// its conflicts in a virtual list each with its side, and "Применить" / "Отмена", scaled by the
// owner's DPI and kept inside the work area. Its events go to the ModMergeDialog, which reads
// the sources and holds the sides. Tab, Shift+Tab, Enter (the focused button, else
// "Применить") and Esc ("Отмена") work as in a dialog.

#include "platform/windows_api.h"

#include <functional>
#include <string>
#include <string_view>

#include "editor/layout.h"
#include "editor/mod_merge_dialog.h"
#include "win32/window_base.h"

namespace velmoran::win32 {

// The id of a control of kModMergeControls: its index there plus 400, but "Применить" and
// "Отмена", which are IDOK and IDCANCEL, so that the dialog manager's Enter and Esc press them.
constexpr int ModMergeId(size_t index) {
    if (kModMergeControls[index].command == Command::kModApply)
        return IDOK;
    if (kModMergeControls[index].command == Command::kModCancel)
        return IDCANCEL;
    return 400 + static_cast<int>(index);
}
constexpr int ModMergeId(std::string_view name) {
    for (size_t i = 0; i < kModMergeControls.size(); ++i) {
        if (kModMergeControls[i].name == name)
            return ModMergeId(i);
    }
    return 0;
}

class ModMergeWindow final : public WindowBase {
  public:
    // `fonts` gives the window's font at the owner's DPI (null: the system's dialog font).
    ModMergeWindow(ModMergeDialog& dialog, HWND owner, std::function<HFONT(LayoutFont)> fonts);

    // Shows the dialog and handles its messages until "Применить" with both sources read
    // (true) or "Отмена" or closing it (false). The owner takes no input meanwhile.
    bool Run();

  private:
    static constexpr int kModField = ModMergeId("ModScene");
    static constexpr int kOriginalField = ModMergeId("ModOriginal");
    static constexpr int kChanges0 = ModMergeId("ModChanges0");  // one per category, in its order
    static constexpr int kConflicts = ModMergeId("ModConflicts");
    static constexpr int kKeepMine = ModMergeId("ModKeepMine");

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CreateControls();
    // Enter on a button other than "Применить" presses that button: the dialog manager would
    // send the default button's command, and "Отмена" must never apply.
    bool PreTranslate(const MSG& msg);
    void OnCommand(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    // Reads the sources named in the fields once both are filled; shows what was read.
    void ReadSources();
    void ShowModel();
    void SetSelectedSides(MergeSide side);
    std::string FieldText(int id) const;
    // A button of the dialog pressed.
    void Press(Command command);

    ModMergeDialog& dialog_;
    HWND owner_;
    std::function<HFONT(LayoutFont)> fonts_;
    UINT dpi_ = 96;
    int rowHeight_ = 16;
    bool applied_ = false;
};

}  // namespace velmoran::win32
