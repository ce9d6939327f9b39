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
//
// Records are plain values. Their byte strings (names, titles, tails, data) are views into
// bytes that the document owns (see SceneDocument): the snapshot of the file it was read
// from, or bytes kept for it later.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A chunk or section starts with a u16 tag and a u32 size that counts the whole chunk; the
// name sub-chunk of objects and definitions and the header's title are framed alike.
inline constexpr uint32_t kTagSize = 2;      // the size field follows at this offset
inline constexpr uint32_t kFramingSize = 6;  // what follows the framing starts here
inline constexpr size_t kSubBlockSize = 10;
inline constexpr size_t kParamsSize = 10;

// Raw bytes: a name, title, tail or data, seen where the document keeps them. Twelve bytes
// (a pointer and a 32-bit length, packed), since a document holds millions of them; every
// count and size of the format is 32 bits wide, so no field is longer.
#pragma pack(push, 4)
class Bytes {
  public:
    constexpr Bytes() = default;
    constexpr Bytes(std::string_view bytes)  // NOLINT: a view converts freely
        : data_(bytes.data()), size_(static_cast<uint32_t>(bytes.size())) {}

    const char* data() const { return data_; }
    size_t size() const { return size_; }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }  // NOLINT

    friend bool operator==(Bytes a, Bytes b) { return a.view() == b.view(); }
    friend bool operator==(Bytes a, std::string_view b) { return a.view() == b; }

  private:
    const char* data_ = nullptr;
    uint32_t size_ = 0;
};
#pragma pack(pop)
static_assert(sizeof(Bytes) == 12);

// Where a record's chunk starts in the scene file as it was last read or saved; nothing for a
// record brought in since (an import). It is not part of the record's value: two records are
// equal wherever they lie, and a copy taken into another document must forget it.
#pragma pack(push, 4)
class ChunkOffset {
  public:
    std::optional<uint64_t> get() const {
        const uint64_t value = value_;  // packed: copied out, never bound by reference
        return value == kNone ? std::nullopt : std::optional<uint64_t>(value);
    }
    void set(uint64_t offset) { value_ = offset; }
    void forget() { value_ = kNone; }

    friend bool operator==(ChunkOffset, ChunkOffset) { return true; }

  private:
    static constexpr uint64_t kNone = UINT64_MAX;
    uint64_t value_ = kNone;
};
#pragma pack(pop)
static_assert(sizeof(ChunkOffset) == 8);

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
    // Bytes of the block besides the title: 12 before it, 66 after it.
    static constexpr uint64_t kFixedLength = 78;
    static constexpr int32_t kTitleCountBias = 6;  // titleSize counts the title's tag and size
    static constexpr uint64_t kTitleTagOffset = 6;
    static constexpr uint64_t kTitleSizeOffset = 8;
    static constexpr uint64_t kTitleOffset = 12;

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
    static constexpr int32_t kNameCountBias = 6;  // nameSize counts the name's tag and size
    static constexpr uint64_t kFixedLength = 12;  // without the sub-chunk

    // Fields in an order that packs them; the file's order is above.
    uint32_t size = 0;
    int32_t nameSize = 0;  // name bytes + 6
    uint16_t tag = 0;
    uint16_t nameTag = 0;
    std::array<uint8_t, kSubBlockSize> subBlock{};  // whole 0x4011 sub-chunk, or all zero
    Bytes name;                                     // counted bytes, the final NUL included
    Bytes tail;
    ChunkOffset offset;

    bool hasSubBlock() const { return subBlock[0] == 0x11; }
    int32_t& nameCount() { return nameSize; }
    int32_t nameCount() const { return nameSize; }
    bool operator==(const standobj&) const = default;
};

// Definition chunk:
//   0 tag u16 = 0xAE21   2 size u32   6 nameTag u16   8 nameSize i32
//   12 name (nameSize - 6 bytes)      6+nameSize tail, up to the end of the chunk
struct definition {
    static constexpr int32_t kNameCountBias = 6;
    static constexpr uint64_t kFixedLength = 12;

    uint32_t size = 0;
    int32_t nameSize = 0;
    uint16_t tag = 0;
    uint16_t nameTag = 0;
    Bytes name;
    Bytes tail;
    ChunkOffset offset;

    int32_t& nameCount() { return nameSize; }
    int32_t nameCount() const { return nameSize; }
    bool operator==(const definition&) const = default;
};

// UV-scrolling chunk; ends right after the name (20 + nameLength bytes):
//   0 tag u16 = 0xAE03   2 size u32 (carried, not used for reading)
//   6 params (10 bytes)  16 nameLength i32   20 name
struct UVScrolling {
    static constexpr int32_t kNameCountBias = 0;
    static constexpr uint64_t kFixedLength = 20;
    static constexpr uint64_t kParamsOffset = 6;
    static constexpr uint64_t kNameLengthOffset = 16;
    static constexpr uint64_t kNameOffset = 20;

    uint32_t size = 0;
    int32_t nameLength = 0;
    uint16_t tag = 0;
    std::array<uint8_t, kParamsSize> params{};
    Bytes name;
    ChunkOffset offset;

    int32_t& nameCount() { return nameLength; }
    int32_t nameCount() const { return nameLength; }
    bool operator==(const UVScrolling&) const = default;
};

// Init-script chunk; ends right after the data (15 + nameLength + dataLength bytes):
//   0 tag u16 = 0xAE51   2 size u32 (carried, not used for reading)   6 flag u8
//   7 nameLength i32     11 name      11+nameLength dataLength i32    15+nameLength data
struct initscript {
    static constexpr int32_t kNameCountBias = 0;
    static constexpr uint64_t kFixedLength = 15;
    static constexpr uint64_t kFlagOffset = 6;
    static constexpr uint64_t kNameLengthOffset = 7;
    static constexpr uint64_t kNameOffset = 11;
    static constexpr uint64_t kDataLengthOffset = 11;  // plus the name's length
    static constexpr uint64_t kDataOffset = 15;        // plus the name's length

    uint32_t size = 0;
    int32_t nameLength = 0;
    int32_t dataLength = 0;
    uint16_t tag = 0;
    uint8_t flag = 0;
    Bytes name;
    Bytes data;
    ChunkOffset offset;

    int32_t& nameCount() { return nameLength; }
    int32_t nameCount() const { return nameLength; }
    bool operator==(const initscript&) const = default;
};

// Memory about to be touched whole for the first time (a snapshot, a large array just
// reserved) is taken in large pages where the system offers them: a hint, which makes the
// first touch many times cheaper and changes nothing where it is not taken.
void AdviseLargePages(const void* start, size_t length);

// The bytes a document's records look into: the snapshot of the file, read in one piece,
// and the pieces kept later (renamed names, imported records). Kept pieces are packed into
// blocks, and each block counts the views that look into it: one for each Keep of a piece of
// some bytes, one more for each Share. A block whose last view is released gives its memory
// back; nothing else is moved or freed while the store lives, so counted views stay valid.
class ByteStore {
  public:
    ByteStore() = default;
    ByteStore(const ByteStore&) = delete;
    ByteStore& operator=(const ByteStore&) = delete;

    // Takes `length` bytes of fresh memory for the snapshot and returns it to be filled.
    char* NewSnapshot(size_t length);

    // A lasting copy of `bytes`, or of `parts` joined into one piece, counted as one view.
    // Small pieces are packed one after another into blocks, so that a million renamed names
    // cost little more than their bytes. No bytes give an empty view that nothing counts.
    std::string_view Keep(std::string_view bytes) { return Keep({bytes}); }
    std::string_view Keep(std::initializer_list<std::string_view> parts);
    // Room for a piece of `length` bytes, left uninitialised for the caller to fill, counted
    // as one view; it counts as the last piece kept (null for no bytes).
    char* NewPiece(size_t length);
    // Gives back the piece that the last Keep (or NewPiece) returned, before anything else
    // looks into it.
    void ForgetLast();

    // One more view looks into a kept piece: `view`, which lies in it. Views of no bytes and
    // of bytes this store did not keep (the snapshot, other memory) are not counted.
    void Share(std::string_view view);
    // A counted view is gone for good: nothing will look through it again.
    void Release(std::string_view view);

    // The bytes of the blocks held for kept pieces now.
    size_t KeptBytes() const;

  private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t used = 0;
        size_t views = 0;
    };
    static constexpr size_t kBlockSize = 256 * 1024;

    static bool Holds(const Block& block, const char* at);
    // The block whose bytes hold `at`, or null.
    Block* BlockOf(const char* at);
    // A block that no view looks into any more.
    void Drop(Block& block);

    std::unique_ptr<char[]> snapshot_;
    std::map<const char*, Block> blocks_;  // by where their bytes start
    Block* filling_ = nullptr;             // takes the next small piece
    Block* last_ = nullptr;                // holds the piece that the last Keep returned
    size_t lastStart_ = 0;                 // where that piece begins in it
    Block* found_ = nullptr;               // the block BlockOf found last
};

static_assert(sizeof(standobj) == 56 && sizeof(definition) == 44, "records stay compact");

// A whole scene in memory.
struct SceneDocument {
    scene2params sceneHeader;
    std::vector<standobj> objects;
    std::vector<definition> definitions;
    std::vector<initscript> initScripts;
    std::vector<UVScrolling> uvScrollings;
    // The document has a UV-scrolling section: the file it was read from had one (perhaps
    // empty), or a UV-scrolling record was imported. The save then writes the section even
    // without records.
    bool hadUvScrollingSection = false;
    // What the records' bytes look into; copies of a document share it.
    std::shared_ptr<ByteStore> store = std::make_shared<ByteStore>();

    // A lasting copy of `bytes` (or of `parts` joined) for a record of this document.
    std::string_view Keep(std::string_view bytes) { return store->Keep(bytes); }
    std::string_view Keep(std::initializer_list<std::string_view> parts) {
        return store->Keep(parts);
    }

    // Equal records and header; where their bytes are kept does not matter.
    bool operator==(const SceneDocument& other) const;
};

// The four categories, in the order of the editor's category buttons.
enum class Category { kObjects, kDefinitions, kInitScripts, kOther };

// Calls `f` with the collection of `category` and returns what it returns; the one place
// that says which collection belongs to which category.
template <typename Document, typename F>
decltype(auto) WithCollection(Document& document, Category category, F&& f) {
    switch (category) {
        case Category::kObjects:
            return f(document.objects);
        case Category::kDefinitions:
            return f(document.definitions);
        case Category::kInitScripts:
            return f(document.initScripts);
        case Category::kOther:
            break;
    }
    return f(document.uvScrollings);
}

// The category whose collection holds records of type Record.
template <typename Record>
constexpr Category CategoryOf();
template <>
constexpr Category CategoryOf<standobj>() {
    return Category::kObjects;
}
template <>
constexpr Category CategoryOf<definition>() {
    return Category::kDefinitions;
}
template <>
constexpr Category CategoryOf<initscript>() {
    return Category::kInitScripts;
}
template <>
constexpr Category CategoryOf<UVScrolling>() {
    return Category::kOther;
}

// Calls `f` with each byte view of `record` that a document keeps for it: the name, and the
// tail or the data.
template <typename Record, typename F>
void ForEachView(Record& record, F&& f) {
    f(record.name);
    if constexpr (requires { record.tail; })
        f(record.tail);
    if constexpr (requires { record.data; })
        f(record.data);
}

// Number of records of a category.
size_t RecordCount(const SceneDocument& document, Category category);
// The stored name bytes of record `index` of a category, the final NUL included.
std::string_view RecordName(const SceneDocument& document, Category category, size_t index);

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
