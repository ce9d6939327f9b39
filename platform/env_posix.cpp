// The file layer on POSIX systems.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backups.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/positioned_file.h"

namespace velmoran {

int MapSystemError(int error_number) {
    switch (error_number) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kInvalidFilename;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:  // a folder is refused as a file, as on Windows
            return kAccessDenied;
        case ENOSPC:
        case EFBIG:  // the file would pass the size limit of its file system or process
#ifdef EDQUOT
        case EDQUOT:
#endif
            return kDiskFull;
        case EIO:
            // EIO is 5 on Linux, which the error table reserves for a denied access; a
            // device error gets the code the same failure has on Windows instead.
            return kDeviceError;
        default:
            return error_number;
    }
}

namespace {

[[noreturn]] void ThrowSystemError(int error_number) {
    throw Error::Io(MapSystemError(error_number));
}

std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A failure of a call on `path`: a missing file in a missing folder is an invalid name, not
// a missing file.
[[noreturn]] void ThrowPathError(int error_number, const std::string& path) {
    if (error_number == ENOENT) {
        struct stat folder {};
        if (::stat(FolderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            throw Error::Io(kInvalidFilename);
    }
    ThrowSystemError(error_number);
}

[[noreturn]] void ThrowNotRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        throw Error::Io(kAccessDenied);
    throw Error(kNotRegularFileText, kAccessDenied);
}

// The temporary file of the save under way. Should SIGINT or SIGTERM end the program before
// it has taken the scene file's place, the handler removes it and lets the signal go on as
// it would have. Only async-signal-safe calls happen in the handler: the path was copied
// into its own buffer beforehand.
std::atomic<char*> g_temporary{nullptr};
// A path the handler removed: freed outside the handler, at the next watch or forget.
std::atomic<char*> g_removed{nullptr};
struct sigaction g_previous_interrupt {};
struct sigaction g_previous_terminate {};
std::atomic<bool> g_handlers_installed{false};

void RemoveTemporaryOnSignal(int signal_number) {
    char* path = g_temporary.exchange(nullptr);
    if (path != nullptr) {
        ::unlink(path);
        g_removed.store(path);  // free() is not safe here
    }
    // Both handlers go, so that a program whose own handler lets it go on has the next
    // temporary file watched afresh.
    ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
    ::sigaction(SIGTERM, &g_previous_terminate, nullptr);
    g_handlers_installed = false;
    ::raise(signal_number);  // delivered with the earlier disposition once this returns
}

void InstallHandler(int signal_number, struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, &previous);
    if (previous.sa_handler == SIG_IGN)
        ::sigaction(signal_number, &previous, nullptr);  // an ignored signal stays ignored
}

void WatchTemporary(const std::string& path) {
    std::free(g_removed.exchange(nullptr));
    char* copy = ::strdup(path.c_str());
    if (copy == nullptr)
        return;
    std::free(g_temporary.exchange(copy));
    if (!g_handlers_installed) {
        InstallHandler(SIGINT, g_previous_interrupt);
        InstallHandler(SIGTERM, g_previous_terminate);
        g_handlers_installed = true;
    }
}

void ForgetTemporary(const std::string& path) {
    std::free(g_removed.exchange(nullptr));
    char* current = g_temporary.load();
    if (current == nullptr || path != current)
        return;
    std::free(g_temporary.exchange(nullptr));
    if (g_handlers_installed) {
        ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
        ::sigaction(SIGTERM, &g_previous_terminate, nullptr);
        g_handlers_installed = false;
    }
}

// The part of a file's name shown in the names of its temporary files: the whole name, or
// as much of its start as leaves room for `extra` bytes within the longest name a folder
// takes, not cut inside a UTF-8 sequence.
std::string VisibleNamePart(const std::string& name, size_t extra) {
    constexpr size_t kNameMax = 255;
    if (name.size() + extra <= kNameMax)
        return name;
    size_t length = kNameMax - extra;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

constexpr char kRandomPart[] = "XXXXXX";

// ".NAME<kind>" beside `beside`, the start of the names of its temporary files of one kind.
std::string TemporaryPrefix(const std::string& beside, const std::string& kind) {
    std::string visible = VisibleNamePart(BaseNameOf(beside), 1 + kind.size() + 6);
    return "." + visible + kind;
}

// Removes the entry `name` of the open folder `dir` when it is what an ended program left: a
// plain file of this user, with no other name, that no one holds locked (a write under way
// holds its file locked).
void RemoveIfLeftOver(DIR* dir, const std::string& name) {
    int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::close(fd);
}

// Removes what an ended program left of its temporary files `prefix` + six characters in
// `folder`.
void RemoveLeftovers(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
            RemoveIfLeftOver(dir, name);
    }
    ::closedir(dir);
}

// The names of the extended attributes of `path` (links followed); empty where the file
// system has none.
bool ListAttributes(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        buffer.resize(static_cast<size_t>(size) + 1);
        size = ::listxattr(path.c_str(), buffer.data(), buffer.size());
        if (size < 0 && errno == ERANGE)
            continue;  // grown in between
        if (size < 0)
            return false;
        for (size_t at = 0; at < static_cast<size_t>(size);) {
            std::string name(buffer.data() + at);
            at += name.size() + 1;
            if (!name.empty())
                names.push_back(name);
        }
        return true;
    }
}

bool GetAttribute(const std::string& path, const std::string& name, std::vector<char>& value) {
    for (;;) {
        ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        size = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 && errno == ERANGE)
            continue;
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        return true;
    }
}

// Gives `onto` exactly the extended attributes of `from` (POSIX ACLs among them); false
// when that cannot be done.
bool CopyAttributes(const std::string& from, const std::string& onto) {
    std::vector<std::string> wanted;
    std::vector<std::string> present;
    if (!ListAttributes(from, wanted) || !ListAttributes(onto, present))
        return false;
    for (const std::string& name : present) {
        // Such as an ACL that the new file took from its folder's default.
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::removexattr(onto.c_str(), name.c_str()) != 0) {
            return false;
        }
    }
    std::vector<char> value;
    for (const std::string& name : wanted) {
        if (!GetAttribute(from, name, value) ||
            ::setxattr(onto.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;  // not every file system lets a folder be opened; the rename stands
    ::fsync(fd);
    ::close(fd);
}

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.fileId = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    return stamp;
}

int FlockOperation(LockMode mode) {
    return mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH;
}

class PosixFile final : public PositionedFile {
  public:
    PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    uint64_t Size() override {
        CheckOpen();
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            ThrowSystemError(errno);
        return static_cast<uint64_t>(st.st_size);
    }

    void Truncate(uint64_t length) override {
        CheckOpen();
        while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
    }

    void Reserve(uint64_t length) override {
        CheckOpen();
        if (length == 0)
            return;
        int rc = ::posix_fallocate(fd_, 0, static_cast<off_t>(length));
        if (rc == 0)
            return;
        if (rc == EOPNOTSUPP || rc == EINVAL)
            return;  // the file system cannot reserve
        ThrowSystemError(rc);
    }

    void Sync() override {
        CheckOpen();
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            ThrowSystemError(errno);
    }

    void Close() override {
        CheckOpen();
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            ThrowSystemError(errno);
    }

    FileStamp Stamp() override {
        CheckOpen();
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            ThrowSystemError(errno);
        return StampOf(st);
    }

    void Lock(LockMode mode) override {
        CheckOpen();
        while (::flock(fd_, FlockOperation(mode)) != 0) {
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
    }

    bool TryLock(LockMode mode) override {
        CheckOpen();
        while (::flock(fd_, FlockOperation(mode) | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return false;
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
        return true;
    }

    const std::string& Path() const override { return path_; }

  protected:
    bool IsOpen() const override { return fd_ >= 0; }

    size_t ReadAt(void* buffer, size_t n, uint64_t offset) override {
        for (;;) {
            ssize_t got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
    }

    size_t WriteAt(const void* data, size_t n, uint64_t offset) override {
        for (;;) {
            ssize_t put = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
            if (put >= 0)
                return static_cast<size_t>(put);
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
    }

  private:
    int fd_;
    std::string path_;
};

int OpenOrThrow(const std::string& path, int flags, mode_t mode = 0) {
    if (path.empty())
        throw Error::Io(kFileNotFound);
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EINTR)
            ThrowPathError(errno, path);
    }
}

// Opens `path` without blocking (a pipe without a writer would block an ordinary open) and
// keeps the descriptor only when it is a plain file; reads and writes on it then wait as
// usual.
int OpenPlainFile(const std::string& path, int flags, mode_t mode = 0) {
    int fd = OpenOrThrow(path, flags | O_NONBLOCK, mode);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        ::close(fd);
        ThrowSystemError(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        ThrowNotRegular(st);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A new file `prefix` + six random characters in `folder`; a failure is told as one on
// `error_path`.
int CreateUniqueIn(const std::string& folder, const std::string& prefix, std::string& name,
                   const std::string& error_path) {
    name = folder + "/" + prefix + kRandomPart;
    for (;;) {
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno != EINTR)
            ThrowPathError(errno, error_path);
    }
}

// A new file `prefix` + six random characters in the folder of `beside`.
std::unique_ptr<File> CreateUniqueBeside(const std::string& beside, const std::string& kind,
                                         bool watched) {
    std::string folder = FolderOf(beside);
    std::string prefix = TemporaryPrefix(beside, kind);
    if (watched)
        RemoveLeftovers(folder, prefix);
    std::string name;
    int fd = CreateUniqueIn(folder, prefix, name, beside);
    if (watched) {
        // Held until the file is closed: a save in another program leaves it alone meanwhile.
        ::flock(fd, LOCK_EX | LOCK_NB);
        WatchTemporary(name);
    }
    return std::make_unique<PosixFile>(fd, name);
}

// The user's backup folder: $XDG_CACHE_HOME/velmoran/backups, or ~/.cache/velmoran/backups
// where that is not set to an absolute path; empty when the user has no home folder.
std::string UserBackupFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/')
        return std::string(cache) + "/velmoran/backups";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/.cache/velmoran/backups";
}

// Makes `folder` and every missing folder above it, for this user alone.
void MakeFolders(const std::string& folder) {
    for (size_t end = 1; end <= folder.size(); ++end) {
        if (end != folder.size() && folder[end] != '/')
            continue;
        const std::string part = folder.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            ThrowPathError(errno, part);
    }
}

// `path` from the root: its folder with every link resolved, then its name; as it is where
// the folder cannot be resolved.
std::string AbsolutePath(const std::string& path) {
    char* folder = ::realpath(FolderOf(path).c_str(), nullptr);
    if (folder == nullptr)
        return path;
    std::string absolute = folder;
    std::free(folder);
    if (absolute != "/")
        absolute += "/";
    return absolute + BaseNameOf(path);
}

// The file at `target` (links already resolved) as its backups name it; throws when there is
// none.
BackupOwner OwnerOf(const std::string& target) {
    BackupOwner owner;
    owner.path = AbsolutePath(target);
    struct statx stx {};
    if (::statx(AT_FDCWD, target.c_str(), 0, STATX_INO | STATX_BTIME, &stx) == 0) {
        owner.device = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        owner.fileId = stx.stx_ino;
        if (stx.stx_mask & STATX_BTIME) {
            owner.born = static_cast<uint64_t>(stx.stx_btime.tv_sec) * 1000000000u +
                         stx.stx_btime.tv_nsec;
        }
        return owner;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        ThrowPathError(errno, target);
    owner.device = static_cast<uint64_t>(st.st_dev);
    owner.fileId = static_cast<uint64_t>(st.st_ino);
    return owner;
}

// A new partial backup of the file `owner` in `folder`, held locked while it is written and
// removed should the program be interrupted before it is kept.
std::unique_ptr<File> CreatePartialBackup(const std::string& folder, const BackupOwner& owner,
                                          bool hidden) {
    std::string name;
    int fd = CreateUniqueIn(folder, PartialBackupPrefix(owner, hidden), name,
                            folder + "/" + BackupPathPrefix(owner, hidden));
    ::flock(fd, LOCK_EX | LOCK_NB);
    WatchTemporary(name);
    return std::make_unique<PosixFile>(fd, name);
}

// A whole backup found in a folder, with its modification time for picking the newest.
struct FoundBackup {
    std::string path;
    BackupContent content;
    int64_t modified = 0;
};

// The whole backups of `owner` in `folder` (hidden beside the file), newest first; the partial
// backups of its path that no one writes any more are removed on the way, and, with
// `remove_whole`, every whole one of its path too.
std::vector<FoundBackup> ScanBackups(const std::string& folder, const BackupOwner& owner,
                                     bool hidden, bool remove_whole) {
    std::vector<FoundBackup> found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return found;
    const std::string path_prefix = BackupPathPrefix(owner, hidden);
    const std::string owner_prefix = BackupOwnerPrefix(owner, hidden);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, path_prefix.size(), path_prefix) != 0)
            continue;
        if (IsPartialBackupName(name, path_prefix)) {
            RemoveIfLeftOver(dir, name);
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode)) {
            continue;
        }
        if (remove_whole) {
            if (IsWholeBackupName(name, path_prefix))
                ::unlinkat(::dirfd(dir), name.c_str(), 0);
            continue;
        }
        if (auto content = ParseWholeBackupName(name, owner_prefix)) {
            found.push_back({folder + "/" + name, *content,
                             static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                 st.st_mtim.tv_nsec});
        }
    }
    ::closedir(dir);
    std::stable_sort(found.begin(), found.end(), [](const FoundBackup& a, const FoundBackup& b) {
        return a.modified > b.modified;
    });
    return found;
}

class PosixEnv final : public Env {
  public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        int fd = OpenPlainFile(path, mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY);
        return std::make_unique<PosixFile>(fd, path);
    }

    std::unique_ptr<File> Create(const std::string& path) override {
        // Emptied only once it is known to be a plain file: O_TRUNC would act first.
        int fd = OpenPlainFile(path, O_RDWR | O_CREAT, 0666);
        auto file = std::make_unique<PosixFile>(fd, path);
        file->Truncate(0);
        return file;
    }

    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        return CreateUniqueBeside(beside, ".saving-", /*watched=*/true);
    }

    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override {
        return CreatePartialBackup(FolderOf(beside), OwnerOf(beside), /*hidden=*/true);
    }

    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override {
        const BackupOwner owner = OwnerOf(beside);
        const std::string folder = UserBackupFolder();
        if (folder.empty())
            throw Error::Io(kInvalidFilename);
        MakeFolders(folder);
        return CreatePartialBackup(folder, owner, /*hidden=*/false);
    }

    std::string KeepBackup(const std::string& partial, const BackupContent& content) override {
        const std::string whole = WholeBackupName(BaseNameOf(partial), content);
        if (whole.empty())
            throw Error::Io(kInvalidFilename);
        const std::string folder = FolderOf(partial);
        const std::string path = folder + "/" + whole;
        if (::rename(partial.c_str(), path.c_str()) != 0)
            ThrowPathError(errno, path);
        ForgetTemporary(partial);
        SyncFolder(folder);
        return path;
    }

    std::string FindBackup(const std::string& path) override {
        BackupOwner owner;
        const std::string target = ResolveLinks(path);
        try {
            owner = OwnerOf(target);
        } catch (const Error&) {
            return {};  // nothing at the path: no copy can be told to be of it
        }
        for (const bool beside : {true, false}) {
            const std::string folder = beside ? FolderOf(target) : UserBackupFolder();
            if (folder.empty())
                continue;
            for (const FoundBackup& backup : ScanBackups(folder, owner, beside, false)) {
                if (BackupHolds(*this, backup.path, backup.content))
                    return backup.path;
            }
        }
        return {};
    }

    void RemoveBackups(const std::string& path) override {
        const std::string target = ResolveLinks(path);
        BackupOwner owner;
        owner.path = AbsolutePath(target);
        ScanBackups(FolderOf(target), owner, /*hidden=*/true, /*remove_whole=*/true);
        const std::string folder = UserBackupFolder();
        if (!folder.empty())
            ScanBackups(folder, owner, /*hidden=*/false, /*remove_whole=*/true);
    }

    PathKind KindOf(const std::string& path) override {
        if (path.empty())
            return PathKind::kMissing;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return PathKind::kMissing;
            ThrowPathError(errno, path);
        }
        return S_ISREG(st.st_mode) ? PathKind::kPlainFile : PathKind::kOther;
    }

    bool ReplaceFile(const std::string& from, const std::string& to) override {
        struct stat target {};
        if (::stat(to.c_str(), &target) != 0) {
            if (errno != ENOENT)
                ThrowPathError(errno, to);
            // A new file gets the usual permissions, not the temporary file's private ones.
            mode_t mask = ::umask(0);
            ::umask(mask);
            if (::chmod(from.c_str(), 0666 & ~mask) != 0)
                ThrowSystemError(errno);
            Rename(from, to);
            return true;
        }
        if (!S_ISREG(target.st_mode))
            ThrowNotRegular(target);
        // Another name of the file would keep the old content.
        if (target.st_nlink > 1)
            return false;
        if (!CarryOver(target, to, from))
            return false;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            int error = errno;
            // A file mounted on its own (EBUSY), on another file system than its folder
            // (EXDEV), or in a folder that lets it be written but not replaced.
            if (error == EBUSY || error == EXDEV || error == EPERM || error == EACCES)
                return false;
            ThrowSystemError(error);
        }
        Replaced(from, to);
        return true;
    }

    void RemoveFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0)
            ThrowPathError(errno, path);
        ForgetTemporary(path);
    }

    FileStamp Stamp(const std::string& path) override {
        if (path.empty())
            throw Error::Io(kFileNotFound);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            ThrowPathError(errno, path);
        return StampOf(st);
    }

    // Follows the links of the last part of the path one by one, as the system would, and
    // keeps the path relative where it was: no limit on the length of the folder's path
    // applies, and a link to a file that does not exist yet gives that file's path.
    std::string ResolveLinks(const std::string& path) override {
        std::string current = path;
        for (int hops = 0; hops < 40; ++hops) {
            std::string target;
            if (!ReadLink(current, target) || target.empty())
                return current;
            if (target[0] == '/') {
                current = target;
            } else {
                auto slash = current.find_last_of('/');
                current =
                    slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
            }
        }
        return current;  // a loop of links: opening it fails with its own error
    }

  private:
    static bool ReadLink(const std::string& path, std::string& target) {
        std::vector<char> buffer(256);
        for (;;) {
            ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
            if (length < 0)
                return false;  // no link, or nothing there
            if (static_cast<size_t>(length) < buffer.size()) {
                target.assign(buffer.data(), static_cast<size_t>(length));
                return true;
            }
            buffer.resize(buffer.size() * 2);
        }
    }

    // Gives `from` the owner, group, permissions and extended attributes of `to` (whose
    // status is `target`); false when it cannot have them all. The owner comes first, since
    // changing it clears the setuid and setgid bits.
    static bool CarryOver(const struct stat& target, const std::string& to,
                          const std::string& from) {
        struct stat mine {};
        if (::stat(from.c_str(), &mine) != 0)
            ThrowSystemError(errno);
        if ((mine.st_uid != target.st_uid || mine.st_gid != target.st_gid) &&
            ::chown(from.c_str(), target.st_uid, target.st_gid) != 0) {
            return false;
        }
        if (!CopyAttributes(to, from))
            return false;
        // After the attributes: an access ACL carries the group bits with it.
        if (::chmod(from.c_str(), target.st_mode & 07777) != 0)
            return false;
        if (::stat(from.c_str(), &mine) != 0)
            ThrowSystemError(errno);
        // The system may drop setgid for a group the user is not in.
        return (mine.st_mode & 07777) == (target.st_mode & 07777) && mine.st_uid == target.st_uid &&
               mine.st_gid == target.st_gid;
    }

    static void Rename(const std::string& from, const std::string& to) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            ThrowPathError(errno, to);
        Replaced(from, to);
    }

    static void Replaced(const std::string& from, const std::string& to) {
        ForgetTemporary(from);
        SyncFolder(FolderOf(to));
    }
};

}  // namespace

Env* Env::Default() {
    static PosixEnv env;
    return &env;
}

}  // namespace velmoran
