// Removing records and putting them back: places, rootSize, and what the step keeps.

#include <gtest/gtest.h>

#include <numeric>

#include "ops/delete.h"
#include "ops/exchange.h"
#include "scene/chunks.h"
#include "support/scene_fixtures.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ExpectedNames;
using testing::MakeScene;
using testing::SceneNames;

// Names are unique across the whole scene, so a list of names shows which records are left and in
// what order. The categories differ in size, from two records to five.
SceneDocument Scene5() {
    SceneNames names;
    names.objects = {"a", "b", "c", "d", "e"};
    names.definitions = {"d0", "d1"};
    names.initScripts = {"s0", "s1", "s2"};
    names.uvScrollings = {"u0", "u1"};
    return MakeScene(names);
}

TEST(Delete, RemovesAtTheEdgesAndPutsBackOnUndo) {
    const struct {
        const char* what;
        Category category;
        // Positions count in the list as it was before the call, in any order. For init scripts
        // {0, 2} takes out s0 and s2 and leaves s1; erasing 0 first and then 2 would run past the
        // two records still there.
        std::vector<size_t> indexes;
        std::vector<std::string> left;
    } cases[] = {
        {"first", Category::kObjects, {0}, {"b", "c", "d", "e"}},
        {"last", Category::kObjects, {4}, {"a", "b", "c", "d"}},
        {"all, in any order", Category::kObjects, {3, 0, 4, 2, 1}, {}},
        {"non-adjacent", Category::kObjects, {3, 1}, {"a", "c", "e"}},
        {"none", Category::kObjects, {}, {"a", "b", "c", "d", "e"}},
        {"a definition", Category::kDefinitions, {1}, {"d0"}},
        {"init scripts", Category::kInitScripts, {0, 2}, {"s1"}},
        {"every UV scrolling", Category::kOther, {0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneDocument d = Scene5();
        const SceneDocument before = d;
        // Summed before the removal, while the indexes still point at the records about to go;
        // rootSize must fall by exactly this many bytes.
        uint32_t removed_length = 0;
        for (size_t i : c.indexes)
            removed_length += static_cast<uint32_t>(RecordChunk(d, c.category, i).size());

        RemovedRecords step = RemoveRecords(d, c.category, c.indexes);
        EXPECT_EQ(ExpectedNames(d, c.category), c.left);
        EXPECT_EQ(d.sceneHeader.rootSize, before.sceneHeader.rootSize - removed_length);
        for (Category other : {Category::kObjects, Category::kDefinitions, Category::kInitScripts,
                               Category::kOther}) {
            if (other != c.category) {
                EXPECT_EQ(ExpectedNames(d, other), ExpectedNames(before, other));
            }
        }

        // The step is used again below for the redo, so restoring must leave its category and
        // indexes intact.
        RestoreRecords(d, step);
        EXPECT_TRUE(d == before);
        // Redo: the same indexes again.
        RemoveRecords(d, step.category, step.indexes);
        EXPECT_EQ(ExpectedNames(d, c.category), c.left);
    }
}

TEST(Delete, RefusesPositionsOutsideOrTwiceAndChangesNothing) {
    SceneDocument d = Scene5();
    const SceneDocument before = d;
    // Index 1 is valid and 5 is one past the last of five records. The comparison with `before` at
    // the end holds only if every index is checked before the first record is removed.
    EXPECT_EQ(testing::ErrorText([&] {
                  RemoveRecords(d, Category::kObjects, {1, 5});
              }),
              "Record 5 is outside the category, which has 5 records");
    EXPECT_EQ(testing::ErrorText([&] {
                  RemoveRecords(d, Category::kObjects, {2, 2});
              }),
              "Record 2 is given twice");
    EXPECT_TRUE(d == before);
}

TEST(Delete, AMillionObjectsInOnePassWithAStepOfTheirSizeAndEightBytesEach) {
    SceneDocument d;
    d.objects.resize(1'000'000);
    for (size_t i = 0; i < d.objects.size(); ++i)
        d.objects[i].size = static_cast<uint32_t>(i);  // tells the records apart
    std::vector<size_t> every_other;
    // Even positions go and odd ones stay, so the first record left is marked 1 and the last
    // 999,999.
    for (size_t i = 0; i < d.objects.size(); i += 2)
        every_other.push_back(i);
    RemovedRecords step = RemoveRecords(d, Category::kObjects, every_other);
    ASSERT_EQ(d.objects.size(), 500'000u);
    EXPECT_EQ(d.objects[0].size, 1u);
    EXPECT_EQ(d.objects.back().size, 999'999u);
    const auto& kept = std::get<std::vector<standobj>>(step.records);
    // Capacity is measured instead of size, so spare room left by growing vectors counts too.
    // Beyond the record itself the bound allows 16 bytes each, of which a 64-bit index takes 8.
    EXPECT_LE(kept.capacity() * sizeof(standobj) + step.indexes.capacity() * sizeof(size_t),
              every_other.size() * (sizeof(standobj) + 16));
    RestoreRecords(d, step);
    ASSERT_EQ(d.objects.size(), 1'000'000u);
    // ASSERT stops at the first misplaced record; one shift in the order could otherwise report up
    // to a million failures.
    for (size_t i = 0; i < d.objects.size(); ++i)
        ASSERT_EQ(d.objects[i].size, i);
}

}  // namespace
}  // namespace velmoran
