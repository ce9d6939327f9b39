// The scene document: opening, the locked save, the history's changes, the code page and
// what the settings keep.

#include "editor/scene_document.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "editor/journal_steps.h"
#include "editor/name_folding.h"
#include "ops/delete.h"
#include "ops/exchange.h"
#include "ops/export_folder.h"
#include "ops/rename.h"
#include "ops/scene_diff.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/file_lock.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

// Where the settings keep the name code page.
constexpr const char* kCodePageKey = "nameCodePage";

// Runs `body`; a file error it throws names `file` (unless it names a file already).
template <typename Body>
decltype(auto) NamingFile(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (const FileError&) {
        throw;
    } catch (const Error& error) {
        if (!error.isIo() || file.empty())
            throw;
        throw FileError(file, error);
    }
}

// Runs `body`, which reads a scene other than the open one; any error it throws names that
// scene, so that a damaged chunk there does not read as the open scene's.
template <typename Body>
decltype(auto) NamingOtherScene(const std::string& file, Body&& body) {
    try {
        return body();
    } catch (const FileError&) {
        throw;
    } catch (const Error& error) {
        throw FileError(file, error);
    }
}

// A file being read that tells `progress` how far its reading has come, in percent, each time
// that changes.
class ProgressFile final : public File {
  public:
    ProgressFile(File& file, const std::function<void(int)>& progress)
        : file_(file), progress_(progress), size_(file.Size()) {}

    void Read(void* buffer, size_t n) override {
        file_.Read(buffer, n);
        Tell();
    }
    void Write(const void* data, size_t n) override { file_.Write(data, n); }
    void Seek(uint64_t position) override {
        file_.Seek(position);
        Tell();
    }
    uint64_t Position() override { return file_.Position(); }
    uint64_t Size() override { return file_.Size(); }
    void Truncate(uint64_t length) override { file_.Truncate(length); }
    void Reserve(uint64_t length) override { file_.Reserve(length); }
    void Sync() override { file_.Sync(); }
    void Close() override { file_.Close(); }
    FileStamp Stamp() override { return file_.Stamp(); }
    void Lock(LockMode mode) override { file_.Lock(mode); }
    bool TryLock(LockMode mode) override { return file_.TryLock(mode); }
    const std::string& Path() const override { return file_.Path(); }

  private:
    void Tell() {
        const uint64_t at = std::min(file_.Position(), size_);
        const int percent = size_ == 0 ? 100 : static_cast<int>(at * 100 / size_);
        if (percent != told_)
            progress_(told_ = percent);
    }

    File& file_;
    const std::function<void(int)>& progress_;
    uint64_t size_;
    int told_ = -1;
};

// The scene file's lock while a save needs it: let go on every way out.
class SaveLock {
  public:
    explicit SaveLock(Scene& scene) : scene_(scene) {}
    ~SaveLock() { scene_.Unlock(); }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Takes the lock unless another program holds it.
    bool Take() { return scene_.TryLock(); }

  private:
    Scene& scene_;
};

}  // namespace

Document::Document(Env* env, SettingsStore& settings, std::optional<size_t> historyLimit)
    : env_(env),
      settings_(settings),
      scene_(std::make_unique<Scene>(env)),
      historyLimit_(historyLimit),
      // A code page chosen in an earlier run; without one, the system's.
      codePage_(ReadNameCodePage(settings, kCodePageKey)),
      fold_(MakeNameFoldingTable(codePage_)),
      recent_(RecentScenes::Load(settings)) {}

void Document::Open(const std::string& path, const std::function<void(int)>& progress) {
    NamingFile(path, [&] { scene_->Open(path, progress); });
    history_.Clear(historyLimit_.value_or(HistoryLimit(SceneByteLength(scene_->document()))));
    // The user was asked about the unsaved changes of the scene before.
    CloseJournal();
    // The identity is the new scene's or none: a change must never be journalled under the
    // scene open before.
    identity_.reset();
    if (!journalFolder_.empty()) {
        try {
            identity_ = IdentifyScene(*env_, path, history_.limit());
        } catch (const Error&) {
            // Read a moment ago, gone now: no journal, as for a scene that cannot be saved.
        }
    }
    recent_.Add(ResolvedScenePath(path));
    recent_.Save(settings_);
}

bool Document::Save(SaveWatcher& watcher) {
    // The stamp of the file as the last open or save left it, or as the user let it be
    // written over.
    std::optional<FileStamp> allowed = scene_->StampOnDisk();
    bool saved = false;
    try {
        saved = NamingFile(scene_->path(), [&] {
            SaveLock lock(*scene_);
            while (!lock.Take()) {
                if (!watcher.WaitForLock())
                    return false;
            }
            // While the question waits, a program that takes no lock may change the file again:
            // it is looked at once more after the answer, and asked about anew when it changed
            // meanwhile.
            for (;;) {
                const std::optional<FileStamp> asked = scene_->StampOnDisk();
                const DiskState state = scene_->OnDisk();
                if (state == DiskState::kUnchanged)
                    break;
                if (!watcher.MayOverwrite(state))
                    return false;
                if (scene_->StampOnDisk() == asked)
                    break;
            }
            allowed = scene_->StampOnDisk();
            watcher.Progress(0);
            scene_->Save([&watcher](int percent) { watcher.Progress(percent); });
            return true;
        });
    } catch (const Error&) {
        // A save that failed after it began to write into the file (in place) left it holding
        // none of the history's states: from now on the scene is modified, whatever is undone.
        if (scene_->StampOnDisk() != allowed)
            history_.ForgetSavedState();
        throw;
    }
    if (saved) {
        history_.MarkSaved();
        RestartJournal();
    }
    return saved;
}

std::optional<Category> Document::Import(const std::vector<std::string>& paths,
                                         const ProgressCallback& progress) {
    // A scene that would grow past what its file holds is refused before a file is read.
    CheckImportFits(*env_, paths, scene_->document());
    // The files are read once: the import and the journal take the same bytes.
    std::vector<JournalImport::File> files;
    files.reserve(paths.size());
    std::string file;
    NamingFile(file, [&] {
        for (const std::string& path : paths) {
            file = path;
            // A file of another kind, or one too long, is refused before it is read whole.
            CheckExchangeFileStart(*env_, path);
            files.push_back({path, ReadWholeFile(*env_, path)});
        }
    });
    return ImportBytes(files, progress);
}

std::optional<Category> Document::ImportBytes(const std::vector<JournalImport::File>& files,
                                              const ProgressCallback& progress) {
    MemoryEnv read;
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const JournalImport::File& f : files) {
        read.Put(f.path, f.bytes);
        paths.push_back(f.path);
    }
    SceneDocument& records = scene_->document();
    CheckImportFits(read, paths, records);
    std::string file;
    std::optional<ImportStep> step =
        NamingFile(file, [&] {  // `file` is the one being read when an error comes
            return ImportFiles(
                read, paths, records, [&file](const std::string& path) { file = path; }, progress);
        });
    if (!step)
        return std::nullopt;
    const Category category = step->category;
    AddStep(std::move(*step));
    Journal(JournalImport{files});
    return category;
}

bool Document::Rename(Category category, std::vector<size_t> rows, std::string_view prefix,
                      std::string_view postfix) {
    // Text the code page cannot hold is refused before anything is renamed.
    return RenameEncoded({category, ToRanges(rows), EncodeNameExactly(prefix, codePage_),
                          EncodeNameExactly(postfix, codePage_), codePage_});
}

bool Document::RenameEncoded(const JournalRename& rename) {
    SceneDocument& records = scene_->document();
    const std::vector<size_t> rows = FromRanges(rename.rows, RecordCount(records, rename.category));
    CheckRenamesFit(records, rename.category, rows, rename.prefix, rename.postfix);
    if (!history_.Rename(records, rename.category, rows, rename.prefix, rename.postfix))
        return false;
    NoteStep();
    Journal(rename);
    return true;
}

float Document::DrawDistance() const {
    return velmoran::DrawDistance(scene_->document().sceneHeader);
}

bool Document::SetDrawDistance(float value) {
    SceneDocument& records = scene_->document();
    std::optional<DrawDistanceStep> step = ChangeDrawDistance(records, value);
    if (!step)
        return false;
    AddStep(*step);
    Journal(JournalDrawDistance{FloatBits(value)});
    return true;
}

const Step* Document::Undo() {
    if (!history_.CanUndo())
        return nullptr;
    // A step from before the journal began: no entry made it, so the history goes in first.
    if (journalUndoable_ == 0)
        JournalWholeHistory();
    if (journalUndoable_ > 0) {
        --journalUndoable_;
        ++journalRedoable_;
    }
    const Step* step = &history_.Undo(scene_->document());
    Journal(JournalUndo{});
    return step;
}

const Step* Document::Redo() {
    if (!history_.CanRedo())
        return nullptr;
    if (journalRedoable_ == 0)
        JournalWholeHistory();
    if (journalRedoable_ > 0) {
        --journalRedoable_;
        ++journalUndoable_;
    }
    const Step* step = &history_.Redo(scene_->document());
    Journal(JournalRedo{});
    return step;
}

void Document::JournalWholeHistory() {
    if (!Journalling())
        return;
    Journal(velmoran::JournalHistory{EncodeHistory(history_)});
    if (!journalEnded_) {
        journalUndoable_ = history_.done();
        journalRedoable_ = history_.size() - history_.done();
    }
}

void Document::TakeJournalledHistory(const velmoran::JournalHistory& entry) {
    DecodeHistory(entry.steps, scene_->document(), history_);
    journalUndoable_ = history_.done();
    journalRedoable_ = history_.size() - history_.done();
}

void Document::AddStep(Step step) {
    history_.Add(std::move(step), scene_->document());
    NoteStep();
}

void Document::NoteStep() {
    journalRedoable_ = 0;
    // The history may have dropped its oldest steps to make room.
    journalUndoable_ = std::min(journalUndoable_ + 1, history_.done());
}

void Document::SaveCopy(const std::string& path) {
    NamingFile(path, [&] { scene_->SaveCopy(path); });
}

void Document::Export(Category category, size_t index, const std::string& path) const {
    NamingFile(path, [&] { ExportRecord(*env_, path, scene_->document(), category, index); });
}

std::vector<size_t> Document::RecordsNotIn(Category category, const std::string& path,
                                           const std::function<void(int)>& progress) const {
    return NamingOtherScene(path, [&] {
        std::unique_ptr<File> other = env_->Open(path, OpenMode::kReadOnly);
        if (!progress)
            return velmoran::RecordsNotIn(scene_->document(), category, *other);
        ProgressFile watched(*other, progress);
        return velmoran::RecordsNotIn(scene_->document(), category, watched);
    });
}

bool Document::Delete(Category category, std::vector<size_t> rows) {
    SceneDocument& records = scene_->document();
    const size_t count = RecordCount(records, category);
    std::erase_if(rows, [count](size_t row) { return row >= count; });
    if (rows.empty())
        return false;
    JournalDelete entry{category, ToRanges(rows)};
    AddStep(DeleteRecords(records, category, std::move(rows)));
    Journal(entry);
    return true;
}

std::unique_ptr<SceneImportModel> Document::OpenOtherScene(
    const std::string& path, Language language, const std::function<void(int)>& progress) const {
    return NamingOtherScene(path, [&] {
        return std::make_unique<SceneImportModel>(env_, path, codePage_, language, progress);
    });
}

bool Document::ImportFrom(const SceneImportModel& other) {
    std::vector<size_t> rows = other.chosen();
    if (rows.empty())
        return false;
    // In ascending order, as exporting and importing each would (the dialog gives them so).
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    CheckRecordIndexes(other.document(), other.category(), rows);
    // A million records make one string of chunks.
    JournalCopy copy{other.category(), {}, {}};
    AppendRecordChunks(other.document(), other.category(), rows, copy.bytes, copy.lengths);
    return CopyChunks(copy);
}

bool Document::CopyChunks(const JournalCopy& copy) {
    SceneDocument& records = scene_->document();
    const auto counts = [&records] {
        std::array<size_t, 4> count{};
        for (size_t c = 0; c < count.size(); ++c)
            count[c] = RecordCount(records, static_cast<Category>(c));
        return count;
    };
    SceneImportStep step;
    step.rootSize = records.sceneHeader.rootSize;
    step.hadUvScrollingSection = records.hadUvScrollingSection;
    const std::array<size_t, 4> before = counts();
    ImportChunks(copy.Chunks(), records);
    const std::array<size_t, 4> after = counts();
    std::optional<Category> first;
    // A record lands in the category its chunk's tag names; the chosen category is shown when
    // one landed there.
    for (size_t c = 0; c < after.size(); ++c) {
        step.appended[c] = after[c] - before[c];
        if (step.appended[c] > 0 && (!first || static_cast<Category>(c) == copy.category))
            first = static_cast<Category>(c);
    }
    if (!first)
        return false;
    step.category = *first;
    AddStep(std::move(step));
    Journal(copy);
    return true;
}

std::unique_ptr<ModMergeModel> Document::OpenMod(const std::string& mod,
                                                 const std::string& original,
                                                 Language language) const {
    std::unique_ptr<File> base;
    std::unique_ptr<SceneKeys> base_keys;
    NamingFile(original, [&] {
        base = LockFileAt(*env_, original, LockMode::kShared);
        base_keys = std::make_unique<SceneKeys>(*base);
    });
    std::unique_ptr<File> mod_file;
    std::unique_ptr<SceneKeys> mod_keys;
    NamingFile(mod, [&] {
        mod_file = LockFileAt(*env_, mod, LockMode::kShared);
        mod_keys = std::make_unique<SceneKeys>(*mod_file, *base, *base_keys);
    });
    return NamingFile(mod, [&] {
        return std::make_unique<ModMergeModel>(std::move(mod_file), *mod_keys, *base, *base_keys,
                                               scene_->document(), codePage_, language);
    });
}

std::optional<AppliedMergeCounts> Document::ApplyMod(ModMergeModel& mod, Category shown) {
    SceneDocument& records = scene_->document();
    MergeStep step;
    step.category = shown;
    step.merge = ApplyMerge(records, mod.plan(), mod.mod(), mod.sides());
    const AppliedMergeCounts counts{step.merge.changesApplied, step.merge.conflictsMine,
                                    step.merge.conflictsOthers};
    if (step.merge.changesApplied == 0 && step.merge.conflictsOthers == 0)
        return std::nullopt;
    JournalMerge entry{Journalling() ? EncodeMergeStep(step) : std::string()};
    AddStep(std::move(step));
    Journal(entry);
    return counts;
}

bool Document::ReplayMerge(const JournalMerge& merge) {
    AddStep(RedoEncodedMerge(merge.step, scene_->document()));
    return true;
}

std::vector<FolderExportFile> Document::PlanFolderExport(Category category,
                                                         std::vector<size_t> rows,
                                                         const std::string& folder) const {
    const SceneDocument& records = scene_->document();
    const size_t count = RecordCount(records, category);
    // Names met again are numbered in ascending order of the records.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<NamedRecord> named;
    for (const size_t row : rows) {
        if (row < count)
            named.push_back({row, Decode(NameText(RecordName(records, category, row)))});
    }
    const std::vector<std::string> names = ExportFileNames(named);
    std::vector<FolderExportFile> files;
    files.reserve(named.size());
    for (size_t i = 0; i < named.size(); ++i) {
        const std::string path = PathInFolder(folder, names[i]);
        // A link, a folder or a pipe at a name is refused here, before any file is written.
        const bool exists =
            NamingFile(path, [&] { return CheckWriteTarget(*env_, path, Replacing::kPlainFile); });
        files.push_back({named[i].index, names[i], path, exists});
    }
    return files;
}

void Document::ExportWhole(Category category, const FolderExportFile& file) const {
    NamingFile(file.path, [&] {
        // A file that was not there when the export was planned is not replaced: it may be
        // one that this export wrote under a name the file system holds equal.
        WriteFileWhole(*env_, file.path, RecordChunk(scene_->document(), category, file.index),
                       file.exists ? Replacing::kPlainFile : Replacing::kNothing,
                       /*flush=*/false);
    });
}

void Document::KeepJournalsIn(std::string folder) {
    journalFolder_ = std::move(folder);
}

bool Document::Journalling() const {
    return !replaying_ && !journalEnded_ && identity_.has_value() && !journalFolder_.empty();
}

void Document::JournalFramed(std::string_view framed) {
    try {
        if (!journal_)
            journal_ = JournalWriter::Create(*env_, journalFolder_, *identity_);
        journal_->AppendFramed(framed);
    } catch (const Error&) {
        // A journal that misses a change must not be replayed without it: it goes, and the
        // changes up to the next save are not journalled.
        journalEnded_ = true;
        CloseJournal();
        journalEnded_ = true;
    }
}

void Document::RestartJournal() {
    journalUndoable_ = 0;
    journalRedoable_ = 0;
    journalEnded_ = false;
    if (journalFolder_.empty())
        return;
    try {
        identity_ = IdentifyScene(*env_, scene_->path(), history_.limit());
        if (journal_)
            journal_->Restart(*identity_);
    } catch (const Error&) {
        CloseJournal();
        identity_.reset();
    }
}

void Document::CloseJournal() {
    if (journal_) {
        try {
            journal_->Remove();
        } catch (const Error&) {
            // Unlocked and unchanged since: offered once more, and then given up.
        }
        journal_.reset();
    }
    journalUndoable_ = 0;
    journalRedoable_ = 0;
    journalEnded_ = false;
}

std::optional<Recovery> Document::FindRecovery() const {
    if (journalFolder_.empty())
        return std::nullopt;
    std::vector<Recovery> found;
    std::string scene;
    try {
        scene = isOpen() ? env_->ResolveLinks(path()) : std::string();
    } catch (const Error&) {
        return std::nullopt;  // gone since it was opened
    }
    for (const std::string& journal : FindJournals(journalFolder_, scene)) {
        if (journal_ && journal == journal_->path())
            continue;
        try {
            const std::optional<std::string> bytes = ReadUnlockedJournal(*env_, journal);
            if (!bytes)
                continue;  // its editor is running
            const JournalContents contents = ReadJournal(*bytes);
            if (contents.entries.empty() && contents.unreadable == 0) {
                // Saved, or nothing changed, and its editor gone without removing it (it ended
                // after a save): nothing will ever be offered from it, so it goes.
                RemoveJournalWithoutChanges(*env_, journal);
                continue;
            }
            if (!scene.empty() && contents.identity.path != scene)
                continue;
            Recovery recovery;
            recovery.journal = journal;
            recovery.scene = contents.identity.path;
            recovery.sceneOnDisk = LookAtScene(*env_, contents.identity);
            recovery.changes = CountChanges(contents.entries);
            recovery.unreadable = contents.unreadable;
            recovery.lastChange = env_->Stamp(journal).modifiedSeconds;
            found.push_back(std::move(recovery));
        } catch (const Error&) {
            // Not a journal, or gone meanwhile: nothing to offer.
        }
    }
    if (found.empty())
        return std::nullopt;
    return *std::max_element(found.begin(), found.end(), [](const Recovery& a, const Recovery& b) {
        return a.lastChange < b.lastChange;
    });
}

Recovered Document::Recover(const Recovery& recovery, const std::function<void(int)>& progress) {
    const Recovered recovered = NamingFile(recovery.journal, [&] {
        const std::optional<std::string> bytes = ReadUnlockedJournal(*env_, recovery.journal);
        if (!bytes)
            throw Error("Another editor is writing this recovery journal");
        const JournalContents contents = ReadJournal(*bytes);
        const auto notTheScene = [&] {
            return Error("The scene " + contents.identity.path +
                         " is not the one the recovery journal was made on");
        };
        if (LookAtScene(*env_, contents.identity) != SceneOnDisk::kSame)
            throw notTheScene();
        SceneIdentity opened = contents.identity;
        if (identity_)
            opened.historyLimit = identity_->historyLimit;
        // A scene opened and not changed since is replayed onto; any other is opened anew.
        if (!identity_ || *identity_ != opened || history_.size() != 0)
            Open(contents.identity.path, progress);
        if (!identity_)
            identity_ = IdentifyScene(*env_, path(), contents.identity.historyLimit);
        identity_->historyLimit = contents.identity.historyLimit;
        // The file may have changed between the look above and the open.
        if (*identity_ != contents.identity)
            throw notTheScene();
        history_.Clear(contents.identity.historyLimit);
        CloseJournal();

        Recovered result;
        uint64_t intact = kJournalMagic.size() + FrameIdentity(contents.identity).size();
        replaying_ = true;
        try {
            for (const JournalEntry& entry : contents.entries) {
                Replay(entry);
                intact += FrameEntry(entry).size();
                if (!std::holds_alternative<velmoran::JournalHistory>(entry))
                    ++result.changes;
            }
        } catch (const Error&) {
            // Replayed as far as it goes; the rest is not read.
        }
        replaying_ = false;
        result.unreadable = contents.unreadable + CountChanges(contents.entries) - result.changes;
        // This document goes on writing the journal after what was replayed (a document that
        // keeps no journals only reads it).
        if (!journalFolder_.empty())
            journal_ = JournalWriter::Continue(*env_, recovery.journal, intact);
        return result;
    });
    return recovered;
}

void Document::Replay(const JournalEntry& entry) {
    // Each kind goes through the member that made it; a kind without its line here does not
    // compile.
    struct Replayer {
        Document& d;
        bool operator()(const JournalRename& e) const { return d.RenameEncoded(e); }
        bool operator()(const JournalDelete& e) const {
            return d.Delete(e.category,
                            FromRanges(e.rows, RecordCount(d.scene_->document(), e.category)));
        }
        bool operator()(const JournalDrawDistance& e) const {
            return d.SetDrawDistance(std::bit_cast<float>(e.bits));
        }
        bool operator()(const JournalImport& e) const {
            return d.ImportBytes(e.files, {}).has_value();
        }
        bool operator()(const JournalCopy& e) const { return d.CopyChunks(e); }
        bool operator()(const JournalUndo&) const { return d.Undo() != nullptr; }
        bool operator()(const JournalRedo&) const { return d.Redo() != nullptr; }
        bool operator()(const JournalMerge& e) const { return d.ReplayMerge(e); }
        bool operator()(const velmoran::JournalHistory& e) const {
            d.TakeJournalledHistory(e);
            return true;
        }
    };
    // A change that changes nothing now was not made on this scene.
    if (!std::visit(Replayer{*this}, entry))
        throw Error("The recovery journal does not fit the scene");
}

void Document::DiscardRecovery(const Recovery& recovery) {
    NamingFile(recovery.journal, [&] {
        const std::optional<std::string> bytes = ReadUnlockedJournal(*env_, recovery.journal);
        if (!bytes)
            throw Error("Another editor is writing this recovery journal");
        const std::string kept = recovery.journal + std::string(kDiscardedSuffix);
        std::unique_ptr<File> file = env_->Create(kept);
        file->Write(bytes->data(), bytes->size());
        file->Sync();
        file->Close();
        env_->RemoveFile(recovery.journal);
    });
}

void Document::SetCodePage(NameCodePage page) {
    fold_ = MakeNameFoldingTable(page);
    codePage_ = page;
    WriteNameCodePage(settings_, kCodePageKey, page);
}

std::string Document::Decode(std::string_view bytes) const {
    return DecodeName(bytes, codePage_);
}

std::optional<size_t> Document::Find(Category category, size_t rows, std::string_view text) const {
    return FindName(scene_->document(), category, rows, text, codePage_, fold_);
}

}  // namespace velmoran
