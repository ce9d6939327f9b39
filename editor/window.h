#pragma once

// The window as the presenter sees it: a passive view. The window decides nothing and keeps
// no rule of its own; it forwards every event to the Presenter and shows what the Presenter
// tells it. Texts crossing this interface are UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/layout.h"
#include "editor/recent_scenes.h"
#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran {

class RecordViewModel;

// A caption as a menu that takes '&' as the mark of an access key wants it: the character at
// `accessKey` marked, every '&' of the text doubled.
std::string AccessKeyCaption(std::string_view text, size_t accessKey);

// A rectangle on the desktop, in pixels.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ScreenRect&) const = default;
};

// Where a window frame opens: at `wanted` (the layout's place), moved just enough to lie
// wholly on the screen's `available` area; a frame larger than that area goes to its
// top-left corner.
ScreenRect PlaceOnScreen(const ScreenRect& wanted, const ScreenRect& available);

// The DPI to lay the window out at on a monitor of `dpi` whose work area is `work`: the
// monitor's own where the window fits there, else the largest smaller one at which the client
// area (the layout's, scaled) and the frame around it (`frameWidth` and `frameHeight`: borders,
// title and menu bar, which keep the monitor's DPI) lie wholly in the work area; never below
// kSmallestLayoutDpi (then the window is larger than the work area and lies at its top left).
inline constexpr int kSmallestLayoutDpi = 48;
int FittingDpi(int dpi, const ScreenRect& work, int frameWidth, int frameHeight);

// What a list control says when it cannot take more rows.
inline constexpr const char* kUnableToInsertLine = "Unable to insert a line";

class Window {
  public:
    virtual ~Window() = default;

    // The most rows `ListBox1` can hold. A category of more records fills the list up to this
    // and fails with kUnableToInsertLine, the status text unchanged.
    virtual size_t ListCapacity() const = 0;

    // `ListBox1` now holds `rows` rows, whose texts the window asks Presenter::RowText for when
    // it paints them. No row is selected afterwards and no row carries the caret.
    virtual void ResetList(size_t rows) = 0;
    // The selected rows, ascending.
    virtual std::vector<size_t> SelectedRows() const = 0;
    // Selects exactly `rows` (ascending, inside the list), in one go however many there are.
    virtual void SelectRows(const std::vector<size_t>& rows) = 0;
    // The row that carries the keyboard-focus mark, if any.
    virtual std::optional<size_t> CaretRow() const = 0;
    // Puts the focus mark on `row` without touching the selection, scrolls just enough to
    // show the row whole, and marks it visibly even while the list has no keyboard focus.
    virtual void MoveCaret(size_t row) = 0;

    // Checks the category's button (and so unchecks the others) without calling back into
    // the editor.
    virtual void CheckCategory(Category category) = 0;
    // Switches `find`, `ListBox1` and the four category buttons on or off, in that order,
    // and nothing else.
    virtual void EnableListControls(bool enabled) = 0;
    virtual void ShowPanel(Panel panel, bool visible) = 0;
    // Sets `ProgressBar` (0 to 100) and repaints it at once: the open runs inside one event.
    virtual void SetProgress(int percent) = 0;
    // Gives the loading panel `look` with `caption` in `Label1`, repainted at once. A look
    // with the give-up button shows it with the focus, and a press of it is heard by
    // WaitForUser from now on.
    virtual void SetLoadPanel(const LoadPanelLook& look, const std::string& caption) = 0;

    virtual std::string FieldText(Field field) const = 0;
    // Sets the text without calling back into the editor (no findChange for `find`).
    virtual void SetFieldText(Field field, const std::string& text) = 0;
    // The text of the status bar's one panel.
    virtual void SetStatusText(const std::string& text) = 0;
    // Whether `text` fits whole in the status bar's panel, in the window's font.
    virtual bool StatusTextFits(const std::string& text) const = 0;
    // The window's caption; `fullPath` is the open scene's path, its control characters made
    // visible, for a tooltip or wherever the platform shows it (empty before any open).
    virtual void SetTitle(const std::string& title, const std::string& fullPath) = 0;
    // Puts the keyboard focus into an edit box and selects its whole text.
    virtual void FocusField(Field field) = 0;
    // Puts the keyboard focus on `ListBox1`.
    virtual void FocusList() = 0;
    // Switches the menu items of the commands that need an open scene (NeedsScene), and so
    // their keys, on or off; undo and redo follow SetHistoryItems as well.
    virtual void EnableSceneCommands(bool enabled) = 0;
    // The last two items of "Функции": their captions, and whether each can be chosen (a
    // greyed-out item cannot).
    virtual void SetHistoryItems(const std::string& undo, bool canUndo, const std::string& redo,
                                 bool canRedo) = 0;
    // The presenter waits for another program with the give-up button shown: handles the
    // window's events for about `milliseconds` and returns false once the user has pressed
    // that button (also when they pressed it earlier, since the look showed it).
    virtual bool WaitForUser(int milliseconds) = 0;
    // The recent scenes as the last items of "Файл", after the layout's items and a separator
    // of their own (none for an empty list), replacing those shown before. Item i sends
    // RecentSceneCommand(i).
    virtual void SetRecentScenes(const std::vector<RecentSceneItem>& items) = 0;
    // Checks the item of `page` in "Кодировка имён" (and no other), and paints the list's rows
    // anew: their texts are read in that code page.
    virtual void CheckNameCodePage(NameCodePage page) = 0;
    // Shows the record view in a window of its own over this one, titled view.Title(): its
    // properties, its dump painted from view.RowText, a button that puts view.DumpText() on
    // the clipboard and one that closes it (so do Esc and the close box). Returns once the
    // user has closed it.
    virtual void ShowRecordView(const RecordViewModel& view) = 0;
    // Shows every caption of the layout's controls and menu in `language` (TextIn, CaptionIn)
    // and checks its item in "Language / Язык" (and no other). The texts the presenter sets
    // (the status bar, the title, the undo and redo items, the edit boxes) are left as they
    // are: the presenter sets them anew.
    virtual void SetLanguage(Language language) = 0;
};

}  // namespace velmoran
