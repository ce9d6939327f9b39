#pragma once

// The scene the editor works on, without a window: the open scene file and its records, the
// history of their changes, the code page its names are read and typed in, the save under the
// scene file's lock with the look at the file on disk, and what of it is kept between runs (the
// recent scenes, the code page). The Presenter shows it, and keeps what only the window needs
// (its language, the file dialogs' folders, how paths and the recent scenes are shown); tests
// use the document alone.
//
// A file error of an open, a save, an import or an export is a FileError that names the file.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/history.h"
#include "editor/journal.h"
#include "editor/mod_merge_model.h"
#include "editor/recent_scenes.h"
#include "editor/scene_import_model.h"
#include "editor/settings.h"
#include "editor/texts.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/error.h"
#include "scene/records.h"
#include "scene/scene.h"

namespace velmoran {

// What a save asks of the one who runs it while it goes on.
class SaveWatcher {
  public:
    virtual ~SaveWatcher() = default;
    // Another program holds the scene file's lock. Called again after each look at the lock
    // while it does; false gives the save up (nothing is written).
    virtual bool WaitForLock() = 0;
    // The file on disk is not the one the last open or save left (kChanged), or it is gone
    // (kGone); true writes over it (or makes it anew).
    virtual bool MayOverwrite(DiskState state) = 0;
    // How much of the new content is written; 0 comes just before the first byte.
    virtual void Progress(int percent) = 0;
};

// One file of an export into a folder: the record, its file's name and path, and whether
// something is at that path already.
// A journal of unsaved changes that an editor left behind (it ended without saving them), found
// when a scene is opened or the editor starts.
struct Recovery {
    std::string journal;  // its path
    std::string scene;    // the scene it was made on
    // Whether that scene is still the file the journal was made on; only then is it replayed.
    SceneOnDisk sceneOnDisk = SceneOnDisk::kSame;
    size_t changes = 0;      // the entries that can be read
    size_t unreadable = 0;   // those after the first damaged one
    int64_t lastChange = 0;  // when the last one was written, in seconds since 1970
};

// What a replay of a journal brought back.
struct Recovered {
    size_t changes = 0;
    // The entries that could not be read, or not be replayed (those after them included).
    size_t unreadable = 0;
};

struct FolderExportFile {
    size_t index = 0;
    std::string name;
    std::string path;
    bool exists = false;
};

class Document {
  public:
    // `env` and `settings` must outlive the document. The code page and the recent scenes
    // are read from `settings`. The history keeps its steps in at most
    // `historyLimit` bytes; without one, in HistoryLimit of each scene opened.
    Document(Env* env, SettingsStore& settings, std::optional<size_t> historyLimit = {});
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- the scene

    // Reads the scene at `path` with its progress. On success it replaces the open scene, the
    // history starts afresh and the scene becomes the first recent one; on failure nothing
    // changes.
    void Open(const std::string& path, const std::function<void(int)>& progress);
    // Writes the scene into its file. The lock is held from the look at the file on disk to
    // the end of the write, so that another program's change cannot slip in between; it is
    // let go on every way out. False when the save was given up or declined (nothing
    // written).
    bool Save(SaveWatcher& watcher);

    // Writes the scene into the file at `path` (never the scene file), which is made or
    // replaced whole; the scene stays modified.
    void SaveCopy(const std::string& path);

    bool isOpen() const { return scene_->isOpen(); }
    const std::string& path() const { return scene_->path(); }
    const SceneDocument& records() const { return scene_->document(); }
    // The scene differs from what was last opened or saved.
    bool Modified() const { return isOpen() && !history_.AtSavedState(); }

    // ---- its changes, each one step of the history

    // Appends the records of the exchange files, in order: all of them or none (a file that
    // is no exchange file among them fails the whole import). The category of the first
    // appended record; nothing when no file was given (and no step is added). `progress`
    // hears how far the reading of a large file has come.
    std::optional<Category> Import(const std::vector<std::string>& paths,
                                   const ProgressCallback& progress = {});
    // Renames the records at `rows` of `category` (positions beyond the collection are
    // passed over) with the typed text, written exactly in the code page or refused before
    // anything changes. True when a name changed.
    bool Rename(Category category, std::vector<size_t> rows, std::string_view prefix,
                std::string_view postfix);
    float DrawDistance() const;
    // True when the distance changed.
    bool SetDrawDistance(float value);
    // Undoes the last step or redoes the last undone one and returns it; null when there is
    // none.
    const Step* Undo();
    const Step* Redo();
    const History& history() const { return history_; }

    // Deletes the records at `rows` of `category` (positions beyond the collection are passed
    // over). True when a record went.
    bool Delete(Category category, std::vector<size_t> rows);

    // Opens the scene at `path` read-only for the import-from-scene dialog, its names in the
    // document's code page, its captions in `language`.
    std::unique_ptr<SceneImportModel> OpenOtherScene(
        const std::string& path, Language language, const std::function<void(int)>& progress) const;
    // Appends the records chosen in the dialog, as exporting and importing each would. True
    // when a record was appended.
    bool ImportFrom(const SceneImportModel& other);

    // Reads the mod's scene at `mod` and the original at `original` it was made from, each
    // under a shared lock held while the model lives, for the apply-mod dialog; a scene that
    // cannot be read throws as opening it does, naming it. Its texts are in `language`.
    std::unique_ptr<ModMergeModel> OpenMod(const std::string& mod, const std::string& original,
                                           Language language) const;
    // Applies the mod with the sides chosen in the dialog, one step of the history; its
    // records from the mod are those of `shown` the list selects. Nothing when the merge
    // changes nothing (no step then).
    std::optional<AppliedMergeCounts> ApplyMod(ModMergeModel& mod, Category shown);

    // Writes record `index` of `category` as the exchange file at `path`.
    void Export(Category category, size_t index, const std::string& path) const;
    // The records of `category` that the scene file at `path` does not hold byte for byte (each
    // record, in index order, matched with the first of the other scene's records of the same
    // bytes that no earlier one took), ascending. Neither scene changes; a scene that cannot be
    // read throws as opening it does.
    // `progress` hears how far the other scene has been read, in percent.
    std::vector<size_t> RecordsNotIn(Category category, const std::string& path,
                                     const std::function<void(int)>& progress = {}) const;
    // The files an export of the records at `rows` of `category` into `folder` writes, in
    // ascending order of the rows (positions beyond the collection are passed over), named
    // after the records (see ExportFileNames). A name at which something else than a plain
    // file is (a link, a folder, a pipe) fails the plan, before anything is written.
    std::vector<FolderExportFile> PlanFolderExport(Category category, std::vector<size_t> rows,
                                                   const std::string& folder) const;
    // Writes one file of such an export, whole or not at all (WriteFileWhole), replacing the
    // plain file that was there when it was planned; a file made at its name since is not
    // replaced.
    void ExportWhole(Category category, const FolderExportFile& file) const;

    // ---- the recovery journal
    //
    // While the scene has unsaved changes, each change is appended to its journal as the
    // command that made it and pushed to the disk before the call returns; a save starts the
    // journal afresh, CloseJournal removes it. Each document writes a journal of its own and
    // holds its lock.

    // Journals are written into `folder` (see RecoveryFolder) from the next open on; none
    // while it is empty, as at first.
    void KeepJournalsIn(std::string folder);
    // An unlocked journal of the open scene, or, with no scene open, of any scene; the newest
    // first. Nothing when there is none. Unlocked journals looked at that hold no change (left
    // by an editor that ended after a save) are removed on the way.
    std::optional<Recovery> FindRecovery() const;
    // Replays the journal: onto the open scene, or onto the scene it names, which is opened
    // first when none is open. The document, its history and Modified are as they were when
    // the journal's last intact change was made; this document goes on writing that journal.
    // Throws, changing nothing, when the scene is not the one the journal was made on.
    Recovered Recover(const Recovery& recovery, const std::function<void(int)>& progress);
    // The journal is given up: it is kept once more as NAME.discarded (an earlier one of that
    // name goes), and offered no more.
    void DiscardRecovery(const Recovery& recovery);
    // The scene is closed without keeping its unsaved changes (or has none): its journal goes.
    void CloseJournal();
    // Every change since the scene was opened or last saved is in the journal (or there is
    // none yet): false once one could not be written, until the next open or save.
    bool JournalHoldsEveryChange() const { return identity_.has_value() && !journalEnded_; }
    // The journal written now; empty while there is none.
    std::string journalPath() const { return journal_ ? journal_->path() : std::string(); }

    // ---- names in the code page

    NameCodePage codePage() const { return codePage_; }
    // Reads and types names in `page` from now on, and remembers it. The records do not
    // change.
    void SetCodePage(NameCodePage page);
    // The bytes of a name before its first NUL, as UTF-8.
    std::string Decode(std::string_view bytes) const;
    // The first of the first `rows` records of `category` whose name before its first NUL is
    // `text` in any capitals; nothing when none is, or the code page cannot hold the text.
    std::optional<size_t> Find(Category category, size_t rows, std::string_view text) const;

    // ---- kept between runs

    const RecentScenes& recentScenes() const { return recent_; }

  private:
    // Changes go into a journal now (one is kept, and none failed).
    bool Journalling() const;
    // Appends the change just made to the journal, beginning one first when there is none.
    // Nothing is made of the entry when no journal is kept.
    template <class Entry>
    void Journal(const Entry& entry) {
        if (Journalling())
            JournalFramed(FrameEntry(entry));
    }
    void JournalFramed(std::string_view framed);
    // Puts the whole history into the journal, before an undo or redo of a step that no entry
    // of it made: from then on every step is one the journal holds.
    void JournalWholeHistory();
    // The replay of a whole history (in place of the one replayed so far) and of a merge.
    void TakeJournalledHistory(const velmoran::JournalHistory& entry);
    bool ReplayMerge(const JournalMerge& merge);
    // Makes the change an entry names, as the command that made it did.
    void Replay(const JournalEntry& entry);
    std::optional<Category> ImportBytes(const std::vector<JournalImport::File>& files,
                                        const ProgressCallback& progress);
    bool CopyChunks(const JournalCopy& copy);
    bool RenameEncoded(const JournalRename& rename);
    // Adds a step just made to the history, and counts it for the journal.
    void AddStep(Step step);
    void NoteStep();
    // The scene was saved: the journal begins again from it.
    void RestartJournal();

    Env* env_;
    SettingsStore& settings_;
    std::unique_ptr<Scene> scene_;
    History history_;
    std::optional<size_t> historyLimit_;
    NameCodePage codePage_ = NameCodePage::kSystemDefault;
    std::array<unsigned char, 256> fold_{};
    RecentScenes recent_;
    std::string journalFolder_;
    // The scene as opened or last saved, when journals are kept.
    std::optional<SceneIdentity> identity_;
    std::unique_ptr<JournalWriter> journal_;
    // Steps of the history that the journal holds, done and undone: those its entries made, or
    // all of them once it holds the whole history. Any other step was made before the journal
    // began (before a save).
    size_t journalUndoable_ = 0;
    size_t journalRedoable_ = 0;
    bool journalEnded_ = false;
    bool replaying_ = false;
};

}  // namespace velmoran
