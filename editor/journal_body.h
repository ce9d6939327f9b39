#pragma once

// The bytes of a journal entry's body, written and read field by field: little-endian integers,
// texts and lists led by their u64 counts. What the journal's entries and the history's steps in
// it are made of.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/row_ranges.h"
#include "platform/byte_order.h"
#include "scene/records.h"

namespace velmoran {

class Body {
  public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreU32(b, v);
        bytes_.append(reinterpret_cast<const char*>(b), 4);
    }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Text(std::string_view text) {
        U64(text.size());
        bytes_.append(text);
    }
    void Ranges(const std::vector<RowRange>& ranges) {
        U64(ranges.size());
        for (const RowRange& range : ranges) {
            U64(range.first);
            U64(range.count);
        }
    }
    // The bytes written; the body is left empty.
    std::string Take() && { return std::move(bytes_); }

  private:
    std::string bytes_;
};

// Any field beyond the end of the body, or a value no writer gives, makes it damaged.
struct DamagedEntry {};

class BodyReader {
  public:
    explicit BodyReader(std::string_view bytes) : bytes_(bytes) {}
    uint8_t U8() { return static_cast<uint8_t>(*Take(1)); }
    uint32_t U32() { return LoadU32(reinterpret_cast<const uint8_t*>(Take(4))); }
    uint64_t U64() {
        const uint64_t low = U32();
        return low | (uint64_t{U32()} << 32);
    }
    int64_t I64() { return static_cast<int64_t>(U64()); }
    bool Bool() {
        const uint8_t b = U8();
        if (b > 1)
            throw DamagedEntry{};
        return b == 1;
    }
    std::string_view TextView() {
        const uint64_t n = U64();
        if (n > bytes_.size() - at_)
            throw DamagedEntry{};
        return {Take(static_cast<size_t>(n)), static_cast<size_t>(n)};
    }
    std::string Text() { return std::string(TextView()); }
    std::vector<RowRange> Ranges() {
        std::vector<RowRange> ranges(Count(16));
        for (RowRange& range : ranges) {
            range.first = U64();
            range.count = U64();
        }
        return ranges;
    }
    Category ReadCategory() {
        const uint8_t c = U8();
        if (c > static_cast<uint8_t>(Category::kOther))
            throw DamagedEntry{};
        return static_cast<Category>(c);
    }
    // Up to the number of items the remaining bytes can hold at `least` bytes each.
    size_t Count(size_t least) {
        const uint64_t n = U64();
        if (n > (bytes_.size() - at_) / least)
            throw DamagedEntry{};
        return static_cast<size_t>(n);
    }
    void End() const {
        if (at_ != bytes_.size())
            throw DamagedEntry{};
    }

  private:
    const char* Take(size_t n) {
        if (n > bytes_.size() - at_)
            throw DamagedEntry{};
        const char* p = bytes_.data() + at_;
        at_ += n;
        return p;
    }
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace velmoran
