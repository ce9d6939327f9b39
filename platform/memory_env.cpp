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

std::unique_ptr<File> MemoryEnv::Open(const std::string& path, OpenMode /*mode*/) {
    auto it = files_.find(path);
    if (it == files_.end())
        throw Error::Io(kFileNotFound);
    return std::make_unique<MemoryFile>(it->second, path);
}

std::unique_ptr<File> MemoryEnv::Create(const std::string& path) {
    auto bytes = std::make_shared<std::string>();
    files_[path] = bytes;
    return std::make_unique<MemoryFile>(bytes, path);
}

std::unique_ptr<File> MemoryEnv::CreateTemporaryBeside(const std::string& beside) {
    return Create(beside + ".saving-" + std::to_string(++temporary_counter_));
}

void MemoryEnv::ReplaceFile(const std::string& from, const std::string& to) {
    auto it = files_.find(from);
    if (it == files_.end())
        throw Error::Io(kFileNotFound);
    auto bytes = it->second;
    files_.erase(it);
    files_[to] = bytes;
}

void MemoryEnv::RemoveFile(const std::string& path) {
    if (files_.erase(path) == 0)
        throw Error::Io(kFileNotFound);
}

void MemoryEnv::Put(const std::string& path, std::string bytes) {
    files_[path] = std::make_shared<std::string>(std::move(bytes));
}

std::string MemoryEnv::Get(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end())
        throw Error::Io(kFileNotFound);
    return *it->second;
}

}  // namespace velmoran
