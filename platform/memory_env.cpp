// Files held in memory, for scenes read from bytes and for tests.

#include "platform/memory_env.h"

#include <cstring>

#include "platform/error.h"

namespace velmoran {

void MemoryFile::CheckOpen() const {
    if (!open_)
        throw Error::Io(kFileNotOpen);
}

void MemoryFile::Read(void* buffer, size_t n) {
    CheckOpen();
    if (position_ > bytes_->size() || bytes_->size() - position_ < n) {
        // Like a real file: whatever is there is read, then the read fails.
        if (position_ < bytes_->size())
            position_ = bytes_->size();
        throw Error::Io(kReadBeyondEnd);
    }
    if (n != 0)
        std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
}

void MemoryFile::Write(const void* data, size_t n) {
    CheckOpen();
    if (position_ + n > bytes_->size())
        bytes_->resize(position_ + n, '\0');
    if (n != 0)
        std::memcpy(bytes_->data() + position_, data, n);
    position_ += n;
    ++identity_->changes;
}

void MemoryFile::Seek(uint64_t position) {
    CheckOpen();
    position_ = position;
}

uint64_t MemoryFile::Position() {
    CheckOpen();
    return position_;
}

uint64_t MemoryFile::Size() {
    CheckOpen();
    return bytes_->size();
}

void MemoryFile::Truncate(uint64_t length) {
    CheckOpen();
    bytes_->resize(length, '\0');
    ++identity_->changes;
}

void MemoryFile::Reserve(uint64_t /*length*/) {
    CheckOpen();
}

void MemoryFile::Sync() {
    CheckOpen();
}

void MemoryFile::Close() {
    CheckOpen();
    open_ = false;
}

FileStamp MemoryFile::Stamp() {
    CheckOpen();
    FileStamp stamp;
    stamp.fileId = identity_->id;
    stamp.size = bytes_->size();
    stamp.modifiedSeconds = static_cast<int64_t>(identity_->changes);
    return stamp;
}

const MemoryEnv::Entry& MemoryEnv::Find(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end())
        throw Error::Io(kFileNotFound);
    return it->second;
}

void MemoryEnv::NewFile(const std::string& path, std::string bytes) {
    auto identity = std::make_shared<MemoryFileIdentity>();
    identity->id = ++last_id_;
    files_[path] = Entry{std::make_shared<std::string>(std::move(bytes)), identity};
}

std::unique_ptr<File> MemoryEnv::Open(const std::string& path, OpenMode /*mode*/) {
    const Entry& entry = Find(path);
    return std::make_unique<MemoryFile>(entry.bytes, path, entry.identity);
}

std::unique_ptr<File> MemoryEnv::Create(const std::string& path) {
    auto it = files_.find(path);
    if (it != files_.end()) {
        // An existing file is emptied, and stays the same file.
        it->second.bytes->clear();
        ++it->second.identity->changes;
        return std::make_unique<MemoryFile>(it->second.bytes, path, it->second.identity);
    }
    NewFile(path, {});
    return Open(path, OpenMode::kReadWrite);
}

namespace {

constexpr char kBackupKind[] = ".backup-";

// The start of the names of the copies of the file at `path` with `id` in the user's folder.
std::string UserBackupPrefix(const std::string& path, uint64_t id) {
    return MemoryEnv::kUserBackupFolder + std::to_string(id) + "-" +
           path.substr(path.find_last_of('/') + 1) + kBackupKind;
}

}  // namespace

std::unique_ptr<File> MemoryEnv::CreateTemporaryBeside(const std::string& beside) {
    return Create(beside + ".saving-" + std::to_string(++temporary_counter_));
}

std::unique_ptr<File> MemoryEnv::CreateBackupBeside(const std::string& beside) {
    return Create(beside + kBackupKind + std::to_string(++temporary_counter_));
}

std::unique_ptr<File> MemoryEnv::CreateBackupInUserFolder(const std::string& beside) {
    return Create(UserBackupPrefix(beside, Find(beside).identity->id) +
                  std::to_string(++temporary_counter_));
}

std::string MemoryEnv::FindBackup(const std::string& path) {
    const std::string beside = path + kBackupKind;
    auto it = files_.lower_bound(beside);
    if (it != files_.end() && it->first.compare(0, beside.size(), beside) == 0)
        return it->first;
    auto file = files_.find(path);
    if (file == files_.end())
        return {};
    const std::string prefix = UserBackupPrefix(path, file->second.identity->id);
    it = files_.lower_bound(prefix);
    if (it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0)
        return it->first;
    return {};
}

bool MemoryEnv::ReplaceFile(const std::string& from, const std::string& to) {
    Entry entry = Find(from);
    files_.erase(from);
    files_[to] = entry;
    return true;
}

void MemoryEnv::RemoveFile(const std::string& path) {
    if (files_.erase(path) == 0)
        throw Error::Io(kFileNotFound);
}

FileStamp MemoryEnv::Stamp(const std::string& path) {
    const Entry& entry = Find(path);
    return MemoryFile(entry.bytes, path, entry.identity).Stamp();
}

void MemoryEnv::Put(const std::string& path, std::string bytes) {
    NewFile(path, std::move(bytes));
}

std::string MemoryEnv::Get(const std::string& path) const {
    return *Find(path).bytes;
}

}  // namespace velmoran
