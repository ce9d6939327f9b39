#pragma once

// What the POSIX and Windows files share: the system reads and writes at offsets that each
// call names (pread and pwrite, ReadFile and WriteFile with an offset), so the file keeps its
// position itself, and turns the system's calls, which may move fewer bytes than asked, into
// the exact counts of File::Read and File::Write.

#include <cstddef>
#include <cstdint>

#include "platform/env.h"

namespace velmoran {

class PositionedFile : public File {
  public:
    void Read(void* buffer, size_t n) final;
    void Write(const void* data, size_t n) final;
    void Seek(uint64_t position) final;
    uint64_t Position() final;

  protected:
    virtual bool IsOpen() const = 0;
    // Reads up to n bytes at `offset` and returns how many; 0 at the end of the file.
    virtual size_t ReadAt(void* buffer, size_t n, uint64_t offset) = 0;
    // Writes up to n bytes at `offset` and returns how many.
    virtual size_t WriteAt(const void* data, size_t n, uint64_t offset) = 0;

    // Throws "I/O error 103" when the file is not open.
    void CheckOpen() const;

  private:
    uint64_t position_ = 0;
};

}  // namespace velmoran
