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
#include <utility>
#include <vector>

#include "editor/layout.h"
#include "editor/mod_merge_dialog.h"

namespace velmoran::win32 {

class ModMergeWindow {
  public:
    // The controls, by id.
    enum Id : int {
        kModLabel = 400,
        kModField,
        kModBrowse,
        kOriginalLabel,
        kOriginalField,
        kOriginalBrowse,
        kChanges0,  // one label per category, in the order of Category
        kChanges1,
        kChanges2,
        kChanges3,
        kConflictsLabel,
        kConflicts,
        kKeepMine,
        kTakeOthers,
        kApply = IDOK,
        kCancel = IDCANCEL,
    };

    // `fonts` gives the window's font at the owner's DPI (null: the system's dialog font).
    ModMergeWindow(ModMergeDialog& dialog, HWND owner, std::function<HFONT(LayoutFont)> fonts);
    ~ModMergeWindow();
    ModMergeWindow(const ModMergeWindow&) = delete;
    ModMergeWindow& operator=(const ModMergeWindow&) = delete;

    // Shows the dialog and handles its messages until "Применить" with both sources read
    // (true) or "Отмена" or closing it (false). The owner takes no input meanwhile.
    bool Run();

    HWND hwnd() const { return hwnd_; }
    // The dialog being shown, for tests that work it from another thread; null when none.
    static HWND Current();

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    // Reads the sources named in the fields once both are filled; shows what was read.
    void ReadSources();
    void ShowModel();
    void SetSelectedSides(MergeSide side);
    std::string FieldText(int id) const;
    std::string RowText(size_t row) const;
    const char* Say(const char* russian, const char* english) const;

    ModMergeDialog& dialog_;
    HWND owner_;
    std::function<HFONT(LayoutFont)> fonts_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    int rowHeight_ = 16;
    bool done_ = false;
    bool applied_ = false;
    // The sources last tried: a pair that could not be read is not read again (its error was
    // shown) until a field changes or a file is browsed to.
    std::pair<std::string, std::string> tried_;
};

}  // namespace velmoran::win32
