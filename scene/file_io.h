#pragma once

// Buffered access to a File: the scene reader and writer move fields and names through these
// in large pieces instead of one system call per field.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// Reads from a File through a large buffer. The position may be set past the end of the
// file; only a read there fails, with "Read beyond end of file".
class FileReader {
  public:
    static constexpr size_t kDefaultBufferSize = 1 << 20;

    explicit FileReader(File& file, size_t buffer_size = kDefaultBufferSize);

    uint64_t position() const { return position_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    void Seek(uint64_t position) { position_ = position; }
    void Skip(uint64_t n) { position_ += n; }
    void Back(uint64_t n) { position_ -= n; }

    // Exactly n bytes at the position, or "Read beyond end of file" without reading.
    void Read(void* out, size_t n);
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32();
    // n bytes into `out`; fails before allocating when fewer than n bytes remain.
    void ReadBytes(Bytes& out, uint64_t n);
    // The u16 at `at`, when two bytes stand there; does not move the position.
    bool PeekU16At(uint64_t at, uint16_t& value);

  private:
    const uint8_t* Ensure(size_t n);  // at least n bytes of the file at the position, buffered
    void Require(uint64_t n) const;

    File& file_;
    uint64_t size_;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
    size_t buffer_length_ = 0;
};

// Writes to a File through a large buffer. Flush() must be called before the bytes count as
// written; the destructor does not flush.
class FileWriter {
  public:
    static constexpr size_t kDefaultBufferSize = 1 << 20;

    explicit FileWriter(File& file, size_t buffer_size = kDefaultBufferSize);

    void Write(const void* data, size_t n);
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    // Exactly `count` bytes of `bytes`: its first bytes, padded with NUL should it be shorter.
    void WriteCounted(const Bytes& bytes, uint64_t count);
    void Flush();
    // Bytes handed to this writer so far.
    uint64_t written() const { return written_; }

  private:
    File& file_;
    std::vector<uint8_t> buffer_;
    size_t buffer_length_ = 0;
    uint64_t written_ = 0;
};

}  // namespace velmoran
