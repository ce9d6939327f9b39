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
    // The position can lie past the end after a Seek, or after another handle shortened the shared
    // bytes. Testing that first keeps the unsigned subtraction from wrapping to a huge count. With
    // 10 bytes, position 8 and n 4, 2 < 4 and the read fails.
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
    // Writing past the end fills the gap with zero bytes: with 4 bytes, position 6 and n 2, the
    // file grows to 8 and bytes 4 and 5 are zero.
    if (position_ + n > bytes_->size())
        bytes_->resize(position_ + n, '\0');
    if (n != 0)
        std::memcpy(bytes_->data() + position_, data, n);
    position_ += n;
    ++identity_->changes;
}

void MemoryFile::Seek(uint64_t position) {
    CheckOpen();
    // A position past the end is accepted here; it shows only in the next Read, which fails unless
    // n is 0 and the position is the end itself, or in the next Write, which fills the gap.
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
    // Lengthens as well as shortens, with zero bytes for the new part. The position stays where it
    // was, even if it is now past the end.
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
    // Only this handle closes; the bytes live on for whoever else shares them. A second Close
    // throws, since CheckOpen comes first.
    open_ = false;
}

FileStamp MemoryFile::Stamp() {
    CheckOpen();
    FileStamp stamp;
    stamp.fileId = identity_->id;
    stamp.size = bytes_->size();
    // The count moves on with each Write and Truncate, so two contents of equal size still get
    // different stamps.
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
    // Ids start at 1. The path gets new bytes and a new identity, so a handle still open on an
    // earlier file of this path keeps the old content and no longer affects what is stored here.
    identity->id = ++last_id_;
    files_[path] = Entry{std::make_shared<std::string>(std::move(bytes)), identity};
}

std::unique_ptr<File> MemoryEnv::Open(const std::string& path, OpenMode /*mode*/) {
    const Entry& entry = Find(path);
    // Each handle has its own position but shares bytes and identity with the stored entry, so a
    // write through one is seen at once by the others.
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

// The folder part of `path`, up to its last slash; empty when it has none.
std::string FolderPartOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::unique_ptr<File> MemoryEnv::CreateTemporaryBeside(const std::string& beside) {
    // The counter is shared with the backup names and only goes up, so a number is not given out
    // twice: the first temporary file beside "/a/x" may be "/a/x.saving-1".
    return Create(beside + ".saving-" + std::to_string(++temporary_counter_));
}

BackupOwner MemoryEnv::OwnerOf(const std::string& path) const {
    BackupOwner owner;
    owner.path = path;
    // Find throws kFileNotFound for a missing path, so a backup can be started only for a file
    // that exists.
    owner.fileId = Find(path).identity->id;
    return owner;
}

std::unique_ptr<File> MemoryEnv::CreateBackupBeside(const std::string& beside) {
    return Create(FolderPartOf(beside) + PartialBackupPrefix(OwnerOf(beside), true) +
                  std::to_string(++temporary_counter_));
}

std::unique_ptr<File> MemoryEnv::CreateBackupInUserFolder(const std::string& beside) {
    return Create(kUserBackupFolder + PartialBackupPrefix(OwnerOf(beside), false) +
                  std::to_string(++temporary_counter_));
}

std::string MemoryEnv::KeepBackup(const std::string& partial, const BackupContent& content) {
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole of `partial`
    // is taken as the name.
    const std::string whole = WholeBackupName(partial.substr(partial.find_last_of('/') + 1),
                                              content);
    if (whole.empty())
        throw Error::Io(kInvalidFilename);
    const std::string path = FolderPartOf(partial) + whole;
    // The entry is copied before the erase, which would leave a reference dangling. Bytes and
    // identity move along, so the file keeps its id under the new name.
    Entry entry = Find(partial);
    files_.erase(partial);
    files_[path] = entry;
    return path;
}

// One program holds every in-memory file: a partial backup met here is a leftover.
std::vector<std::string> MemoryEnv::ScanBackups(const BackupOwner& owner, bool remove_whole) {
    std::vector<std::string> found;
    for (const bool beside : {true, false}) {
        const std::string folder = beside ? FolderPartOf(owner.path) : kUserBackupFolder;
        const std::string path_prefix = folder + BackupPathPrefix(owner, beside);
        const std::string owner_prefix = BackupOwnerPrefix(owner, beside);
        // The map is sorted by path, so all paths with this prefix stand together: lower_bound
        // finds the first, and the loop ends at the first path without it.
        for (auto it = files_.lower_bound(path_prefix);
             it != files_.end() && it->first.starts_with(path_prefix);) {
            const std::string name = it->first.substr(folder.size());
            const std::string prefix = path_prefix.substr(folder.size());
            if (IsPartialBackupName(name, prefix) ||
                (remove_whole && IsWholeBackupName(name, prefix))) {
                // erase returns the entry after the removed one; going on with the old iterator
                // would be invalid.
                it = files_.erase(it);
                continue;
            }
            if (auto content = ParseWholeBackupName(name, owner_prefix);
                content && BackupHolds(*this, it->first, *content)) {
                found.push_back(it->first);
            }
            ++it;
        }
    }
    return found;
}

std::string MemoryEnv::FindBackup(const std::string& path) {
    // Checked first because OwnerOf would throw for a missing file, where the answer here is an
    // empty string.
    if (files_.count(path) == 0)
        return {};
    std::vector<std::string> found = ScanBackups(OwnerOf(path), false);
    // Backups beside the file are scanned before those in the user folder, so one beside it wins;
    // within a folder the first by path does.
    return found.empty() ? std::string() : found.front();
}

void MemoryEnv::RemoveBackups(const std::string& path) {
    BackupOwner owner;
    owner.path = path;
    // The owner is built by hand from the path alone, as OwnerOf would throw once the file itself
    // is gone.
    ScanBackups(owner, true);
}

PathKind MemoryEnv::KindOf(const std::string& path) {
    return files_.count(path) != 0 ? PathKind::kPlainFile : PathKind::kMissing;
}

bool MemoryEnv::ReplaceFile(const std::string& from, const std::string& to) {
    // Taken before anything changes: a missing `from` throws and leaves `to` as it was. The copy
    // also lets `from` and `to` be the same path, which is erased and then put back.
    Entry entry = Find(from);
    files_.erase(from);
    files_[to] = entry;
    return true;
}

void MemoryEnv::RemoveFile(const std::string& path) {
    // Only the map lets go of the file; handles still open on it keep its bytes alive.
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
