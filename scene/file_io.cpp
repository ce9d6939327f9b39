// ByteWindow's reading through one reused buffer or a snapshot, and FileWriter's buffered
// writes.

#include "scene/file_io.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/error.h"

namespace velmoran {

// filled_ equals size_ from the start, so At answers from memory_ and has no need of Fetch.
ByteWindow::ByteWindow(std::string_view bytes)
    : size_(bytes.size()), memory_(bytes.data()), filled_(bytes.size()) {}

ByteWindow::ByteWindow(File& file, size_t buffer_size) : file_(&file), size_(file.Size()) {
    // A small file needs no larger buffer than its own length.
    capacity_ = static_cast<size_t>(std::max<uint64_t>(std::min<uint64_t>(buffer_size, size_), 16));
    buffer_.reset(new char[capacity_]);
}

ByteWindow::ByteWindow(File& file, char* snapshot)
    : file_(&file), size_(file.Size()), memory_(snapshot), snapshot_(snapshot) {
    // Fetch reads the snapshot on from the file's current position without seeking, so nothing
    // else may move that position while the window is in use.
    file.Seek(0);
}

void ByteWindow::Beyond() {
    throw Error::Io(kReadBeyondEnd);
}

const char* ByteWindow::Fetch(uint64_t at, uint64_t n) {
    if (snapshot_ != nullptr) {
        // Reads at least 1 MiB ahead, more if the request reaches further, and stops at the end of
        // the file. In a 3 MiB file a first request for 2 bytes reads 1 MiB.
        uint64_t until =
            std::min<uint64_t>(std::max<uint64_t>(at + n, filled_ + kDefaultBufferSize), size_);
        file_->Read(snapshot_ + filled_, static_cast<size_t>(until - filled_));
        filled_ = until;
        return snapshot_ + at;
    }
    if (at >= start_ && at + n <= start_ + length_)
        return buffer_.get() + (at - start_);

    // Keep what is already held from the kept offset (or `at`) on, and read the rest after it.
    uint64_t from = keep_from_ <= at && keep_from_ >= start_ ? keep_from_ : at;
    size_t kept = 0;
    if (from >= start_ && from < start_ + length_)
        kept = static_cast<size_t>(start_ + length_ - from);
    // Fills the buffer as far as the file goes, or exceeds it when the kept bytes and the request
    // need more. With 100 bytes held from offset 0, capacity 100 and keep_from_ 80, a request for
    // 20 bytes at 95 keeps 80 to 99 and, in a long file, reads 80 more from offset 100.
    size_t wanted = static_cast<size_t>(
        std::max<uint64_t>(at + n - from, std::min<uint64_t>(capacity_, size_ - from)));
    if (wanted > capacity_) {
        std::unique_ptr<char[]> larger(new char[wanted]);
        if (kept != 0)
            std::memcpy(larger.get(), buffer_.get() + (from - start_), kept);
        buffer_ = std::move(larger);
        capacity_ = wanted;
    } else if (kept != 0) {
        std::memmove(buffer_.get(), buffer_.get() + (from - start_), kept);
    }
    // Until the read has succeeded the window claims just the kept bytes, so an exception from
    // Seek or Read does not make it vouch for bytes that did not arrive.
    start_ = from;
    length_ = kept;
    file_->Seek(from + kept);
    file_->Read(buffer_.get() + kept, wanted - kept);
    length_ = wanted;
    return buffer_.get() + (at - from);
}

FileWriter::FileWriter(File& file, size_t buffer_size)
    : file_(&file), buffer_(std::max<size_t>(buffer_size, 16)) {}

FileWriter::FileWriter(ByteSink& sink, size_t buffer_size)
    : sink_(&sink), buffer_(std::max<size_t>(buffer_size, 16)) {}

void FileWriter::Put(const void* data, size_t n) {
    if (sink_ != nullptr)
        sink_->Write(data, n);
    else
        file_->Write(data, n);
    put_ += n;
    if (progress_ == nullptr || progress_total_ == 0)
        return;
    // Rounds down and stops at 100 even if more than the total goes out. A large piece can skip
    // values: 1 MiB of 4 goes straight to 25.
    const int percent =
        static_cast<int>(std::min<uint64_t>(put_, progress_total_) * 100 / progress_total_);
    if (percent != percent_) {
        percent_ = percent;
        (*progress_)(percent);
    }
}

void FileWriter::ReportProgress(uint64_t total, const ProgressCallback& progress) {
    progress_total_ = total;
    // put_ is not reset, so bytes that went out earlier count toward `total`. An empty callback is
    // stored as null, which Put tests.
    progress_ = progress ? &progress : nullptr;
}

void FileWriter::Write(const void* data, size_t n) {
    auto* src = static_cast<const uint8_t*>(data);
    written_ += n;
    if (buffer_length_ + n <= buffer_.size()) {
        // An empty view may have a null pointer, which memcpy must not be given even for no bytes.
        if (n != 0)
            std::memcpy(buffer_.data() + buffer_length_, src, n);
        buffer_length_ += n;
        return;
    }
    // What is buffered goes out first to keep the bytes in order. With a 16-byte buffer holding
    // 10, a write of 7 sends the 10 and buffers the 7; a write of 20 sends the 10 and then goes
    // out directly.
    Flush();
    if (n >= buffer_.size()) {
        Put(src, n);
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

void FileWriter::WriteCounted(std::string_view bytes, uint64_t count) {
    size_t from_bytes = static_cast<size_t>(std::min<uint64_t>(count, bytes.size()));
    Write(bytes.data(), from_bytes);
    static const uint8_t kZeros[256] = {};
    // A count of 300 for 10 bytes of text leaves 290 zeros, written as 256 and 34.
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
    // Reset before Put, so that a Flush after a failed one does not send the same bytes again.
    buffer_length_ = 0;
    Put(buffer_.data(), length);
}

}  // namespace velmoran
