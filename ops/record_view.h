#pragma once

// What a record view shows of one record: where its chunk lies, its fields as the format
// names them, and its bytes as a hex dump whose rows are made only when asked for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran {

// One field of a chunk: its name as the format gives it, where it lies in the chunk, and its
// value as text (numbers in decimal, tags in hex, bytes as hex pairs; a long byte field
// shows its first 32 bytes and "...").
struct RecordField {
    std::string name;
    uint64_t offset = 0;
    uint64_t length = 0;
    std::string value;
};

class RecordView {
  public:
    static constexpr size_t kRowBytes = 16;

    // Record `index` of `category`, which must lie inside the collection; names and the
    // dump's characters in `page`.
    RecordView(const SceneDocument& document, Category category, size_t index, NameCodePage page);

    Category category() const { return category_; }
    size_t index() const { return index_; }
    // The chunk's length as a save writes it.
    uint64_t length() const { return chunk_.size(); }
    uint16_t tag() const { return tag_; }
    uint32_t size() const { return size_; }
    // The stored size is not the chunk's length (only UV-scrolling and init-script records
    // can be read so).
    bool sizeDisagrees() const { return size_ != chunk_.size(); }
    // The name as the list shows it, and its stored bytes (the final NUL included) as hex.
    const std::string& nameText() const { return name_text_; }
    const std::string& nameHex() const { return name_hex_; }
    // The fields in chunk order: tag, size, then per kind subBlock (objects, only when
    // present), nameTag, nameSize, name, tail; params, nameLength, name; flag, nameLength,
    // name, dataLength, data.
    const std::vector<RecordField>& fields() const { return fields_; }
    const std::string& chunk() const { return chunk_; }

    // The dump: one row per 16 bytes, made when asked for: the offset from the chunk's start
    // (8 hex digits), the bytes in hex, the bytes as characters of the code page ("." for a
    // control character and a byte the code page leaves undefined, so that each byte is one
    // character) and the name of the field the row starts in.
    size_t rowCount() const { return (chunk_.size() + kRowBytes - 1) / kRowBytes; }
    std::string Row(size_t row) const;
    // Every row, each ended by a newline: the text a copy of the dump gives.
    std::string DumpText() const;

  private:
    void Field(std::string name, uint64_t length, std::string value);
    // Row `row` at the end of `out`.
    void AppendRow(std::string& out, size_t row) const;
    void BytesField(std::string name, uint64_t length);

    Category category_;
    size_t index_;
    std::string chunk_;
    uint16_t tag_ = 0;
    uint32_t size_ = 0;
    std::string name_text_;
    std::string name_hex_;
    std::vector<RecordField> fields_;
    uint64_t next_offset_ = 0;
    // How each byte shows in the dump's text column: its UTF-8, up to four bytes.
    struct Glyph {
        char bytes[4] = {};
        uint8_t size = 0;
    };
    std::array<Glyph, 256> glyphs_;
};

// Where a save writes the chunk of record `index` of `category`: the header, the sections
// before it and the chunks before it in its own.
uint64_t SavedChunkOffset(const SceneDocument& document, Category category, size_t index);

}  // namespace velmoran
