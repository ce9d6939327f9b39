#pragma once

// The file layer. Everything the core does with files goes through `Env` and `File`, so that
// tests can put an in-memory or a failing implementation in place of the real one.
//
// Every failure throws velmoran::Error carrying an input/output code (see error.h):
//   Read  of fewer bytes than asked        -> 100 "Read beyond end of file"
//   Write of fewer bytes than asked        -> 101 "Disk full"
//   any call on a file that is not open    -> 103 "I/O error 103"
//   a folder where a file is wanted        ->   5 "File access denied"
//   a path whose folder does not exist     ->   3 "Invalid filename"
//   an existing path that is no plain file -> kNotRegularFileText, code 5 (a device, a pipe)
//   a system failure                       -> the system's code mapped by MapSystemError.
//
// Only plain files are ever opened, created or replaced, and no open can block. Symbolic
// links are always followed: their targets are read and written, the links stay links.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/backups.h"

namespace velmoran {

// One state of one file: which file it is and what its content was when it was looked at.
// Two stamps of the same path differ once the file there was replaced by another one or its
// content was written since: a write changes the modification time (mostly the size too) and
// always the status-change time, which, unlike the modification time, no program can set
// back.
struct FileStamp {
    uint64_t device = 0;  // the file system (volume serial number on Windows)
    uint64_t fileId = 0;  // inode, or file index on Windows
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;  // status change: POSIX st_ctim, Windows ChangeTime
    int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

enum class LockMode {
    kShared,     // for reading a consistent file: keeps out writers who lock
    kExclusive,  // for changing the file: keeps out every other lock
};

class File {
  public:
    virtual ~File() = default;

    // Reads exactly n bytes at the current position and moves past them.
    virtual void Read(void* buffer, size_t n) = 0;
    // Writes exactly n bytes at the current position and moves past them.
    virtual void Write(const void* data, size_t n) = 0;
    // Moves the position; a position past the end is no error, only a read there is.
    virtual void Seek(uint64_t position) = 0;
    virtual uint64_t Position() = 0;
    virtual uint64_t Size() = 0;
    // Makes the length exactly `length` bytes.
    virtual void Truncate(uint64_t length) = 0;
    // Makes sure the first `length` bytes have disk space, so that later writes there
    // cannot fail for want of space. Never shortens the file.
    virtual void Reserve(uint64_t length) = 0;
    // Pushes written bytes to the disk.
    virtual void Sync() = 0;
    virtual void Close() = 0;
    // The stamp of the open file as it stands now.
    virtual FileStamp Stamp() = 0;
    // Waits until no other process holds a lock on this file that keeps this one out, then
    // holds it until the file is closed: an exclusive lock keeps out every other lock, a
    // shared one only exclusive ones. Locks only keep out others who ask for one; reading
    // and writing stay open to everyone.
    virtual void Lock(LockMode mode) = 0;
    // As Lock, but returns false at once where Lock would wait.
    virtual bool TryLock(LockMode mode) = 0;

    virtual const std::string& Path() const = 0;
};

// What a path names, a symbolic link not followed.
enum class PathKind {
    kMissing,    // nothing
    kPlainFile,  // a plain file itself
    kOther,      // a symbolic link (to anything), a folder, a pipe, a device, ...
};

enum class OpenMode {
    kReadWrite,  // an existing file, read and write; others may read and write it meanwhile
    kReadOnly,   // an existing file, read only
};

class Env {
  public:
    virtual ~Env() = default;

    // The real file system of this platform; lives for the whole program.
    static Env* Default();

    virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
    // Creates the file, or empties it when it exists; opened for writing.
    virtual std::unique_ptr<File> Create(const std::string& path) = 0;

    // Creates a new, empty, uniquely named file in the folder of `beside` for writing, and
    // returns it; its path is File::Path(). Throws when the folder does not allow it. Until
    // it is replaced or removed, the file goes when the program is interrupted, and a later
    // call for the same `beside` clears one that an ended program left behind.
    virtual std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) = 0;
    // A new, empty backup (see backups.h) under its partial name, beside `beside`, for a copy
    // of the old content of that existing file kept while it is written in place; its path is
    // File::Path(). It is held so that no other program takes it for a leftover while it is
    // written; should the program be interrupted before KeepBackup, it goes.
    virtual std::unique_ptr<File> CreateBackupBeside(const std::string& beside) = 0;
    // Like CreateBackupBeside, in the user's backup folder (made when missing) for a file whose
    // own folder takes no new file: $XDG_CACHE_HOME/velmoran/backups (~/.cache/velmoran/backups
    // without it) on POSIX systems, %LOCALAPPDATA%\Velmoran\backups on Windows.
    // Throws when there is no such folder or it takes no file.
    virtual std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) = 0;
    // Gives the partial backup at `partial`, written whole and flushed, the name that says it
    // holds `content`, which FindBackup looks for, and returns its path.
    virtual std::string KeepBackup(const std::string& partial, const BackupContent& content);
    // A whole copy that a write in place of the file at `path` (links followed) left behind:
    // one beside it, else one in the user's backup folder, made of this same file (same whole
    // path, same identity) and holding the bytes its name says; the newest where there are
    // several. Empty when there is none. Partial backups of the path that no one is writing
    // any more are removed on the way.
    virtual std::string FindBackup(const std::string& path) = 0;
    // Removes every backup of the file at `path` (links followed), of any identity, beside it
    // and in the user's backup folder, and the partial ones that no one is writing: called
    // once a save of the file is on disk, when each of them holds an older content.
    virtual void RemoveBackups(const std::string& path);
    // Puts `from` in the place of `to` in one step (rename over), giving it what `to` had:
    // owner, group, permissions and extended attributes. Both lie in one folder. Returns
    // false, with both files left as they were, when that cannot be done without losing
    // something of `to`: it has other names (hard links), it is mounted on its own, or the
    // new file cannot get its owner or attributes. `to` must be missing or a plain file.
    virtual bool ReplaceFile(const std::string& from, const std::string& to) = 0;
    virtual void RemoveFile(const std::string& path) = 0;
    // The path with every symbolic link resolved; the path itself when it names no link.
    virtual std::string ResolveLinks(const std::string& path) = 0;
    // What is at `path` itself, a link not followed. Never opens it.
    virtual PathKind KindOf(const std::string& path);
    // The stamp of the file at `path`, links followed. Throws when there is none.
    virtual FileStamp Stamp(const std::string& path) {
        return Open(path, OpenMode::kReadOnly)->Stamp();
    }
};

// Maps a system error number onto the codes of the error table.
int MapSystemError(int error_number);

// Reads a whole file through `env` (for small files such as exchange files and tests).
std::string ReadWholeFile(Env& env, const std::string& path);

}  // namespace velmoran
