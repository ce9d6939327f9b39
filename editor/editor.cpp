// The editor's handlers: opening, saving, importing, exporting, renaming, the draw distance,
// search, undo and the unsaved-work questions.

#include "editor/editor.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "editor/name_folding.h"
#include "ops/draw_distance.h"
#include "ops/exchange.h"
#include "ops/rename.h"
#include "platform/codepage.h"
#include "platform/error.h"

namespace velmoran {

namespace {

constexpr const char* kInitialStatus = "Объекты:";
constexpr const char* kCountText = "Объекты: ";
constexpr const char* kSaveComplete = "Save complete.";
constexpr const char* kTitleSuffix = " — Velmoran";
// How often a save that waits for another program's lock looks again.
constexpr int kLockPollMilliseconds = 100;

// Where the settings keep the name code page and a file dialog's state.
constexpr const char* kCodePageKey = "nameCodePage";
std::string DialogKey(const FileDialog& dialog, const char* what) {
    return "dialogs/" + dialog.name() + "/" + what;
}

// A UTF-8 path made absolute against the current folder.
std::string AbsolutePath(const std::string& path) {
    const std::u8string in(path.begin(), path.end());
    const std::u8string out = std::filesystem::absolute(std::filesystem::path(in)).u8string();
    return std::string(out.begin(), out.end());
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

Editor::Editor(Window& window, Dialogs& dialogs, Env* env, SettingsStore* settings)
    : sceneopen_("sceneopen", FileDialogKind::kOpen, "scene2.bin", "*.bin"),
      opendnc_("opendnc", FileDialogKind::kOpenMany, "dnc files", "*.dnc"),
      SaveDialog1_("SaveDialog1", FileDialogKind::kSave, "dnc file", "*.dnc"),
      window_(window),
      dialogs_(dialogs),
      env_(env),
      ownSettings_(settings ? nullptr : std::make_unique<MemorySettings>()),
      settings_(settings ? settings : ownSettings_.get()),
      recent_(RecentScenes::Load(*settings_)),
      scene_(std::make_unique<Scene>(env)),
      statusText_(kInitialStatus) {
    // Each dialog starts where it was last used, also in an earlier run.
    for (FileDialog* dialog : {&sceneopen_, &opendnc_, &SaveDialog1_}) {
        dialog->Folder = ReadPath(*settings_, DialogKey(*dialog, "folder")).value_or("");
        dialog->FileName = ReadPath(*settings_, DialogKey(*dialog, "fileName")).value_or("");
    }
    // A code page chosen in an earlier run; without one, the program's stays.
    if (ReadInt(*settings_, kCodePageKey))
        SetNameCodePage(ReadNameCodePage(*settings_, kCodePageKey));
    fold_ = MakeNameFoldingTable(CurrentNameCodePage());
}

Editor::~Editor() = default;

template <typename Body>
void Editor::Guard(Body&& body) noexcept {
    // An event that arrives while a handler waits for another program is not taken.
    if (waiting_)
        return;
    try {
        body();
    } catch (const std::bad_alloc&) {
        ShowError(kOutOfMemory);
    } catch (const Error& error) {
        try {
            std::string message = error.message();
            if (error.isIo() && !fileInUse_.empty())
                message += "\n" + fileInUse_;
            ShowError(message);
        } catch (...) {
            ShowError(kOutOfMemory);
        }
    } catch (const std::exception& error) {
        ShowError(error.what());
    } catch (...) {
        ShowError(kUnknownError);
    }
    fileInUse_.clear();
}

void Editor::ShowError(const std::string& message) {
    try {
        dialogs_.ShowError(kAppTitle, message);
    } catch (...) {
        // The box itself failed (no memory for its text): nothing else can tell the user.
    }
}

void Editor::ShowError(const char* message) noexcept {
    try {
        ShowError(std::string(message));
    } catch (...) {
    }
}

// ---- routines shared by the handlers

void Editor::DisableControls() {
    listEnabled_ = false;
    window_.EnableListControls(false);
}

void Editor::EnableControls() {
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

void Editor::OpenPanel(Panel panel) {
    // The focus moves into the panel before the control that had it is switched off, so that
    // it is never left nowhere.
    (panel == Panel::kPanel1 ? panel1Waits_ : panel2Waits_) = true;
    window_.ShowPanel(panel, true);
    window_.FocusField(panel == Panel::kPanel1 ? Field::kRenpref : Field::kEdit1);
    DisableControls();
}

void Editor::ClosePanel(Panel panel) {
    (panel == Panel::kPanel1 ? panel1Waits_ : panel2Waits_) = false;
    window_.ShowPanel(panel, false);
    EnableControls();
}

void Editor::Refill(Category category) {
    shown_ = category;
    const size_t records = RecordCount(scene_->document(), category);
    rows_ = std::min(records, window_.ListCapacity());
    window_.ResetList(rows_);
    if (rows_ < records)
        throw Error(kUnableToInsertLine);
    statusText_ = kCountText + std::to_string(rows_);
    window_.SetStatusText(statusText_);
}

void Editor::ShowObjects() {
    Refill(Category::kObjects);
}

void Editor::CheckObjects() {
    // The list already shows the object names: checking Objects needs no second refill.
    if (checked_ == Category::kObjects)
        return;
    checked_ = Category::kObjects;
    window_.CheckCategory(Category::kObjects);
}

void Editor::ClickCategory(Category category) {
    Guard([&] {
        if (checked_ == category)
            return;
        checked_ = category;
        window_.CheckCategory(category);
        Refill(category);
    });
}

bool Editor::Modified() const {
    return scene_->isOpen() && !history_.AtSavedState();
}

std::string Editor::Title() const {
    if (!scene_->isOpen())
        return kAppTitle;
    return (Modified() ? "*" : "") + NameOf(scene_->path()) + kTitleSuffix;
}

std::string Editor::UndoCaption() const {
    const Step* step = history_.NextUndo();
    return step ? "Отменить: " + std::string(StepName(*step)) : "Отменить";
}

std::string Editor::RedoCaption() const {
    const Step* step = history_.NextRedo();
    return step ? "Повторить: " + std::string(StepName(*step)) : "Повторить";
}

void Editor::UpdateTitle() {
    window_.SetTitle(Title(), scene_->isOpen() ? scene_->path() : std::string());
    window_.SetHistoryItems(UndoCaption(), history_.CanUndo(), RedoCaption(), history_.CanRedo());
}

void Editor::ShowTouched(const Step& step, bool undone) {
    const Touched touched = TouchedRows(step, scene_->document(), undone);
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

size_t Editor::RowCount() const noexcept {
    return rows_;
}

std::string_view Editor::RowBytes(size_t row) const noexcept {
    const SceneDocument& document = scene_->document();
    if (row >= rows_ || row >= RecordCount(document, shown_))
        return {};
    const std::string_view name = RecordName(document, shown_, row);
    return NameText(name);
}

std::string Editor::RowText(size_t row) const noexcept {
    try {
        return DecodeName(RowBytes(row));
    } catch (...) {
        return {};
    }
}

// ---- handlers

void Editor::FormCreate() noexcept {
    Guard([&] {
        DisableControls();
        UpdateTitle();
        window_.SetRecentScenes(recent_.MenuItems());
        window_.SetNameCodePageChoice(CurrentNameCodePage());
    });
}

void Editor::RememberDialog(const FileDialog& dialog) {
    WriteText(*settings_, DialogKey(dialog, "folder"), dialog.Folder);
    WriteText(*settings_, DialogKey(dialog, "fileName"), dialog.FileName);
}

void Editor::RecentSceneClick(size_t index) noexcept {
    Guard([&] {
        if (index >= recent_.paths().size())
            return;
        const std::string path = recent_.paths()[index];
        if (!MayDropChanges())
            return;
        // As if the scene had been chosen in the open dialog.
        sceneopen_.FileName = path;
        sceneopen_.Folder = FolderOf(path);
        OpenScene(path);
    });
}

void Editor::CodePageClick(NameCodePage page) noexcept {
    Guard([&] {
        SetNameCodePage(page);
        fold_ = MakeNameFoldingTable(page);
        WriteNameCodePage(*settings_, kCodePageKey, page);
        window_.SetNameCodePageChoice(page);
    });
}

void Editor::RadioButton1Click() noexcept {
    ClickCategory(Category::kObjects);
}

void Editor::RadioButton2Click() noexcept {
    ClickCategory(Category::kDefinitions);
}

void Editor::RadioButton3Click() noexcept {
    ClickCategory(Category::kInitScripts);
}

void Editor::RadioButton4Click() noexcept {
    ClickCategory(Category::kOther);
}

void Editor::findChange() noexcept {
    Guard([&] {
        const std::string text = window_.FieldText(Field::kFind);
        const std::string bytes = EncodeName(text);
        // A character the code page cannot hold is in no name, and neither is a NUL: a name's
        // text ends before its first NUL, and so does the text decoded from `bytes`.
        if (DecodeName(bytes) != text)
            return;
        const SceneDocument& document = scene_->document();
        const size_t rows = std::min(rows_, RecordCount(document, shown_));
        std::optional<size_t> found;
        // A name matches when its bytes before the first NUL are the text's bytes, case
        // folded. Comparing from the first byte settles most rows at once.
        const size_t length = bytes.size();
        for (size_t row = 0; row < rows && !found; ++row) {
            const std::string_view name = RecordName(document, shown_, row);
            if (name.size() < length)
                continue;
            size_t i = 0;
            while (i < length && fold_[static_cast<unsigned char>(name[i])] ==
                                     fold_[static_cast<unsigned char>(bytes[i])])
                ++i;
            if (i == length && (name.size() == length || name[length] == '\0'))
                found = row;
        }
        // The caret moves to the found row and brings it into view; the selection stays.
        if (!found || window_.CaretRow() == found)
            return;
        window_.MoveCaret(*found);
    });
}

void Editor::ShowProgress(int percent) {
    progress_ = percent;
    window_.SetProgress(percent);
}

void Editor::OpenScene(const std::string& path) {
    fileInUse_ = path;
    const int progressBefore = progress_;
    window_.ShowPanel(Panel::kLoadPanel, true);
    ShowProgress(0);
    try {
        scene_->Open(path, [this](int percent) { ShowProgress(percent); });
    } catch (...) {
        // Nothing of the failed file is kept: the window is as it was before the command.
        ShowProgress(progressBefore);
        window_.ShowPanel(Panel::kLoadPanel, false);
        throw;
    }
    history_.Clear();
    UpdateTitle();
    recent_.Add(AbsolutePath(path));
    recent_.Save(*settings_);
    window_.SetRecentScenes(recent_.MenuItems());
    // The list shows exactly the new object names, and Objects is checked.
    ShowObjects();
    CheckObjects();
    window_.ShowPanel(Panel::kLoadPanel, false);
    EnableControls();
}

bool Editor::MayDropChanges() {
    if (!Modified())
        return true;
    const std::string question = "Сохранить изменения в файле «" + NameOf(scene_->path()) + "»?";
    switch (dialogs_.AskUnsaved(kAppTitle, question)) {
        case UnsavedChoice::kSave:
            return Save();
        case UnsavedChoice::kDiscard:
            return true;
        case UnsavedChoice::kCancel:
            break;
    }
    return false;
}

void Editor::scene2bin1Click() noexcept {
    Guard([&] {
        // A cancelled dialog does nothing, also when it still holds an earlier scene's name.
        if (!sceneopen_.Execute(dialogs_) || sceneopen_.FileName.empty())
            return;
        RememberDialog(sceneopen_);
        if (!MayDropChanges())
            return;
        OpenScene(sceneopen_.FileName);
    });
}

void Editor::OpenAtStart(const std::string& path) noexcept {
    Guard([&] {
        sceneopen_.FileName = AbsolutePath(path);
        sceneopen_.Folder = FolderOf(sceneopen_.FileName);
        OpenScene(sceneopen_.FileName);
    });
}

bool Editor::LockSceneForSave() {
    if (scene_->TryLock())
        return true;
    const std::string note =
        "Файл «" + NameOf(scene_->path()) + "» занят другой программой. Сохранение ждёт…";
    window_.ShowPanel(Panel::kLoadPanel, true);
    waiting_ = true;
    bool locked = false;
    try {
        while (!(locked = scene_->TryLock())) {
            if (!window_.WaitOnLoadPanel(note, kLockPollMilliseconds))
                break;
        }
    } catch (...) {
        waiting_ = false;
        window_.ShowPanel(Panel::kLoadPanel, false);
        throw;
    }
    waiting_ = false;
    window_.ShowPanel(Panel::kLoadPanel, false);
    // The way to give up had the focus; the list takes it back once it is enabled again.
    focusListAfterSave_ = true;
    return locked;
}

bool Editor::Save() {
    const bool enabledBefore = listEnabled_;
    DisableControls();
    // Whatever happens, the lock is let go and a save that did not complete no longer shows
    // as the last one.
    struct AfterSave {
        Editor& editor;
        bool enableControls;
        int progressBefore;
        bool saved = false;
        bool writing = false;  // the loading panel shows the save's progress
        void EndWriting() {
            if (!std::exchange(writing, false))
                return;
            editor.ShowProgress(progressBefore);
            editor.window_.ShowPanel(Panel::kLoadPanel, false);
        }
        ~AfterSave() {
            editor.scene_->Unlock();
            try {
                EndWriting();
                if (!saved && editor.statusText_ == kSaveComplete) {
                    editor.statusText_ = kCountText + std::to_string(editor.rows_);
                    editor.window_.SetStatusText(editor.statusText_);
                }
                // A save that did not happen leaves the window as it was before the command.
                if (!saved && enableControls)
                    editor.EnableControls();
                if (std::exchange(editor.focusListAfterSave_, false) && editor.listEnabled_)
                    editor.window_.FocusList();
            } catch (...) {
                // Only the window's state is left as it is; the error that ended the save is
                // the one shown.
            }
        }
    } after{*this, enabledBefore, progress_};
    fileInUse_ = scene_->path();
    if (!LockSceneForSave())
        return false;
    // While the question waits, a program that takes no lock may change the file again: it is
    // looked at once more after the answer, and asked about anew when it changed meanwhile.
    for (;;) {
        const std::optional<FileStamp> asked = scene_->StampOnDisk();
        std::string question;
        switch (scene_->OnDisk()) {
            case DiskState::kUnchanged:
                break;
            case DiskState::kChanged:
                question = "Файл «" + NameOf(scene_->path()) +
                           "» изменён на диске после открытия. Перезаписать его?";
                break;
            case DiskState::kGone:
                question = "Файл «" + NameOf(scene_->path()) +
                           "» удалён с диска после открытия. Сохранить его заново?";
                break;
        }
        if (question.empty())
            break;
        if (!dialogs_.AskOverwrite(kAppTitle, question))
            return false;
        if (scene_->StampOnDisk() == asked)
            break;
    }
    // A huge scene or a slow disk takes a while: the loading panel shows how far the write
    // has come.
    after.writing = true;
    window_.ShowPanel(Panel::kLoadPanel, true);
    window_.SetLoadCaption(std::string(kSavingCaption));
    ShowProgress(0);
    scene_->Save([this](int percent) { ShowProgress(percent); });
    after.saved = true;
    after.EndWriting();
    scene_->Unlock();
    statusText_ = kSaveComplete;
    window_.SetStatusText(statusText_);
    history_.MarkSaved();
    UpdateTitle();
    EnableControls();
    return true;  // `after` gives the focus back, now that the list is enabled
}

void Editor::N3Click() noexcept {
    Guard([&] { Save(); });
}

void Editor::ImportFiles(const std::vector<std::string>& paths) {
    SceneDocument& document = scene_->document();
    ImportStep step;
    step.rootSize = document.sceneHeader.rootSize;
    step.hadUvScrollingSection = document.hadUvScrollingSection;
    const auto counts = [&] {
        std::array<size_t, 4> count{};
        for (const Category category :
             {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther})
            count[static_cast<size_t>(category)] = RecordCount(document, category);
        return count;
    };
    const std::array<size_t, 4> before = counts();
    const auto noteAppended = [&] {
        const std::array<size_t, 4> after = counts();
        for (size_t c = 0; c < after.size(); ++c)
            step.appended[c] = after[c] - before[c];
    };
    // A large file takes a while: the loading panel shows how far its reading has come.
    bool panelShown = false;
    const int progressBefore = progress_;
    const ProgressCallback progress = [&](int percent) {
        if (!std::exchange(panelShown, true))
            window_.ShowPanel(Panel::kLoadPanel, true);
        ShowProgress(percent);
    };
    const auto hidePanel = [&] {
        if (!std::exchange(panelShown, false))
            return;
        ShowProgress(progressBefore);
        window_.ShowPanel(Panel::kLoadPanel, false);
    };
    std::optional<Category> first;
    try {
        for (const std::string& path : paths) {
            fileInUse_ = path;
            const Category category = ImportDncFile(*env_, path, document, progress);
            if (!first)
                first = category;
        }
        hidePanel();
    } catch (...) {
        hidePanel();
        // A failed import (a file that is no exchange file among them) takes out what the
        // files before the failed one appended: all of them or none.
        noteAppended();
        Step taken(std::move(step));
        velmoran::Undo(taken, document);
        throw;
    }
    if (!first)
        return;
    noteAppended();
    step.category = *first;
    // rootSize and the section mark the step keeps are those before the import; the document
    // holds the new ones.
    history_.Add(std::move(step), document);
    UpdateTitle();
    ShowObjects();
    CheckObjects();
}

void Editor::dnc1Click() noexcept {
    Guard([&] {
        if (!opendnc_.Execute(dialogs_))
            return;
        RememberDialog(opendnc_);
        ImportFiles(std::vector<std::string>(opendnc_.Files));
    });
}

void Editor::dnc2Click() noexcept {
    Guard([&] {
        if (rows_ == 0 || !checked_)
            return;
        const Category category = *checked_;
        for (size_t row : window_.SelectedRows()) {
            const SceneDocument& document = scene_->document();
            // A position the checked category does not have is never read.
            if (row >= rows_ || row >= RecordCount(document, category))
                continue;
            SaveDialog1_.FileName = DecodeName(RecordName(document, category, row));
            // A cancelled dialog passes over this record.
            if (!SaveDialog1_.Execute(dialogs_))
                continue;
            RememberDialog(SaveDialog1_);
            const std::string path = SaveDialog1_.FileName + ".dnc";
            fileInUse_ = path;
            ExportRecord(*env_, path, document, category, row);
        }
    });
}

void Editor::N6Click() noexcept {
    Guard([&] { OpenPanel(Panel::kPanel1); });
}

void Editor::Button1Click() noexcept {
    Guard([&] {
        // Text the name code page cannot hold is refused before anything is renamed; the
        // panel stays open for it to be corrected.
        const std::string prefix = EncodeNameExactly(window_.FieldText(Field::kRenpref));
        const std::string postfix = EncodeNameExactly(window_.FieldText(Field::kRenpostf));
        if (checked_) {
            const Category category = *checked_;
            SceneDocument& document = scene_->document();
            std::vector<size_t> rows = window_.SelectedRows();
            const size_t count = std::min(rows_, RecordCount(document, category));
            std::erase_if(rows, [count](size_t row) { return row >= count; });
            RenameStep step = RenameRecords(document, category, rows, prefix, postfix);
            if (!step.records.empty()) {
                history_.Add(std::move(step), document);
                UpdateTitle();
            }
        }
        ShowObjects();
        CheckObjects();
        ClosePanel(Panel::kPanel1);
    });
}

void Editor::Button2Click() noexcept {
    Guard([&] { ClosePanel(Panel::kPanel1); });
}

void Editor::N7Click() noexcept {
    Guard([&] {
        const float value = DrawDistance(scene_->document().sceneHeader);
        window_.SetFieldText(Field::kEdit1, FormatDrawDistance(value, decimalSeparator_));
        OpenPanel(Panel::kPanel2);
    });
}

void Editor::Button3Click() noexcept {
    Guard([&] {
        const float value = ParseDrawDistance(window_.FieldText(Field::kEdit1), decimalSeparator_);
        SceneDocument& document = scene_->document();
        const uint32_t before = document.sceneHeader.settings[kDrawDistanceSetting].value;
        SetDrawDistance(document.sceneHeader, value);
        if (document.sceneHeader.settings[kDrawDistanceSetting].value != before) {
            history_.Add(DrawDistanceStep{before}, document);
            UpdateTitle();
        }
        ClosePanel(Panel::kPanel2);
    });
}

void Editor::Panel2Cancel() noexcept {
    Guard([&] { ClosePanel(Panel::kPanel2); });
}

void Editor::UndoClick() noexcept {
    Guard([&] {
        if (history_.CanUndo())
            ShowTouched(history_.Undo(scene_->document()), true);
    });
}

void Editor::RedoClick() noexcept {
    Guard([&] {
        if (history_.CanRedo())
            ShowTouched(history_.Redo(scene_->document()), false);
    });
}

// ---- beyond the menu: closing, dropping, keys, the locale

bool Editor::CloseRequested() noexcept {
    if (waiting_)
        return false;
    bool mayClose = false;
    Guard([&] { mayClose = MayDropChanges(); });
    return mayClose;
}

void Editor::FilesDropped(const std::vector<std::string>& paths) noexcept {
    Guard([&] {
        if (paths.empty())
            return;
        bool allDnc = true;
        for (const std::string& path : paths)
            allDnc = allDnc && EndsWithDnc(path);
        if (allDnc) {
            ImportFiles(paths);
            return;
        }
        // One file that is no exchange file is a scene; a mixed drop is not guessed at.
        if (paths.size() != 1)
            return;
        if (!MayDropChanges())
            return;
        sceneopen_.FileName = paths.front();
        sceneopen_.Folder = FolderOf(paths.front());
        OpenScene(paths.front());
    });
}

void Editor::Run(Command command) noexcept {
    switch (command) {
        case Command::kNone:
        case Command::kGiveUp:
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
            return Guard([&] {
                if (listEnabled_)
                    window_.FocusField(Field::kFind);
            });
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
        default:
            break;
    }
    if (const auto index = RecentSceneIndex(command))
        return RecentSceneClick(*index);
    if (const auto page = NameCodePageOf(command))
        return CodePageClick(*page);
}

void Editor::SetDecimalSeparator(std::string_view separator) noexcept {
    const bool usable = separator.size() == 1 && static_cast<unsigned char>(separator[0]) < 0x80;
    decimalSeparator_ = usable ? separator[0] : '.';
}

}  // namespace velmoran
