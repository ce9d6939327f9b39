#include "scene/file_io.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/error.h"

namespace velmoran {

FileReader::FileReader(File& file, size_t buffer_size) : file_(file), size_(file.Size()) {
    // A small file needs no larger buffer than its own length.
    uint64_t length = std::max<uint64_t>(std::min<uint64_t>(buffer_size, size_), 16);
    buffer_.resize(static_cast<size_t>(length));
    position_ = file.Position();
}

void FileReader::Require(uint64_t n) const {
    if (position_ > size_ || size_ - position_ < n)
        throw Error::Io(kReadBeyondEnd);
}

const uint8_t* FileReader::Ensure(size_t n) {
    Require(n);
    if (position_ >= buffer_start_ && position_ + n <= buffer_start_ + buffer_length_) {
        return buffer_.data() + (position_ - buffer_start_);
    }
    size_t length = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), size_ - position_));
    file_.Seek(position_);
    file_.Read(buffer_.data(), length);
    buffer_start_ = position_;
    buffer_length_ = length;
    return buffer_.data();
}

void FileReader::Read(void* out, size_t n) {
    Require(n);
    auto* dst = static_cast<uint8_t*>(out);
    while (n > 0) {
        if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_length_) {
            size_t offset = static_cast<size_t>(position_ - buffer_start_);
            size_t take = std::min(n, buffer_length_ - offset);
            std::memcpy(dst, buffer_.data() + offset, take);
            dst += take;
            n -= take;
            position_ += take;
        } else if (n >= buffer_.size()) {
            // A large piece goes straight from the file into its place.
            file_.Seek(position_);
            file_.Read(dst, n);
            position_ += n;
            n = 0;
        } else {
            Ensure(1);
        }
    }
}

uint8_t FileReader::ReadU8() {
    uint8_t v = *Ensure(1);
    position_ += 1;
    return v;
}

uint16_t FileReader::ReadU16() {
    uint16_t v = LoadU16(Ensure(2));
    position_ += 2;
    return v;
}

uint32_t FileReader::ReadU32() {
    uint32_t v = LoadU32(Ensure(4));
    position_ += 4;
    return v;
}

int32_t FileReader::ReadI32() {
    return static_cast<int32_t>(ReadU32());
}

void FileReader::ReadBytes(Bytes& out, uint64_t n) {
    Require(n);
    out.resize(static_cast<size_t>(n));
    if (n != 0)
        Read(out.data(), static_cast<size_t>(n));
}

bool FileReader::PeekU16At(uint64_t at, uint16_t& value) {
    if (at > size_ || size_ - at < 2)
        return false;
    uint64_t saved = position_;
    position_ = at;
    value = LoadU16(Ensure(2));
    position_ = saved;
    return true;
}

FileWriter::FileWriter(File& file, size_t buffer_size)
    : file_(file), buffer_(std::max<size_t>(buffer_size, 16)) {}

void FileWriter::Write(const void* data, size_t n) {
    auto* src = static_cast<const uint8_t*>(data);
    written_ += n;
    if (buffer_length_ + n <= buffer_.size()) {
        std::memcpy(buffer_.data() + buffer_length_, src, n);
        buffer_length_ += n;
        return;
    }
    Flush();
    if (n >= buffer_.size()) {
        file_.Write(src, n);
    } else {
        std::memcpy(buffer_.data(), src, n);
        buffer_length_ = n;
    }
}

void FileWriter::WriteU16(uint16_t v) {
    uint8_t bytes[2];
    StoreU16(bytes, v);
    Write(bytes, 2);
}

void FileWriter::WriteU32(uint32_t v) {
    uint8_t bytes[4];
    StoreU32(bytes, v);
    Write(bytes, 4);
}

void FileWriter::WriteCounted(const Bytes& bytes, uint64_t count) {
    size_t from_bytes = static_cast<size_t>(std::min<uint64_t>(count, bytes.size()));
    Write(bytes.data(), from_bytes);
    static const uint8_t kZeros[256] = {};
    for (uint64_t left = count - from_bytes; left > 0;) {
        size_t take = static_cast<size_t>(std::min<uint64_t>(left, sizeof kZeros));
        Write(kZeros, take);
        left -= take;
    }
}

void FileWriter::Flush() {
    if (buffer_length_ == 0)
        return;
    size_t length = buffer_length_;
    buffer_length_ = 0;
    file_.Write(buffer_.data(), length);
}

}  // namespace velmoran
