#pragma once

// Records turned into the bytes of their chunks, in memory, through one reused buffer.

#include <string>
#include <string_view>

#include "scene/chunks.h"
#include "scene/file_io.h"

namespace velmoran {

// Collects what a FileWriter writes, appended to a string.
class StringSink : public ByteSink {
  public:
    explicit StringSink(std::string& bytes) : bytes_(bytes) {}
    void Write(const void* data, size_t n) override {
        bytes_.append(static_cast<const char*>(data), n);
    }

  private:
    std::string& bytes_;
};

// The chunk of one record at a time, as a save writes it.
class ChunkBytes {
  public:
    // The record's chunk; valid until the next call.
    template <typename Record>
    std::string_view Of(const Record& record) {
        bytes_.clear();
        WriteRecordChunk(out_, record);
        out_.Flush();
        return bytes_;
    }

  private:
    std::string bytes_;
    StringSink sink_{bytes_};
    FileWriter out_{sink_, 16 * 1024};
};

}  // namespace velmoran
