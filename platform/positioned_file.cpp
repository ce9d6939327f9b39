// Exact reads and writes at the position that a PositionedFile keeps.

#include "platform/positioned_file.h"

#include "platform/error.h"

namespace velmoran {

void PositionedFile::Read(void* buffer, size_t n) {
    CheckOpen();
    auto* out = static_cast<char*>(buffer);
    // A request for 0 bytes succeeds even at the end. The position moves with each part: if 10
    // bytes are asked for and only 6 are there, the buffer holds those 6 and the position is 6
    // further when the error is thrown.
    while (n > 0) {
        // Both systems take offsets as signed 64-bit numbers.
        if (position_ > static_cast<uint64_t>(INT64_MAX))
            throw Error::Io(kReadBeyondEnd);
        size_t got = ReadAt(out, n, position_);
        if (got == 0)
            throw Error::Io(kReadBeyondEnd);
        out += got;
        n -= got;
        position_ += got;
    }
}

void PositionedFile::Write(const void* data, size_t n) {
    CheckOpen();
    auto* in = static_cast<const char*>(data);
    while (n > 0) {
        size_t put = WriteAt(in, n, position_);
        // A call that moves nothing counts as a full disk; without this test the loop could run
        // forever.
        if (put == 0)
            throw Error::Io(kDiskFull);
        in += put;
        n -= put;
        position_ += put;
    }
}

void PositionedFile::Seek(uint64_t position) {
    CheckOpen();
    position_ = position;
}

uint64_t PositionedFile::Position() {
    CheckOpen();
    return position_;
}

void PositionedFile::CheckOpen() const {
    if (!IsOpen())
        throw Error::Io(kFileNotOpen);
}

}  // namespace velmoran
