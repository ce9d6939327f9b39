// The history's memory: what dropped steps kept goes back to the document's store, and the
// oldest steps go first once the history keeps more than its limit; every kind of step counts
// what it keeps against the limit.

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "editor/history.h"
#include "platform/codepage.h"
#include "support/scene_fixtures.h"

namespace velmoran::testing {
namespace {

std::vector<size_t> AllRows(const SceneDocument& document) {
    std::vector<size_t> rows(document.objects.size());
    std::iota(rows.begin(), rows.end(), size_t{0});
    return rows;
}

std::string ObjectName(const SceneDocument& document, size_t index) {
    return std::string(NameText(document.objects[index].name));
}

TEST(HistoryMemory, RenameUndoCyclesAndCutRedoBranchesGiveTheirNamesBack) {
    // Enough names to fill several of the store's blocks.
    SceneDocument document = MakeScene(40000, 1, 1, 1);
    const std::vector<size_t> rows = AllRows(document);
    History history;
    const size_t before = document.store->KeptBytes();
    size_t afterFirst = 0;
    for (int cycle = 0; cycle < 8; ++cycle) {
        ASSERT_TRUE(history.Rename(document, Category::kObjects, rows, "P_", ""));
        history.Undo(document);
        if (cycle == 0)
            afterFirst = document.store->KeptBytes();
        // The cut redo step's names went before the new ones were made, into the same memory
        // but for the block that took the last of them.
        EXPECT_LE(document.store->KeptBytes(), afterFirst + 256 * 1024) << cycle;
        EXPECT_EQ(history.size(), 1u);
    }
    EXPECT_GT(afterFirst, before + 2 * 256 * 1024);

    // A step of another kind cuts the undone rename off: its names go, but for the block that
    // takes the next names.
    history.Add(DrawDistanceStep{document.sceneHeader.settings[kDrawDistanceSetting].value},
                document);
    EXPECT_LE(document.store->KeptBytes(), before + 256 * 1024);
    EXPECT_EQ(history.size(), 1u);
}

TEST(HistoryMemory, DropsTheOldestStepsFirstAndLosesTheSavedStateWithThem) {
    SceneNames names;
    for (int i = 0; i < 8; ++i)
        names.objects.push_back("n" + std::to_string(i));
    SceneDocument document = MakeScene(names);
    const std::string opened = SceneFileBytes(document);
    History history;
    // Steps of one size: renaming one record each with the same prefix. The limit holds three.
    ASSERT_TRUE(history.Rename(document, Category::kObjects, {0}, "p_", ""));
    const size_t step = history.memory();
    history.Clear(3 * step + step / 2);
    document = MakeScene(names);

    std::vector<std::string> states = {SceneFileBytes(document)};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        if (i == 2)
            history.MarkSaved();  // saved after two steps
        ASSERT_TRUE(history.Rename(document, Category::kObjects, {i}, "p_", ""));
        states.push_back(SceneFileBytes(document));
        EXPECT_EQ(history.size(), std::min<size_t>(i + 1, 3));
        EXPECT_EQ(history.done(), history.size());
        EXPECT_EQ(history.memory(), history.size() * step);
        EXPECT_LE(history.memory(), history.limit());
    }
    // The last three steps are kept, the newest last: undoing them all gives the scene after
    // the third step, not the one opened.
    for (size_t i = 6; i-- > 3;) {
        ASSERT_TRUE(history.CanUndo());
        history.Undo(document);
        EXPECT_EQ(SceneFileBytes(document), states[i]) << i;
        EXPECT_FALSE(history.AtSavedState()) << i;
    }
    EXPECT_FALSE(history.CanUndo());
    EXPECT_NE(SceneFileBytes(document), opened);
    EXPECT_EQ(ObjectName(document, 3), "n3");
    EXPECT_EQ(ObjectName(document, 2), "p_n2");
    // The saved state (after two steps) went with the third step, which led from it: no step
    // back or forth reaches it until the next save.
    while (history.CanRedo()) {
        history.Redo(document);
        EXPECT_FALSE(history.AtSavedState());
    }

    // A saved state among the kept steps stays reachable as older steps go.
    history.MarkSaved();
    ASSERT_TRUE(history.Rename(document, Category::kObjects, {6}, "p_", ""));
    ASSERT_TRUE(history.Rename(document, Category::kObjects, {7}, "p_", ""));
    EXPECT_EQ(history.size(), 3u);
    history.Undo(document);
    history.Undo(document);
    EXPECT_TRUE(history.AtSavedState());
    EXPECT_EQ(SceneFileBytes(document), states[6]);
    // Once that state's own step goes, it is gone for good.
    history.Redo(document);
    history.Redo(document);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(history.Rename(document, Category::kObjects, {0}, "q_", ""));
    while (history.CanUndo()) {
        history.Undo(document);
        EXPECT_FALSE(history.AtSavedState());
    }
}

TEST(HistoryMemory, ALastStepLargerThanTheLimitIsKept) {
    SceneDocument document = MakeScene(100, 1, 1, 1);
    History history;
    history.Clear(1);
    ASSERT_TRUE(history.Rename(document, Category::kObjects, AllRows(document), "a_", ""));
    ASSERT_TRUE(history.Rename(document, Category::kObjects, AllRows(document), "b_", ""));
    EXPECT_EQ(history.size(), 1u);
    history.Undo(document);
    EXPECT_EQ(ObjectName(document, 0).substr(0, 2), "a_");
    EXPECT_FALSE(history.AtSavedState());
}

// Rows [first, first + count).
std::vector<size_t> Rows(size_t first, size_t count) {
    std::vector<size_t> rows(count);
    std::iota(rows.begin(), rows.end(), first);
    return rows;
}

// Appends every object of `source` to `document` as one step of `history`; returns the rows
// they landed on.
std::vector<size_t> ImportAllObjects(History& history, const SceneDocument& source,
                                     SceneDocument& document) {
    const size_t first = document.objects.size();
    std::optional<SceneImportStep> step =
        CopyRecordsFrom(source, Category::kObjects, AllRows(source), document);
    EXPECT_TRUE(step);
    if (step)
        history.Add(std::move(*step), document);
    return Rows(first, document.objects.size() - first);
}

void AddDrawDistanceStep(History& history, SceneDocument& document) {
    uint32_t& bits = document.sceneHeader.settings[kDrawDistanceSetting].value;
    history.Add(DrawDistanceStep{bits++}, document);
}

// Records whose bytes the store keeps (an import's, then a rename's new names), deleted. The
// deletion counts them against the limit. Dropped as the oldest step, it gives them back: the
// store's blocks are as before the import. Cut off after an undo, it holds only their places,
// and the records, the document's again, keep their bytes.
TEST(HistoryMemory, ADeletionCountsItsRecordsAndGivesThemBackWhenDropped) {
    const SceneDocument source = MakeScene(20000, 1, 1, 1, 11);
    constexpr size_t kBlock = 256 * 1024;
    for (const bool cutAfterUndo : {false, true}) {
        SCOPED_TRACE(cutAfterUndo ? "cut after an undo" : "dropped as the oldest");
        SceneDocument document = MakeScene(10, 1, 1, 1);
        const size_t before = document.store->KeptBytes();
        History history;
        history.Clear(1);  // only the newest step is kept
        const std::vector<size_t> rows = ImportAllObjects(history, source, document);
        ASSERT_EQ(rows.size(), source.objects.size());
        ASSERT_TRUE(history.Rename(document, Category::kObjects, rows, "R_", "_r"));
        const std::string renamed = SceneFileBytes(document);

        history.Add(DeleteRecords(document, Category::kObjects, rows), document);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(document.objects.size(), 10u);
        // The records, their places and at least their new names.
        EXPECT_GE(history.memory(),
                  rows.size() * (sizeof(standobj) + sizeof(size_t) + std::string("R__r").size()));
        const size_t kept = document.store->KeptBytes();
        EXPECT_GT(kept, before + 4 * kBlock);

        if (cutAfterUndo) {
            history.Undo(document);
            AddDrawDistanceStep(history, document);
            EXPECT_EQ(document.store->KeptBytes(), kept);
            history.Undo(document);
            EXPECT_EQ(SceneFileBytes(document), renamed);
        } else {
            AddDrawDistanceStep(history, document);
            // All but the block that takes the next pieces.
            EXPECT_LE(document.store->KeptBytes(), before + kBlock);
            EXPECT_EQ(document.objects.size(), 10u);
        }
        EXPECT_EQ(history.size(), 1u);
    }
}

// Importing the same records and deleting them again and again: the history drops its oldest
// steps and what they held, so the store's blocks stop growing once the history is full.
TEST(HistoryMemory, ImportingAndDeletingOverAndOverStaysWithinTheLimit) {
    const SceneDocument source = MakeScene(20000, 1, 1, 1, 11);
    SceneDocument document = MakeScene(10, 1, 1, 1);
    const auto cycle = [&](History& history) {
        const std::vector<size_t> rows = ImportAllObjects(history, source, document);
        history.Add(DeleteRecords(document, Category::kObjects, rows), document);
    };
    // Room for about five steps.
    History history;
    cycle(history);
    const size_t room = history.memory() * 5 / 2;
    history.Clear(room);

    std::vector<size_t> kept;
    for (int i = 0; i < 8; ++i) {
        cycle(history);
        kept.push_back(document.store->KeptBytes());
        EXPECT_LE(history.memory(), history.limit()) << i;
    }
    EXPECT_LT(history.size(), 6u);
    // Once the history is full, each cycle's records take the place of the dropped ones.
    EXPECT_LE(kept.back(), kept[3] + 256 * 1024);
    // What is left can still be undone, down to the scene without the records.
    while (history.CanUndo())
        history.Undo(document);
    EXPECT_GE(document.objects.size(), 10u);
}

TEST(HistoryMemory, TheLimitIsTheLargerOf256MBAndTheScene) {
    EXPECT_EQ(HistoryLimit(0), size_t{256} << 20);
    EXPECT_EQ(HistoryLimit(uint64_t{256} << 20), size_t{256} << 20);
    EXPECT_EQ(HistoryLimit((uint64_t{256} << 20) + 1), (size_t{256} << 20) + 1);
    EXPECT_EQ(HistoryLimit(uint64_t{3} << 30), size_t{3} << 30);
}

}  // namespace
}  // namespace velmoran::testing
