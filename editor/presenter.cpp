// The presenter: the window's commands, the panels, the list, the loading panel and its wait,
// the unsaved-work questions.

#include "editor/presenter.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <new>
#include <utility>

#include "editor/mod_merge_dialog.h"
#include "editor/record_view_model.h"
#include "editor/shown_text.h"
#include "ops/draw_distance.h"
#include "platform/codepage.h"
#include "platform/error.h"

namespace velmoran {

namespace {

constexpr const char* kTitleSuffix = " — Velmoran";
// How many of the files that are there already the export's question names.
constexpr size_t kClashesNamed = 5;
// How often a save that waits for another program's lock looks again.
constexpr int kLockPollMilliseconds = 100;
// Where the settings keep the window's language and a file dialog's state.
constexpr const char* kLanguageKey = "language";
std::string DialogKey(const FileDialog& dialog, const char* what) {
    return "dialogs/" + dialog.name() + "/" + what;
}

bool EndsWithDnc(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    return end == ".dnc";
}

}  // namespace

// The loading panel while an open or a save uses it, and the save's watcher. It is hidden
// again on every way out, with the layout's look and, unless the command completed, the bar
// as it was before.
class Presenter::LoadPanelInUse final : public SaveWatcher {
  public:
    explicit LoadPanelInUse(Presenter& presenter)
        : p_(presenter), progressBefore_(presenter.progress_) {}
    ~LoadPanelInUse() override {
        p_.waiting_ = false;
        try {
            Hide();
        } catch (...) {
            // Only the window's state is left as it is; the error that ended the command is
            // the one shown.
        }
    }
    LoadPanelInUse(const LoadPanelInUse&) = delete;
    LoadPanelInUse& operator=(const LoadPanelInUse&) = delete;

    void Show(const LoadPanelLook& look, std::string_view caption) {
        if (!shown_) {
            p_.window_.ShowPanel(Panel::kLoadPanel, true);
            shown_ = true;
        }
        if (look != kOpeningLook || caption != p_.Say(Text::kLoading)) {
            p_.window_.SetLoadPanel(look, std::string(caption));
            lookChanged_ = true;
        }
    }
    // Sets the bar, and remembers it to put back unless the command completed (an open; a
    // save leaves the bar as the open left it).
    void SetProgress(int percent) {
        progressSet_ = true;
        p_.progress_ = percent;
        p_.window_.SetProgress(percent);
    }
    // The command completed: the bar stays as it left it.
    void Completed() { completed_ = true; }
    void Hide() {
        if (!shown_)
            return;
        shown_ = false;
        if (!completed_ && progressSet_)
            SetProgress(progressBefore_);
        p_.window_.ShowPanel(Panel::kLoadPanel, false);
        if (std::exchange(lookChanged_, false))
            p_.window_.SetLoadPanel(kOpeningLook, p_.Say(Text::kLoading));
    }
    // A save waited for the lock: the list takes the focus back once the save is over.
    bool waited() const { return waited_; }

    // SaveWatcher
    bool WaitForLock() override {
        if (!p_.waiting_) {
            // The note shows at once; the lock is looked at again before the first wait.
            Show(kWaitingLook,
                 p_.Say(Text::kWaitingForLock, ShownName(NameOf(p_.document_.path()))));
            p_.waiting_ = waited_ = true;
            return true;
        }
        return p_.window_.WaitForUser(kLockPollMilliseconds);
    }
    bool MayOverwrite(DiskState state) override {
        EndWait();
        const std::string name = ShownName(NameOf(p_.document_.path()));
        // A file that is gone is saved anew, one that changed is overwritten.
        const bool gone = state == DiskState::kGone;
        return p_.dialogs_.AskOverwrite(
            kAppTitle, p_.Say(gone ? Text::kGoneFromDisk : Text::kChangedOnDisk, name),
            {p_.Say(gone ? Text::kSaveButton : Text::kOverwriteButton),
             p_.Say(Text::kCancelButton)});
    }
    void Progress(int percent) override {
        if (!writing_) {
            // A huge scene or a slow disk takes a while: the panel shows how far the write
            // has come.
            EndWait();
            writing_ = true;
            Show(kSavingLook, p_.Say(Text::kSaving));
        }
        SetProgress(percent);
    }
    // Ends a wait for the lock: the panel goes until the write shows it again.
    void EndWait() {
        if (!std::exchange(p_.waiting_, false))
            return;
        Hide();
    }

  private:
    Presenter& p_;
    int progressBefore_;
    bool shown_ = false;
    bool lookChanged_ = false;
    bool completed_ = false;
    bool progressSet_ = false;
    bool writing_ = false;
    bool waited_ = false;
};

Presenter::Presenter(Window& window, Dialogs& dialogs, Env* env, SettingsStore* settings,
                     std::optional<size_t> historyLimit)
    : sceneopen_("sceneopen", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      opendnc_("opendnc", FileDialogKind::kOpenMany, "dnc files", "*.dnc"),
      SaveDialog1_("SaveDialog1", FileDialogKind::kSave, "dnc file", "*.dnc"),
      compareopen_("compareopen", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      sceneimport_("sceneimport", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      exportfolder_("exportfolder", FileDialogKind::kFolder, "", ""),
      modopen_("modopen", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      modoriginal_("modoriginal", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      window_(window),
      dialogs_(dialogs),
      ownSettings_(settings ? nullptr : std::make_unique<MemorySettings>()),
      settings_(settings ? *settings : *ownSettings_),
      // Russian unless English was chosen in an earlier run.
      language_(ReadLanguage(settings_, kLanguageKey)),
      document_(env, settings_, historyLimit),
      statusText_(Say(Text::kNoCount)) {
    for (FileDialog* dialog : {&sceneopen_, &opendnc_, &SaveDialog1_, &compareopen_, &sceneimport_,
                               &exportfolder_, &modopen_, &modoriginal_})
        RecallDialog(*dialog);
}

Presenter::~Presenter() = default;

template <typename Body>
void Presenter::Guard(Body&& body) noexcept {
    // An event that arrives while a save waits for another program is not taken.
    if (waiting_)
        return;
    try {
        body();
    } catch (const std::bad_alloc&) {
        ShowError(kOutOfMemory);
    } catch (const FileError& error) {
        // The file on a second line, its control characters visible; a long path is
        // shortened there and the details hold the whole.
        const std::string shown = ShownPath(error.file());
        std::string whole = VisibleText(error.file());
        ShowError(error.message() + "\n" + shown, whole == shown ? std::string() : whole);
    } catch (const std::exception& error) {
        // velmoran::Error among them: its text is the message shown.
        ShowError(error.what());
    } catch (...) {
        ShowError(kUnknownError);
    }
}

void Presenter::ShowError(const std::string& message, const std::string& details) noexcept {
    try {
        dialogs_.ShowError(kAppTitle, message, details);
    } catch (...) {
        // The box itself failed (no memory for its text): nothing else can tell the user.
    }
}

// ---- routines shared by the handlers

void Presenter::DisableControls() {
    listEnabled_ = false;
    window_.EnableListControls(false);
}

void Presenter::EnableControls() {
    if (panel1Waits_) {
        window_.FocusField(Field::kRenpref);
        return;
    }
    if (panel2Waits_) {
        window_.FocusField(Field::kEdit1);
        return;
    }
    listEnabled_ = true;
    window_.EnableListControls(true);
    window_.FocusList();
}

void Presenter::OpenPanel(Panel panel) {
    // The focus moves into the panel before the control that had it is switched off, so that
    // it is never left nowhere.
    (panel == Panel::kPanel1 ? panel1Waits_ : panel2Waits_) = true;
    window_.ShowPanel(panel, true);
    window_.FocusField(panel == Panel::kPanel1 ? Field::kRenpref : Field::kEdit1);
    DisableControls();
}

void Presenter::ClosePanel(Panel panel) {
    (panel == Panel::kPanel1 ? panel1Waits_ : panel2Waits_) = false;
    window_.ShowPanel(panel, false);
    EnableControls();
}

void Presenter::ShowCount() {
    ShowStatus(Text::kCount, std::to_string(rows_));
}

void Presenter::ShowStatus(Text text, std::string first, std::string second, std::string third,
                           bool name) {
    status_ = Status{text, std::move(first), std::move(second), std::move(third), name};
    ShowStatus();
}

void Presenter::RecallDialog(FileDialog& dialog) const {
    dialog.Folder = ReadPath(settings_, DialogKey(dialog, "folder")).value_or("");
    dialog.FileName = ReadPath(settings_, DialogKey(dialog, "fileName")).value_or("");
}

void Presenter::RememberDialog(const FileDialog& dialog) {
    WriteText(settings_, DialogKey(dialog, "folder"), dialog.Folder);
    WriteText(settings_, DialogKey(dialog, "fileName"), dialog.FileName);
}

void Presenter::ShowStatus() {
    const Status& s = status_;
    Text text = s.text;
    statusText_ = Say(text, s.first, s.second, s.third);
    // Numbers too long for the words beside them stand alone, whole.
    if (ShorterForm(text) != text && !window_.StatusTextFits(statusText_)) {
        text = ShorterForm(text);
        statusText_ = Say(text, s.first, s.second, s.third);
    }
    // A long folder name gives up its middle, down to a character and "…", before the numbers
    // are cut off by the bar's edge.
    for (size_t limit = s.first.size();
         s.name && limit > 2 && !window_.StatusTextFits(statusText_);) {
        limit = limit > 40 ? 40 : limit - 1;
        statusText_ = Say(text, ShortenedText(s.first, limit), s.second, s.third);
    }
    window_.SetStatusText(statusText_);
}

template <typename Work>
decltype(auto) Presenter::WithLoadPanel(Text caption, Work&& work) {
    LoadPanelInUse panel(*this);
    panel.Show(kReadingOtherLook, Say(caption));
    panel.SetProgress(0);
    return work([&panel](int percent) { panel.SetProgress(percent); });
}

void Presenter::StartBesideScene(FileDialog& dialog) const {
    if (dialog.Folder.empty() && document_.isOpen())
        dialog.Folder = FolderOf(document_.path());
}

void Presenter::Refill(Category category) {
    shown_ = category;
    const size_t records = RecordCount(document_.records(), category);
    rows_ = std::min(records, window_.ListCapacity());
    window_.ResetList(rows_);
    if (rows_ < records)
        throw Error(kUnableToInsertLine);
    ShowCount();
}

void Presenter::ShowObjects() {
    Refill(Category::kObjects);
    // The list already shows the object names: checking Objects needs no second refill.
    if (checked_ == Category::kObjects)
        return;
    checked_ = Category::kObjects;
    window_.CheckCategory(Category::kObjects);
}

void Presenter::ClickCategory(Category category) {
    if (checked_ == category)
        return;
    checked_ = category;
    window_.CheckCategory(category);
    Refill(category);
}

std::string Presenter::Title() const {
    if (!document_.isOpen())
        return kAppTitle;
    return (Modified() ? "*" : "") + ShownName(NameOf(document_.path())) + kTitleSuffix;
}

std::string Presenter::UndoCaption() const {
    const Step* step = document_.history().NextUndo();
    return step ? Say(Text::kUndoStep, Say(StepName(*step))) : Say(Text::kUndo);
}

std::string Presenter::RedoCaption() const {
    const Step* step = document_.history().NextRedo();
    return step ? Say(Text::kRedoStep, Say(StepName(*step))) : Say(Text::kRedo);
}

void Presenter::UpdateTitle() {
    const History& history = document_.history();
    // "Save complete." no longer describes a document changed since: the count comes back.
    if (status_.text == Text::kSaveComplete && Modified())
        ShowCount();
    window_.SetTitle(Title(), document_.isOpen() ? VisibleText(document_.path()) : std::string());
    window_.SetHistoryItems(UndoCaption(), history.CanUndo(), RedoCaption(), history.CanRedo());
}

void Presenter::ShowTouched(const Step* step, bool undone) {
    if (step == nullptr)
        return;
    const Touched touched = TouchedRows(*step, document_.records(), undone);
    if (touched.category) {
        checked_ = *touched.category;
        window_.CheckCategory(*touched.category);
        Refill(*touched.category);
        if (!touched.rows.empty())
            window_.SelectRows(touched.rows);
        if (touched.shownRow)
            window_.MoveCaret(*touched.shownRow);
    }
    UpdateTitle();
}

// ---- the list

size_t Presenter::RowCount() const noexcept {
    return rows_;
}

std::string_view Presenter::RowBytes(size_t row) const noexcept {
    const SceneDocument& records = document_.records();
    if (row >= rows_ || row >= RecordCount(records, shown_))
        return {};
    return NameText(RecordName(records, shown_, row));
}

std::string Presenter::RowText(size_t row) const noexcept {
    try {
        return document_.Decode(RowBytes(row));
    } catch (...) {
        return {};
    }
}

// ---- handlers

void Presenter::FormCreate() {
    // The language chosen in an earlier run shows at once (and its item is checked).
    window_.SetLanguage(language_);
    ShowStatus();
    DisableControls();
    UpdateTitle();
    window_.EnableSceneCommands(document_.isOpen());
    window_.SetRecentScenes(RecentSceneMenu(document_.recentScenes().paths()));
    window_.CheckNameCodePage(document_.codePage());
}

void Presenter::RecentSceneClick(size_t index) {
    const std::vector<std::string>& paths = document_.recentScenes().paths();
    if (index >= paths.size())
        return;
    const std::string path = paths[index];
    if (!MayDropChanges())
        return;
    // As if the scene had been chosen in the open dialog.
    sceneopen_.FileName = path;
    sceneopen_.Folder = FolderOf(path);
    OpenScene(path);
}

void Presenter::CodePageClick(NameCodePage page) {
    document_.SetCodePage(page);
    window_.CheckNameCodePage(page);
}

void Presenter::LanguageClick(Language language) {
    language_ = language;
    WriteLanguage(settings_, kLanguageKey, language);
    window_.SetLanguage(language);
    ShowStatus();
    UpdateTitle();
}

void Presenter::RadioButton1Click() {
    ClickCategory(Category::kObjects);
}

void Presenter::RadioButton2Click() {
    ClickCategory(Category::kDefinitions);
}

void Presenter::RadioButton3Click() {
    ClickCategory(Category::kInitScripts);
}

void Presenter::RadioButton4Click() {
    ClickCategory(Category::kOther);
}

void Presenter::findChange() {
    const std::optional<size_t> found =
        document_.Find(shown_, rows_, window_.FieldText(Field::kFind));
    // The caret moves to the found row and brings it into view; the selection stays.
    if (!found || window_.CaretRow() == found)
        return;
    window_.MoveCaret(*found);
}

void Presenter::OpenScene(const std::string& path) {
    {
        LoadPanelInUse panel(*this);
        panel.Show(kOpeningLook, Say(Text::kLoading));
        panel.SetProgress(0);
        // Nothing of a file that fails is kept: the window is as it was before the command.
        document_.Open(path, [&panel](int percent) { panel.SetProgress(percent); });
        panel.Completed();
        window_.EnableSceneCommands(true);
        UpdateTitle();
        window_.SetRecentScenes(RecentSceneMenu(document_.recentScenes().paths()));
        // The list shows exactly the new object names, and Objects is checked.
        ShowObjects();
        panel.Hide();
        EnableControls();
    }
    // Unsaved changes of this scene that an editor lost are offered back.
    OfferRecovery();
}

void Presenter::OfferRecovery() {
    const std::optional<Recovery> recovery = document_.FindRecovery();
    if (!recovery)
        return;
    const std::string scene = ShownName(NameOf(recovery->scene));
    if (recovery->sceneOnDisk != SceneOnDisk::kSame) {
        // Not replayed onto another file; the journal stays where it is.
        const Text text = recovery->sceneOnDisk == SceneOnDisk::kGone ? Text::kRecoverySceneGone
                                                                      : Text::kRecoverySceneChanged;
        dialogs_.ShowError(kAppTitle, Say(text, scene, ShownPath(recovery->journal)),
                           VisibleText(recovery->journal));
        return;
    }
    char when[32] = "";
    const auto seconds = static_cast<std::time_t>(recovery->lastChange);
    if (const std::tm* local = std::localtime(&seconds))
        std::strftime(when, sizeof when, "%d.%m.%Y %H:%M", local);
    const std::string question =
        Say(Text::kRecoveryQuestion, scene,
            std::to_string(recovery->changes + recovery->unreadable), when);
    // Enter restores; Esc leaves the journal to be offered again next time.
    switch (dialogs_.AskUnsaved(
        kAppTitle, question,
        {Say(Text::kRestoreButton), Say(Text::kRefuseButton), Say(Text::kLaterButton)})) {
        case UnsavedChoice::kSave:
            Restore(*recovery);
            break;
        case UnsavedChoice::kDiscard:
            document_.DiscardRecovery(*recovery);
            break;
        case UnsavedChoice::kCancel:
            break;
    }
}

void Presenter::Restore(const Recovery& recovery) {
    std::optional<Recovered> recovered;
    {
        LoadPanelInUse panel(*this);
        panel.Show(kOpeningLook, Say(Text::kLoading));
        panel.SetProgress(0);
        // The window shows the document as it is also when the replay fails half-way.
        const auto show = [&] {
            panel.Completed();
            window_.EnableSceneCommands(document_.isOpen());
            UpdateTitle();
            window_.SetRecentScenes(RecentSceneMenu(document_.recentScenes().paths()));
            if (document_.isOpen())
                ShowObjects();
            panel.Hide();
            EnableControls();
        };
        try {
            recovered =
                document_.Recover(recovery, [&panel](int percent) { panel.SetProgress(percent); });
        } catch (...) {
            show();
            throw;
        }
        show();
    }
    if (recovered->unreadable > 0)
        ShowStatus(Text::kRecoveredUnreadable, std::to_string(recovered->changes),
                   std::to_string(recovered->unreadable));
    else
        ShowStatus(Text::kRecovered, std::to_string(recovered->changes));
}

bool Presenter::MayDropChanges() {
    if (!Modified())
        return true;
    const std::string question = Say(Text::kUnsavedQuestion, ShownName(NameOf(document_.path())));
    switch (dialogs_.AskUnsaved(
        kAppTitle, question,
        {Say(Text::kSaveButton), Say(Text::kDiscardButton), Say(Text::kCancelButton)})) {
        case UnsavedChoice::kSave:
            return Save();
        case UnsavedChoice::kDiscard:
            return true;
        case UnsavedChoice::kCancel:
            break;
    }
    return false;
}

void Presenter::scene2bin1Click() {
    // A cancelled dialog does nothing, also when it still holds an earlier scene's name.
    if (!sceneopen_.Execute(dialogs_) || sceneopen_.FileName.empty())
        return;
    RememberDialog(sceneopen_);
    if (!MayDropChanges())
        return;
    OpenScene(sceneopen_.FileName);
}

void Presenter::OpenAtStart(const std::string& path) noexcept {
    Guard([&] {
        // An exchange file given to the editor (a double-click on it) goes into a scene.
        if (EndsWithDnc(path))
            return ImportIntoScene({AbsolutePath(path)});
        sceneopen_.FileName = AbsolutePath(path);
        sceneopen_.Folder = FolderOf(sceneopen_.FileName);
        OpenScene(sceneopen_.FileName);
    });
}

bool Presenter::Save() {
    const bool enabledBefore = listEnabled_;
    DisableControls();
    bool saved = false;
    bool waited = false;
    // Whatever happens, a save that did not complete no longer shows as the last one, and
    // the window is as it was before the command.
    const auto after = [&] {
        if (!saved && status_.text == Text::kSaveComplete)
            ShowCount();
        // A save that failed half-way through the file left the scene modified.
        if (!saved)
            UpdateTitle();
        if (!saved && enabledBefore)
            EnableControls();
        // The way to give up had the focus: a panel that waits for input takes it back, or
        // else the list once it is enabled.
        if (waited && (panel1Waits_ || panel2Waits_))
            window_.FocusField(panel1Waits_ ? Field::kRenpref : Field::kEdit1);
        else if (waited && listEnabled_)
            window_.FocusList();
    };
    std::optional<LoadPanelInUse> panel(std::in_place, *this);
    try {
        saved = document_.Save(*panel);
    } catch (...) {
        waited = panel->waited();
        panel.reset();
        try {
            after();
        } catch (...) {
            // The error that ended the save is the one shown.
        }
        throw;
    }
    waited = panel->waited();
    panel.reset();
    if (saved) {
        ShowStatus(Text::kSaveComplete);
        UpdateTitle();
        EnableControls();
    }
    after();
    return saved;
}

void Presenter::N3Click() {
    Save();
}

void Presenter::ImportFiles(const std::vector<std::string>& paths) {
    // A large file takes a while: the loading panel shows how far its reading has come, and
    // goes again with the bar as it was.
    LoadPanelInUse panel(*this);
    const bool imported = document_
                              .Import(paths,
                                      [this, &panel](int percent) {
                                          panel.Show(kOpeningLook, Say(Text::kLoading));
                                          panel.SetProgress(percent);
                                      })
                              .has_value();
    panel.Hide();
    if (!imported)
        return;
    UpdateTitle();
    ShowObjects();
}

void Presenter::ImportIntoScene(const std::vector<std::string>& paths) {
    // Records go into a scene: without one the user chooses it first, and a cancel (or a
    // scene that does not open) imports nothing.
    if (!document_.isOpen()) {
        // With no folder of its own yet, the dialog starts beside the exchange file.
        if (sceneopen_.Folder.empty())
            sceneopen_.Folder = FolderOf(paths.front());
        // The title says what the scene chosen is for.
        std::string files = ShownName(NameOf(paths.front()));
        if (paths.size() > 1)
            files += ", …";
        if (!sceneopen_.Execute(dialogs_, Say(Text::kSceneForRecords, files)) ||
            sceneopen_.FileName.empty())
            return;
        RememberDialog(sceneopen_);
        OpenScene(sceneopen_.FileName);
    }
    ImportFiles(paths);
}

void Presenter::dnc1Click() {
    if (!opendnc_.Execute(dialogs_))
        return;
    RememberDialog(opendnc_);
    ImportFiles(std::vector<std::string>(opendnc_.Files));
}

void Presenter::dnc2Click() {
    if (rows_ == 0 || !checked_)
        return;
    const Category category = *checked_;
    for (size_t row : window_.SelectedRows()) {
        const SceneDocument& records = document_.records();
        // A position the checked category does not have is never read.
        if (row >= rows_ || row >= RecordCount(records, category))
            continue;
        SaveDialog1_.FileName = document_.Decode(RecordName(records, category, row));
        // A cancelled dialog passes over this record.
        if (!SaveDialog1_.Execute(dialogs_))
            continue;
        RememberDialog(SaveDialog1_);
        document_.Export(category, row, SaveDialog1_.FileName + ".dnc");
    }
}

void Presenter::RecordViewClick() {
    if (rows_ == 0 || !checked_)
        return;
    std::optional<size_t> row = window_.CaretRow();
    if (!row) {
        const std::vector<size_t> selected = window_.SelectedRows();
        if (!selected.empty())
            row = selected.front();
    }
    if (!row || *row >= rows_ || *row >= RecordCount(document_.records(), shown_))
        return;
    const RecordViewModel view(document_.records(), shown_, *row, document_.codePage(), language_);
    window_.ShowRecordView(view);
}

void Presenter::CompareClick() {
    if (!document_.isOpen() || !checked_)
        return;
    StartBesideScene(compareopen_);
    if (!compareopen_.Execute(dialogs_))
        return;
    RememberDialog(compareopen_);
    std::vector<size_t> rows =
        WithLoadPanel(Text::kReadingOther, [this](const std::function<void(int)>& progress) {
            return document_.RecordsNotIn(shown_, compareopen_.FileName, progress);
        });
    // Only rows the list holds can be selected; with nothing missing the user's selection
    // stays as it was.
    std::erase_if(rows, [this](size_t row) { return row >= rows_; });
    if (!rows.empty()) {
        window_.SelectRows(rows);
        window_.MoveCaret(rows.front());
    }
    ShowStatus(Text::kNotInOtherScene, std::to_string(rows.size()));
}

std::vector<size_t> Presenter::SelectedRecords() const {
    std::vector<size_t> rows = window_.SelectedRows();
    // A position the list does not show is never taken.
    std::erase_if(rows, [this](size_t row) { return row >= rows_; });
    return rows;
}

void Presenter::DeleteClick() {
    if (!checked_ || !document_.Delete(*checked_, SelectedRecords()))
        return;
    // The list stays on the category, the row after the last deleted one selected.
    ShowTouched(document_.history().NextUndo(), false);
}

void Presenter::ImportSceneClick() {
    StartBesideScene(sceneimport_);
    if (!sceneimport_.Execute(dialogs_) || sceneimport_.FileName.empty())
        return;
    RememberDialog(sceneimport_);
    // A large scene takes a while: its reading and the copy show on the loading panel.
    std::unique_ptr<SceneImportModel> other =
        WithLoadPanel(Text::kReadingOther, [this](const std::function<void(int)>& progress) {
            return document_.OpenOtherScene(sceneimport_.FileName, language_, progress);
        });
    if (!dialogs_.RunSceneImport(*other))
        return;
    if (!WithLoadPanel(Text::kImporting, [this, &other](const std::function<void(int)>&) {
            return document_.ImportFrom(*other);
        }))
        return;
    // The list shows the new records' category with them selected.
    ShowTouched(document_.history().NextUndo(), false);
}

void Presenter::ApplyModClick() {
    if (!checked_)
        return;
    const auto read = [this](const std::string& mod, const std::string& original) {
        std::unique_ptr<ModMergeModel> model;
        // A source that cannot be read shows the usual error box, naming it.
        Guard([&] {
            // Both folders are kept, whether typed or browsed to.
            modopen_.FileName = mod;
            modopen_.Folder = FolderOf(AbsolutePath(mod));
            modoriginal_.FileName = original;
            modoriginal_.Folder = FolderOf(AbsolutePath(original));
            RememberDialog(modopen_);
            RememberDialog(modoriginal_);
            // Two large scenes take a while: their reading shows on the loading panel.
            LoadPanelInUse panel(*this);
            panel.Show(kReadingOtherLook, Say(Text::kReadingOther));
            model = document_.OpenMod(mod, original, language_);
        });
        return model;
    };
    ModMergeDialog dialog(dialogs_, modopen_, modoriginal_, read, language_);
    if (!dialogs_.RunModMerge(dialog) || dialog.model() == nullptr)
        return;
    ModMergeModel& model = *dialog.model();
    const std::optional<AppliedMergeCounts> counts = document_.ApplyMod(model, shown_);
    if (!counts)
        return;
    // The list shows the category it showed, the records that came from the mod selected.
    ShowTouched(document_.history().NextUndo(), false);
    ShowStatus(Text::kModApplied, std::to_string(counts->changes),
               std::to_string(counts->conflictsMine), std::to_string(counts->conflictsOthers));
}

void Presenter::ExportFolderClick() {
    if (!checked_)
        return;
    const Category category = *checked_;
    const std::vector<size_t> rows = SelectedRecords();
    StartBesideScene(exportfolder_);
    if (rows.empty() || !exportfolder_.Execute(dialogs_))
        return;
    RememberDialog(exportfolder_);
    const std::string folderName = FolderName(exportfolder_.FileName);
    std::vector<FolderExportFile> files =
        document_.PlanFolderExport(category, rows, exportfolder_.FileName);
    // One question for the whole export about the files that are there already.
    std::string clashes;
    size_t existing = 0;
    for (const FolderExportFile& file : files) {
        if (!file.exists)
            continue;
        if (++existing <= kClashesNamed)
            clashes += "\n" + file.name;
    }
    bool skipExisting = false;
    if (existing > 0) {
        if (existing > kClashesNamed)
            clashes += "\n…";
        const std::string question = Say(Text::kExistingFiles, ShownPath(exportfolder_.FileName),
                                         std::to_string(existing), clashes);
        switch (dialogs_.AskExistingFiles(
            kAppTitle, question,
            {Say(Text::kReplaceButton), Say(Text::kSkipButton), Say(Text::kCancelButton)})) {
            case ExistingFilesChoice::kReplace:
                break;
            case ExistingFilesChoice::kSkip:
                skipExisting = true;
                break;
            case ExistingFilesChoice::kCancel:
                // Nothing was written: an earlier export's status no longer stands.
                return ShowCount();
        }
    }
    size_t written = 0;
    const size_t skipped = skipExisting ? existing : 0;
    // The status bar says how many files were written, also when a write failed half-way.
    const auto showWritten = [&] {
        if (skipped > 0)
            ShowStatus(Text::kFilesWrittenSkipped, folderName, std::to_string(written),
                       std::to_string(skipped), true);
        else
            ShowStatus(Text::kFilesWritten, folderName, std::to_string(written), {}, true);
    };
    try {
        for (const FolderExportFile& file : files) {
            if (skipExisting && file.exists)
                continue;
            document_.ExportWhole(category, file);
            ++written;
        }
    } catch (...) {
        showWritten();
        throw;
    }
    showWritten();
}

void Presenter::N6Click() {
    OpenPanel(Panel::kPanel1);
}

void Presenter::Button1Click() {
    // Text the name code page cannot hold is refused before anything is renamed; the panel
    // stays open for it to be corrected.
    const std::string prefix = window_.FieldText(Field::kRenpref);
    const std::string postfix = window_.FieldText(Field::kRenpostf);
    if (checked_) {
        std::vector<size_t> rows = window_.SelectedRows();
        std::erase_if(rows, [this](size_t row) { return row >= rows_; });
        if (document_.Rename(*checked_, std::move(rows), prefix, postfix))
            UpdateTitle();
    }
    ShowObjects();
    ClosePanel(Panel::kPanel1);
}

void Presenter::Button2Click() {
    ClosePanel(Panel::kPanel1);
}

void Presenter::N7Click() {
    window_.SetFieldText(Field::kEdit1,
                         FormatDrawDistance(document_.DrawDistance(), decimalSeparator_));
    OpenPanel(Panel::kPanel2);
}

void Presenter::Button3Click() {
    const float value = ParseDrawDistance(window_.FieldText(Field::kEdit1), decimalSeparator_);
    if (document_.SetDrawDistance(value))
        UpdateTitle();
    ClosePanel(Panel::kPanel2);
}

void Presenter::Panel2Cancel() {
    ClosePanel(Panel::kPanel2);
}

void Presenter::UndoClick() {
    ShowTouched(document_.Undo(), true);
}

void Presenter::RedoClick() {
    ShowTouched(document_.Redo(), false);
}

// ---- what the window sends

void Presenter::WindowCreated() noexcept {
    Guard([&] { FormCreate(); });
}

void Presenter::SearchTextChanged() noexcept {
    Guard([&] { findChange(); });
}

bool Presenter::CloseRequested() noexcept {
    // The session ends: nothing is asked, and the journal stays for the next start.
    if (sessionEnding_)
        return true;
    if (waiting_)
        return false;
    bool mayClose = false;
    Guard([&] {
        mayClose = MayDropChanges();
        // Saved, discarded or unchanged: nothing is left to recover.
        if (mayClose)
            document_.CloseJournal();
    });
    return mayClose;
}

void Presenter::KeepJournalsIn(const std::string& folder) {
    document_.KeepJournalsIn(folder);
}

void Presenter::OfferRecoveryAtStart() noexcept {
    Guard([&] {
        if (!document_.isOpen())
            OfferRecovery();
    });
}

bool Presenter::SessionEnding() noexcept {
    sessionEnding_ = true;
    return !Modified() || document_.JournalHoldsEveryChange();
}

void Presenter::FilesDropped(const std::vector<std::string>& paths) noexcept {
    Guard([&] {
        if (paths.empty())
            return;
        const bool allDnc = std::all_of(paths.begin(), paths.end(), EndsWithDnc);
        if (allDnc)
            return ImportIntoScene(paths);
        // One file that is no exchange file is a scene; a mixed drop is not guessed at.
        if (paths.size() != 1 || !MayDropChanges())
            return;
        sceneopen_.FileName = paths.front();
        sceneopen_.Folder = FolderOf(paths.front());
        OpenScene(paths.front());
    });
}

void Presenter::Run(Command command) noexcept {
    Guard([&] {
        // The item is greyed out; a key or a window that sends it anyway changes nothing.
        if (NeedsScene(command) && !document_.isOpen())
            return;
        switch (command) {
            case Command::kNone:
            case Command::kGiveUp:  // the window's own
            case Command::kExit:    // the window's own: it closes as by its close box
                return;
            case Command::kOpenScene:
                return scene2bin1Click();
            case Command::kSave:
                return N3Click();
            case Command::kImport:
                return dnc1Click();
            case Command::kExport:
                return dnc2Click();
            case Command::kRename:
                return N6Click();
            case Command::kDrawDistance:
                return N7Click();
            case Command::kUndo:
                return UndoClick();
            case Command::kRedo:
                return RedoClick();
            case Command::kFind:
                // A switched-off search box cannot take the focus.
                if (listEnabled_)
                    window_.FocusField(Field::kFind);
                return;
            case Command::kRecordView:
                return RecordViewClick();
            case Command::kCompare:
                return CompareClick();
            case Command::kObjects:
                return RadioButton1Click();
            case Command::kDefinitions:
                return RadioButton2Click();
            case Command::kInitScripts:
                return RadioButton3Click();
            case Command::kOther:
                return RadioButton4Click();
            case Command::kRenameApply:
                return Button1Click();
            case Command::kRenameCancel:
                return Button2Click();
            case Command::kDrawDistanceApply:
                return Button3Click();
            case Command::kDrawDistanceCancel:
                return Panel2Cancel();
            case Command::kDelete:
                return DeleteClick();
            case Command::kImportFromScene:
                return ImportSceneClick();
            case Command::kExportToFolder:
                return ExportFolderClick();
            case Command::kApplyMod:
                return ApplyModClick();
            case Command::kSceneImportApply:
            case Command::kSceneImportCancel:
            case Command::kModBrowse:
            case Command::kModOriginalBrowse:
            case Command::kModKeepMine:
            case Command::kModTakeOthers:
            case Command::kModApply:
            case Command::kModCancel:
                // The dialogs' own buttons: the dialog answers them.
                return;
            case Command::kRecentScene1:
            case Command::kRecentScene2:
            case Command::kRecentScene3:
            case Command::kRecentScene4:
            case Command::kRecentScene5:
            case Command::kRecentScene6:
            case Command::kRecentScene7:
            case Command::kRecentScene8:
                return RecentSceneClick(*RecentSceneIndex(command));
            case Command::kNameCodePageSystem:
            case Command::kNameCodePage1250:
            case Command::kNameCodePage1251:
            case Command::kNameCodePage1252:
            case Command::kNameCodePage1253:
            case Command::kNameCodePage1254:
            case Command::kNameCodePage1257:
                return CodePageClick(*NameCodePageOf(command));
            case Command::kLanguageRussian:
            case Command::kLanguageEnglish:
                return LanguageClick(*LanguageOf(command));
        }
    });
}

void Presenter::SetDecimalSeparator(std::string_view separator) noexcept {
    const bool usable = separator.size() == 1 && static_cast<unsigned char>(separator[0]) < 0x80;
    decimalSeparator_ = usable ? separator[0] : '.';
}

}  // namespace velmoran
