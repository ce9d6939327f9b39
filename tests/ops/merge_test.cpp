// The three-way merge: each kind of change on each side alone and against each kind on the
// other, both sides of every conflict, and a result that would not open again.

#include <gtest/gtest.h>

#include <sstream>

#include "ops/chunk_bytes.h"
#include "ops/draw_distance.h"
#include "ops/merge.h"
#include "platform/codepage.h"
#include "platform/memory_env.h"
#include "scene/chunks.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline gives no last part when the text ends with the separator, so it is added here. This
    // matters for the fourth part: "|||" must give 4 empty parts, a scene with an empty
    // UV-scrolling section, and "||" must give 3, a scene without one.
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

std::vector<std::pair<std::string, std::string>> Records(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> records;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        // Only the first colon separates, so b:2 becomes the name b and the tail 2, and a word
        // without a colon gets an empty tail. Since words are split at white space, neither names
        // nor tails can contain any in this notation.
        const size_t colon = word.find(':');
        records.emplace_back(word.substr(0, colon),
                             colon == std::string::npos ? "" : word.substr(colon + 1));
    }
    return records;
}

// A scene written as "OBJECTS | DEFINITIONS | INIT-SCRIPTS | UV-SCROLLINGS", each a list of
// NAME:TAIL (an init script's TAIL is its data; a UV-scrolling record has only a name). The
// scene has a UV-scrolling section when the fourth part is there, even empty. `block_a` and
// the draw distance's bits go into the header.
std::string Scene(const std::string& text, uint32_t block_a = 0, uint32_t draw_bits = 0x43FA0000) {
    const std::vector<std::string> parts = Split(text, '|');
    // Parts that were not written count as empty, so "a:1" is a scene with one object and nothing
    // else.
    auto part = [&](size_t n) { return n < parts.size() ? parts[n] : std::string(); };
    ByteBuilder objects, definitions, init_scripts, uv;
    for (const auto& [name, tail] : Records(part(0)))
        objects.object(Name(name), tail);
    for (const auto& [name, tail] : Records(part(1)))
        definitions.definition(Name(name), tail);
    for (const auto& [name, data] : Records(part(2)))
        init_scripts.initScript(Name(name), data);
    for (const auto& [name, unused] : Records(part(3)))
        uv.uvScrolling(Name(name));
    // The number of parts, not their content, decides whether the section exists: an empty fourth
    // part still passes an empty section, while a missing one passes nullopt.
    std::string bytes = testing::SceneBytes(
        objects, definitions, parts.size() > 3 ? std::optional<std::string>(uv) : std::nullopt,
        init_scripts);
    std::string header = ByteBuilder().u32(block_a);
    // Four bytes replace four, so no length or size field in the scene has to change. The offset
    // holds only because the title is empty; a title would push the fields after it further back.
    bytes.replace(14, 4, header);  // blockA[0], after the empty title
    std::string draw = ByteBuilder().u32(draw_bits);
    bytes.replace(60, 4, draw);  // settings[1].value
    return bytes;
}

// The records of a document in the notation of Scene, empty parts at the end left out.
std::string Text(const SceneDocument& d) {
    std::vector<std::string> parts(4);
    // NameText leaves out the closing zero that a stored name has, so the result can be compared
    // with the names as the tests write them.
    auto name = [](Bytes bytes) { return std::string(NameText(bytes)); };
    for (const auto& r : d.objects)
        parts[0] += " " + name(r.name) + ":" + std::string(r.tail);
    for (const auto& r : d.definitions)
        parts[1] += " " + name(r.name) + ":" + std::string(r.tail);
    for (const auto& r : d.initScripts)
        parts[2] += " " + name(r.name) + ":" + std::string(r.data);
    for (const auto& r : d.uvScrollings)
        parts[3] += " " + name(r.name);
    // Because empty parts are dropped, a scene with an empty UV-scrolling section reads the same
    // as one without it. Tests that care compare hadUvScrollingSection as well.
    while (!parts.empty() && parts.back().empty())
        parts.pop_back();
    std::string text;
    for (size_t n = 0; n < parts.size(); ++n)
        text += (n == 0 ? "" : " |") + parts[n];
    // Each record was written with a space in front, so the text starts with one that has to go.
    // The empty text is handled apart because substr(1) would throw on it.
    return text.empty() ? text : text.substr(1);
}

std::string ConflictText(const MergeConflict& c) {
    // Indexed by the numeric value of Category, so the order here has to follow the order of that
    // enum.
    const char* categories[] = {"objects", "definitions", "init-scripts", "other"};
    switch (c.kind) {
        case MergeConflictKind::kHeader:
            return "header";
        case MergeConflictKind::kDrawDistance:
            return "draw-distance " + FormatDrawDistance(c.mine, '.') + " " +
                   FormatDrawDistance(c.others, '.');
        case MergeConflictKind::kChangedInBoth:
            return std::string(categories[static_cast<int>(c.category)]) + " " +
                   std::string(NameText(c.name)) + ": changed in both";
        case MergeConflictKind::kChangedHereDeletedThere:
            return std::string(categories[static_cast<int>(c.category)]) + " " +
                   std::string(NameText(c.name)) + ": changed here, deleted there";
        case MergeConflictKind::kDeletedHereChangedThere:
            return std::string(categories[static_cast<int>(c.category)]) + " " +
                   std::string(NameText(c.name)) + ": deleted here, changed there";
        case MergeConflictKind::kAddedInBoth:
            return std::string(categories[static_cast<int>(c.category)]) + " " +
                   std::string(NameText(c.name)) + ": added in both";
    }
    // Reached only by a value that none of the cases names. As the switch has no default, a
    // compiler that warns about unhandled enumerators can point here when a kind is added.
    return "?";
}

// The sum of all chunk lengths without the header. Merge uses the difference between two such sums
// to work out what rootSize must be.
uint64_t ChunkTotal(const SceneDocument& d) {
    uint64_t total = 0;
    for (const auto& r : d.objects)
        total += ChunkLength(r);
    for (const auto& r : d.definitions)
        total += ChunkLength(r);
    for (const auto& r : d.initScripts)
        total += ChunkLength(r);
    for (const auto& r : d.uvScrollings)
        total += ChunkLength(r);
    return total;
}

struct Merged {
    // In the order of the plan, which is also the order in which the sides are handed to
    // ApplyMerge.
    std::vector<std::string> conflicts;
    SceneDocument result;
    AppliedMerge applied;
};

// Merges OTHER's changes to BASE into SCENE, every conflict decided for `side`; checks that
// the result reopens to itself, that rootSize moved by the chunks that came and went, that
// undo and redo give back the scene and the result, and that the merge of SCENE held as its
// bytes writes what a save of the merged document writes.
Merged Merge(const std::string& scene_bytes, const std::string& base_bytes,
             const std::string& other_bytes, MergeSide side) {
    // Read separately from the document that gets merged, so that it stays as it was for the
    // rootSize and undo checks.
    const SceneDocument original = ReadSceneFromBytes(scene_bytes);
    Merged merged;
    merged.result = ReadSceneFromBytes(scene_bytes);
    MemoryFile base{std::string(base_bytes)};
    MemoryFile other{std::string(other_bytes)};
    SceneKeys base_keys(base);
    // OTHER's keys are built with BASE and its keys at hand, so base_keys has to exist first.
    SceneKeys other_keys(other, base, base_keys);
    const MergePlan plan = PlanMerge(merged.result, base, base_keys, other, other_keys);
    for (const MergeConflict& c : plan.conflicts)
        merged.conflicts.push_back(ConflictText(c));
    // One side for each conflict, all the same. A caller that expects no conflicts can therefore
    // pass either side.
    const std::vector<MergeSide> sides(plan.conflicts.size(), side);
    merged.applied = ApplyMerge(merged.result, plan, other, sides);
    SceneDocument& result = merged.result;
    {
        // The second way to the same result: SCENE is not read into a document but held as its
        // bytes. It gets key objects of its own, so nothing worked out for the first plan can hide
        // a difference.
        MemoryFile scene_file{std::string(scene_bytes)};
        HeldScene held(scene_file);
        SceneKeys held_base_keys(base);
        SceneKeys held_other_keys(other, base, held_base_keys);
        const MergePlan held_plan = PlanMerge(held, base, held_base_keys, other, held_other_keys);
        std::vector<std::string> held_conflicts;
        for (const MergeConflict& c : held_plan.conflicts)
            held_conflicts.push_back(ConflictText(c));
        // Both plans must find the same conflicts in the same order, or `sides` would not fit the
        // second one.
        EXPECT_EQ(held_conflicts, merged.conflicts);
        const SceneContent content = MergedContent(held, held_plan, other, sides);
        std::string written;
        StringSink sink(written);
        FileWriter out(sink);
        content.write(out);
        // Flushed before the comparison, since bytes still waiting in the writer would be missing
        // from `written`.
        out.Flush();
        // The length is known before anything is written, so it is checked against what was really
        // produced.
        EXPECT_EQ(written.size(), content.length);
        EXPECT_EQ(written, SceneToBytes(result)) << "written without a document";
    }
    EXPECT_EQ(ReadSceneFromBytes(SceneToBytes(result)), result) << "reopens to itself";
    // The old value plus the chunks now, minus the chunks before, added up in 64 bits and then cut
    // to the field's 32. Changes to the header are not part of it: a title taken from OTHER makes
    // the file longer but must not move rootSize here.
    EXPECT_EQ(result.sceneHeader.rootSize,
              static_cast<uint32_t>(original.sceneHeader.rootSize + ChunkTotal(result) -
                                    ChunkTotal(original)));
    // A copy of the merged document, because the undo below works on `result` in place.
    const SceneDocument after = result;
    UndoMerge(result, merged.applied);
    EXPECT_EQ(result, original) << "undone";
    // Redo runs on the document that undo has just restored, so the record in `applied` must
    // survive the undo. The caller gets the redone document.
    RedoMerge(result, merged.applied);
    EXPECT_EQ(result, after) << "redone";
    // The files read above end with this function while the caller goes on reading the result, so
    // the merged document must not point into them.
    return merged;
}

// The rows pin down the order of the result too. SCENE's records keep their places, a changed
// record takes the place of the old one, and additions go to the end in OTHER's order: d:4 stands
// between a and b in OTHER but lands after c:3.
TEST(Merge, EachKindOfChangeOnEachSideAndAgainstTheOther) {
    const std::string base = "a:1 b:2 c:3";
    const struct {
        const char* what;
        std::string scene;
        std::string other;
        std::vector<std::string> conflicts;
        std::string mine;    // the result with every conflict decided for SCENE
        // In the last row c, b and d take OTHER's content where SCENE has them. The record a,
        // which SCENE had deleted, has no place to return to and comes back at the end: c:W b:Y
        // d:5 a:Q.
        std::string others;  // for OTHER; the same as `mine` when empty
    } cases[] = {
        {"nothing changed", base, base, {}, base, ""},
        {"changed there", base, "a:1 b:X c:3", {}, "a:1 b:X c:3", ""},
        {"deleted there", base, "a:1 c:3", {}, "a:1 c:3", ""},
        {"added there", base, "a:1 b:2 c:3 d:4", {}, "a:1 b:2 c:3 d:4", ""},
        {"added there, between", base, "a:1 d:4 b:2 c:3 e:5", {}, "a:1 b:2 c:3 d:4 e:5", ""},
        {"changed here", "a:1 b:X c:3", base, {}, "a:1 b:X c:3", ""},
        {"deleted here", "a:1 c:3", base, {}, "a:1 c:3", ""},
        {"added here", "d:4 a:1 b:2 c:3", base, {}, "d:4 a:1 b:2 c:3", ""},
        {"reordered here, changed there", "c:3 a:1 b:2", "a:1 b:X c:3", {}, "c:3 a:1 b:X", ""},
        {"the same change on both", "a:1 b:X c:3", "a:1 b:X c:3", {}, "a:1 b:X c:3", ""},
        {"changed in both",
         "a:1 b:X c:3",
         "a:1 b:Y c:3",
         {"objects b: changed in both"},
         "a:1 b:X c:3",
         "a:1 b:Y c:3"},
        {"changed here, deleted there",
         "a:1 b:X c:3",
         "a:1 c:3",
         {"objects b: changed here, deleted there"},
         "a:1 b:X c:3",
         "a:1 c:3"},
        {"deleted here, changed there: back after SCENE's records, before OTHER's additions",
         "a:1 c:3 e:5",
         "a:1 b:Y c:3 d:4",
         {"objects b: deleted here, changed there"},
         "a:1 c:3 e:5 d:4",
         "a:1 c:3 e:5 b:Y d:4"},
        {"deleted in both", "a:1 c:3", "a:1 c:3", {}, "a:1 c:3", ""},
        {"deleted here, changed elsewhere there", "a:1 c:3", "a:X b:2 c:3", {}, "a:X c:3", ""},
        {"the same addition on both",
         "a:1 b:2 c:3 d:4",
         "a:1 b:2 d:4 c:3",
         {},
         "a:1 b:2 c:3 d:4",
         ""},
        {"added in both: OTHER's in the place of SCENE's",
         "d:4 a:1 b:2 c:3 e:5",
         "a:1 b:2 c:3 f:6 d:X",
         {"objects d: added in both"},
         "d:4 a:1 b:2 c:3 e:5 f:6",
         "d:X a:1 b:2 c:3 e:5 f:6"},
        {"additions of different names on both",
         "a:1 b:2 c:3 d:4",
         "a:1 b:2 c:3 e:5",
         {},
         "a:1 b:2 c:3 d:4 e:5",
         ""},
        {"a change here, another there, a deletion, additions",
         "a:1 b:X c:3 d:4",
         "a:Y b:2 e:5",
         {},
         "a:Y b:X d:4 e:5",
         ""},
        {"several conflicts, in SCENE's order, then BASE's, then OTHER's additions",
         "c:Z b:X d:4",
         "a:Q b:Y c:W d:5",
         {"objects c: changed in both", "objects b: changed in both",
          "objects a: deleted here, changed there", "objects d: added in both"},
         "c:Z b:X d:4",
         "c:W b:Y d:5 a:Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged mine = Merge(Scene(c.scene), Scene(base), Scene(c.other), MergeSide::kMine);
        // The conflicts are compared in this run alone, because the plan is made before any side
        // is chosen.
        EXPECT_EQ(mine.conflicts, c.conflicts);
        EXPECT_EQ(Text(mine.result), c.mine);
        const Merged others =
            Merge(Scene(c.scene), Scene(base), Scene(c.other), MergeSide::kOthers);
        EXPECT_EQ(Text(others.result), c.others.empty() ? c.mine : c.others);
    }
}

// In the first row SCENE's b:X is left over against b:1, and OTHER's b:Y against b:3, so the two
// changes touch different records and do not conflict. In the second, b:Z and b:Y both pair with
// b:2, which is a conflict. A record of BASE is paired once, so the second b:2 in the third row is
// an addition.
TEST(Merge, DuplicateNamesPairByBytesThenInOrderOfName) {
    const std::string base = "b:1 b:2 b:3";
    const struct {
        const char* what;
        std::string scene;
        std::string other;
        std::vector<std::string> conflicts;
        std::string mine;
    } cases[] = {
        // b:2 is paired by its bytes; OTHER's b:Y with BASE's first b left over (b:1).
        {"one of the same name changed on each side",
         "b:X b:2 b:3",
         "b:1 b:2 b:Y",
         {},
         "b:X b:2 b:Y"},
        {"the k-th left over of a name with the k-th",
         "b:X b:Z b:3",
         "b:1 b:Y b:3",
         {"objects b: changed in both"},
         "b:X b:Z b:3"},
        {"a duplicate added there", base, "b:1 b:2 b:3 b:2", {}, "b:1 b:2 b:3 b:2"},
        {"one of the duplicates deleted there", base, "b:1 b:3", {}, "b:1 b:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged merged = Merge(Scene(c.scene), Scene(base), Scene(c.other), MergeSide::kMine);
        EXPECT_EQ(merged.conflicts, c.conflicts);
        EXPECT_EQ(Text(merged.result), c.mine);
    }
}

TEST(Merge, EveryCategoryAndTheUvScrollingSection) {
    const struct {
        const char* what;
        std::string base;
        std::string scene;
        std::string other;
        std::string result;
        // Checked by itself because Text cannot show an empty section. In the row emptied there,
        // the result has no records left but keeps the section; in the row after it, SCENE gains
        // the section along with its first record.
        bool uv_section;
    } cases[] = {
        {"each category on its own", "o:1 | d:1 | i:1 | u", "o:1 | d:X | i:1 | u",
         "o:1 | d:1 | i:Y | u w", "o:1 | d:X | i:Y | u w", true},
        {"empty categories filled there", "||", "||", "o:1 | d:1 | i:1", "o:1 | d:1 | i:1", false},
        {"emptied there", "o:1 | d:1 | i:1 | u", "o:1 | d:1 | i:1 | u", "|||", "", true},
        {"a UV-scrolling record added to a scene without the section", "o:1 | | | ", "o:1",
         "o:1 | | | u", "o:1 | | | u", true},
        {"no section anywhere", "o:1", "o:1", "o:2", "o:2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Merged merged =
            Merge(Scene(c.scene), Scene(c.base), Scene(c.other), MergeSide::kMine);
        EXPECT_TRUE(merged.conflicts.empty());
        EXPECT_EQ(Text(merged.result), c.result);
        EXPECT_EQ(merged.result.hadUvScrollingSection, c.uv_section);
    }
}

TEST(Merge, HeaderAndDrawDistance) {
    // The setting holds the bits of a 32-bit float. For example, 0x44160000 stands for 1.171875 *
    // 512 = 600, which the conflict text shows as 600.
    constexpr uint32_t k500 = 0x43FA0000;  // 500.0
    constexpr uint32_t k600 = 0x44160000;
    constexpr uint32_t k700 = 0x442F0000;
    const std::string records = "a:1";
    const struct {
        const char* what;
        // BASE has block 0 and distance 500 in every row, so any other value here is a change made
        // on that side.
        uint32_t scene_block, other_block;
        uint32_t scene_draw, other_draw;
        std::vector<std::string> conflicts;
        uint32_t mine_block, mine_draw;
        uint32_t others_block, others_draw;
    } cases[] = {
        {"none changed", 0, 0, k500, k500, {}, 0, k500, 0, k500},
        {"changed there", 0, 7, k500, k600, {}, 7, k600, 7, k600},
        {"changed here", 7, 0, k600, k500, {}, 7, k600, 7, k600},
        {"the same change on both", 7, 7, k600, k600, {}, 7, k600, 7, k600},
        {"changed in both",
         7,
         8,
         k600,
         k700,
         {"header", "draw-distance 600 700"},
         7,
         k600,
         8,
         k700},
        {"the header here, the draw distance there", 7, 0, k500, k700, {}, 7, k700, 7, k700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scene = Scene(records, c.scene_block, c.scene_draw);
        // The records are the same in all three scenes, so whatever the merge reports or changes
        // comes from the header.
        const std::string base = Scene(records, 0, k500);
        const std::string other = Scene(records, c.other_block, c.other_draw);
        const Merged mine = Merge(scene, base, other, MergeSide::kMine);
        EXPECT_EQ(mine.conflicts, c.conflicts);
        EXPECT_EQ(mine.result.sceneHeader.blockA[0], c.mine_block);
        // The draw distance is one of the header's settings but is merged by itself. In the last
        // row the result has SCENE's block 7 together with OTHER's distance of 700, and there is
        // no conflict.
        EXPECT_EQ(mine.result.sceneHeader.settings[kDrawDistanceSetting].value, c.mine_draw);
        const Merged others = Merge(scene, base, other, MergeSide::kOthers);
        EXPECT_EQ(others.result.sceneHeader.blockA[0], c.others_block);
        EXPECT_EQ(others.result.sceneHeader.settings[kDrawDistanceSetting].value, c.others_draw);
        // rootSize is SCENE's whatever the header's other fields do.
        EXPECT_EQ(others.result.sceneHeader.rootSize,
                  ReadSceneFromBytes(scene).sceneHeader.rootSize);
    }
}

TEST(Merge, TitleTakenAsPartOfTheHeader) {
    std::string base = Scene("a:1");
    SceneDocument other = ReadSceneFromBytes(base);
    // Keep stores the bytes in the document. The title is a view, so without this it would point
    // at a temporary string that is gone after the statement.
    other.sceneHeader.title = other.Keep(Name("mod"));
    // The size has to be set along with the title: 6 bytes for the chunk's tag and size field, and
    // 4 for mod with its closing zero.
    other.sceneHeader.titleSize = 6 + 4;
    // SCENE and BASE are the same bytes, so the title is a change on OTHER's side alone and is
    // taken although the side is kMine.
    const Merged merged = Merge(base, base, SceneToBytes(other), MergeSide::kMine);
    EXPECT_EQ(merged.result.sceneHeader.title, Name("mod"));
    EXPECT_EQ(merged.result.sceneHeader.titleSize, 10);
}

TEST(Merge, WhatTheModChangesAndWhereItsRecordsLand) {
    MemoryFile base{Scene("a:1 b:2 c:3 | d:1")};
    MemoryFile other{Scene("a:X c:3 e:5 f:6 | d:1")};
    // SCENE has z:0 in front, which neither BASE nor OTHER has. It shifts the later records by
    // one, so positions in the result differ from positions in OTHER.
    SceneDocument scene = ReadSceneFromBytes(Scene("z:0 a:1 b:2 c:3 | d:1"));
    SceneKeys base_keys(base);
    SceneKeys other_keys(other, base, base_keys);
    const MergePlan plan = PlanMerge(scene, base, base_keys, other, other_keys);
    // These counts compare OTHER with BASE and leave SCENE out: a changed, b was removed, e and f
    // were added, and z does not appear in them.
    const ModChanges& objects = plan.modChanges[0];
    EXPECT_EQ(objects.changed, 1u);
    EXPECT_EQ(objects.added, 2u);
    EXPECT_EQ(objects.removed, 1u);
    EXPECT_EQ(plan.modChanges[1].changed + plan.modChanges[1].added + plan.modChanges[1].removed,
              0u);
    // No sides are given, which fits a plan without conflicts.
    const AppliedMerge applied = ApplyMerge(scene, plan, other, {});
    EXPECT_EQ(Text(scene), "z:0 a:X c:3 e:5 f:6 | d:1");
    // Positions in the merged collection: z is 0, a is 1, c is 2, e is 3 and f is 4. The record c
    // is the same in OTHER and BASE, so it does not count as coming from OTHER.
    EXPECT_EQ(applied.fromOther[0], (std::vector<size_t>{1, 3, 4}));
    // One change, two additions and one removal. The removal counts here although it leaves no
    // position behind in fromOther.
    EXPECT_EQ(applied.changesApplied, 4u);
}

TEST(Merge, AResultThatWouldNotOpenAgainIsRefused) {
    // The limit itself still fits, and one byte more is refused. The argument has to be wider than
    // 32 bits, or the second length would wrap to 0 and pass.
    EXPECT_EQ(testing::ErrorText([] { CheckSceneLengthFits(0xFFFFFFFFu); }), "(no error)");
    EXPECT_EQ(testing::ErrorText([] { CheckSceneLengthFits(0x100000000u); }),
              "The result would be 4294967296 bytes long, more than a scene's 4294967295; the "
              "scene would not open again");
}

}  // namespace
}  // namespace velmoran
