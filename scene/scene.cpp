// Opening and saving the scene file: its lock, the save through a temporary file or in place
// with a backup, and whether the file on disk is still the one opened.

#include "scene/scene.h"

#include <algorithm>
#include <vector>

#include "platform/byte_order.h"
#include "platform/error.h"
#include "scene/file_io.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

bool SameFile(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.fileId == b.fileId;
}

void RemoveQuietly(Env& env, const std::string& path) {
    try {
        env.RemoveFile(path);
    } catch (const Error&) {
        // Nothing more can be done about it; the error that matters is another one.
    }
}

// Once a save of `target` is on disk, every backup of it holds an older content: it goes,
// with what killed saves left of theirs. The save stands whatever happens here.
void RemoveOlderBackups(Env& env, const std::string& target) {
    try {
        env.RemoveBackups(target);
    } catch (const Error&) {
    }
}

// The file at `path` for reading and writing, made anew (empty) when there is none.
std::unique_ptr<File> OpenOrCreate(Env& env, const std::string& path) {
    try {
        return env.Open(path, OpenMode::kReadWrite);
    } catch (const Error& e) {
        if (e.code() != kFileNotFound)
            throw;
    }
    env.Create(path)->Close();
    return env.Open(path, OpenMode::kReadWrite);
}

}  // namespace

Error NameLeftBackup(Env& env, const std::string& path, const Error& error) {
    std::string backup;
    try {
        backup = env.FindBackup(path);
    } catch (const Error&) {
        // Without a look at the folders the error stands as it is.
    }
    if (backup.empty())
        return error;
    return Error(
        error.message() + ": a copy of the scene before the interrupted save is at " + backup,
        error.code());
}

void Scene::Open(const std::string& path, const ProgressCallback& progress, SceneLock lock) {
    SceneDocument document;
    OpenFile(path, lock, [&](File& file) { document = ReadScene(file, progress); });
    // Only a complete document takes the place of the current one.
    document_ = std::move(document);
}

void Scene::OpenWithoutDocument(const std::string& path, SceneLock lock,
                                const std::function<void(File&)>& read) {
    OpenFile(path, lock, read);
    document_ = SceneDocument();
}

void Scene::OpenFile(const std::string& path, SceneLock lock,
                     const std::function<void(File&)>& read) {
    std::unique_ptr<File> lock_file;
    // A lock this scene holds on the same file already is kept: asking again would wait for
    // itself.
    bool lock_kept = lock == SceneLock::kExclusive && lock_ && IsSceneFile(path);
    const bool read_only = lock == SceneLock::kSharedWhileReading;
    std::unique_ptr<File> file;
    FileStamp stamp;
    try {
        if (lock == SceneLock::kExclusive && !lock_kept)
            lock_file = LockFileAt(*env_, path, LockMode::kExclusive, lockWaitNotice_);
        if (read_only) {
            // The locked handle reads the file: it is the one at the path.
            file = LockFileAt(*env_, path, LockMode::kShared, lockWaitNotice_);
        } else {
            file = env_->Open(path, OpenMode::kReadWrite);
        }
        // Taken before reading, so that a change made while the file is read shows as well.
        stamp = file->Stamp();
        read(*file);
    } catch (const Error& e) {
        throw NameLeftBackup(*env_, path, e);
    }
    sceneFile_ = std::move(file);
    path_ = path;
    sceneFileReplaced_ = false;
    readOnly_ = read_only;
    stamp_ = stamp;
    if (!lock_kept)
        lock_ = std::move(lock_file);
}

DiskState Scene::OnDisk() const {
    if (!sceneFile_)
        return DiskState::kUnchanged;
    try {
        return env_->Stamp(path_) == stamp_ ? DiskState::kUnchanged : DiskState::kChanged;
    } catch (const Error& e) {
        // A path that leads nowhere any more is gone; one that cannot be looked at (no
        // permission) may still hold a changed file.
        return e.code() == kFileNotFound || e.code() == kInvalidFilename ? DiskState::kGone
                                                                         : DiskState::kChanged;
    }
}

std::optional<FileStamp> Scene::StampOnDisk() const {
    try {
        return env_->Stamp(path_);
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool Scene::TryLock() {
    if (lock_ || !sceneFile_)
        return true;
    try {
        lock_ = TryLockFileAt(*env_, path_, LockMode::kExclusive);
    } catch (const Error& e) {
        if (e.code() == kFileNotFound)
            return true;  // nothing to keep apart from: the save makes the file anew
        throw;
    }
    return lock_ != nullptr;
}

bool Scene::IsSceneFile(const std::string& path) const {
    if (!sceneFile_)
        return false;
    try {
        return SameFile(env_->Stamp(path), env_->Stamp(path_));
    } catch (const Error&) {
        return false;
    }
}

namespace {

#ifdef _WIN32
// Windows puts no file that is open in another's place, so the new file is locked once it
// is there.
constexpr bool kLockBeforeReplacing = false;
#else
constexpr bool kLockBeforeReplacing = true;
#endif

// A write buffer for `content`: its whole length, up to FileWriter's default.
size_t BufferSizeFor(const SceneContent& content) {
    return static_cast<size_t>(std::min<uint64_t>(content.length, FileWriter::kDefaultBufferSize));
}

// Writes the whole content into `file` from its position and empties the write buffer;
// `progress` hears each new percent. Returns the number of bytes written.
uint64_t WriteContent(File& file, const SceneContent& content, const ProgressCallback& progress) {
    FileWriter out(file, BufferSizeFor(content));
    out.ReportProgress(content.length, progress);
    content.write(out);
    out.Flush();
    return out.written();
}

// The bytes of a save in place, with the header's first bytes (up to and with titleSize) held
// back: they go to the file last. Until then the file's titleSize says "being written", a
// title longer than the file (so that a read fails at once), and a save killed part way
// never leaves a file that reads as a scene: it fails to open and names the copy of the old
// content.
class HeaderLast final : public ByteSink {
  public:
    static constexpr size_t kHeld = scene2params::kTitleOffset;

    explicit HeaderLast(File& file) : file_(file) {}

    // Marks the file as being written, before anything else of it changes.
    void MarkBeingWritten() {
        uint8_t marker[4];
        StoreU32(marker, 0x7FFFFFFFu);
        file_.Seek(scene2params::kTitleSizeOffset);
        file_.Write(marker, sizeof marker);
        file_.Sync();
    }

    void Write(const void* data, size_t n) override {
        const auto* bytes = static_cast<const char*>(data);
        while (n > 0 && at_ < kHeld) {
            held_[at_++] = *bytes++;
            --n;
        }
        if (n == 0)
            return;
        if (!positioned_) {
            file_.Seek(at_);
            positioned_ = true;
        }
        file_.Write(bytes, n);
        at_ += n;
    }

    // The held bytes in their place: the file reads as the new scene from now on.
    void Finish() {
        file_.Seek(0);
        file_.Write(held_, std::min<size_t>(at_, kHeld));
    }

  private:
    File& file_;
    char held_[kHeld] = {};
    uint64_t at_ = 0;
    bool positioned_ = false;
};

}  // namespace

SceneContent Scene::DocumentContent() const {
    return {SceneByteLength(document_), [this](FileWriter& out) { WriteScene(out, document_); }};
}

std::optional<FileStamp> Scene::ReplaceThroughTemporary(const std::string& target,
                                                        std::unique_ptr<File>* lock,
                                                        const SceneContent& content,
                                                        const ProgressCallback& progress) {
    const bool relock = lock != nullptr;
    std::unique_ptr<File> temporary;
    try {
        temporary = env_->CreateTemporaryBeside(target);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::string temporary_path = temporary->Path();
    FileStamp stamp;
    std::unique_ptr<File> new_lock;
    try {
        WriteContent(*temporary, content, progress);
        temporary->Sync();
        stamp = temporary->Stamp();
        temporary->Close();
        if (relock && kLockBeforeReplacing) {
            // Locked before it takes the scene file's place: no one can take the new file's
            // lock in between.
            new_lock = env_->Open(temporary_path, OpenMode::kReadOnly);
            new_lock->Lock(LockMode::kExclusive);
        }
        if (!env_->ReplaceFile(temporary_path, target)) {
            new_lock.reset();
            temporary.reset();
            RemoveQuietly(*env_, temporary_path);
            return std::nullopt;
        }
    } catch (...) {
        new_lock.reset();
        temporary.reset();
        RemoveQuietly(*env_, temporary_path);
        throw;
    }
    if (relock && !new_lock) {
        // The new content is in place whatever happens here; without the lock (another
        // program was quicker to take it), a later save of this scene is only not kept apart
        // from other programs'.
        try {
            new_lock = env_->Open(target, OpenMode::kReadOnly);
            if (!new_lock->TryLock(LockMode::kExclusive))
                new_lock.reset();
        } catch (const Error&) {
            new_lock.reset();
        }
    }
    if (relock)
        *lock = std::move(new_lock);
    return StampAfterReplacing(stamp, target);
}

FileStamp Scene::StampAfterReplacing(const FileStamp& written, const std::string& target) {
    // Taking the old file's owner and attributes and its place changed the new file's status
    // time; the rest of its stamp stays as written. Should another file already be there,
    // the written stamp is kept, so that the next save notices.
    try {
        FileStamp now = env_->Stamp(target);
        if (SameFile(now, written) && now.size == written.size &&
            now.modifiedSeconds == written.modifiedSeconds &&
            now.modifiedNanoseconds == written.modifiedNanoseconds)
            return now;
    } catch (const Error&) {
    }
    return written;
}

std::string Scene::WriteBackup(File& file, uint64_t length, const std::string& target) {
    std::optional<Error> failure;
    for (const bool beside : {true, false}) {
        std::unique_ptr<File> backup;
        try {
            backup =
                beside ? env_->CreateBackupBeside(target) : env_->CreateBackupInUserFolder(target);
        } catch (const Error& e) {
            failure = e;
            continue;
        }
        const std::string path = backup->Path();
        try {
            // Written under its partial name, flushed, and only then given the name that says
            // what it holds: a copy cut short by a failure or a kill is never offered.
            BackupHasher hasher;
            std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(length, 1 << 20)));
            for (uint64_t at = 0; at < length;) {
                size_t n = static_cast<size_t>(std::min<uint64_t>(length - at, buffer.size()));
                file.Seek(at);
                file.Read(buffer.data(), n);
                hasher.Add(buffer.data(), n);
                backup->Write(buffer.data(), n);
                at += n;
            }
            backup->Sync();
            const std::string kept = env_->KeepBackup(path, {length, hasher.Hash()});
            try {
                backup->Close();
            } catch (const Error&) {
                // Flushed and named already: the copy stands.
            }
            return kept;
        } catch (const Error& e) {
            failure = e;
            backup.reset();
            RemoveQuietly(*env_, path);
        }
    }
    throw Error(
        "Cannot write the file in place: no copy of its old content could be kept beside "
        "it or in the user's backup folder (" +
            failure->message() + "); nothing was written",
        failure->code());
}

FileStamp Scene::WriteInPlace(File& file, const std::string& target, const SceneContent& content,
                              const ProgressCallback& progress) {
    uint64_t old_length = file.Size();
    // A copy of the old content first (an empty file has nothing to lose): without one the
    // write does not begin.
    std::string backup = old_length == 0 ? std::string() : WriteBackup(file, old_length, target);
    const auto keptIn = [&backup](const Error& e) {
        return Error(e.message() + " (the old content is kept in \"" + backup + "\")", e.code());
    };
    // Then the whole new length is reserved, so that a full disk fails before the first old
    // byte is overwritten.
    try {
        file.Reserve(content.length);
    } catch (const Error& e) {
        try {
            // What the reservation added goes again; an untouched file is left alone.
            if (file.Size() != old_length)
                file.Truncate(old_length);
        } catch (const Error&) {
            if (!backup.empty())
                throw keptIn(e);
            throw e;
        }
        if (!backup.empty())
            RemoveQuietly(*env_, backup);
        throw;
    }
    try {
        HeaderLast sink(file);
        sink.MarkBeingWritten();
        FileWriter out(sink, BufferSizeFor(content));
        out.ReportProgress(content.length, progress);
        content.write(out);
        out.Flush();
        file.Truncate(out.written());
        file.Sync();
        sink.Finish();
        file.Sync();
    } catch (const Error& e) {
        if (backup.empty())
            throw;
        throw keptIn(e);
    }
    if (!backup.empty())
        RemoveQuietly(*env_, backup);
    return file.Stamp();
}

void Scene::Save(const ProgressCallback& progress) {
    if (!sceneFile_)
        throw Error::Io(kFileNotOpen);
    if (readOnly_)
        throw Error::Io(kAccessDenied);
    CheckSceneFits(document_);
    SaveContent(DocumentContent(), progress);
    NoteChunkOffsets(document_);
}

void Scene::Save(const SceneContent& content) {
    if (!sceneFile_)
        throw Error::Io(kFileNotOpen);
    if (readOnly_)
        throw Error::Io(kAccessDenied);
    CheckSceneLength(content.length);
    SaveContent(content, {});
}

void Scene::SaveContent(const SceneContent& content, const ProgressCallback& progress) {
    std::string target = env_->ResolveLinks(path_);
    std::optional<FileStamp> replaced =
        ReplaceThroughTemporary(target, lock_ ? &lock_ : nullptr, content, progress);
    if (!replaced) {
        // In place, into the file that is at the scene's path now: the handle may name a file
        // that an earlier save or another program put out of its place.
        if (sceneFileReplaced_ || !FileIsAtPath(*env_, *sceneFile_, path_)) {
            sceneFile_ = OpenOrCreate(*env_, path_);
            sceneFileReplaced_ = false;
        }
        stamp_ = WriteInPlace(*sceneFile_, target, content, progress);
        RemoveOlderBackups(*env_, target);
        return;
    }
    stamp_ = *replaced;
    RemoveOlderBackups(*env_, target);
    // The scene file is now the new one; keep it open in place of the old.
    try {
        sceneFile_ = env_->Open(path_, OpenMode::kReadWrite);
        sceneFileReplaced_ = false;
    } catch (const Error&) {
        // The content is safely on disk; the old handle still marks the scene as open and
        // the next save goes by the path again.
        sceneFileReplaced_ = true;
    }
}

void Scene::SaveCopy(const std::string& path) {
    CheckSceneFits(document_);
    SaveContentCopy(path, DocumentContent());
}

void Scene::SaveCopy(const std::string& path, const SceneContent& content) {
    CheckSceneLength(content.length);
    SaveContentCopy(path, content);
}

void Scene::SaveContentCopy(const std::string& path, const SceneContent& content) {
    std::string target = env_->ResolveLinks(path);
    // Held to the end of the write, as a save in place holds the scene file's lock: another
    // writer of the file waits, and this one waits for it.
    std::unique_ptr<File> lock = LockForWriting(*env_, target, lockWaitNotice_);
    if (ReplaceThroughTemporary(target, &lock, content, {})) {
        RemoveOlderBackups(*env_, target);
        return;
    }
    std::unique_ptr<File> file;
    bool created = false;
    try {
        file = env_->Open(target, OpenMode::kReadWrite);
    } catch (const Error& e) {
        if (e.code() != kFileNotFound)
            throw;
        file = env_->Create(target);
        created = true;
    }
    try {
        WriteInPlace(*file, target, content, {});
        file->Close();
    } catch (...) {
        if (created) {
            file.reset();
            RemoveQuietly(*env_, target);  // a failed save leaves no new file behind
        }
        throw;
    }
    RemoveOlderBackups(*env_, target);
}

}  // namespace velmoran
