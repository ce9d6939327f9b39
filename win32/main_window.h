#pragma once

// The Win32 main window: the layout's controls, scaled by the monitor's DPI, forwarding every
// event to the Editor and showing what it says. It holds no rule of its own.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/editor.h"
#include "editor/window.h"

namespace velmoran::win32 {

// Control ids: away from IDOK and IDCANCEL, so that Enter and Escape press nothing.
enum ControlId : int {
    kLabel2 = 100,
    kListBox1,
    kRadioButton1,
    kRadioButton2,
    kRadioButton3,
    kRadioButton4,
    kStatusBar,
    kLoadpanel,
    kLabel1,
    kProgressBar,
    kFind,
    kPanel2,
    kLabel5,
    kEdit1,
    kButton3,
    kPanel1,
    kLabel3,
    kLabel4,
    kRenpref,
    kRenpostf,
    kButton1,
    kButton2,
    kGiveUp,  // on `loadpanel`, shown while a save waits for another program
    kControlEnd,
};

// Menu items and keyboard shortcuts.
enum CommandId : int {
    kScene2bin1 = 200,
    kN3,
    kDnc1,
    kDnc2,
    kN6,
    kN7,
    kUndo1,
    kRedo1,
    kShortcutOpen = 300,
    kShortcutSave,
    kShortcutFind,
};

enum class FontKind { kWindow, kLucida11, kLucida13, kSystem };

// One control of the layout: where it lies at 96 dpi, in its parent's client area.
struct ControlSpec {
    int id;
    int parent;  // 0 for the main window, else a panel's id
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
    int x, y, width, height;
    const wchar_t* text;
    FontKind font;
};

// The controls in creation order; a later one lies above an earlier one.
const std::vector<ControlSpec>& Controls();

// The client area at 96 dpi and the window's place on the screen.
inline constexpr SIZE kClientSize{289, 624};
inline constexpr POINT kWindowPlace{432, 200};
inline constexpr int kStatusPanelWidth = 200;

class MainWindow final : public Window {
  public:
    // Registers the window classes (once) and creates the window, hidden. `dpi` 0 takes the
    // monitor's.
    MainWindow(Dialogs& dialogs, Env* env = Env::Default(), UINT dpi = 0);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    HWND control(int id) const { return controls_[static_cast<size_t>(id - kLabel2)]; }
    Editor& editor() { return *editor_; }
    UINT dpi() const { return dpi_; }
    HACCEL accelerators() const { return accelerators_; }

    // Places the window at the layout's place, moved wholly into the monitor's work area,
    // and shows it.
    void Show(int showCommand);
    // Scales every control, font and the list's row height for `dpi`.
    void Layout(UINT dpi);
    // Moves the focus to the next (or previous) control of the tab order that is visible and
    // enabled; false when `from` is not one of the window's controls.
    bool Tab(HWND from, bool backwards);
    // Runs the message loop until the window is closed; returns the exit code.
    int RunMessageLoop();
    // Handles Tab, the arrows in the category group, Enter and Esc on a panel and the shortcuts
    // for a message taken from the queue; true when handled.
    bool PreTranslate(MSG& msg);

    // Window
    void ResetList(size_t rows) override;
    std::vector<size_t> SelectedRows() const override;
    void SelectRows(const std::vector<size_t>& rows) override;
    std::optional<size_t> CaretRow() const override;
    void MoveCaret(size_t row) override;
    void CheckCategory(Category category) override;
    void EnableListControls(bool enabled) override;
    void ShowPanel(Panel panel, bool visible) override;
    void SetProgress(int percent) override;
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void SetTitle(const std::string& title, const std::string& fullPath) override;
    void FocusField(Field field) override;
    void FocusList() override;
    void SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                         bool canRedo) override;
    bool WaitOnLoadPanel(const std::string& note, int milliseconds) override;

  private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                       LPARAM lParam) noexcept;
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    static LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam,
                                     LPARAM lParam) noexcept;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void Command(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    HFONT Font(FontKind kind) const;
    void ReportError(const std::string& message) noexcept;
    // The category button that Tab stops at: the checked one, else the first.
    int CategoryTabStop() const;
    // An arrow key on a category button: the next or previous button gets the focus and is
    // clicked, as in a dialog's radio group.
    void MoveInCategoryGroup(HWND from, bool backwards);
    // Enter or Esc on a panel: the panel's button for it; false when `from` is in no panel.
    bool PanelKey(HWND from, WPARAM key);

    Dialogs& dialogs_;
    HWND hwnd_ = nullptr;
    std::array<HWND, kControlEnd - kLabel2> controls_{};
    std::unique_ptr<Editor> editor_;
    UINT dpi_ = 96;
    std::array<HFONT, 4> fonts_{};
    HACCEL accelerators_ = nullptr;
    WNDPROC listProc_ = nullptr;
    int rowHeight_ = 16;
    bool caretShown_ = false;  // a row carries the focus mark
    bool quiet_ = false;       // the window itself changes a control: no handler runs
    bool gaveUp_ = false;      // the user gave up the wait on `loadpanel`
    std::vector<std::string> pendingErrors_;
};

}  // namespace velmoran::win32
