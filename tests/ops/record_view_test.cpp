// A record's view: its fields per kind with their offsets, and its hex dump's rows.

#include <gtest/gtest.h>

#include <cstdint>

#include "ops/exchange.h"
#include "ops/record_view.h"
#include "scene/scene_reader.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

// "name@offset+length" for each field.
std::vector<std::string> Layout(const RecordView& view) {
    std::vector<std::string> out;
    for (const auto& f : view.fields())
        out.push_back(f.name + "@" + std::to_string(f.offset) + "+" + std::to_string(f.length));
    return out;
}

RecordView ViewOf(const std::string& chunk, NameCodePage page = NameCodePage::k1251) {
    SceneDocument d;
    auto category = ImportDncBytes(chunk, d);
    return RecordView(d, category, 0, page);
}

TEST(RecordView, FieldsOfEachKind) {
    const struct {
        const char* what;
        std::string chunk;
        std::vector<std::string> layout;
    } cases[] = {
        {"object with the sub-chunk",
         ByteBuilder().object(Name("tree"), "TAIL", true),
         {"tag@0+2", "size@2+4", "subBlock@6+10", "nameTag@16+2", "nameSize@18+4", "name@22+5",
          "tail@27+4"}},
        {"object without it, empty name",
         ByteBuilder().object("", "T"),
         {"tag@0+2", "size@2+4", "nameTag@6+2", "nameSize@8+4", "name@12+0", "tail@12+1"}},
        {"definition",
         ByteBuilder().definition(Name("d"), "xy"),
         {"tag@0+2", "size@2+4", "nameTag@6+2", "nameSize@8+4", "name@12+2", "tail@14+2"}},
        {"UV scrolling",
         ByteBuilder().uvScrolling(Name("uv")),
         {"tag@0+2", "size@2+4", "params@6+10", "nameLength@16+4", "name@20+3"}},
        {"init script",
         ByteBuilder().initScript(Name("s"), "DATA", 7),
         {"tag@0+2", "size@2+4", "flag@6+1", "nameLength@7+4", "name@11+2", "dataLength@13+4",
          "data@17+4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordView view = ViewOf(c.chunk);
        EXPECT_EQ(Layout(view), c.layout);
        EXPECT_EQ(view.chunk(), c.chunk);
        EXPECT_EQ(view.length(), c.chunk.size());
        EXPECT_FALSE(view.sizeDisagrees());
    }
}

TEST(RecordView, ValuesNamesAndSizesThatDisagree) {
    std::string chunk = ByteBuilder().uvScrolling(Name("\xC4\xEE\xEC"));
    chunk[2] = 99;  // the stored size: carried, and shown as disagreeing
    RecordView view = ViewOf(chunk);
    EXPECT_TRUE(view.sizeDisagrees());
    EXPECT_EQ(view.tag(), kUvScrollingTag);
    EXPECT_EQ(view.fields()[0].value, "0xAE03");
    EXPECT_EQ(view.nameText(), "\xD0\x94\xD0\xBE\xD0\xBC");  // Дом in Windows-1251
    EXPECT_EQ(view.nameHex(), "C4 EE EC 00");
    EXPECT_EQ(ViewOf(chunk, NameCodePage::k1252).nameText(), "\xC3\x84\xC3\xAE\xC3\xAC");
    EXPECT_EQ(ViewOf(ByteBuilder().object("", "T")).nameText(), "");
}

TEST(RecordView, HexRowsWithCharactersAndTheFieldEachStartsIn) {
    RecordView view = ViewOf(ByteBuilder().initScript(Name("\xC4om"), "DATA\x01", 7));
    ASSERT_EQ(view.rowCount(), 2u);
    EXPECT_EQ(view.Row(0),
              "00000000  51 AE 18 00 00 00 07 04  00 00 00 C4 6F 6D 00 05  "
              "Q\xC2\xAE.........\xD0\x94om..  tag");  // 0xAE is "®" in Windows-1251
    EXPECT_EQ(view.Row(1),
              "00000010  00 00 00 44 41 54 41 01                           ...DATA.          "
              "dataLength");
    EXPECT_EQ(view.DumpText(), view.Row(0) + "\n" + view.Row(1) + "\n");
    // Rows past the end are empty, also those whose byte offset would not fit in a number
    // (2^60 rows of 16 bytes are 2^64, which wraps round to row 0).
    for (size_t row : {size_t{2}, SIZE_MAX / 16 + 1, SIZE_MAX / 16 + 2, SIZE_MAX})
        EXPECT_EQ(view.Row(row), "") << row;
}

// Each byte is one character of the text column, in every code page: a byte the code page
// leaves undefined (0x98 in Windows-1251, 0x81 in Windows-1252) shows as ".", not as U+FFFD,
// so that the columns stay aligned.
TEST(RecordView, EachByteIsOneCharacterOfTheTextColumn) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    const std::string chunk = ByteBuilder().initScript(Name("n"), every, 1);
    const std::string prefix = chunk.substr(0, chunk.size() - every.size());
    for (const NameCodePage page : kNameCodePages) {
        SCOPED_TRACE(static_cast<int>(page));
        const RecordView view = ViewOf(chunk, page);
        for (size_t row = 0; row + 1 < view.rowCount(); ++row) {
            const std::string text = view.Row(row);
            // The characters run from column 60 to the two spaces before the field's name.
            const std::string characters = text.substr(60, text.rfind("  ") - 60);
            size_t codePoints = 0;
            for (const char c : characters)
                codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_EQ(codePoints, RecordView::kRowBytes) << text;
            EXPECT_EQ(characters.find("\xEF\xBF\xBD"), std::string::npos) << text;
        }
    }
    // 0x98, undefined in Windows-1251, alone on the last row.
    const RecordView view = ViewOf(
        ByteBuilder().initScript(Name("n"), std::string(15, 'a') + "\x98", 1), NameCodePage::k1251);
    const std::string last = view.Row(view.rowCount() - 1);
    EXPECT_EQ(last.substr(0, 12), "00000020  98") << last;
    EXPECT_EQ(last.substr(60, 2), ". ") << last;
}

TEST(RecordView, AHugeTailCostsItsBytesAndNoRowUntilAskedFor) {
    RecordView view = ViewOf(ByteBuilder().object(Name("big"), std::string(16 << 20, 'x')));
    EXPECT_EQ(view.rowCount(), ((16u << 20) + 16 + 15) / 16);
    EXPECT_EQ(view.fields().back().value.substr(0, 5), "78 78");
    EXPECT_EQ(view.fields().back().value.substr(view.fields().back().value.size() - 3), "...");
    EXPECT_EQ(view.Row(view.rowCount() - 1).substr(0, 8), "01000000");
}

TEST(RecordView, SavedChunkOffsetIsWhereTheSaveWritesIt) {
    std::string bytes = testing::SceneBytes(
        ByteBuilder().object(Name("a"), "1").object(Name("b"), "2"),
        ByteBuilder().definition(Name("d"), "1"), ByteBuilder().uvScrolling(Name("u")),
        ByteBuilder().initScript(Name("s"), "1"));
    SceneDocument d = ReadSceneFromBytes(bytes);
    for (Category c :
         {Category::kObjects, Category::kDefinitions, Category::kInitScripts, Category::kOther}) {
        for (size_t i = 0; i < RecordCount(d, c); ++i) {
            const std::string chunk = RecordChunk(d, c, i);
            EXPECT_EQ(bytes.substr(SavedChunkOffset(d, c, i), chunk.size()), chunk);
        }
    }
}

}  // namespace
}  // namespace velmoran
