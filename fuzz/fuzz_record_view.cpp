// The record view over every record of a scene read from arbitrary bytes: the reader of a
// record's fields, its hex dump and the editor's model of the view.
//
// Input: a scene file. The code page of the names and the dump, and the language of the
// labels, follow from the input's length, so that each is met.
//
// For each record of each category, checked against the chunk's own bytes:
//   - the fields lie end to end from the chunk's start to its end, and each field's value is
//     what the bytes at its offset say: a tag in hex, a size or count in decimal (signed where
//     the format counts with a sign), bytes as hex pairs, the first 32 and "..." after them;
//   - each row of the dump shows its offset, the chunk's bytes at it in hex, and the name of
//     the field it starts in; a row past the end (also one whose offset would not fit in a
//     number) is empty; the dump's text is its rows, one a line;
//   - the saved scene holds the chunk at the offset the view gives;
//   - the model's title, properties and their text are made, every row text of the model is
//     the view's row, and its copy text is the view's dump;
//   - what is shown grows no faster than the record: a row and a field's value have a bounded
//     length, the dump and the properties a length linear in the chunk's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/record_view_model.h"
#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/exchange.h"
#include "ops/record_view.h"
#include "platform/error.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"

namespace {

using velmoran::Category;
using velmoran::RecordView;
using velmoran::RecordViewModel;

constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

// The longest a character of the dump can be: a code page's letter in UTF-8.
constexpr size_t kMaxCharacter = 3;
// Offset, gap, the bytes in hex with the gap in the middle, gap, the characters, gap, the field.
constexpr size_t kMaxRowWithoutField = 8 + 2 + 16 * 3 + 1 + 1 + 16 * kMaxCharacter + 2;

std::string HexPairs(std::string_view bytes) {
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

uint64_t Little(std::string_view bytes) {
    uint64_t v = 0;
    for (size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | static_cast<uint8_t>(bytes[i]);
    return v;
}

// What a field of `length` bytes at `at` must show.
std::string ExpectedValue(const std::string& name, std::string_view bytes) {
    if (name == "tag" || name == "nameTag") {
        char text[8];
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(Little(bytes)));
        return text;
    }
    if (name == "size" || name == "flag")
        return std::to_string(Little(bytes));
    if (name == "nameSize" || name == "nameLength" || name == "dataLength")
        return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(Little(bytes))));
    std::string value = HexPairs(bytes.substr(0, 32));
    if (bytes.size() > 32)
        value += " ...";
    return value;
}

void CheckFields(const RecordView& view, const std::string& where) {
    const std::string& chunk = view.chunk();
    uint64_t at = 0;
    FUZZ_CHECK(view.fields().size() >= 2, where + ": fewer fields than tag and size");
    for (const velmoran::RecordField& field : view.fields()) {
        const std::string what = where + ", field " + field.name;
        FUZZ_CHECK(field.offset == at, what + " does not start where the one before ends");
        FUZZ_CHECK(field.offset + field.length <= chunk.size(), what + " ends past the chunk");
        const std::string expected =
            ExpectedValue(field.name, std::string_view(chunk).substr(field.offset, field.length));
        FUZZ_CHECK(field.value == expected, what + " shows " + field.value + ", not " + expected);
        at += field.length;
    }
    FUZZ_CHECK(at == chunk.size(), where + ": the fields do not cover the chunk");
    FUZZ_CHECK(view.fields()[0].name == "tag" && view.fields()[1].name == "size",
               where + ": the chunk does not start with tag and size");
}

void CheckDump(const RecordView& view, const RecordViewModel& model, const std::string& where) {
    const std::string& chunk = view.chunk();
    const size_t rows = view.rowCount();
    FUZZ_CHECK(rows == (chunk.size() + 15) / 16, where + ": row count");
    FUZZ_CHECK(model.RowCount() == rows, where + ": the model's row count");
    size_t longest_field = 0;
    for (const auto& field : view.fields())
        longest_field = std::max(longest_field, field.name.size());

    std::string dump;
    size_t field = 0;
    for (size_t row = 0; row < rows; ++row) {
        const std::string text = view.Row(row);
        const std::string what = where + ", row " + std::to_string(row);
        FUZZ_CHECK(text.size() <= kMaxRowWithoutField + longest_field, what + " is too long");
        char offset[16];
        std::snprintf(offset, sizeof offset, "%08zX  ", (row * 16) & 0xFFFFFFFF);
        FUZZ_CHECK(text.rfind(offset, 0) == 0, what + " does not start with its offset");
        const std::string_view bytes = std::string_view(chunk).substr(row * 16, 16);
        std::string hex = HexPairs(bytes.substr(0, 8));
        if (bytes.size() > 8)
            hex += "  " + HexPairs(bytes.substr(8));
        FUZZ_CHECK(text.compare(10, hex.size(), hex) == 0, what + " shows other bytes");
        // The field the row starts in: the last that starts at or before it.
        while (field + 1 < view.fields().size() && view.fields()[field + 1].offset <= row * 16)
            ++field;
        const std::string tail = "  " + view.fields()[field].name;
        FUZZ_CHECK(text.size() >= tail.size() &&
                       text.compare(text.size() - tail.size(), tail.size(), tail) == 0,
                   what + " names another field than " + view.fields()[field].name);
        FUZZ_CHECK(model.RowText(row) == text, what + ": the model paints another row");
        dump += text;
        dump += '\n';
    }
    // Rows past the end, also those whose byte offset does not fit in a number.
    for (size_t row : {rows, rows + 1, SIZE_MAX / 16 + 1, SIZE_MAX / 8, SIZE_MAX}) {
        FUZZ_CHECK(view.Row(row).empty() && model.RowText(row).empty(),
                   where + ": row " + std::to_string(row) + " past the end is not empty");
    }
    FUZZ_CHECK(view.DumpText() == dump && model.DumpText() == dump,
               where + ": the dump's text is not its rows");
}

void CheckModel(const RecordView& view, const RecordViewModel& model, const std::string& where) {
    FUZZ_CHECK(!model.Title().empty(), where + ": no title");
    FUZZ_CHECK(model.Title() == view.nameText() || view.nameText().empty(),
               where + ": the title is not the name");
    const std::string text = model.PropertiesText();
    size_t length = 0;
    for (const auto& property : model.Properties()) {
        FUZZ_CHECK(!property.label.empty(), where + ": a property without a label");
        length += property.label.size() + property.value.size() + 3;
    }
    FUZZ_CHECK(text.size() == length, where + ": the properties' text is not the properties");
    // The name as text (up to three bytes of UTF-8 a byte), its bytes cut to 256, and the
    // fields' values cut to 32 bytes.
    FUZZ_CHECK(text.size() <= 2048 + 3 * view.nameText().size(),
               where + ": the properties grow faster than the name");
}

}  // namespace

VELMORAN_FORMAT_MUTATOR(velmoran::fuzzing::FileKind::kScene)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    velmoran::SceneDocument document;
    try {
        document = velmoran::ReadSceneFromBytes(input);
    } catch (const velmoran::Error&) {
        return 0;
    }
    const velmoran::NameCodePage page =
        velmoran::kNameCodePages[size % std::size(velmoran::kNameCodePages)];
    const velmoran::Language language = velmoran::kLanguages[(size / 7) % 2];
    const std::string saved = velmoran::SceneToBytes(document);

    for (Category category : kCategories) {
        for (size_t i = 0; i < velmoran::RecordCount(document, category); ++i) {
            const std::string where = "category " + std::to_string(static_cast<int>(category)) +
                                      " record " + std::to_string(i);
            const RecordView view(document, category, i, page);
            FUZZ_CHECK(view.chunk() == velmoran::RecordChunk(document, category, i),
                       where + ": the view holds another chunk");
            FUZZ_CHECK(view.length() == view.chunk().size(), where + ": length");
            const uint64_t offset = velmoran::SavedChunkOffset(document, category, i);
            FUZZ_CHECK(offset + view.length() <= saved.size() &&
                           saved.compare(offset, view.length(), view.chunk()) == 0,
                       where + ": the saved scene holds another chunk at the view's offset");
            CheckFields(view, where);

            const RecordViewModel model(document, category, i, page, language);
            CheckDump(view, model, where);
            CheckModel(view, model, where);
        }
    }
    return 0;
}
