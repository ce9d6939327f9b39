// The file layer on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"
#include "platform/error.h"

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
            return kAccessDenied;
        case ENOSPC:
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
    return stamp;
}

class PosixFile final : public File {
  public:
    PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void Read(void* buffer, size_t n) override {
        CheckOpen();
        auto* out = static_cast<char*>(buffer);
        while (n > 0) {
            if (position_ > static_cast<uint64_t>(LLONG_MAX))
                throw Error::Io(kReadBeyondEnd);
            ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(position_));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ThrowSystemError(errno);
            }
            if (got == 0)
                throw Error::Io(kReadBeyondEnd);
            out += got;
            n -= static_cast<size_t>(got);
            position_ += static_cast<uint64_t>(got);
        }
    }

    void Write(const void* data, size_t n) override {
        CheckOpen();
        auto* in = static_cast<const char*>(data);
        while (n > 0) {
            ssize_t put = ::pwrite(fd_, in, n, static_cast<off_t>(position_));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ThrowSystemError(errno);
            }
            if (put == 0)
                throw Error::Io(kDiskFull);
            in += put;
            n -= static_cast<size_t>(put);
            position_ += static_cast<uint64_t>(put);
        }
    }

    void Seek(uint64_t position) override {
        CheckOpen();
        position_ = position;
    }

    uint64_t Position() override {
        CheckOpen();
        return position_;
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

    const std::string& Path() const override { return path_; }

  private:
    void CheckOpen() const {
        if (fd_ < 0)
            throw Error::Io(kFileNotOpen);
    }

    int fd_;
    std::string path_;
    uint64_t position_ = 0;
};

int OpenOrThrow(const std::string& path, int flags, mode_t mode = 0) {
    if (path.empty())
        throw Error::Io(kFileNotFound);
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EINTR)
            ThrowSystemError(errno);
    }
}

class PosixEnv final : public Env {
  public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        int flags = mode == OpenMode::kReadWrite ? O_RDWR : O_RDONLY;
        int fd = OpenOrThrow(path, flags);
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            throw Error::Io(kAccessDenied);
        }
        return std::make_unique<PosixFile>(fd, path);
    }

    std::unique_ptr<File> Create(const std::string& path) override {
        int fd = OpenOrThrow(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
        return std::make_unique<PosixFile>(fd, path);
    }

    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        std::string folder = FolderOf(beside);
        std::string name = folder + "/." + BaseNameOf(beside) + ".saving-XXXXXX";
        int fd;
        for (;;) {
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                break;
            if (errno != EINTR)
                ThrowSystemError(errno);
        }
        return std::make_unique<PosixFile>(fd, name);
    }

    void ReplaceFile(const std::string& from, const std::string& to) override {
        struct stat st {};
        if (::stat(to.c_str(), &st) == 0) {
            // Keep the scene's permissions and, where allowed, its owner.
            if (::chmod(from.c_str(), st.st_mode & 07777) != 0)
                ThrowSystemError(errno);
            if (::chown(from.c_str(), st.st_uid, st.st_gid) != 0) {
                // Only the owner's group may differ for an ordinary user; that is harmless.
            }
        } else {
            // A new file gets the usual permissions, not the temporary file's private ones.
            mode_t mask = ::umask(0);
            ::umask(mask);
            if (::chmod(from.c_str(), 0666 & ~mask) != 0)
                ThrowSystemError(errno);
        }
        if (::rename(from.c_str(), to.c_str()) != 0)
            ThrowSystemError(errno);
        SyncFolder(FolderOf(to));
    }

    void RemoveFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0)
            ThrowSystemError(errno);
    }

    FileStamp Stamp(const std::string& path) override {
        if (path.empty())
            throw Error::Io(kFileNotFound);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            ThrowSystemError(errno);
        return StampOf(st);
    }

    std::string ResolveLinks(const std::string& path) override {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            return path;
        std::string result(resolved);
        std::free(resolved);
        return result;
    }
};

}  // namespace

Env* Env::Default() {
    static PosixEnv env;
    return &env;
}

}  // namespace velmoran
