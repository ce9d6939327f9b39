// The file layer on Windows. Paths are UTF-8 in the program and UTF-16 for the system; the
// system's error numbers are the input/output codes of the error table, except a full disk.

#include "platform/windows_api.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/backups.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/positioned_file.h"

namespace velmoran {

int MapSystemError(int error_number) {
    switch (error_number) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_FILE_TOO_LARGE:
        case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, which not every SDK names
            return kDiskFull;
        default:
            // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_TOO_MANY_OPEN_FILES and
            // ERROR_ACCESS_DENIED are the table's own codes 2 to 5; every other error is
            // shown with its number.
            return error_number;
    }
}

namespace {

[[noreturn]] void ThrowSystemError(DWORD error_number) {
    throw Error::Io(MapSystemError(static_cast<int>(error_number)));
}

[[noreturn]] void ThrowLastError() {
    ThrowSystemError(::GetLastError());
}

// UTF-8 to UTF-16. Text that is not UTF-8 cannot name a file.
std::wstring Widen(const std::string& utf8) {
    if (utf8.empty())
        return {};
    if (utf8.size() > static_cast<size_t>(INT32_MAX))
        throw Error::Io(kInvalidFilename);
    int length = static_cast<int>(utf8.size());
    int wide_length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wide_length <= 0)
        throw Error::Io(kInvalidFilename);
    std::wstring wide(static_cast<size_t>(wide_length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(),
                          wide_length);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty())
        return {};
    int length = static_cast<int>(wide.size());
    int utf8_length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (utf8_length <= 0)
        throw Error::Io(kInvalidFilename);
    std::string utf8(static_cast<size_t>(utf8_length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr,
                          nullptr);
    return utf8;
}

// The folder part of a path, with its trailing separator ("" for a bare name, "C:" for a
// name relative to a drive's current folder).
std::string FolderPrefixOf(const std::string& path) {
    auto last = path.find_last_of("/\\");
    if (last != std::string::npos)
        return path.substr(0, last + 1);
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    return {};
}

std::string BaseNameOf(const std::string& path) {
    return path.substr(FolderPrefixOf(path).size());
}

// The scene file stays open while it is saved over: others, and the save itself, may read,
// write, rename and replace it meanwhile.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One ReadFile or WriteFile moves at most this many bytes.
constexpr size_t kMaxTransfer = 1u << 30;

// Where Lock and TryLock put their one locked byte.
constexpr uint64_t kLockOffset = 0x7FFFFFFFFFFFFFFEull;

OVERLAPPED OffsetOf(uint64_t position) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
    return overlapped;
}

FileStamp StampOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        ThrowLastError();
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.fileId = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // FILETIME counts 100-nanosecond steps.
    uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                     info.ftLastWriteTime.dwLowDateTime;
    stamp.modifiedSeconds = static_cast<int64_t>(ticks / 10000000u);
    stamp.modifiedNanoseconds = static_cast<int64_t>(ticks % 10000000u) * 100;
    // The change time moves with every change of the file, also one that sets the
    // modification time back.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        ThrowLastError();
    auto changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
    stamp.changedSeconds = static_cast<int64_t>(changed / 10000000u);
    stamp.changedNanoseconds = static_cast<int64_t>(changed % 10000000u) * 100;
    return stamp;
}

class WindowsFile final : public PositionedFile {
  public:
    WindowsFile(HANDLE handle, std::string path, bool writable)
        : handle_(handle), path_(std::move(path)), writable_(writable) {}
    ~WindowsFile() override {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }

    uint64_t Size() override {
        CheckOpen();
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size))
            ThrowLastError();
        return static_cast<uint64_t>(size.QuadPart);
    }

    void Truncate(uint64_t length) override {
        CheckCanSetLength(length);
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(length);
        // Reads and writes go by their own offsets, so the system's file pointer is free to
        // mark the new end.
        if (!::SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN))
            ThrowLastError();
        if (!::SetEndOfFile(handle_))
            ThrowLastError();
    }

    void Reserve(uint64_t length) override {
        CheckCanSetLength(length);
        // An allocation below the end of the file would cut the file short; the bytes up to
        // the end already have their space.
        uint64_t size = Size();
        if (length <= size)
            return;
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
        if (::SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation,
                                         sizeof allocation)) {
            FILE_STANDARD_INFO standard{};
            if (::GetFileInformationByHandleEx(handle_, FileStandardInfo, &standard,
                                               sizeof standard) &&
                static_cast<uint64_t>(standard.AllocationSize.QuadPart) >= length) {
                return;
            }
        } else {
            DWORD error = ::GetLastError();
            bool unsupported = error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                               error == ERROR_INVALID_FUNCTION ||
                               error == ERROR_CALL_NOT_IMPLEMENTED;
            if (!unsupported)
                ThrowSystemError(error);
        }
        // The file system took the request without setting the space aside: taking it by
        // writing zeros past the end is the one sure way.
        FillWithZeros(size, length);
    }

    void Sync() override {
        CheckOpen();
        // A file opened only for reading has nothing to push, and Windows refuses to flush it.
        if (!writable_)
            return;
        if (!::FlushFileBuffers(handle_)) {
            DWORD error = ::GetLastError();
            // Devices such as the console have no buffers to flush.
            if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION)
                return;
            ThrowSystemError(error);
        }
    }

    void Close() override {
        CheckOpen();
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle))
            ThrowLastError();
    }

    FileStamp Stamp() override {
        CheckOpen();
        return StampOf(handle_);
    }

    void Lock(LockMode mode) override {
        CheckOpen();
        if (!LockByte(mode, 0))
            ThrowLastError();
    }

    bool TryLock(LockMode mode) override {
        CheckOpen();
        if (LockByte(mode, LOCKFILE_FAIL_IMMEDIATELY))
            return true;
        if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_IO_PENDING)
            return false;
        ThrowLastError();
    }

    const std::string& Path() const override { return path_; }

  protected:
    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }

    size_t ReadAt(void* buffer, size_t n, uint64_t offset) override {
        auto piece = static_cast<DWORD>(std::min(n, kMaxTransfer));
        OVERLAPPED at = OffsetOf(offset);
        DWORD got = 0;
        if (!::ReadFile(handle_, buffer, piece, &got, &at)) {
            DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF)
                return 0;
            ThrowSystemError(error);
        }
        return got;
    }

    size_t WriteAt(const void* data, size_t n, uint64_t offset) override {
        auto piece = static_cast<DWORD>(std::min(n, kMaxTransfer));
        OVERLAPPED at = OffsetOf(offset);
        DWORD put = 0;
        if (!::WriteFile(handle_, data, piece, &put, &at))
            ThrowLastError();
        return put;
    }

  private:
    // A file open for writing may be given `length`, which Windows holds as a signed number.
    void CheckCanSetLength(uint64_t length) const {
        CheckOpen();
        if (!writable_)
            throw Error::Io(kAccessDenied);
        if (length > static_cast<uint64_t>(INT64_MAX))
            throw Error::Io(kDiskFull);
    }

    // Byte-range locks on Windows bar reading and writing the bytes they cover; one byte far
    // past any real end of file keeps out only those who ask for a lock there.
    bool LockByte(LockMode mode, DWORD flags) {
        OVERLAPPED at = OffsetOf(kLockOffset);
        if (mode == LockMode::kExclusive)
            flags |= LOCKFILE_EXCLUSIVE_LOCK;
        return ::LockFileEx(handle_, flags, 0, 1, 0, &at) != 0;
    }

    // Writes zeros from `from` (the end of the file) to `to`; on failure the file gets its
    // old length back. The position stays where it was.
    void FillWithZeros(uint64_t from, uint64_t to) {
        uint64_t position = Position();
        try {
            std::vector<char> zeros(static_cast<size_t>(std::min<uint64_t>(to - from, 1 << 20)));
            Seek(from);
            while (Position() < to) {
                Write(zeros.data(),
                      static_cast<size_t>(std::min<uint64_t>(to - Position(), zeros.size())));
            }
        } catch (...) {
            Seek(position);
            try {
                Truncate(from);
            } catch (const Error&) {
                // The first error is the one to report.
            }
            throw;
        }
        Seek(position);
    }

    HANDLE handle_;
    std::string path_;
    bool writable_;
};

// Opens a plain file; a device (NUL, CON, a COM port) or a pipe is closed again unread and
// unwritten. A folder is refused by the system itself with "access denied".
HANDLE OpenHandle(const std::wstring& path, DWORD access, DWORD disposition) {
    HANDLE handle = ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowLastError();
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        throw Error(kNotRegularFileText, kAccessDenied);
    }
    return handle;
}

// The number of names (hard links) of the file at `path`, or 1 when it cannot be told.
DWORD LinkCountOf(const std::wstring& path) {
    HANDLE handle = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD links = ::GetFileInformationByHandle(handle, &info) ? info.nNumberOfLinks : 1;
    ::CloseHandle(handle);
    return links;
}

std::wstring WidePath(const std::string& path) {
    if (path.empty())
        throw Error::Io(kFileNotFound);
    return Widen(path);
}

// A suffix for a new file's name that differs from call to call and from process to process.
std::string RandomSuffix(unsigned attempt) {
    static std::atomic<uint32_t> counter{0};
    LARGE_INTEGER ticks{};
    ::QueryPerformanceCounter(&ticks);
    uint64_t mix = static_cast<uint64_t>(ticks.QuadPart) ^
                   (static_cast<uint64_t>(::GetCurrentProcessId()) << 32) ^
                   (static_cast<uint64_t>(counter.fetch_add(1)) << 16) ^ attempt;
    // SplitMix64: spreads the bits of the counters over the whole suffix.
    mix += 0x9E3779B97F4A7C15ull;
    mix = (mix ^ (mix >> 30)) * 0xBF58476D1CE4E5B9ull;
    mix = (mix ^ (mix >> 27)) * 0x94D049BB133111EBull;
    mix ^= mix >> 31;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += kDigits[mix & 31];
        mix >>= 5;
    }
    return suffix;
}

// ".NAME<kind>" beside `beside`, with its folder: the start of its temporary files' paths.
std::string TemporaryPrefix(const std::string& beside, const char* kind) {
    return FolderPrefixOf(beside) + "." + BaseNameOf(beside) + kind;
}

// A name for a temporary file beside `beside`: its name, `kind` and a random suffix.
std::string TemporaryName(const std::string& beside, const char* kind, unsigned attempt) {
    return TemporaryPrefix(beside, kind) + RandomSuffix(attempt);
}

// The attributes of a path, or INVALID_FILE_ATTRIBUTES when it names nothing.
DWORD AttributesOf(const std::wstring& path) {
    return ::GetFileAttributesW(path.c_str());
}

// Renames `from` to `to`, over a file `to` that may exist, on disk before returning.
void Move(const std::wstring& from, const std::wstring& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ThrowLastError();
    }
}

// A name beside `beside` that no file has at the moment.
std::wstring FreeNameBeside(const std::string& beside) {
    for (unsigned attempt = 0;; ++attempt) {
        std::wstring name = Widen(TemporaryName(beside, ".replaced-", attempt));
        if (AttributesOf(name) == INVALID_FILE_ATTRIBUTES || attempt >= 100)
            return name;
    }
}

// A new file at `prefix` and a random suffix.
std::unique_ptr<File> CreateUnique(const std::string& prefix) {
    for (unsigned attempt = 0;; ++attempt) {
        std::string name = prefix + RandomSuffix(attempt);
        HANDLE handle = ::CreateFileW(Widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return std::make_unique<WindowsFile>(handle, name, true);
        DWORD error = ::GetLastError();
        bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        if (!taken || attempt >= 100)
            ThrowSystemError(error);
    }
}


// The user's backup folder, %LOCALAPPDATA%\Velmoran\backups; empty without LOCALAPPDATA.
std::string UserBackupFolder() {
    DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0)
        return {};
    std::wstring base(length, L'\0');
    length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), length);
    base.resize(length);
    if (base.empty())
        return {};
    if (base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    return Narrow(base + L"Velmoran\\backups");
}

// Makes `folder` and the folders above it that are missing; throws when it is no folder then.
void MakeFolders(const std::string& folder) {
    const std::wstring wide = Widen(folder);
    // Parts that exist or cannot be made (a drive, a share) fail here; the last one counts.
    for (size_t end = 1; end <= wide.size(); ++end) {
        if (end == wide.size() || wide[end] == L'\\' || wide[end] == L'/')
            ::CreateDirectoryW(wide.substr(0, end).c_str(), nullptr);
    }
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        ThrowLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw Error::Io(kAccessDenied);
}

// `path` made whole with the current folder and drive; as it is where that cannot be done.
std::string FullPath(const std::string& path) {
    try {
        const std::wstring wide = WidePath(path);
        DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (length == 0)
            return path;
        std::wstring full(length, L'\0');
        length = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (length == 0 || length >= full.size())
            return path;
        full.resize(length);
        return Narrow(full);
    } catch (const Error&) {
        return path;
    }
}

// Removes the file at `path` when no one has it open: a partial backup that a running save
// is writing is open, one that an ended program left is not.
void RemoveIfLeftOver(const std::string& path) {
    HANDLE handle = ::CreateFileW(Widen(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
}

// A whole backup found in a folder, with its modification time for picking the newest.
struct FoundBackup {
    std::string path;
    BackupContent content;
    uint64_t modified = 0;
};

// The whole backups of `owner` in the folder of `folder_prefix` (hidden beside the file),
// newest first; the partial backups of its path that no one writes any more are removed on
// the way, and, with `remove_whole`, every whole one of its path too.
std::vector<FoundBackup> ScanBackups(const std::string& folder_prefix, const BackupOwner& owner,
                                     bool hidden, bool remove_whole) {
    std::vector<FoundBackup> found;
    const std::string path_prefix = BackupPathPrefix(owner, hidden);
    const std::string owner_prefix = BackupOwnerPrefix(owner, hidden);
    std::wstring pattern;
    try {
        pattern = Widen(folder_prefix + path_prefix + "*");
    } catch (const Error&) {
        return found;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        std::string name;
        try {
            name = Narrow(entry.cFileName);
        } catch (const Error&) {
            continue;
        }
        // The pattern also matches short (8.3) names.
        if (name.compare(0, path_prefix.size(), path_prefix) != 0)
            continue;
        const std::string path = folder_prefix + name;
        if (IsPartialBackupName(name, path_prefix)) {
            RemoveIfLeftOver(path);
        } else if (remove_whole) {
            if (IsWholeBackupName(name, path_prefix))
                ::DeleteFileW(Widen(path).c_str());
        } else if (auto content = ParseWholeBackupName(name, owner_prefix)) {
            found.push_back({path, *content,
                             (static_cast<uint64_t>(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                                 entry.ftLastWriteTime.dwLowDateTime});
        }
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    std::stable_sort(found.begin(), found.end(), [](const FoundBackup& a, const FoundBackup& b) {
        return a.modified > b.modified;
    });
    return found;
}

class WindowsEnv final : public Env {
  public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        bool writable = mode == OpenMode::kReadWrite;
        DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
        // A folder cannot be opened as a file: CreateFileW refuses it with "access denied".
        HANDLE handle = OpenHandle(WidePath(path), access, OPEN_EXISTING);
        return std::make_unique<WindowsFile>(handle, path, writable);
    }

    std::unique_ptr<File> Create(const std::string& path) override {
        HANDLE handle = OpenHandle(WidePath(path), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
        return std::make_unique<WindowsFile>(handle, path, true);
    }

    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        return CreateUnique(TemporaryPrefix(beside, ".saving-"));
    }

    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override {
        return CreateUnique(FolderPrefixOf(beside) + PartialBackupPrefix(OwnerOf(beside), true));
    }

    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override {
        const BackupOwner owner = OwnerOf(beside);
        const std::string folder = UserBackupFolder();
        if (folder.empty())
            throw Error::Io(kInvalidFilename);
        MakeFolders(folder);
        return CreateUnique(folder + "\\" + PartialBackupPrefix(owner, false));
    }

    std::string KeepBackup(const std::string& partial, const BackupContent& content) override {
        const std::string whole = WholeBackupName(BaseNameOf(partial), content);
        if (whole.empty())
            throw Error::Io(kInvalidFilename);
        const std::string path = FolderPrefixOf(partial) + whole;
        Move(Widen(partial), Widen(path));
        return path;
    }

    std::string FindBackup(const std::string& path) override {
        const std::string target = ResolveLinks(path);
        BackupOwner owner;
        try {
            owner = OwnerOf(target);
        } catch (const Error&) {
            return {};  // nothing at the path: no copy can be told to be of it
        }
        for (const bool beside : {true, false}) {
            const std::string folder = beside ? FolderPrefixOf(target) : UserBackupFolder();
            if (!beside && folder.empty())
                continue;
            const std::string prefix = beside ? folder : folder + "\\";
            for (const FoundBackup& backup : ScanBackups(prefix, owner, beside, false)) {
                if (BackupHolds(*this, backup.path, backup.content))
                    return backup.path;
            }
        }
        return {};
    }

    void RemoveBackups(const std::string& path) override {
        const std::string target = ResolveLinks(path);
        BackupOwner owner;
        owner.path = FullPath(target);
        ScanBackups(FolderPrefixOf(target), owner, true, true);
        const std::string folder = UserBackupFolder();
        if (!folder.empty())
            ScanBackups(folder + "\\", owner, false, true);
    }

    PathKind KindOf(const std::string& path) override {
        if (path.empty())
            return PathKind::kMissing;
        const std::wstring wide = WidePath(path);
        const DWORD attributes = AttributesOf(wide);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return PathKind::kMissing;
            ThrowSystemError(error);
        }
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            return PathKind::kOther;
        // A device name (NUL, COM1) answers as a file would; its handle tells it apart.
        HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return PathKind::kOther;
        const DWORD type = ::GetFileType(handle);
        ::CloseHandle(handle);
        return type == FILE_TYPE_DISK ? PathKind::kPlainFile : PathKind::kOther;
    }

    bool ReplaceFile(const std::string& from, const std::string& to) override {
        std::wstring wide_from = Widen(from);
        std::wstring wide_to = Widen(to);
        DWORD attributes = AttributesOf(wide_to);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            Move(wide_from, wide_to);
            return true;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw Error::Io(kAccessDenied);
        // Another name of the file would keep the old content.
        if (LinkCountOf(wide_to) > 1)
            return false;
        // The old file steps aside under a name of its own rather than being deleted, so
        // that whatever step fails, one of the two files still has the scene's name or can
        // be given it back.
        std::wstring backup = FreeNameBeside(to);
        // Keeps the replaced file's security and creation time, where it may.
        if (!::ReplaceFileW(wide_to.c_str(), wide_from.c_str(), backup.c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                            nullptr, nullptr)) {
            DWORD error = ::GetLastError();
            switch (error) {
                case ERROR_FILE_NOT_FOUND:
                    // The scene file vanished in between: the new one simply takes its name.
                    if (AttributesOf(wide_to) == INVALID_FILE_ATTRIBUTES) {
                        Move(wide_from, wide_to);
                        return true;
                    }
                    break;
                case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
                    // The old file already carries the backup name: give it its name back.
                    ::MoveFileExW(backup.c_str(), wide_to.c_str(), MOVEFILE_WRITE_THROUGH);
                    break;
                default:
                    break;
            }
            ThrowSystemError(error);
        }
        // Not every implementation carries the attributes (hidden, archive...) over.
        constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        DWORD now = AttributesOf(wide_to);
        if (now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (attributes & kKept)) {
            DWORD wanted =
                (now & (FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY)) | (attributes & kKept);
            ::SetFileAttributesW(wide_to.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted);
        }
        // The old content goes; while someone still has it open, it goes when they close it.
        ::DeleteFileW(backup.c_str());
        return true;
    }

    void RemoveFile(const std::string& path) override {
        if (!::DeleteFileW(WidePath(path).c_str()))
            ThrowLastError();
    }

    FileStamp Stamp(const std::string& path) override {
        HANDLE handle = ::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            ThrowLastError();
        // A removed file that someone still holds open keeps its name until then.
        FILE_STANDARD_INFO standard{};
        bool removed =
            ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
            standard.DeletePending;
        FileStamp stamp{};
        try {
            if (!removed)
                stamp = StampOf(handle);
        } catch (...) {
            ::CloseHandle(handle);
            throw;
        }
        ::CloseHandle(handle);
        if (removed)
            throw Error::Io(kFileNotFound);
        return stamp;
    }

    // The file at `target` (links resolved) as its backups name it; throws when there is none.
    BackupOwner OwnerOf(const std::string& target) {
        const FileStamp stamp = Stamp(target);
        BackupOwner owner;
        owner.path = FullPath(target);
        owner.device = stamp.device;
        owner.fileId = stamp.fileId;  // NTFS gives a reused index a new sequence number
        return owner;
    }

    std::string ResolveLinks(const std::string& path) override {
        if (path.empty())
            return path;
        std::wstring wide;
        try {
            wide = Widen(path);
        } catch (const Error&) {
            return path;
        }
        DWORD attributes = AttributesOf(wide);
        // Only a link in the last part of the path matters: a file in a linked folder is
        // replaced beside itself all the same.
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return path;
        }
        HANDLE handle = ::CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return path;
        std::wstring final_path(MAX_PATH, L'\0');
        DWORD length = 0;
        for (;;) {
            length = ::GetFinalPathNameByHandleW(handle, final_path.data(),
                                                 static_cast<DWORD>(final_path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (length < final_path.size())
                break;
            final_path.resize(length + 1);
        }
        ::CloseHandle(handle);
        if (length == 0)
            return path;
        final_path.resize(length);
        // "\\?\C:\folder\file" and "\\?\UNC\server\share\file" become ordinary paths when
        // they are short enough to work without the prefix.
        if (final_path.size() < MAX_PATH) {
            if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
                final_path = L"\\\\" + final_path.substr(8);
            } else if (final_path.rfind(L"\\\\?\\", 0) == 0) {
                final_path = final_path.substr(4);
            }
        }
        try {
            return Narrow(final_path);
        } catch (const Error&) {
            return path;
        }
    }
};

}  // namespace

Env* Env::Default() {
    static WindowsEnv env;
    return &env;
}

}  // namespace velmoran
