// A record's fields and its hex dump.

#include "ops/record_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ops/exchange.h"
#include "platform/byte_order.h"
#include "scene/chunks.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

constexpr size_t kShownBytes = 32;
// The longest character of the dump's text column, in UTF-8 bytes.
constexpr size_t kMaxCharacterBytes = 4;

std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto v = static_cast<uint8_t>(bytes[i]);
        if (i != 0)
            out += ' ';
        out += kDigits[v >> 4];
        out += kDigits[v & 15];
    }
    return out;
}

std::string TagText(uint16_t tag) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}

// How a byte shows in the dump: one character a byte, so that the columns stay aligned.
std::string Character(uint8_t byte, NameCodePage page) {
    std::string text = DecodeName(std::string(1, static_cast<char>(byte)), page);
    if (text.empty() || byte < 0x20 || byte == 0x7F)
        return ".";
    // A byte the code page leaves undefined (U+FFFD).
    if (text == "\xEF\xBF\xBD")
        return ".";
    // A control character of the code page's upper half (U+0080 to U+009F).
    if (text.size() == 2 && static_cast<uint8_t>(text[0]) == 0xC2 &&
        static_cast<uint8_t>(text[1]) < 0xA0)
        return ".";
    // One code point, so never longer than four bytes.
    if (text.size() > kMaxCharacterBytes)
        return ".";
    return text;
}

}  // namespace

RecordView::RecordView(const SceneDocument& document, Category category, size_t index,
                       NameCodePage page)
    : category_(category), index_(index), chunk_(RecordChunk(document, category, index)) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string character = Character(static_cast<uint8_t>(byte), page);
        Glyph& glyph = glyphs_[static_cast<size_t>(byte)];
        std::copy(character.begin(), character.end(), glyph.bytes);
        glyph.size = static_cast<uint8_t>(character.size());
    }
    WithCollection(document, category, [&](const auto& records) {
        const auto& r = records[index];
        using Record = std::decay_t<decltype(r)>;
        tag_ = r.tag;
        size_ = r.size;
        name_text_ = DecodeName(r.name, page);
        name_hex_ = Hex(r.name);
        Field("tag", 2, TagText(r.tag));
        Field("size", 4, std::to_string(r.size));
        if constexpr (std::is_same_v<Record, standobj> || std::is_same_v<Record, definition>) {
            if constexpr (std::is_same_v<Record, standobj>) {
                if (r.hasSubBlock())
                    BytesField("subBlock", kSubBlockSize);
            }
            Field("nameTag", 2, TagText(r.nameTag));
            Field("nameSize", 4, std::to_string(r.nameSize));
            BytesField("name", r.name.size());
            BytesField("tail", r.tail.size());
        } else if constexpr (std::is_same_v<Record, UVScrolling>) {
            BytesField("params", kParamsSize);
            Field("nameLength", 4, std::to_string(r.nameLength));
            BytesField("name", r.name.size());
        } else {
            Field("flag", 1, std::to_string(r.flag));
            Field("nameLength", 4, std::to_string(r.nameLength));
            BytesField("name", r.name.size());
            Field("dataLength", 4, std::to_string(r.dataLength));
            BytesField("data", r.data.size());
        }
    });
}

void RecordView::Field(std::string name, uint64_t length, std::string value) {
    fields_.push_back({std::move(name), next_offset_, length, std::move(value)});
    next_offset_ += length;
}

void RecordView::BytesField(std::string name, uint64_t length) {
    std::string_view bytes = std::string_view(chunk_).substr(
        static_cast<size_t>(next_offset_),
        static_cast<size_t>(std::min<uint64_t>(length, kShownBytes)));
    std::string value = Hex(bytes);
    if (length > kShownBytes)
        value += " ...";
    Field(std::move(name), length, std::move(value));
}

std::string RecordView::Row(size_t row) const {
    std::string out;
    AppendRow(out, row);
    return out;
}

void RecordView::AppendRow(std::string& out, size_t row) const {
    static const char kDigits[] = "0123456789ABCDEF";
    if (row >= rowCount())
        return;  // also a row whose offset would wrap round past the largest number
    const size_t start = row * kRowBytes;
    const size_t n = std::min(kRowBytes, chunk_.size() - start);
    // The row is made in one buffer and appended once: a dump of many megabytes is a million
    // rows. Offset, two spaces, the bytes in hex with a space in the middle, a space, then up
    // to kMaxCharacterBytes a character.
    char line[8 + 2 + kRowBytes * 3 + 1 + 1 + kRowBytes * kMaxCharacterBytes];
    char* p = line;
    for (int shift = 28; shift >= 0; shift -= 4)
        *p++ = kDigits[(start >> shift) & 15];
    *p++ = ' ';
    *p++ = ' ';
    for (size_t i = 0; i < kRowBytes; ++i) {
        if (i == kRowBytes / 2)
            *p++ = ' ';
        if (i < n) {
            auto v = static_cast<uint8_t>(chunk_[start + i]);
            *p++ = kDigits[v >> 4];
            *p++ = kDigits[v & 15];
            *p++ = ' ';
        } else {
            *p++ = ' ';
            *p++ = ' ';
            *p++ = ' ';
        }
    }
    *p++ = ' ';
    for (size_t i = 0; i < kRowBytes; ++i) {
        if (i < n) {
            const Glyph& glyph = glyphs_[static_cast<uint8_t>(chunk_[start + i])];
            std::memcpy(p, glyph.bytes, sizeof glyph.bytes);  // the buffer has room for four
            p += glyph.size;
        } else {
            *p++ = ' ';
        }
    }
    out.append(line, p);
    // The field the row starts in: the last one that starts at or before it (an empty field
    // shares its offset with the next).
    auto field = std::upper_bound(fields_.begin(), fields_.end(), start,
                                  [](uint64_t at, const RecordField& f) { return at < f.offset; });
    if (field != fields_.begin()) {
        out += "  ";
        out += (field - 1)->name;
    }
}

std::string RecordView::DumpText() const {
    // Made once, in place: the length of a row is known but for its characters (up to four
    // bytes each) and the field's name, so the text is reserved a little generously.
    std::string text;
    size_t longestField = 0;
    for (const RecordField& field : fields_)
        longestField = std::max(longestField, field.name.size());
    size_t widestCharacter = 1;
    for (const Glyph& glyph : glyphs_)
        widestCharacter = std::max<size_t>(widestCharacter, glyph.size);
    text.reserve(rowCount() * (8 + 2 + kRowBytes * 3 + 1 + 1 + kRowBytes * widestCharacter + 2 +
                               longestField + 1));
    for (size_t row = 0; row < rowCount(); ++row) {
        AppendRow(text, row);
        text += '\n';
    }
    return text;
}

uint64_t SavedChunkOffset(const SceneDocument& document, Category category, size_t index) {
    uint64_t offset = HeaderLength(document.sceneHeader);
    auto before = [&](const auto& records, Category of) {
        if (of == category) {
            offset += kFramingSize;
            for (size_t i = 0; i < index && i < records.size(); ++i)
                offset += ChunkLength(records[i]);
            return true;
        }
        offset += SectionLength(records);
        return false;
    };
    if (before(document.objects, Category::kObjects) ||
        before(document.definitions, Category::kDefinitions))
        return offset;
    if (WritesUvScrollingSection(document) && before(document.uvScrollings, Category::kOther))
        return offset;
    if (category == Category::kOther)
        return offset;  // no section yet: it would start here
    before(document.initScripts, Category::kInitScripts);
    return offset;
}

}  // namespace velmoran
