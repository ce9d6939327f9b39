#pragma once

// The open scene: its document and the scene file on disk behind it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
#include "platform/error.h"
#include "scene/file_io.h"
#include "scene/file_lock.h"
#include "scene/records.h"
#include "scene/scene_reader.h"

namespace velmoran {

// Whether an open scene keeps other programs that ask for the same lock from changing it.
enum class SceneLock {
    kNone,
    // The scene file's exclusive lock, waited for and held from the open until the scene is
    // opened again or destroyed, across saves: a command that opens, changes and saves a
    // scene this way cannot lose another one's change, nor they its change.
    kExclusive,
    // For a scene that is only read and then saved elsewhere (SaveCopy): the file is opened
    // read-only, so a read-only file will do, and read under a shared lock, which keeps out
    // those who change it under the exclusive lock until it is read whole. Such a scene
    // cannot be saved in place.
    kSharedWhileReading,
};

// The scene file on disk, compared with what the last open or save left there.
enum class DiskState {
    kUnchanged,
    kChanged,  // another file is at its path now, or its content or status changed
    kGone,     // nothing is at its path any more
};

// What a save writes for a scene held otherwise than as a document: the content's length and
// what writes exactly that many bytes, from the first.
struct SceneContent {
    uint64_t length = 0;
    std::function<void(FileWriter&)> write;
};

// The open scene: its document and the scene file it came from, which stays open for
// reading and writing (others may share it) until the next open replaces it.
class Scene {
  public:
    explicit Scene(Env* env = Env::Default()) : env_(env) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads the scene at `path`. On success its document and file replace the current ones
    // completely; on failure it throws and nothing changes, and the error names the copy that
    // an interrupted save in place left of the scene, if any (NameLeftBackup). With
    // SceneLock::kExclusive the open first waits for the scene file's lock (see SceneLock).
    void Open(const std::string& path, const ProgressCallback& progress = {},
              SceneLock lock = SceneLock::kNone);
    // Opens the scene at `path` as Open does, but hands the file to `read`, which reads what
    // it needs of it, and builds no document: the document is left empty, and the scene is
    // saved with the SceneContent overloads of Save and SaveCopy.
    void OpenWithoutDocument(const std::string& path, SceneLock lock,
                             const std::function<void(File&)>& read);

    // Writes the document into the scene file. The new content goes to a temporary file
    // beside it, which is flushed to disk and then put in the scene file's place (owner,
    // permissions and attributes kept; through a symbolic link, the link's target is
    // replaced), so that a failure leaves the old file as it was. Where that would lose what
    // the file is (other hard links, a file mounted on its own, an owner or attributes the new
    // file cannot get) or no temporary file can be made, the content is written in place:
    // after a flushed copy of the old content has been put beside the file, or, where its
    // folder takes none, in the user's backup folder (Env::CreateBackupInUserFolder), and
    // after the whole new length has been reserved. That copy goes once the new content is on
    // disk; an error that leaves it says where it is. Where no copy can be made at all, the
    // save is refused and nothing is written. Before any open: "I/O error 103", nothing
    // written. `progress` hears how much of the new content has been written. Once saved, each
    // record's offset says where its chunk now lies.
    void Save(const ProgressCallback& progress = {});
    // Save with `content` in place of the document's (for OpenWithoutDocument).
    void Save(const SceneContent& content);

    // Writes the document to `path` the same safe way, leaving the scene file alone. An
    // existing `path` must be a plain file; a new one is not left behind by a failure. The
    // file's exclusive lock is waited for and held to the end of the write, as a save in
    // place holds the scene file's.
    void SaveCopy(const std::string& path);
    void SaveCopy(const std::string& path, const SceneContent& content);

    // Hears when a lock this scene waits for (its open's, a SaveCopy's) takes longer than a
    // second.
    void SetLockWaitNotice(LockWaitNotice notice) { lockWaitNotice_ = std::move(notice); }

    // Whether the file at the scene's path is still the one that the last open or
    // successful save left there, unchanged: anything else means a save now would overwrite
    // another program's change (or make the file anew). kUnchanged before any open.
    DiskState OnDisk() const;
    bool ChangedOnDisk() const { return OnDisk() != DiskState::kUnchanged; }
    // The stamp of the file at the scene's path now; nothing when there is none (or it cannot
    // be looked at).
    std::optional<FileStamp> StampOnDisk() const;

    // Takes the scene file's exclusive lock (see SceneLock) when no other program holds it,
    // for a save that must not interleave with theirs: true once it is held (also when it
    // already was, and when nothing is at the scene's path, which the save then makes anew),
    // false at once while another holds it. Held until Unlock or the next open.
    bool TryLock();
    void Unlock() { lock_.reset(); }

    // True when `path` (links followed) names the scene file itself, under this or another
    // name. False before any open and when nothing is at `path`.
    bool IsSceneFile(const std::string& path) const;

    bool isOpen() const { return sceneFile_ != nullptr; }
    const std::string& path() const { return path_; }
    SceneDocument& document() { return document_; }
    const SceneDocument& document() const { return document_; }

  private:
    // Opens the file at `path` as Open says and hands it to `read`; on success the file, its
    // lock and stamp replace the current ones.
    void OpenFile(const std::string& path, SceneLock lock, const std::function<void(File&)>& read);
    // Save and SaveCopy of `content`.
    void SaveContent(const SceneContent& content, const ProgressCallback& progress);
    void SaveContentCopy(const std::string& path, const SceneContent& content);
    // The document's content, as WriteScene writes it.
    SceneContent DocumentContent() const;
    // Writes the content to `target` through a temporary file and returns the stamp of the
    // written file, or nothing when no temporary file can be made beside `target` or it
    // cannot take the place of `target` without losing something of it. With `lock`, the
    // lock it holds on `target` moves onto the new file.
    std::optional<FileStamp> ReplaceThroughTemporary(const std::string& target,
                                                     std::unique_ptr<File>* lock,
                                                     const SceneContent& content,
                                                     const ProgressCallback& progress);
    // The stamp of `target` once the file written with stamp `written` took its place.
    FileStamp StampAfterReplacing(const FileStamp& written, const std::string& target);
    // Writes the content over that of `file`, which is `target`; returns the stamp of the
    // written file.
    FileStamp WriteInPlace(File& file, const std::string& target, const SceneContent& content,
                           const ProgressCallback& progress);
    // A flushed copy of the first `length` bytes of `file`, beside `target` or else in the
    // user's backup folder; its path. Throws when neither takes one.
    std::string WriteBackup(File& file, uint64_t length, const std::string& target);

    Env* env_;
    SceneDocument document_;
    std::unique_ptr<File> sceneFile_;
    // sceneFile_ names the file that a save replaced, because the new one could not be opened.
    bool sceneFileReplaced_ = false;
    // Opened with SceneLock::kSharedWhileReading: no save in place.
    bool readOnly_ = false;
    std::string path_;
    // The scene file as the last open or save left it.
    FileStamp stamp_;
    // A handle on the scene file that holds its exclusive lock; empty without SceneLock.
    std::unique_ptr<File> lock_;
    LockWaitNotice lockWaitNotice_;
};

// `error`, met while reading the scene file at `path`, with the copy named that an
// interrupted save in place left of it, when there is one: "MESSAGE: a copy of the scene
// before the interrupted save is at PATH" (the code stays).
Error NameLeftBackup(Env& env, const std::string& path, const Error& error);

}  // namespace velmoran
