// Checked standard output: FdOutputBuffer's writes and FlushChecked.

#include "cli/output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "platform/env.h"
#include "platform/error.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmoran::cli {

#ifndef _WIN32

FdOutputBuffer::FdOutputBuffer(int fd, size_t buffer_size)
    : fd_(fd), buffer_(new char[buffer_size]), size_(buffer_size) {
    setp(buffer_.get(), buffer_.get() + size_);
}

// Sends what is still buffered but drops the result, so a caller that must learn of a failure
// flushes first. The descriptor stays open.
FdOutputBuffer::~FdOutputBuffer() {
    Drain();
}

// Loops because write may take only part of the data. After the first failure nothing more is
// written, so the kept error stays the first one.
bool FdOutputBuffer::WriteAll(const char* data, size_t n) {
    if (error_code_ != 0)
        return false;
    while (n > 0) {
        ssize_t written = ::write(fd_, data, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so it counts as a full disk.
            int e = written < 0 ? errno : ENOSPC;
            error_code_ =
                (e == ENOSPC || e == EFBIG || e == EDQUOT) ? kDiskFull : MapSystemError(e);
            return false;
        }
        data += written;
        n -= static_cast<size_t>(written);
    }
    return true;
}

bool FdOutputBuffer::Drain() {
    size_t pending = static_cast<size_t>(pptr() - pbase());
    // Resetting moves only the pointers, so the bytes are still there to write. If that fails they
    // are dropped, not sent again.
    setp(buffer_.get(), buffer_.get() + size_);
    return pending == 0 || WriteAll(buffer_.get(), pending);
}

// Draining makes room for c; an eof c asks only for the drain.
FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

// With 10 bytes free, a 12-byte piece first sends the buffer, which keeps the order, then goes out
// uncopied.
std::streamsize FdOutputBuffer::xsputn(const char* s, std::streamsize n) {
    auto count = static_cast<size_t>(n);
    if (count <= static_cast<size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    // Too large for what is left: send what is buffered, then this piece directly.
    if (!Drain() || !WriteAll(s, count))
        return 0;
    return n;
}

int FdOutputBuffer::sync() {
    // The -1 makes the stream's flush set badbit, which FlushChecked tests.
    return Drain() ? 0 : -1;
}

#endif

void FlushChecked(std::ostream& out) {
    out.flush();
    if (out.good())
        return;
    const auto* checked = dynamic_cast<const CheckedOutputBuffer*>(out.rdbuf());
    int code = checked != nullptr && checked->errorCode() != 0 ? checked->errorCode() : kDiskFull;
    throw Error::Io(code);
}

}  // namespace velmoran::cli
