#pragma once

// The presenter: shows the scene document in the window and turns the window's commands into
// the document's changes. It keeps what only the window shows (which panel waits for input,
// which category the list shows, the status text, the loading panel and its wait, the file
// dialogs) and tells the passive `Window` about each change. A window (Qt or Win32) sends it
// every command of the layout through Run, a few events of its own, and paints the list from
// RowCount and RowText.
//
// Every command and event is noexcept and runs through one error boundary: an error ends it
// where it arises and is shown in the "Velmoran" error box (an allocation failure as "Out of
// memory"). A failed open or save leaves the window as it was before the command; a panel that
// waits for the user's input (a draw distance that did not parse) stays, so that the text can
// be corrected.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/dialogs.h"
#include "editor/layout.h"
#include "editor/scene_document.h"
#include "editor/settings.h"
#include "editor/window.h"
#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

class Presenter {
  public:
    // `window`, `dialogs`, `env` and `settings` must outlive the presenter. The settings keep
    // the recent scenes, the name code page, the language and each file dialog's folder and
    // file name between runs; without a store they last for this run only. `historyLimit` is the
    // document's (see Document).
    Presenter(Window& window, Dialogs& dialogs, Env* env = Env::Default(),
              SettingsStore* settings = nullptr, std::optional<size_t> historyLimit = {});
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // ---- what the window sends

    // Once the window and its controls are made, before it is shown.
    void WindowCreated() noexcept;
    // The command of a control, menu item or key of the layout (kGiveUp is the window's own
    // and does nothing here).
    void Run(Command command) noexcept;
    // After every change of the search box's text.
    void SearchTextChanged() noexcept;
    // Opens `path` at start as if it had been chosen in `sceneopen` (`velmoran PATH`); a
    // ".dnc" is imported like a dropped one. A relative path is taken from the current folder.
    void OpenAtStart(const std::string& path) noexcept;
    // The user asks to close the window. With unsaved changes this asks save, discard or
    // cancel first. True when the window may close; the scene's recovery journal goes then.
    bool CloseRequested() noexcept;
    // Unsaved changes are journalled into `folder` (see RecoveryFolder) from now on, and a
    // journal found there is offered back when a scene opens. Called before WindowCreated.
    void KeepJournalsIn(const std::string& folder);
    // At start without a scene: a journal of any scene left by an editor that ended without
    // saving is offered back (the question names the scene; restoring opens it).
    void OfferRecoveryAtStart() noexcept;
    // The system ends the session (a shutdown, a restart for an update): no question is asked
    // and the journal stays, to be offered on the next start. True when it holds every
    // unsaved change (or there is none).
    bool SessionEnding() noexcept;
    // The session goes on after all (another program kept it): a close asks again.
    void SessionContinues() noexcept { sessionEnding_ = false; }
    // Files dropped on the window: one scene file is opened (asking first about unsaved
    // changes); ".dnc" files are imported in the order given, into a scene chosen first when
    // none is open.
    void FilesDropped(const std::vector<std::string>& paths) noexcept;
    // The locale's decimal separator, as the window reads it; anything other than one ASCII
    // character means ".".
    void SetDecimalSeparator(std::string_view separator) noexcept;

    // ---- the virtual list

    // The number of rows and the text of row i (UTF-8; empty for a row out of range). Safe
    // to call at any time, also while a command runs.
    size_t RowCount() const noexcept;
    std::string RowText(size_t row) const noexcept;
    // The name bytes of row i before their first NUL, in the name code page.
    std::string_view RowBytes(size_t row) const noexcept;

    // ---- state the window may read

    const Document& document() const { return document_; }
    // The category button that is checked; none before the first open.
    std::optional<Category> CheckedCategory() const { return checked_; }
    // The document differs from what was last opened or saved.
    bool Modified() const { return document_.Modified(); }
    // "Velmoran" before any open, else "scene2.bin — Velmoran" with "*" before the name
    // while there are unsaved changes.
    std::string Title() const;
    // The captions of the undo and redo items: "Отменить: импорт", or "Отменить" when there
    // is nothing to undo (in the window's language).
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    const std::string& StatusText() const { return statusText_; }
    char DecimalSeparator() const { return decimalSeparator_; }

  private:
    class LoadPanelInUse;

    // The question about a journal found for the open scene (or, with none open, any scene),
    // and what its answer does.
    void OfferRecovery();
    void Restore(const Recovery& recovery);

    // The handlers, under the layout's names.
    void FormCreate();
    void scene2bin1Click();  // "Открыть scene2.bin"
    void N3Click();          // "Сохранить изменения"
    void dnc1Click();        // "Импорт dnc"
    void dnc2Click();        // "Экспорт dnc"
    void N6Click();          // "Переименовать": shows Panel1
    void Button1Click();     // Panel1 "Переименовать"
    void Button2Click();     // Panel1 "Отмена"
    void N7Click();          // "Дальность прорисовки": shows Panel2
    void Button3Click();     // Panel2 "Ok"
    void Panel2Cancel();     // Esc on Panel2: closes it without a change
    // "Отменить" and "Повторить": the list then shows the step's category with its records
    // selected and the first of them in view.
    void UndoClick();
    void RedoClick();
    // A category button: nothing when that category is already checked; otherwise it
    // becomes the checked one and the list shows its names.
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void findChange();
    // "Свойства записи...", Alt+Enter on the list, a double-click on a row: the record view of
    // the row with the focus mark (else the first selected one), in a window of its own.
    void RecordViewClick();
    // "Сравнить со сценой...": asks for another scene and selects the records of the category
    // shown that it does not hold byte for byte, the first of them in view, with their count
    // in the status bar. Neither scene changes.
    void CompareClick();
    // A recent scene (0 the most recent), opened as the open command opens a chosen file. A
    // scene that does not open stays in the list.
    void RecentSceneClick(size_t index);
    // A code page from "Кодировка имён": the list, the search and the rename use it from now
    // on, and it is remembered.
    void CodePageClick(NameCodePage page);
    // "Удалить" (also Del on the list): the selected records of the category shown go, as
    // one step; the list stays on the category with the row after the last of them selected.
    void DeleteClick();
    // "Импорт из сцены...": a scene file, then the dialog with its records; the chosen ones
    // are appended as one step and shown selected.
    void ImportSceneClick();
    // "Применить мод...": the dialog with the mod's scene and its original; the mod's changes
    // are merged in with the sides chosen, as one step, and what came from the mod is shown
    // selected in the category shown.
    void ApplyModClick();
    // "Экспорт dnc в папку...": a folder, then one file per selected record, named after it;
    // one question about files that are there already (replace, skip or cancel).
    void ExportFolderClick();
    // The selected rows of the list that show records.
    std::vector<size_t> SelectedRecords() const;
    // A language from "Language / Язык": every caption of the window and every text of the
    // editor shows in it at once, and it is remembered.
    void LanguageClick(Language language);

    // Runs `body` inside the error boundary; nothing while a save waits for another program.
    template <typename Body>
    void Guard(Body&& body) noexcept;
    void ShowError(const std::string& message, const std::string& details = {}) noexcept;
    // EnableControls switches the list controls on and gives the list the focus once no
    // panel waits for input; while one waits, its first field gets the focus instead.
    void DisableControls();
    void EnableControls();
    // Refills the list with the names of `category` and shows their count.
    void Refill(Category category);
    // Refills the list with the object names and checks Objects.
    void ShowObjects();
    void ClickCategory(Category category);
    // Asks about unsaved changes and saves when told to; false when the user cancelled. A
    // failed save throws.
    bool MayDropChanges();
    void OpenScene(const std::string& path);
    // Saves, asking first when the scene file changed on disk; false when it did not happen.
    bool Save();
    void ImportFiles(const std::vector<std::string>& paths);
    void ImportIntoScene(const std::vector<std::string>& paths);
    // Shows a panel that waits for input, with the focus in its first field.
    void OpenPanel(Panel panel);
    void ClosePanel(Panel panel);
    // Shows the title and the undo and redo items as the history has them now.
    void UpdateTitle();
    // Shows the list as a step that was just undone or redone left it.
    void ShowTouched(const Step* step, bool undone);
    void ShowCount();
    // The status bar shows `text` with its arguments in the window's language, and keeps
    // them to show them anew when the language changes. A `name` first argument is shortened
    // in the middle as far as the text needs to fit in the status bar.
    void ShowStatus(Text text, std::string first = {}, std::string second = {},
                    std::string third = {}, bool name = false);
    // The status bar shows its text anew in the window's language.
    void ShowStatus();
    // A file dialog starts where it was last confirmed, also in an earlier run.
    void RecallDialog(FileDialog& dialog) const;
    void RememberDialog(const FileDialog& dialog);
    // Runs `work` with the loading panel showing `caption` and a bar, which `work` moves
    // through the callback it is given; the panel goes again on every way out. For every
    // command that may take longer than a moment.
    template <typename Work>
    decltype(auto) WithLoadPanel(Text caption, Work&& work);
    // The folder a scene or folder dialog without one of its own starts in: beside the open
    // scene.
    void StartBesideScene(FileDialog& dialog) const;
    // The editor's text in the window's language, "%1", "%2", ... replaced by `arguments`.
    template <typename... Arguments>
    std::string Say(Text text, const Arguments&... arguments) const {
        return TextIn(text, language_, {std::string_view(arguments)...});
    }

    FileDialog sceneopen_;
    FileDialog opendnc_;
    FileDialog SaveDialog1_;
    FileDialog compareopen_;   // the other scene of a compare
    FileDialog sceneimport_;   // "Импорт из сцены...": the other scene's file
    FileDialog exportfolder_;  // "Экспорт dnc в папку...": the folder
    FileDialog modopen_;       // "Применить мод...": the mod's scene
    FileDialog modoriginal_;   // "Применить мод...": the original the mod was made from
    Window& window_;
    Dialogs& dialogs_;
    std::unique_ptr<SettingsStore> ownSettings_;  // when no store was given
    SettingsStore& settings_;                     // the one given, or ownSettings_
    // The window's language, remembered when chosen.
    Language language_;
    Document document_;
    // The system ends the session: a close asks nothing and keeps the journal.
    bool sessionEnding_ = false;
    std::optional<Category> checked_;
    Category shown_ = Category::kObjects;  // the collection whose names the list shows
    size_t rows_ = 0;
    int progress_ = 0;
    bool listEnabled_ = true;
    // What the status bar shows: a text with its arguments, and that text in the window's
    // language.
    struct Status {
        Text text = Text::kNoCount;
        std::string first;
        std::string second;
        std::string third;
        bool name = false;  // `first` is a name that may be shortened to fit
    };
    Status status_;
    std::string statusText_;
    bool panel1Waits_ = false;
    bool panel2Waits_ = false;
    // A save waits for another program: the window's events are not taken meanwhile.
    bool waiting_ = false;
    char decimalSeparator_ = '.';
};

}  // namespace velmoran
