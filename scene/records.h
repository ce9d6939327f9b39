#pragma once

// The scene document: the header block, the four record kinds and their collections.
//
// A scene file ("scene2.bin") is, in this order:
//   header block                       (see scene2params below)
//   objects section      tag 0x4000, u32 size, object chunks
//   definitions section  tag 0xAE20, u32 size, definition chunks
//   UV-scrolling section tag 0xAE02, u32 size, UV-scrolling chunks   (may be absent)
//   init-scripts section tag 0xAE50, u32 size, init-script chunks up to the end of the file
// A section's size counts its 6 bytes of framing and all its chunks. An exchange file
// (".dnc") holds exactly one record chunk, from offset 0 to its end.
//
// All integers are little-endian with no gaps. Fields the editor does not interpret are
// carried as raw bits and written back unchanged.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmoran {

// Chunk tags.
inline constexpr uint16_t kObjectsSectionTag = 0x4000;
inline constexpr uint16_t kObjectTag = 0x4010;
inline constexpr uint16_t kObjectSubChunkTag = 0x4011;  // optional, 10 bytes, tag included
inline constexpr uint16_t kDefinitionsSectionTag = 0xAE20;
inline constexpr uint16_t kDefinitionTag = 0xAE21;
inline constexpr uint16_t kUvScrollingSectionTag = 0xAE02;
inline constexpr uint16_t kUvScrollingTag = 0xAE03;
inline constexpr uint16_t kInitScriptsSectionTag = 0xAE50;
inline constexpr uint16_t kInitScriptTag = 0xAE51;

// A chunk or section starts with a u16 tag and a u32 size that counts the whole chunk.
inline constexpr uint32_t kFramingSize = 6;
inline constexpr size_t kSubBlockSize = 10;
inline constexpr size_t kParamsSize = 10;

// Raw bytes: names, titles, sub-blocks' contents, tails and data.
using Bytes = std::string;

// One entry of the header's settings table: tag (u16), lead (u32), value (u32).
struct SettingEntry {
    uint16_t tag = 0;
    uint32_t lead = 0;
    uint32_t value = 0;  // raw bits; settings[1].value is the draw distance as a float32

    bool operator==(const SettingEntry&) const = default;
};

// Header block at offset 0. With T = titleSize + 6:
//   0  rootTag u16        2 rootSize u32       6 titleTag u16       8 titleSize i32
//   12 title (titleSize - 6 bytes; none when titleSize <= 6, then T = 12)
//   T  blockATag u16      T+2  blockA 3 x u32
//   T+14 blockBTag u16    T+16 blockB 4 x u32
//   T+32, T+42, T+52 settings[0..2] (tag u16, lead u32, value u32; draw distance at T+48)
//   T+62 trailer u32      ends at T+66
struct scene2params {
    uint16_t rootTag = 0;
    uint32_t rootSize = 0;  // length of the whole scene; kept in step by import and rename
    uint16_t titleTag = 0;
    int32_t titleSize = 0;  // title bytes + 6
    Bytes title;
    uint16_t blockATag = 0;
    std::array<uint32_t, 3> blockA{};
    uint16_t blockBTag = 0;
    std::array<uint32_t, 4> blockB{};
    std::array<SettingEntry, 3> settings{};
    uint32_t trailer = 0;

    bool operator==(const scene2params&) const = default;
};

inline constexpr size_t kDrawDistanceSetting = 1;

// Object chunk (S = 10 with the 0x4011 sub-chunk, else 0):
//   0 tag u16 = 0x4010   2 size u32   6 subBlock (10 bytes, only when present)
//   6+S nameTag u16      8+S nameSize i32   12+S name (nameSize - 6 bytes)
//   6+S+nameSize tail, up to the end of the chunk
struct standobj {
    uint16_t tag = 0;
    uint32_t size = 0;
    uint16_t nameTag = 0;
    int32_t nameSize = 0;                           // name bytes + 6
    std::array<uint8_t, kSubBlockSize> subBlock{};  // whole 0x4011 sub-chunk, or all zero
    Bytes name;                                     // counted bytes, the final NUL included
    Bytes tail;

    bool hasSubBlock() const { return subBlock[0] == 0x11; }
    bool operator==(const standobj&) const = default;
};

// Definition chunk:
//   0 tag u16 = 0xAE21   2 size u32   6 nameTag u16   8 nameSize i32
//   12 name (nameSize - 6 bytes)      6+nameSize tail, up to the end of the chunk
struct definition {
    uint16_t tag = 0;
    uint32_t size = 0;
    uint16_t nameTag = 0;
    int32_t nameSize = 0;
    Bytes name;
    Bytes tail;

    bool operator==(const definition&) const = default;
};

// UV-scrolling chunk; ends right after the name (20 + nameLength bytes):
//   0 tag u16 = 0xAE03   2 size u32 (carried, not used for reading)
//   6 params (10 bytes)  16 nameLength i32   20 name
struct UVScrolling {
    uint16_t tag = 0;
    uint32_t size = 0;
    std::array<uint8_t, kParamsSize> params{};
    int32_t nameLength = 0;
    Bytes name;

    bool operator==(const UVScrolling&) const = default;
};

// Init-script chunk; ends right after the data (15 + nameLength + dataLength bytes):
//   0 tag u16 = 0xAE51   2 size u32 (carried, not used for reading)   6 flag u8
//   7 nameLength i32     11 name      11+nameLength dataLength i32    15+nameLength data
struct initscript {
    uint16_t tag = 0;
    uint32_t size = 0;
    uint8_t flag = 0;
    int32_t nameLength = 0;
    Bytes name;
    int32_t dataLength = 0;
    Bytes data;

    bool operator==(const initscript&) const = default;
};

// A whole scene in memory.
struct SceneDocument {
    scene2params sceneHeader;
    std::vector<standobj> objects;
    std::vector<definition> definitions;
    std::vector<initscript> initScripts;
    std::vector<UVScrolling> uvScrollings;
    // The file this document was read from had a UV-scrolling section (perhaps empty); the
    // save then writes the section even without records.
    bool hadUvScrollingSection = false;

    bool operator==(const SceneDocument&) const = default;
};

// The four categories, in the order of the editor's category buttons.
enum class Category { kObjects, kDefinitions, kInitScripts, kOther };

// Number of records of a category.
size_t RecordCount(const SceneDocument& document, Category category);
// The stored name bytes of record `index` of a category.
const Bytes& RecordName(const SceneDocument& document, Category category, size_t index);

// Draw distance: settings[1].value read as a float32.
float DrawDistance(const scene2params& header);
void SetDrawDistance(scene2params& header, float value);

// Name byte count that a count field stands for: count - bias, 0 when that is not positive.
// Computed in 64 bits, so that no count wraps around.
inline uint64_t CountedBytes(int32_t count, int64_t bias = 0) {
    int64_t n = static_cast<int64_t>(count) - bias;
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

}  // namespace velmoran
