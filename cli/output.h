#pragma once

// Standard output whose writes are checked: a write that fails leaves the stream bad and the
// error it met is kept, so that the tool can report it ("Disk full" or the I/O error) instead
// of ending as if all was written.

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>

namespace velmoran::cli {

// A stream buffer that knows why its last write failed.
class CheckedOutputBuffer : public std::streambuf {
  public:
    // The input/output error code of the first failed write; 0 while none failed.
    virtual int errorCode() const = 0;
};

#ifndef _WIN32
// Writes to a POSIX file descriptor through a buffer of its own.
class FdOutputBuffer final : public CheckedOutputBuffer {
  public:
    explicit FdOutputBuffer(int fd, size_t buffer_size = 64 * 1024);
    ~FdOutputBuffer() override;
    int errorCode() const override { return error_code_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

  private:
    bool WriteAll(const char* data, size_t n);
    bool Drain();

    int fd_;
    std::unique_ptr<char[]> buffer_;
    size_t size_;
    int error_code_ = 0;
};
#endif

// Flushes `out` and throws velmoran::Error when a write to it failed: the code its buffer
// kept, or "Disk full" for a buffer that keeps none (a short write).
void FlushChecked(std::ostream& out);

}  // namespace velmoran::cli
