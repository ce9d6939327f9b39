#pragma once

// Files held in memory: the scene reader runs on them for bytes that never touched a disk
// (fuzzing, tests), and MemoryEnv gives tests a whole file system without a disk.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"

namespace velmoran {

// Which file a MemoryFile is and how often it was written; shared by every handle on it, so
// that its stamp tells a change made through any of them.
struct MemoryFileIdentity {
    uint64_t id = 0;
    uint64_t changes = 0;
};

class MemoryFile final : public File {
  public:
    explicit MemoryFile(std::shared_ptr<std::string> bytes, std::string path = "<memory>",
                        std::shared_ptr<MemoryFileIdentity> identity = nullptr)
        : bytes_(std::move(bytes)),
          path_(std::move(path)),
          identity_(identity ? std::move(identity) : std::make_shared<MemoryFileIdentity>()) {}
    // A private copy of `bytes`.
    explicit MemoryFile(std::string bytes, std::string path = "<memory>")
        : MemoryFile(std::make_shared<std::string>(std::move(bytes)), std::move(path)) {}

    void Read(void* buffer, size_t n) override;
    void Write(const void* data, size_t n) override;
    void Seek(uint64_t position) override;
    uint64_t Position() override;
    uint64_t Size() override;
    void Truncate(uint64_t length) override;
    void Reserve(uint64_t length) override;
    void Sync() override;
    void Close() override;
    // The file's id, its size and its count of changes in place of a modification time.
    FileStamp Stamp() override;
    // One program holds all in-memory files: there is no one to keep out.
    void Lock(LockMode) override { CheckOpen(); }
    bool TryLock(LockMode) override {
        CheckOpen();
        return true;
    }
    const std::string& Path() const override { return path_; }

  private:
    void CheckOpen() const;

    std::shared_ptr<std::string> bytes_;
    std::string path_;
    std::shared_ptr<MemoryFileIdentity> identity_;
    uint64_t position_ = 0;
    bool open_ = true;
};

class MemoryEnv final : public Env {
  public:
    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
    std::unique_ptr<File> Create(const std::string& path) override;
    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override;
    std::unique_ptr<File> CreateBackupBeside(const std::string& beside) override;
    // In kUserBackupFolder; the file's id is its identity.
    std::unique_ptr<File> CreateBackupInUserFolder(const std::string& beside) override;
    std::string KeepBackup(const std::string& partial, const BackupContent& content) override;
    std::string FindBackup(const std::string& path) override;
    void RemoveBackups(const std::string& path) override;
    PathKind KindOf(const std::string& path) override;
    bool ReplaceFile(const std::string& from, const std::string& to) override;
    void RemoveFile(const std::string& path) override;
    std::string ResolveLinks(const std::string& path) override { return path; }
    FileStamp Stamp(const std::string& path) override;

    static constexpr const char* kUserBackupFolder = "/user-backups/";

    // Direct access for tests. Put makes a new file (with a stamp of its own) at `path`.
    void Put(const std::string& path, std::string bytes);
    bool Exists(const std::string& path) const { return files_.count(path) != 0; }
    std::string Get(const std::string& path) const;
    size_t FileCount() const { return files_.size(); }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& [path, entry] : files_)
            paths.push_back(path);
        return paths;
    }

  private:
    struct Entry {
        std::shared_ptr<std::string> bytes;
        std::shared_ptr<MemoryFileIdentity> identity;
    };
    void NewFile(const std::string& path, std::string bytes);
    BackupOwner OwnerOf(const std::string& path) const;
    // The whole backups of `owner` that hold what their names say, by path; removes the
    // partial ones, and with `remove_whole` every whole one of its path.
    std::vector<std::string> ScanBackups(const BackupOwner& owner, bool remove_whole);
    const Entry& Find(const std::string& path) const;

    std::map<std::string, Entry> files_;
    int temporary_counter_ = 0;
    uint64_t last_id_ = 0;
};

}  // namespace velmoran
