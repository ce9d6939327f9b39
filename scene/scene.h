#pragma once

// The open scene: its document and the scene file on disk behind it.

#include <memory>
#include <optional>
#include <string>

#include "platform/env.h"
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

// The open scene: its document and the scene file it came from, which stays open for
// reading and writing (others may share it) until the next open replaces it.
class Scene {
  public:
    explicit Scene(Env* env = Env::Default()) : env_(env) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Reads the scene at `path`. On success its document and file replace the current ones
    // completely; on failure it throws and nothing changes. With SceneLock::kExclusive the
    // open first waits for the scene file's lock (see SceneLock).
    void Open(const std::string& path, const ProgressCallback& progress = {},
              SceneLock lock = SceneLock::kNone);

    // Writes the document into the scene file. The new content goes to a temporary file
    // beside it, which is flushed to disk and then put in the scene file's place (owner,
    // permissions and attributes kept; through a symbolic link, the link's target is
    // replaced), so that a failure leaves the old file as it was. Where that would lose what
    // the file is (other hard links, a file mounted on its own, an owner or attributes the new
    // file cannot get) or no temporary file can be made, the content is written in place
    // after its whole length has been reserved, and, where the folder allows it, after a
    // flushed copy of the old content has been put beside the file; that copy goes once the
    // new content is on disk, and an error that leaves it says where it is. Before any
    // open: "I/O error 103", nothing written. `progress` hears how much of the new content
    // has been written. Once saved, each record's offset says where its chunk now lies.
    void Save(const ProgressCallback& progress = {});

    // Writes the document to `path` the same safe way, leaving the scene file alone. An
    // existing `path` must be a plain file; a new one is not left behind by a failure.
    void SaveCopy(const std::string& path);

    // Whether the file at the scene's path is still the one that the last open or
    // successful save left there, unchanged: anything else means a save now would overwrite
    // another program's change (or make the file anew). kUnchanged before any open.
    DiskState OnDisk() const;
    bool ChangedOnDisk() const { return OnDisk() != DiskState::kUnchanged; }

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
    // Opens `path` and waits for its lock, making sure the lock is on the file that the path
    // names once it is held.
    std::unique_ptr<File> LockFileAt(const std::string& path, LockMode mode);
    // As LockFileAt without waiting: nothing while another holds a lock that keeps this one
    // out.
    std::unique_ptr<File> TryLockFileAt(const std::string& path, LockMode mode);
    // Writes the document to `target` through a temporary file and returns the stamp of the
    // written file, or nothing when no temporary file can be made beside `target` or it
    // cannot take the place of `target` without losing something of it. `relock` moves the
    // scene's lock onto the new file.
    std::optional<FileStamp> ReplaceThroughTemporary(const std::string& target, bool relock,
                                                     const ProgressCallback& progress);
    // The stamp of `target` once the file written with stamp `written` took its place.
    FileStamp StampAfterReplacing(const FileStamp& written, const std::string& target);
    // Writes the document over the content of `file`, which is `target`; returns the stamp of
    // the written file.
    FileStamp WriteInPlace(File& file, const std::string& target, const ProgressCallback& progress);
    // A flushed copy of the first `length` bytes of `file` beside `target`; its path, or
    // empty when none could be made.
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
};

}  // namespace velmoran
