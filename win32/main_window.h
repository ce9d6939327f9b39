#pragma once

// The Win32 main window: the layout's controls, scaled by the monitor's DPI, sending every
// command and event to the Presenter and showing what it says. It holds no rule of its own.

#include "platform/windows_api.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/dialogs.h"
#include "editor/layout.h"
#include "editor/presenter.h"
#include "editor/window.h"
#include "win32/window_base.h"

namespace velmoran::win32 {

// Control ids: the layout's index of the control plus kFirstControlId, away from IDOK and
// IDCANCEL, so that Enter and Escape press nothing.
inline constexpr int kFirstControlId = 100;
constexpr int ControlId(std::string_view name) {
    for (size_t i = 0; i < kControls.size(); ++i) {
        if (kControls[i].name == name)
            return kFirstControlId + static_cast<int>(i);
    }
    return 0;
}
inline constexpr int kControlEnd = kFirstControlId + static_cast<int>(kControls.size());
inline constexpr int kListBox1 = ControlId("ListBox1");
inline constexpr int kRadioButton1 = ControlId("RadioButton1");
inline constexpr int kRadioButton2 = ControlId("RadioButton2");
inline constexpr int kRadioButton3 = ControlId("RadioButton3");
inline constexpr int kRadioButton4 = ControlId("RadioButton4");
inline constexpr int kStatusBar = ControlId("StatusBar");
inline constexpr int kLoadpanel = ControlId("loadpanel");
inline constexpr int kLabel1 = ControlId("Label1");
inline constexpr int kProgressBar = ControlId("ProgressBar");
inline constexpr int kFind = ControlId("find");
inline constexpr int kGiveUp = ControlId("GiveUp");

// Menu items and keys send their command's id.
inline constexpr int kFirstCommandId = 200;
constexpr int CommandId(Command command) {
    return kFirstCommandId + static_cast<int>(command);
}
inline constexpr int kUndo1 = CommandId(Command::kUndo);
inline constexpr int kRedo1 = CommandId(Command::kRedo);

// The control of the layout's name in the main window `main`, inside its panel where it lies
// in one, found by its id as any program finds it; null when there is none. Tests, benchmarks
// and the end-to-end probe look the controls up so.
HWND ControlIn(HWND main, std::string_view name);

// The DPI of the monitor `hwnd` is on (the system's where Windows cannot tell), and `pixels` at
// 96 dpi scaled for `dpi`.
UINT WindowDpi(HWND hwnd);
int Scale(int pixels, UINT dpi);
// The work area (the screen without the task bar) of the monitor `hwnd` is on, or nearest to.
ScreenRect WorkAreaNear(HWND hwnd);
// The layout's font at `dpi`, which the caller owns: its first installed face, or the last
// one where none is (the font mapper then picks one of the same pitch and family).
HFONT CreateLayoutFont(LayoutFont font, UINT dpi);

class MainWindow final : public Window, public WindowBase {
  public:
    // Registers the window classes (once) and creates the window, hidden. `dpi` 0 takes the
    // monitor's. `settings` keeps what the editor remembers between runs (none: this run only).
    MainWindow(Dialogs& dialogs, Env* env = Env::Default(), UINT dpi = 0,
               SettingsStore* settings = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    Presenter& presenter() { return *presenter_; }
    // The layout's font at the DPI in use; owned by the window.
    HFONT Font(LayoutFont font) const;

    // Places the window at the layout's place, moved wholly into the monitor's work area
    // (scaled down first where it is larger than that at a high DPI), and shows it.
    void Show(int showCommand);
    // Lays the window out for a monitor of `monitorDpi` whose work area is `work`, scaled down
    // as far as it must be to lie wholly on it (FittingDpi), and places it at `wanted`, moved
    // just enough to lie on the work area.
    void FitInto(const ScreenRect& work, UINT monitorDpi, POINT wanted);
    // Scales every control, font and the list's row height for `dpi`.
    void Layout(UINT dpi);
    // The DPI the layout is scaled for.
    UINT dpi() const { return dpi_; }
    // Moves the focus to the next (or previous) control of the tab order that is visible and
    // enabled; false when `from` is not one of the window's controls.
    bool Tab(HWND from, bool backwards);
    // Runs the message loop until the window is closed; returns the exit code.
    int RunMessageLoop();
    // Handles Tab, the arrows in the category group, Enter and Esc on a panel and the shortcuts
    // for a message taken from the queue; true when handled.
    bool PreTranslate(MSG& msg);

    // Window
    size_t ListCapacity() const override;
    void ResetList(size_t rows) override;
    std::vector<size_t> SelectedRows() const override;
    void SelectRows(const std::vector<size_t>& rows) override;
    std::optional<size_t> CaretRow() const override;
    void MoveCaret(size_t row) override;
    void CheckCategory(Category category) override;
    void EnableListControls(bool enabled) override;
    void ShowPanel(Panel panel, bool visible) override;
    void SetProgress(int percent) override;
    void SetLoadPanel(const LoadPanelLook& look, const std::string& caption) override;
    std::string FieldText(Field field) const override;
    void SetFieldText(Field field, const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    bool StatusTextFits(const std::string& text) const override;
    void SetTitle(const std::string& title, const std::string& fullPath) override;
    void FocusField(Field field) override;
    void FocusList() override;
    void EnableSceneCommands(bool enabled) override;
    void SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                         bool canRedo) override;
    bool WaitForUser(int milliseconds) override;
    void SetRecentScenes(const std::vector<RecentSceneItem>& items) override;
    void CheckNameCodePage(NameCodePage page) override;
    void ShowRecordView(const RecordViewModel& view) override;
    void SetLanguage(Language language) override;

  private:
    HWND control(int id) const { return controls_[static_cast<size_t>(id - kFirstControlId)]; }
    static LRESULT CALLBACK PanelProc(HWND hwnd, UINT message, WPARAM wParam,
                                      LPARAM lParam) noexcept;
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Through the editor's error box.
    void ShowError(const std::string& message) override;
    // Frees what the constructor made; also when it fails half-way.
    void Destroy() noexcept;
    void CreateControls();
    void ReadDecimalSeparator();
    void Command(int id, int code);
    void DrawRow(const DRAWITEMSTRUCT& item);
    // Moves a control to `rect` of the layout, scaled for the DPI in use.
    void PlaceControl(int id, const LayoutRect& rect);
    // The index in kControls of `hwnd` or of the control it lies in, if any.
    std::optional<size_t> ControlOf(HWND hwnd) const;
    // An arrow key on a category button: the layout's rule (NextCategory), as in a dialog's
    // radio group.
    void MoveInCategoryGroup(Category from, bool backwards);
    // Enter or Esc on a panel, by the layout's rule (PanelKeyCommand); false when `from` is
    // in no panel.
    bool PanelKey(HWND from, WPARAM key);
    // Runs `command`: the presenter's, or the window's own kGiveUp.
    void Send(velmoran::Command command);
    // Gives the default button's mark to the one Enter presses with the focus on `focused`.
    void MarkDefaultButton(HWND focused);

    Dialogs& dialogs_;
    std::array<HWND, kControlEnd - kFirstControlId> controls_{};
    std::unique_ptr<Presenter> presenter_;
    UINT dpi_ = 96;
    std::array<HFONT, kFonts.size()> fonts_{};
    HACCEL accelerators_ = nullptr;
    int rowHeight_ = 16;
    bool caretShown_ = false;  // a row carries the focus mark
    bool quiet_ = false;       // the window itself changes a control: no handler runs
    bool gaveUp_ = false;      // the user gave up the wait on `loadpanel`
    bool altTaken_ = false;    // Alt+Enter went to the list: the Alt's release is not the menu's
    int recentShown_ = 0;  // recent scenes in "Файл" above "Выход" (and their separator)
    std::vector<std::string> recentHints_;  // their full paths, shown while one is highlighted
    bool hintShown_ = false;                // the status bar shows one of them now
};

}  // namespace velmoran::win32
