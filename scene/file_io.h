#pragma once

// Buffered access to a File. Reading goes through a ByteWindow: the bytes of a file seen
// through one reused buffer, or bytes already in memory. Writing goes through a FileWriter.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "platform/env.h"

namespace velmoran {

// Told how far a long read or write has come, in percent. A scene's read says 25, 50, 75 and
// 100 as it passes the objects, the definitions, the UV-scrolling section and the init
// scripts; a write says each new percent of its bytes that has gone to the file.
using ProgressCallback = std::function<void(int percent)>;

// Bytes of a file by offset. Over a File, At() fills one buffer that is reused as the
// reading moves forward and grows only when a single request is larger than it; over
// memory, At() points into that memory.
class ByteWindow {
  public:
    static constexpr size_t kDefaultBufferSize = 1 << 20;

    // The bytes in memory; they must outlive the window.
    explicit ByteWindow(std::string_view bytes);
    // The file from offset 0 to its present size.
    explicit ByteWindow(File& file, size_t buffer_size = kDefaultBufferSize);
    // The file read into `snapshot` (of the file's size) piece by piece as At() reaches
    // further, so that what is read is looked at while it is fresh in the cache. Every byte is
    // read once; what At() returns stays valid as long as the snapshot.
    ByteWindow(File& file, char* snapshot);

    uint64_t size() const { return size_; }
    bool Has(uint64_t at, uint64_t n) const { return at <= size_ && size_ - at >= n; }
    // Fails with "Read beyond end of file" unless the file holds n bytes at `at`.
    void Require(uint64_t at, uint64_t n) const {
        if (!Has(at, n))
            Beyond();
    }
    // The n bytes at `at`, one contiguous piece; valid until the next call (always, over
    // memory). Fails as Require does, before reading or allocating anything.
    const char* At(uint64_t at, uint64_t n) {
        Require(at, n);
        if (memory_ != nullptr && at + n <= filled_)
            return memory_ + at;
        // Held already: most fields of a walk are, and cost no call.
        if (memory_ == nullptr && at >= start_ && at + n <= start_ + length_)
            return buffer_.get() + (at - start_);
        return Fetch(at, n);
    }

    // Nothing before `offset` will be asked for again, and what is held from it on is kept
    // when the buffer moves on (the start of the chunk being read).
    void KeepFrom(uint64_t offset) { keep_from_ = offset; }

    uint8_t U8(uint64_t at) { return static_cast<uint8_t>(*At(at, 1)); }
    uint16_t U16(uint64_t at) { return LoadU16(reinterpret_cast<const uint8_t*>(At(at, 2))); }
    uint32_t U32(uint64_t at) { return LoadU32(reinterpret_cast<const uint8_t*>(At(at, 4))); }
    int32_t I32(uint64_t at) { return static_cast<int32_t>(U32(at)); }

  private:
    [[noreturn]] static void Beyond();
    const char* Fetch(uint64_t at, uint64_t n);

    File* file_ = nullptr;
    uint64_t size_ = 0;
    const char* memory_ = nullptr;  // the bytes, when they are in memory
    char* snapshot_ = nullptr;      // being filled from file_
    uint64_t filled_ = 0;           // bytes of memory_ that hold the file's bytes
    std::unique_ptr<char[]> buffer_;
    size_t capacity_ = 0;
    uint64_t start_ = 0;  // file offset of buffer_[0]
    uint64_t keep_from_ = 0;
    size_t length_ = 0;  // bytes held
};

// Where a FileWriter's bytes go when they go to no File: they arrive in order, each piece
// once.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const void* data, size_t n) = 0;
};

// Writes to a File (or a ByteSink) through a large buffer. Flush() must be called before the
// bytes count as written; the destructor does not flush.
class FileWriter {
  public:
    static constexpr size_t kDefaultBufferSize = 1 << 20;

    explicit FileWriter(File& file, size_t buffer_size = kDefaultBufferSize);
    explicit FileWriter(ByteSink& sink, size_t buffer_size = kDefaultBufferSize);

    void Write(const void* data, size_t n);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    // Exactly `count` bytes of `bytes`: its first bytes, padded with NUL should it be shorter.
    void WriteCounted(std::string_view bytes, uint64_t count);
    void Flush();
    // Bytes handed to this writer so far.
    uint64_t written() const { return written_; }
    // From now on `progress` (which must outlive the writer) hears each new percent of
    // `total` bytes that has gone out of the buffer.
    void ReportProgress(uint64_t total, const ProgressCallback& progress);

  private:
    void Put(const void* data, size_t n);

    // Exactly one of the two is set.
    File* file_ = nullptr;
    ByteSink* sink_ = nullptr;
    std::vector<uint8_t> buffer_;
    size_t buffer_length_ = 0;
    uint64_t written_ = 0;
    uint64_t put_ = 0;  // bytes that went out of the buffer
    uint64_t progress_total_ = 0;
    const ProgressCallback* progress_ = nullptr;
    int percent_ = -1;  // the last one reported
};

}  // namespace velmoran
