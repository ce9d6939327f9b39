// The import-from-scene dialog's model: the other scene's rows per category, the search and
// the rows chosen on "Импортировать".

#include <gtest/gtest.h>

#include "editor/scene_import_model.h"
#include "platform/error.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran::testing {
namespace {

SceneNames OtherNames() {
    SceneNames names;
    names.objects = {"house", "Tree", "дом", "house", "Дом"};
    names.definitions = {"bridge"};
    names.initScripts = {};
    names.uvScrollings = {"water", "lava"};
    return names;
}

struct OtherScene {
    OtherScene() : document(MakeScene(OtherNames())) {
        folder.Write("other.bin", SceneFileBytes(document));
    }
    TempDir folder;
    SceneDocument document;
    std::string path() const { return folder.path("other.bin"); }
};

TEST(SceneImportModel, ListsEachCategoryOfTheOtherSceneAndLeavesItsFileAlone) {
    OtherScene other;
    const std::string before = other.folder.Read("other.bin");
    SceneImportModel model(Env::Default(), other.path(), NameCodePage::k1251);
    EXPECT_EQ(model.document(), other.document);
    EXPECT_EQ(model.category(), Category::kObjects);
    EXPECT_EQ(model.CountText(), "Объекты: 5");
    for (const Category category :
         {Category::kDefinitions, Category::kInitScripts, Category::kOther, Category::kObjects}) {
        SCOPED_TRACE(static_cast<int>(category));
        EXPECT_TRUE(model.CategoryClick(category));
        const std::vector<std::string> expected = ExpectedNames(other.document, category);
        ASSERT_EQ(model.RowCount(), expected.size());
        for (size_t row = 0; row < expected.size(); ++row)
            EXPECT_EQ(model.RowText(row), expected[row]);
        EXPECT_EQ(model.RowText(expected.size()), "");
        EXPECT_EQ(model.CountText(), "Объекты: " + std::to_string(expected.size()));
    }
    // The button of the category shown does nothing.
    model.Accept({1});
    EXPECT_FALSE(model.CategoryClick(Category::kObjects));
    EXPECT_EQ(model.chosen(), std::vector<size_t>{1});
    EXPECT_EQ(other.folder.Read("other.bin"), before);
}

TEST(SceneImportModel, SearchFindsAWholeNameInAnyCapitalsInTheCategoryShown) {
    OtherScene other;
    SceneImportModel model(Env::Default(), other.path(), NameCodePage::k1251);
    const struct {
        const char* text;
        std::optional<size_t> row;
    } cases[] = {
        {"house", 0},
        {"HOUSE", 0},
        {"tree", 1},
        {"ДОМ", 2},
        {"hous", std::nullopt},
        {"", std::nullopt},        // no name is empty here
        {"bridge", std::nullopt},  // another category
        {"дом😀", std::nullopt},    // a character the code page cannot hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model.SearchChanged(c.text), c.row);
    }
    model.CategoryClick(Category::kDefinitions);
    EXPECT_EQ(model.SearchChanged("Bridge"), 0u);
}

TEST(SceneImportModel, ChosenRowsAreAscendingOnceEachAndInsideTheList) {
    OtherScene other;
    SceneImportModel model(Env::Default(), other.path(), NameCodePage::k1251);
    model.Accept({4, 0, 4, 9, 2});
    EXPECT_EQ(model.chosen(), (std::vector<size_t>{0, 2, 4}));
    // Another category forgets the choice: its rows are other records.
    model.CategoryClick(Category::kOther);
    EXPECT_TRUE(model.chosen().empty());
    model.Accept({});
    EXPECT_TRUE(model.chosen().empty());
}

TEST(SceneImportModel, RangesOfRowsAreJoinedClippedAndChosen) {
    const struct {
        RowRanges in;
        RowRanges out;
    } cases[] = {
        {{}, {}},
        {{{3, 2}, {0, 1}}, {{0, 1}, {3, 2}}},        // sorted
        {{{0, 2}, {2, 1}}, {{0, 3}}},                // touching: joined
        {{{1, 3}, {0, 2}, {2, 1}}, {{0, 4}}},        // overlapping, one inside another
        {{{3, 10}, {5, 0}, {9, 1}}, {{3, 2}}},       // past the end and empty: dropped
        {{{0, static_cast<size_t>(-1)}}, {{0, 5}}},  // every row, however it is said
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizedRanges(c.in, 5), c.out);
    }
    OtherScene other;
    SceneImportModel model(Env::Default(), other.path(), NameCodePage::k1251);
    model.AcceptRanges({{3, 9}, {0, 2}});
    EXPECT_EQ(model.chosen(), (std::vector<size_t>{0, 1, 3, 4}));
}

// Switching the category keeps what was selected in the one left, to be selected again when
// it comes back; the choice of the category shown is the one imported.
TEST(SceneImportModel, EachCategoryKeepsItsSelection) {
    OtherScene other;
    SceneImportModel model(Env::Default(), other.path(), NameCodePage::k1251);
    EXPECT_TRUE(model.Selection().empty());
    ASSERT_TRUE(model.CategoryClick(Category::kDefinitions, {{1, 2}, {4, 1}}));
    EXPECT_TRUE(model.Selection().empty());
    ASSERT_TRUE(model.CategoryClick(Category::kObjects, {{0, 1}}));
    EXPECT_EQ(model.Selection(), (RowRanges{{1, 2}, {4, 1}}));
    ASSERT_TRUE(model.CategoryClick(Category::kDefinitions, {}));
    EXPECT_EQ(model.Selection(), (RowRanges{{0, 1}}));
    ASSERT_TRUE(model.CategoryClick(Category::kObjects, model.Selection()));
    EXPECT_EQ(model.Selection(), RowRanges{});
}

TEST(SceneImportModel, AnUnreadableSceneThrowsTheOpensError) {
    TempDir folder;
    try {
        SceneImportModel model(Env::Default(), folder.path("missing.bin"), NameCodePage::k1251);
        FAIL() << "opened a missing scene";
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "File not found");
    }
    folder.Write("short.bin", "\x01");
    EXPECT_THROW(SceneImportModel(Env::Default(), folder.path("short.bin"), NameCodePage::k1251),
                 Error);
}

}  // namespace
}  // namespace velmoran::testing
