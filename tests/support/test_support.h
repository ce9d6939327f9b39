#pragma once

// Helpers for building scene and exchange-file bytes by hand in tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "scene/records.h"

namespace velmoran::testing {

// Appends little-endian fields to a byte string.
class ByteBuilder {
  public:
    ByteBuilder& u8(uint8_t v);
    ByteBuilder& u16(uint16_t v);
    ByteBuilder& u32(uint32_t v);
    ByteBuilder& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    ByteBuilder& bytes(const std::string& b);
    ByteBuilder& zeros(size_t n) { return bytes(std::string(n, '\0')); }

    // Chunks as the file holds them; sizes computed from the parts.
    ByteBuilder& object(const std::string& name, const std::string& tail, bool sub_block = false);
    ByteBuilder& definition(const std::string& name, const std::string& tail);
    ByteBuilder& uvScrolling(const std::string& name);
    ByteBuilder& initScript(const std::string& name, const std::string& data, uint8_t flag = 1);
    // A section framing: tag and size.
    ByteBuilder& section(uint16_t tag, uint32_t size) { return u16(tag).u32(size); }

    size_t size() const { return data_.size(); }
    const std::string& str() const { return data_; }
    operator std::string() const { return data_; }
    operator std::string_view() const { return data_; }

  private:
    std::string data_;
};

// A header block with an empty title (titleSize 6, 78 bytes) and the given rootSize and draw
// distance bits.
std::string HeaderBytes(uint32_t root_size = 0, uint32_t draw_distance_bits = 0x43FA0000);

// A name as stored: the text and its NUL.
inline std::string Name(const std::string& text) {
    return text + std::string(1, '\0');
}

// The text of the velmoran::Error that `f` throws, or "(no error)".
std::string ErrorText(const std::function<void()>& f);

// Offset of the objects framing in a scene with an empty title.
inline constexpr size_t kObjectsFramingOffset = scene2params::kFixedLength;

}  // namespace velmoran::testing

#include <optional>

namespace velmoran::testing {

// A whole scene: header (empty title, rootSize = total length), then the four sections with
// their sizes computed from the chunk bytes given. No UV-scrolling section when `uv` is
// empty.
std::string SceneBytes(const std::string& objects, const std::string& definitions,
                       const std::optional<std::string>& uv, const std::string& init_scripts);

}  // namespace velmoran::testing
