// Comparing scenes: the lines of each kind of difference, their order, and the editor's
// "records the other scene does not hold".

#include <gtest/gtest.h>

#include <random>

#include "ops/draw_distance.h"
#include "ops/exchange.h"
#include "ops/record_pairing.h"
#include "ops/scene_diff.h"
#include "platform/codepage.h"
#include "platform/memory_env.h"
#include "scene/scene_reader.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

// The differences as lines, names as their bytes.
class Lines : public SceneDiffVisitor {
  public:
    void OnHeaderDiffers() override { lines.push_back("~ header"); }
    // Both distances are written with a point as decimal separator, so 0x43FA0000 (500.0) against
    // 0x3F800000 (1.0) gives "~ draw-distance 500 1".
    void OnDrawDistanceDiffers(float a, float b) override {
        lines.push_back("~ draw-distance " + FormatDrawDistance(a, '.') + " " +
                        FormatDrawDistance(b, '.'));
    }
    // i is the record's index in A and j its index in B; the two differ when records before it
    // were added or removed.
    void OnChanged(Category c, size_t i, size_t j, std::string_view name) override {
        lines.push_back("~ " + Cat(c) + " " + std::to_string(i) + " " + std::to_string(j) + " " +
                        std::string(NameText(name)));
    }
    void OnRemoved(Category c, size_t i, std::string_view name) override {
        lines.push_back("- " + Cat(c) + " " + std::to_string(i) + " " +
                        std::string(NameText(name)));
    }
    void OnAdded(Category c, size_t j, std::string_view name) override {
        lines.push_back("+ " + Cat(c) + " " + std::to_string(j) + " " +
                        std::string(NameText(name)));
    }
    // A reorder is told once for the whole category, so the line has no index and no name.
    void OnReordered(Category c) override { lines.push_back("~ " + Cat(c) + " order"); }

    // Filled in the order the callbacks arrive, so comparing it with a list checks the order of
    // the calls as well as their content.
    std::vector<std::string> lines;

  private:
    static std::string Cat(Category c) {
        // Indexed by the numeric value of Category, so the texts must stand in the order of its
        // enumerators, and a new category needs a text here.
        const char* names[] = {"objects", "definitions", "init-scripts", "other"};
        return names[static_cast<int>(c)];
    }
};

std::vector<std::string> Diff(const std::string& a_bytes, const std::string& b_bytes) {
    MemoryFile a{std::string(a_bytes)};
    MemoryFile b{std::string(b_bytes)};
    // A's keys must exist before B's: the next constructor walks B beside A and reads them. A test
    // below checks that this way gives the same lines as collecting B's keys alone.
    SceneKeys a_keys(a);
    SceneKeys b_keys(b, a, a_keys);
    Lines lines;
    DiffScenes(a, a_keys, b, b_keys, lines);
    return lines.lines;
}

std::string Objects(const std::vector<std::pair<std::string, std::string>>& objects,
                    uint32_t draw_distance_bits = 0x43FA0000, const std::string& defs = "") {
    // Objects are added in list order, so a position in the list is the index the diff lines
    // report.
    ByteBuilder chunks;
    for (const auto& [name, tail] : objects)
        chunks.object(Name(name), tail);
    std::string bytes = testing::SceneBytes(chunks, defs, {}, "");
    // Swaps the header SceneBytes wrote for one with the wanted draw distance. Cutting off
    // header.size() bytes works only while both headers have the same length; otherwise the chunks
    // after it would shift.
    std::string header = testing::HeaderBytes(0, draw_distance_bits);
    return header + bytes.substr(header.size());
}

TEST(DiffScenes, EachKindOfDifference) {
    const std::string base = Objects({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    const struct {
        const char* what;
        std::string a;
        std::string b;
        // Equal records pair first, and only the leftovers pair by name in index order. With tails
        // 1, 2 against 1, 3 the first pair is equal and the second is a change at 1 1. With 1, 2
        // against 3, 4, 5 nothing is equal, so 0 and 1 are changes and index 2 is left over as
        // added.
        std::vector<std::string> lines;
    } cases[] = {
        {"equal", base, base, {}},
        {"one added",
         base,
         Objects({{"a", "1"}, {"b", "2"}, {"x", "9"}, {"c", "3"}}),
         {"+ objects 2 x"}},
        {"one removed", base, Objects({{"a", "1"}, {"c", "3"}}), {"- objects 1 b"}},
        {"one changed in place",
         base,
         Objects({{"a", "1"}, {"b", "22"}, {"c", "3"}}),
         {"~ objects 1 1 b"}},
        {"same name twice, one changed",
         Objects({{"b", "1"}, {"b", "2"}}),
         Objects({{"b", "1"}, {"b", "3"}}),
         {"~ objects 1 1 b"}},
        {"same name twice, paired in index order",
         Objects({{"b", "1"}, {"b", "2"}}),
         Objects({{"b", "3"}, {"b", "4"}, {"b", "5"}}),
         {"~ objects 0 0 b", "~ objects 1 1 b", "+ objects 2 b"}},
        {"a copy more in B",
         base,
         Objects({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", "1"}}),
         {"+ objects 3 a"}},
        {"reordered", base, Objects({{"c", "3"}, {"a", "1"}, {"b", "2"}}), {"~ objects order"}},
        {"reordered and changed",
         base,
         Objects({{"b", "2"}, {"a", "1"}, {"c", "4"}}),
         {"~ objects 2 2 c", "~ objects order"}},
        {"draw distance only",
         base,
         Objects({{"a", "1"}, {"b", "2"}, {"c", "3"}}, 0x3F800000),
         {"~ draw-distance 500 1"}},
        {"header only",
         base,
         [&] {
             std::string b = base;
             // Flipping bits keeps the length, so the chunks stay where they were and the header
             // line is the one line expected.
             b[scene2params::kFixedLength - 5] ^= 1;  // the trailer
             b[2] ^= 1;                               // rootSize is not looked at
             return b;
         }(),
         {"~ header"}},
        {"in another category",
         base,
         Objects({{"a", "1"}, {"b", "2"}, {"c", "3"}}, 0x43FA0000,
                 ByteBuilder().definition(Name("d"), "t")),
         {"+ definitions 0 d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Diff(c.a, c.b), c.lines);
    }
}

TEST(DiffScenes, CategoriesInTheirOrderAndHashesCheckedByBytes) {
    const std::string a = testing::SceneBytes(
        ByteBuilder().object(Name("o"), "1"), ByteBuilder().definition(Name("d"), "1"),
        ByteBuilder().uvScrolling(Name("u")), ByteBuilder().initScript(Name("s"), "1"));
    const std::string b = testing::SceneBytes(
        ByteBuilder().object(Name("o"), "2"), ByteBuilder().definition(Name("d"), "2"),
        ByteBuilder().uvScrolling(Name("v")), ByteBuilder().initScript(Name("s"), "2"));
    // Init scripts come before the other records although SceneBytes takes them last. The
    // scrolling records have different names, u and v, so they are a removal and an addition, not
    // a change.
    EXPECT_EQ(Diff(a, b),
              (std::vector<std::string>{"~ objects 0 0 o", "~ definitions 0 0 d",
                                        "~ init-scripts 0 0 s", "- other 0 u", "+ other 0 v"}));
}

TEST(DiffScenes, AnUnreadableSceneThrowsAsOpeningDoes) {
    // The length is passed because the file is just these three bytes, too short for a header. The
    // error comes from collecting the keys, before any comparison starts.
    MemoryFile broken{std::string("\x01\x02\x03", 3)};
    EXPECT_EQ(testing::ErrorText([&] { SceneKeys keys(broken); }), "Read beyond end of file");
}

TEST(RecordsNotIn, TheRecordsTheOtherSceneDoesNotHoldByteForByte) {
    SceneDocument document =
        ReadSceneFromBytes(Objects({{"a", "1"}, {"b", "2"}, {"a", "1"}, {"c", "3"}}));
    MemoryFile other{Objects({{"c", "3"}, {"a", "1"}, {"b", "changed"}})};
    // Each record of the other scene answers for one record here: its single a/1 covers index 0
    // and leaves the second copy at 2. Index 1 differs in its tail, and c is found although it has
    // moved.
    EXPECT_EQ(RecordsNotIn(document, Category::kObjects, other), (std::vector<size_t>{1, 2}));
    // A record imported since the open is compared as a save would write it.
    ImportDncBytes(ByteBuilder().object(Name("b"), "changed"), document);
    // The imported record equals the other scene's b with the tail "changed", so it adds no index
    // to the result.
    EXPECT_EQ(RecordsNotIn(document, Category::kObjects, other), (std::vector<size_t>{1, 2}));
    EXPECT_TRUE(RecordsNotIn(document, Category::kDefinitions, other).empty());
}

// B's keys collected against A (each chunk compared with A's as B is walked) pair as keys
// collected from B alone: scenes made of few names and tails, so that chunks repeat, and B made
// from A by changes, removals and additions, some in runs longer than the walk looks ahead,
// and moves.
TEST(DiffScenes, KeysCollectedAgainstAPairAsKeysCollectedAlone) {
    // The fixed seed repeats the same rounds in each run, so a failure can be found again by the
    // round number in its message.
    std::mt19937 random(77);
    // Gives 0 to n - 1. n must not be 0, which would divide by zero, so callers that pass a size
    // check it first.
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto object = [&] {
        // Five names by four tails make only 20 different objects, so a scene of up to 399 of them
        // is full of repeats.
        return std::make_pair(std::string(1, static_cast<char>('a' + below(5))),
                              std::to_string(below(4)));
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<std::string, std::string>> a(below(400));
        for (auto& o : a)
            o = object();
        std::vector<std::pair<std::string, std::string>> b;
        for (size_t i = 0; i < a.size(); ++i) {
            // Five of the 40 draws change something; the other 35 copy the record, which leaves
            // long equal stretches between the changes.
            switch (below(40)) {
                case 0:
                    break;  // removed
                case 1:
                    b.push_back(object());  // changed
                    break;
                case 2:
                    b.push_back(object());  // added before it
                    b.push_back(a[i]);
                    break;
                case 3:
                    // The loop's own increment drops one more: at i = 10 a draw of 5 skips records
                    // 10 to 15. Passing the end of A is fine, as the loop condition then stops.
                    i += below(150);  // a run removed
                    break;
                case 4:
                    for (size_t n = below(150); n > 0; --n)
                        b.push_back(object());
                    b.push_back(a[i]);
                    break;
                default:
                    b.push_back(a[i]);
            }
        }
        // The size test comes first so that below() is never given 0. Rotating moves the front
        // part to the end and leaves the records themselves unchanged.
        if (b.size() > 10 && below(5) == 0)
            std::rotate(b.begin(), b.begin() + below(b.size()), b.end());
        MemoryFile a_file{Objects(a)};
        MemoryFile b_file{Objects(b)};
        Lines alone;
        {
            SceneKeys a_keys(a_file);
            // Collected without A, this is the reference that the keys made inside Diff are held
            // against.
            SceneKeys b_keys(b_file);
            DiffScenes(a_file, a_keys, b_file, b_keys, alone);
        }
        ASSERT_EQ(Diff(Objects(a), Objects(b)), alone.lines) << "round " << round;
    }
}

TEST(DiffScenes, RecordsAfterARemovalAreKnownEqualWithoutASecondRead) {
    std::vector<std::pair<std::string, std::string>> a;
    // Each name occurs once, so each record of B has at most one equal in A and the expected index
    // is unambiguous.
    for (int n = 0; n < 300; ++n)
        a.emplace_back("r" + std::to_string(n), std::to_string(n % 7));
    std::vector<std::pair<std::string, std::string>> b = a;
    b.erase(b.begin() + 10, b.begin() + 40);  // a run removed
    // Positions here count after the removal, and the change at 200 below counts after this
    // insertion too.
    b.insert(b.begin() + 100, {"new", "x"});  // one added
    b[200].second = "changed";                // one changed
    MemoryFile a_file{Objects(a)};
    MemoryFile b_file{Objects(b)};
    SceneKeys a_keys(a_file);
    SceneKeys b_keys(b_file, a_file, a_keys);
    const std::vector<ChunkKey>& keys = b_keys.collected().keys[Slot(Category::kObjects)];
    SameAsA same_as_a(keys, b_keys.collected().sameRuns[Slot(Category::kObjects)]);
    for (size_t j = 0; j < keys.size(); ++j) {
        // Before the removal indexes agree. After it B lags by the 30 erased records, so j = 50 is
        // A's 80; the added record takes one back, so j = 150 is A's 179. The added and the
        // changed record have no equal.
        const size_t expected = j == 100 || j == 200 ? kNoPartner
                                : j < 10             ? j
                                : j < 100            ? j + 30
                                                     : j + 29;
        ASSERT_EQ(same_as_a(j), expected) << j;
    }
}

// The pairing's rule, written plainly: each entry of A without a partner, in order, takes the
// first entry of B not taken with the same hash for which `same` holds.
void PlainMatch(const std::vector<ChunkKey>& a, const std::vector<ChunkKey>& b,
                std::vector<uint32_t>& partner, std::vector<bool>& taken,
                const std::function<bool(size_t, size_t)>& same) {
    for (size_t i = 0; i < a.size(); ++i) {
        // The partner test does two jobs: it skips entries paired before the call and ends the
        // search at the first match.
        for (size_t j = 0; partner[i] == kNoPartner && j < b.size(); ++j) {
            // An equal hash alone does not pair two entries, since different chunks may share one;
            // `same` decides.
            if (!taken[j] && a[i].hash == b[j].hash && same(i, j)) {
                partner[i] = static_cast<uint32_t>(j);
                taken[j] = true;
            }
        }
    }
}

// Sides made of few values, so that many repeat, two values to a hash (as chunks whose hashes
// collide), B made from A by changes, deletions, additions (runs of them longer than the walk
// in step looks ahead), moves, and some pairs made before.
TEST(RecordPairing, MatchKeysPairsAsTheRuleSaysWhateverTheOrderAndRepeats) {
    std::mt19937 random(2024);
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int round = 0; round < 3000; ++round) {
        // Even rounds draw from 2 to 7 values, so nearly everything repeats; odd rounds draw from
        // up to 4001, so many entries are unique.
        const size_t values = 2 + below(round % 2 == 0 ? 6 : 4000);
        std::vector<size_t> a_values(below(150));
        for (size_t& value : a_values)
            value = below(values);
        std::vector<size_t> b_values;
        for (size_t value : a_values) {
            switch (below(12)) {
                case 0:
                    break;  // deleted
                case 1:
                    b_values.push_back(below(values));  // changed
                    break;
                case 2:
                    b_values.push_back(below(values));  // added before it
                    b_values.push_back(value);
                    break;
                case 3:
                    for (size_t n = below(100); n > 0; --n)
                        b_values.push_back(below(values));
                    b_values.push_back(value);
                    break;
                default:
                    b_values.push_back(value);
            }
        }
        if (b_values.size() > 10 && below(4) == 0)
            std::rotate(b_values.begin(), b_values.begin() + below(b_values.size()),
                        b_values.end());
        auto keys = [](const std::vector<size_t>& side) {
            std::vector<ChunkKey> keys;
            // Halving gives two neighbouring values one hash: 6 and 7 both become 3 times the
            // constant. The constant is odd, so different halves keep different hashes.
            for (size_t value : side)
                keys.push_back({(value / 2) * 0x9E3779B97F4A7C15u, 0});
            return keys;
        };
        const std::vector<ChunkKey> a = keys(a_values);
        const std::vector<ChunkKey> b = keys(b_values);
        std::vector<uint32_t> partner(a.size(), kNoPartner);
        std::vector<bool> taken(b.size(), false);
        // Up to two pairs are made beforehand, without regard to value or hash. The matching has
        // to keep them and work around the entries they use.
        for (size_t n = below(3); n > 0 && !a.empty() && !b.empty(); --n) {
            const size_t i = below(a.size());
            const size_t j = below(b.size());
            if (partner[i] == kNoPartner && !taken[j]) {
                partner[i] = static_cast<uint32_t>(j);
                taken[j] = true;
            }
        }
        // Compares the values themselves, so it tells 6 from 7 where their keys cannot.
        auto same = [&](size_t i, size_t j) { return a_values[i] == b_values[j]; };
        // Copied before either matching runs, so both start from the same pairs.
        std::vector<uint32_t> expected_partner = partner;
        std::vector<bool> expected_taken = taken;
        PlainMatch(a, b, expected_partner, expected_taken, same);
        // What a walk of B beside A may know: for some entries of B, one entry of A with the
        // same value (often the one at the same index).
        std::function<uint32_t(size_t)> known;
        // In about half the rounds `known` stays an empty function, so matching without any such
        // knowledge is tested too.
        if (below(2) == 0) {
            std::vector<uint32_t> known_of(b.size(), kNoPartner);
            for (size_t j = 0; j < b.size(); ++j) {
                std::vector<uint32_t> equal;
                for (size_t i = 0; i < a.size(); ++i) {
                    if (same(i, j))
                        equal.push_back(static_cast<uint32_t>(i));
                }
                // The entry named is equal but need not be the first free one, or free at all. It
                // may save a comparison, but must not change which entries pair: the expected
                // result is worked out without it.
                if (j < a.size() && same(j, j) && below(2) == 0)
                    known_of[j] = static_cast<uint32_t>(j);
                else if (!equal.empty() && below(4) != 0)
                    known_of[j] = equal[below(equal.size())];
            }
            // Captured by value because known_of ends with this block, while `known` is called
            // after it.
            known = [known_of](size_t j) { return known_of[j]; };
        }
        MatchKeys(a, b, partner, taken, same, known);
        ASSERT_EQ(partner, expected_partner) << "round " << round;
        // Checked as well as the partners, so that an entry of B marked as used without being
        // anyone's partner is noticed.
        ASSERT_EQ(taken, expected_taken) << "round " << round;
    }
}

}  // namespace
}  // namespace velmoran
