// The record view's content: properties per kind, the dump's rows and its text.

#include "editor/record_view_model.h"

#include <gtest/gtest.h>

#include "scene/scene_reader.h"
#include "support/scene_fixtures.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;
using testing::SceneBytes;

// The value of the property `label`, or "(none)".
std::string Property(const RecordViewModel& view, const std::string& label) {
    for (const auto& p : view.Properties())
        if (p.label == label)
            return p.value;
    return "(none)";
}

struct ViewCase {
    const char* what;
    Category category;
    size_t index;
    // Expected properties; a label absent from the record's kind is "(none)".
    std::vector<std::pair<std::string, std::string>> properties;
    std::string title;
    std::vector<std::string> fields;  // the chunk's fields in order
};

// Objects: "ab" without the sub-chunk (at 84, after the 78-byte header and the framing), then
// "Дом" with it and a stored size that disagrees. Definitions: one with an empty name. Init
// scripts: one with data. Other: one with an empty name.
class RecordViewModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string objects =
            ByteBuilder()
                .object(Name("ab"), "T\x01")
                .object(Name("\xC4\xEE\xEC"), std::string(20, 'x'), /*sub_block=*/true);
        std::string definitions = ByteBuilder().definition("", "tail");
        std::string uv = ByteBuilder().uvScrolling("");
        std::string scripts = ByteBuilder().initScript(Name("s"), "DATA", 7);
        document_ = ReadSceneFromBytes(SceneBytes(objects, definitions, uv, scripts));
        document_.objects[1].size += 3;  // stored size no longer the chunk's length
    }
    SceneDocument document_;
};

TEST_F(RecordViewModelTest, PropertiesPerKind) {
    const ViewCase cases[] = {
        {"object without its sub-chunk",
         Category::kObjects,
         0,
         {{"Категория", "Objects"},
          {"Индекс", "0"},
          {"Смещение", "0x00000054 (84)"},
          {"Длина", "17"},
          {"tag", "0x4010"},
          {"size", "17"},
          {"Имя", "ab"},
          {"Байты имени", "61 62 00"},
          {"subBlock", "нет"},
          {"nameTag", "0x0010"},
          {"nameSize", "9"},
          {"params", "(none)"}},
         "ab",
         {"tag", "size", "nameTag", "nameSize", "name", "tail"}},
        {"object with its sub-chunk and a size that disagrees",
         Category::kObjects,
         1,
         {{"Смещение", "0x00000065 (101)"},
          {"Длина", "46"},
          {"size", "49 (не совпадает с длиной)"},
          {"Имя", "Дом"},
          {"Байты имени", "C4 EE EC 00"},
          {"subBlock", "11 40 01 02 03 04 05 06 07 08"},
          {"nameSize", "10"}},
         "Дом",
         {"tag", "size", "subBlock", "nameTag", "nameSize", "name", "tail"}},
        {"definition with an empty name",
         Category::kDefinitions,
         0,
         {{"Категория", "Definitions"},
          {"Длина", "16"},
          {"Имя", ""},
          {"Байты имени", ""},
          {"nameSize", "6"},
          {"subBlock", "(none)"}},
         "Definitions 0",
         {"tag", "size", "nameTag", "nameSize", "name", "tail"}},
        {"UV-scrolling record with an empty name",
         Category::kOther,
         0,
         {{"Категория", "Other"},
          {"Длина", "20"},
          {"params", "50 50 50 50 50 50 50 50 50 50"},
          {"nameLength", "0"},
          {"Имя", ""}},
         "Other 0",
         {"tag", "size", "params", "nameLength", "name"}},
        {"init script",
         Category::kInitScripts,
         0,
         {{"Категория", "Init Scripts"},
          {"Длина", "21"},
          {"tag", "0xAE51"},
          {"flag", "7"},
          {"nameLength", "2"},
          {"dataLength", "4"},
          {"Байты имени", "73 00"}},
         "s",
         {"tag", "size", "flag", "nameLength", "name", "dataLength", "data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordViewModel view(document_, c.category, c.index, NameCodePage::k1251);
        for (const auto& [label, value] : c.properties)
            EXPECT_EQ(Property(view, label), value) << label;
        EXPECT_EQ(view.Title(), c.title);
        std::vector<std::string> fields;
        for (const auto& f : view.view().fields())
            fields.emplace_back(f.name);
        EXPECT_EQ(fields, c.fields);
        // The dump holds the chunk as the save writes it.
        const std::string& bytes = view.view().chunk();
        EXPECT_EQ(bytes, testing::ChunkBytes(document_, c.category, c.index));
        EXPECT_EQ(view.RowCount(), (bytes.size() + 15) / 16);
    }
}

TEST_F(RecordViewModelTest, DumpRowsShowOffsetHexCharactersAndTheFieldEachRowStartsIn) {
    RecordViewModel view(document_, Category::kObjects, 0, NameCodePage::k1251);
    ASSERT_EQ(view.RowCount(), 2u);
    EXPECT_EQ(view.RowText(0),
              "00000000  10 40 11 00 00 00 10 00  09 00 00 00 61 62 00 54  .@..........ab.T  tag");
    EXPECT_EQ(view.RowText(1),
              "00000010  01" + std::string(48, ' ') + "." + std::string(15, ' ') + "  tail");
    EXPECT_EQ(view.RowText(2), "");  // out of range
    EXPECT_EQ(view.DumpText(), view.RowText(0) + "\n" + view.RowText(1) + "\n");
    EXPECT_TRUE(view.PropertiesText().starts_with("Категория: Objects\nИндекс: 0\nСмещение: "));

    // A row names the field its first byte lies in; in an empty field, the next one that
    // holds bytes.
    RecordViewModel object(document_, Category::kObjects, 1, NameCodePage::k1251);
    EXPECT_EQ(object.RowText(1).substr(0, 10), "00000010  ");
    EXPECT_TRUE(object.RowText(1).ends_with("  nameTag")) << object.RowText(1);
    EXPECT_TRUE(object.RowText(1).find("Дом") != std::string::npos);
    RecordViewModel empty(document_, Category::kDefinitions, 0, NameCodePage::k1251);
    EXPECT_TRUE(empty.RowText(0).ends_with("  tag"));
}

// The same name bytes read in each code page: the title, the name and the dump's characters
// follow it; the bytes do not.
TEST(RecordViewModel, NameInEachCodePage) {
    std::string objects = ByteBuilder().object(Name("\xD0\xE0"), "");
    SceneDocument document = ReadSceneFromBytes(SceneBytes(objects, "", std::nullopt, ""));
    const std::pair<NameCodePage, std::string> cases[] = {
        {NameCodePage::k1250, "Đŕ"}, {NameCodePage::k1251, "Ра"}, {NameCodePage::k1252, "Ðà"},
        {NameCodePage::k1253, "Πΰ"}, {NameCodePage::k1254, "Ğà"}, {NameCodePage::k1257, "Šą"},
    };
    for (const auto& [page, text] : cases) {
        SCOPED_TRACE(NameCodePageName(page));
        RecordViewModel view(document, Category::kObjects, 0, page);
        EXPECT_EQ(view.Title(), text);
        EXPECT_EQ(Property(view, "Имя"), text);
        EXPECT_EQ(Property(view, "Байты имени"), "D0 E0 00");
        EXPECT_NE(view.RowText(0).find(text + ".  "), std::string::npos) << view.RowText(0);
    }
}

// A record of 16 MB: nothing is formatted before it is asked for, and the last row is its
// tail's end. One added since the last save has no offset.
TEST(RecordViewModel, HugeTailAndARecordNotYetSaved) {
    std::string tail(16 * 1024 * 1024, 'z');
    tail.back() = '\x7F';
    std::string objects = ByteBuilder().object(Name("big"), tail);
    SceneDocument document = ReadSceneFromBytes(SceneBytes(objects, "", std::nullopt, ""));
    document.objects[0].offset.forget();
    RecordViewModel view(document, Category::kObjects, 0, NameCodePage::k1251);
    uint64_t length = 16 + tail.size();
    EXPECT_EQ(Property(view, "Длина"), std::to_string(length));
    EXPECT_EQ(Property(view, "Смещение"), "не сохранена");
    EXPECT_EQ(view.RowCount(), length / 16);
    std::string last = view.RowText(view.RowCount() - 1);
    EXPECT_EQ(last.substr(0, 8), "01000000");
    EXPECT_TRUE(last.ends_with("zzzzzzzzzzzzzzz.  tail")) << last;
}

}  // namespace
}  // namespace velmoran
