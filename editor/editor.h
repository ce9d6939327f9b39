#pragma once

// The editor: every rule of the main window, without a toolkit. A window (Qt or Win32)
// implements `Window`, forwards its events to the handlers below under the layout's names
// and paints the list from RowCount and RowText.
//
// The public surface is the handlers and read-only state. Every handler is noexcept and runs
// through one error boundary: an error ends the handler where it arises and is shown in the
// "Velmoran" error box (an allocation failure as "Out of memory"); for a file error the box names
// the file on a second line. A failed open or save leaves the window as it was before the command;
// a panel that waits for the user's input (a draw distance that did not parse) stays, so that the
// text can be corrected.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/dialogs.h"
#include "editor/history.h"
#include "editor/layout.h"
#include "editor/recent_scenes.h"
#include "editor/settings.h"
#include "editor/window.h"
#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene.h"

namespace velmoran {

class Editor {
  public:
    // `window`, `dialogs`, `env` and `settings` must outlive the editor. The settings keep the
    // recent scenes, the name code page and each file dialog's folder and file name between
    // runs; without a store they last for this run only.
    Editor(Window& window, Dialogs& dialogs, Env* env = Env::Default(),
           SettingsStore* settings = nullptr);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Handlers, under the layout's names.
    void FormCreate() noexcept;
    void scene2bin1Click() noexcept;  // "Открыть scene2.bin"
    void N3Click() noexcept;          // "Сохранить изменения"
    void dnc1Click() noexcept;        // "Импорт dnc"
    void dnc2Click() noexcept;        // "Экспорт dnc"
    void N6Click() noexcept;          // "Переименовать": shows Panel1
    void Button1Click() noexcept;     // Panel1 "Переименовать"
    void Button2Click() noexcept;     // Panel1 "Отмена"
    void N7Click() noexcept;          // "Дальность прорисовки": shows Panel2
    void Button3Click() noexcept;     // Panel2 "Ok"
    void Panel2Cancel() noexcept;     // Esc on Panel2: closes it without a change
    // "Отменить" and "Повторить", the last items of "Функции": undo the last step or redo the
    // last undone one. The list then shows the step's category with its records selected and
    // the first of them in view.
    void UndoClick() noexcept;
    void RedoClick() noexcept;
    // A click on a category button. Nothing happens when that category is already checked;
    // otherwise it becomes the checked one and the list shows its names.
    void RadioButton1Click() noexcept;
    void RadioButton2Click() noexcept;
    void RadioButton3Click() noexcept;
    void RadioButton4Click() noexcept;
    // A recent scene from the end of "Файл" (0 the most recent): opened as the open command
    // opens a chosen file. A scene that does not open stays in the list.
    void RecentSceneClick(size_t index) noexcept;
    // A code page from "Кодировка имён": the list, the search and the rename use it from now
    // on, and it is remembered. The document does not change.
    void CodePageClick(NameCodePage page) noexcept;
    void findChange() noexcept;  // after every change of the search text
    // The handler of a control, menu item or key of the layout (kGiveUp is the window's own
    // and does nothing here).
    void Run(Command command) noexcept;

    // Opens `path` at start as if it had been chosen in `sceneopen` (`velmoran PATH`). A
    // relative path is taken from the current folder.
    void OpenAtStart(const std::string& path) noexcept;
    // The user asks to close the window. With unsaved changes this asks save, discard or
    // cancel first. True when the window may close.
    bool CloseRequested() noexcept;
    // Files dropped on the window: one scene file is opened (asking first about unsaved
    // changes); ".dnc" files are imported in the order given.
    void FilesDropped(const std::vector<std::string>& paths) noexcept;
    // The locale's decimal separator, as the window reads it; anything other than one ASCII
    // character means ".".
    void SetDecimalSeparator(std::string_view separator) noexcept;

    // The virtual list: the number of rows and the text of row i (UTF-8; empty for a row out
    // of range). Safe to call at any time, also while a handler runs.
    size_t RowCount() const noexcept;
    std::string RowText(size_t row) const noexcept;
    // The name bytes of row i before their first NUL, in the name code page.
    std::string_view RowBytes(size_t row) const noexcept;

    // State the windows and tests may read.
    std::optional<Category> CheckedCategory() const { return checked_; }
    // The document differs from what was last opened or saved.
    bool Modified() const;
    // The captions of the undo and redo items: "Отменить: импорт", or "Отменить" when there
    // is nothing to undo.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    const History& history() const { return history_; }
    // "Velmoran" before any open, else "scene2.bin — Velmoran" with "*" before the name
    // while there are unsaved changes.
    std::string Title() const;
    const std::string& StatusText() const { return statusText_; }
    char DecimalSeparator() const { return decimalSeparator_; }
    const Scene& scene() const { return *scene_; }
    // The three file dialogs, with their state between uses.
    const FileDialog& sceneopen() const { return sceneopen_; }
    const FileDialog& opendnc() const { return opendnc_; }
    const FileDialog& SaveDialog1() const { return SaveDialog1_; }
    const RecentScenes& recentScenes() const { return recent_; }

  private:
    // Tests plant states that no file can make (tests/editor).
    friend struct EditorTestAccess;

    // The routines the handlers share. EnableControls switches the list controls on and gives
    // the list the focus once no panel waits for input; while one waits, its first field gets
    // the focus instead.
    void DisableControls();
    void EnableControls();
    // Refills the list with the object names and sets the count text; checks no button.
    void ShowObjects();
    template <typename Body>
    void Guard(Body&& body) noexcept;
    void ShowError(const std::string& message, const std::string& details = {});
    void ShowError(const char* message) noexcept;
    void Refill(Category category);
    void ClickCategory(Category category);
    // Asks about unsaved changes and saves when told to; false when the user cancelled. A
    // failed save throws.
    bool MayDropChanges();
    void OpenScene(const std::string& path);
    // Sets the loading panel's bar, and remembers it to put back after a failed open.
    void ShowProgress(int percent);
    // Saves, asking first when the scene file changed on disk; false when the user cancelled.
    // The scene's lock is held from the look at the file on disk to the end of the save, so
    // that another program's change cannot slip in between.
    bool Save();
    // Takes the scene's lock, waiting on the loading panel while another program holds it;
    // false when the user gave up.
    bool LockSceneForSave();
    void CheckObjects();
    void ImportFiles(const std::vector<std::string>& paths);
    // Shows a panel that waits for input, with the focus in its first field.
    void OpenPanel(Panel panel);
    void ClosePanel(Panel panel);
    // Shows the title and the undo and redo items as the history has them now.
    void UpdateTitle();
    // A file dialog was confirmed: its folder and file name are remembered for the next run.
    void RememberDialog(const FileDialog& dialog);
    // Shows the list as a step that was just undone or redone left it.
    void ShowTouched(const Step& step, bool undone);

    FileDialog sceneopen_;
    FileDialog opendnc_;
    FileDialog SaveDialog1_;
    Window& window_;
    Dialogs& dialogs_;
    Env* env_;
    std::unique_ptr<SettingsStore> ownSettings_;  // when no store was given
    SettingsStore* settings_;
    RecentScenes recent_;
    std::unique_ptr<Scene> scene_;
    std::optional<Category> checked_;
    Category shown_ = Category::kObjects;  // the collection whose names the list shows
    size_t rows_ = 0;
    int progress_ = 0;
    bool listEnabled_ = true;
    std::string statusText_;
    History history_;
    bool panel1Waits_ = false;
    bool panel2Waits_ = false;
    // The window handles its events while the editor waits: its handlers do nothing then.
    bool waiting_ = false;
    // A save waited for the lock: the list gets the focus once the save is over.
    bool focusListAfterSave_ = false;
    char decimalSeparator_ = '.';
    // The file the running command works on, named in the error box for a file error.
    std::string fileInUse_;
    std::array<unsigned char, 256> fold_{};
};

}  // namespace velmoran
