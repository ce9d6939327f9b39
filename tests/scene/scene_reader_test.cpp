// Reading scenes: every record kind, boundary tags, failures and their texts, and odd sizes.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "platform/memory_env.h"

#include "platform/error.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;
using testing::SceneBytes;

// Expects reading `bytes` to fail with exactly `message`.
void ExpectOpenFails(const std::string& bytes, const std::string& message) {
    // Only Error is caught, so an exception of another type escapes the helper. FAIL() returns
    // from this helper alone, so a caller looping over cases goes on to the next one.
    try {
        ReadSceneFromBytes(bytes);
        FAIL() << "expected the error \"" << message << "\"";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), message);
    }
}

TEST(SceneReader, ReadsEveryKindAndWritesTheSameBytesBack) {
    std::string objects = ByteBuilder()
                              .object(Name("with_sub"), "TAIL1", /*sub_block=*/true)
                              .object(Name("plain"), "TAIL2")
                              .object(Name("\xE4\xEE\xEC"), "");
    // The second definition has an empty name. Its nameSize still reads back as 6, because the
    // stored count is six more than the number of name bytes.
    std::string defs = ByteBuilder().definition(Name("def"), "DT").definition("", "x");
    std::string uv = ByteBuilder().uvScrolling(Name("uv")).uvScrolling("");
    std::string inits = ByteBuilder().initScript(Name("s1"), "DATA").initScript(Name("s2"), "");
    std::string bytes = SceneBytes(objects, defs, uv, inits);

    SceneDocument d = ReadSceneFromBytes(bytes);
    ASSERT_EQ(d.objects.size(), 3u);
    EXPECT_EQ(d.objects[0].name, Name("with_sub"));
    EXPECT_TRUE(d.objects[0].hasSubBlock());
    EXPECT_EQ(d.objects[0].subBlock[1], 0x40);
    EXPECT_EQ(d.objects[0].tail, "TAIL1");
    EXPECT_FALSE(d.objects[1].hasSubBlock());
    // A record without a sub-block still has the ten-byte array, and it must read back zeroed
    // rather than hold leftovers from the object before it.
    EXPECT_EQ(d.objects[1].subBlock, (std::array<uint8_t, 10>{}));
    EXPECT_EQ(d.objects[2].tail, "");
    ASSERT_EQ(d.definitions.size(), 2u);
    EXPECT_EQ(d.definitions[1].nameSize, 6);
    EXPECT_EQ(d.definitions[1].name, "");
    EXPECT_EQ(d.definitions[1].tail, "x");
    ASSERT_EQ(d.uvScrollings.size(), 2u);
    EXPECT_EQ(d.uvScrollings[0].name, Name("uv"));
    ASSERT_EQ(d.initScripts.size(), 2u);
    EXPECT_EQ(d.initScripts[0].data, "DATA");
    // Unlike nameSize, dataLength carries no bias, so empty data is stored as a plain 0.
    EXPECT_EQ(d.initScripts[1].dataLength, 0);
    EXPECT_TRUE(d.hadUvScrollingSection);
    EXPECT_EQ(SceneToBytes(d), bytes);
}

TEST(SceneReader, GeneratedScenesRoundTripByteForByte) {
    // The two remainders vary independently: seeds 3, 6, 9, 12, 15 and 18 leave out the
    // UV-scrolling section, seeds 5, 10, 15 and 20 have no objects, and seed 15 combines both.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        GeneratorOptions options;
        options.seed = seed;
        options.uvScrollingSection = seed % 3 != 0;
        options.objects = seed % 5;  // also no objects at all
        SceneDocument generated = GenerateScene(options);
        std::string bytes = SceneToBytes(generated);
        SceneDocument read = ReadSceneFromBytes(bytes);
        EXPECT_EQ(read, generated) << "seed " << seed;
        EXPECT_EQ(SceneToBytes(read), bytes) << "seed " << seed;
        // rootSize counts the whole file, header included, so it must equal the length of the
        // bytes written.
        EXPECT_EQ(read.sceneHeader.rootSize, bytes.size());
    }
}

TEST(SceneReader, ReportsProgressAtFourStages) {
    std::vector<int> stages;
    MemoryFile file(SceneBytes("", "", std::nullopt, ""));
    // The scene is empty and has no UV-scrolling section, yet the four reports still come, in this
    // order and once each. A stage with nothing to read is not skipped.
    ReadScene(file, [&](int percent) { stages.push_back(percent); });
    EXPECT_EQ(stages, (std::vector<int>{25, 50, 75, 100}));
}

// A tag ends a chunk only where the chunk's size puts the end. The object's tail literal is split
// before the "b" because a hex escape takes in every hex digit that follows: "\x40b" would be read
// as one escape.
TEST(SceneReader, BoundaryTagsAwayFromTheChunkEndAreTailData) {
    // 10 40 and 20 AE inside an object's tail; 21 AE, 50 AE and 02 AE inside a definition's.
    std::string object_tail = std::string(
        "a\x10\x40"
        "b\x20\xAE",
        6);
    std::string def_tail = std::string("\x21\xAE\x50\xAE\x02\xAE", 6);
    std::string bytes = SceneBytes(ByteBuilder().object(Name("o"), object_tail),
                                   ByteBuilder().definition(Name("d"), def_tail), std::nullopt, "");
    SceneDocument d = ReadSceneFromBytes(bytes);
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_EQ(d.objects[0].tail, object_tail);
    ASSERT_EQ(d.definitions.size(), 1u);
    EXPECT_EQ(d.definitions[0].tail, def_tail);
    EXPECT_FALSE(d.hadUvScrollingSection);
    EXPECT_TRUE(d.uvScrollings.empty());
}

TEST(SceneReader, ObjectWhoseSizeReachesALaterObjectSwallowsTheChunksBetween) {
    std::string second = ByteBuilder().object(Name("b"), "BB");
    std::string first = ByteBuilder().object(Name("a"), "AA");
    // Make the first object's size span itself and the second one.
    std::string first_long = first;
    // Each object here is 12 fixed bytes, a two-byte name and a two-byte tail, 16 in all, so the
    // size becomes 32. The first object then ends exactly where the third one's tag begins, and
    // its tail is "AA" plus the 16 bytes of the second.
    uint32_t size = static_cast<uint32_t>(first.size() + second.size());
    // The size field follows the two-byte tag. It is copied in because offset 2 need not be
    // aligned for a uint32_t.
    std::memcpy(first_long.data() + 2, &size, 4);
    std::string third = ByteBuilder().object(Name("c"), "CC");
    SceneDocument d = ReadSceneFromBytes(SceneBytes(first_long + second + third, "", {}, ""));
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(d.objects[0].tail, "AA" + second);
    EXPECT_EQ(d.objects[1].name, Name("c"));
}

TEST(SceneReader, FailuresGiveTheirExactTexts) {
    const std::string eof = "Read beyond end of file";
    std::string good_object = ByteBuilder().object(Name("o"), "TT");
    // The chunk is taken by value, so good_object keeps its correct size for the other cases. A
    // chunk passed here needs at least six bytes, the tag and the size.
    auto with_size = [](std::string chunk, uint32_t size) {
        std::memcpy(chunk.data() + 2, &size, 4);
        return chunk;
    };
    // The offset in the unknown-tag message is where that tag starts: three framings of 6 bytes,
    // then an init script of 15 fixed bytes and a two-byte name, 35 bytes past the objects
    // framing. A negative dataLength is a range error, whereas a negative name count reads as an
    // empty string. A lone trailing byte is too short for a two-byte tag, hence the end-of-file
    // text.
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty file", "", eof},
        {"shorter than its header", testing::HeaderBytes().substr(0, 40), eof},
        {"title count beyond the file", ByteBuilder().u16(1).u32(0).u16(2).i32(0x7FFFFFF0), eof},
        {"object size too small",
         SceneBytes(with_size(good_object, static_cast<uint32_t>(good_object.size() - 1)), "", {},
                    ""),
         eof},
        {"object size pointing into a later chunk",
         SceneBytes(
             with_size(good_object, static_cast<uint32_t>(good_object.size() + 3)) + good_object,
             "", {}, ""),
         eof},
        {"object followed by the end of the file",
         testing::HeaderBytes() + ByteBuilder().section(0x4000, 0).str() + good_object, eof},
        {"missing definitions framing",
         testing::HeaderBytes() + ByteBuilder().section(0x4000, 0).str() + good_object +
             ByteBuilder().section(kInitScriptsSectionTag, 6).str(),
         eof},
        {"name count beyond the file",
         SceneBytes(ByteBuilder().u16(kObjectTag).u32(100).u16(0x10).i32(0x7FFFFFF0), "", {}, ""),
         eof},
        {"negative dataLength",
         SceneBytes("", "", {}, ByteBuilder().u16(kInitScriptTag).u32(20).u8(0).i32(0).i32(-1)),
         "Range check error"},
        {"data count beyond the file",
         SceneBytes("", "", {},
                    ByteBuilder().u16(kInitScriptTag).u32(20).u8(0).i32(0).i32(0x7FFFFFF0)),
         eof},
        {"unknown chunk in the init scripts",
         SceneBytes("", "", {}, ByteBuilder().initScript(Name("s"), "").u16(0xBEEF).u32(6)),
         "Unknown chunk tag 0xBEEF at offset " +
             std::to_string(testing::kObjectsFramingOffset + 6 + 6 + 6 + 15 + 2)},
        {"one trailing byte", SceneBytes("", "", {}, ByteBuilder().u8(0x51)), eof},
    };
    for (const auto& c : cases) {
        // The checks fail inside the helper, on the same lines for each case, so the trace is what
        // tells which case it was.
        SCOPED_TRACE(c.what);
        ExpectOpenFails(c.bytes, c.message);
    }
}

TEST(SceneReader, CountsOfZeroOrLessAreEmptyStrings) {
    // nameSize of -2147483648 must not wrap around when 6 is taken off.
    std::string object = ByteBuilder().u16(kObjectTag).u32(12).u16(0x10).i32(INT32_MIN);
    // The declared sizes fit chunks without any name bytes: 2 + 4 + 10 + 4 = 20 here, 12 for the
    // object and 15 for the init script. Taking 6 from the object's INT32_MIN in 32 bits would
    // wrap to 2147483642, a count far beyond the file.
    std::string uv = ByteBuilder().u16(kUvScrollingTag).u32(20).zeros(10).i32(-5);
    std::string init = ByteBuilder().u16(kInitScriptTag).u32(15).u8(0).i32(INT32_MIN).i32(0);
    SceneDocument d = ReadSceneFromBytes(SceneBytes(object, "", uv, init));
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_EQ(d.objects[0].name, "");
    EXPECT_EQ(d.uvScrollings.at(0).name, "");
    EXPECT_EQ(d.initScripts.at(0).name, "");
}

TEST(SceneReader, FileEndingInsideTheInitScriptsFramingHasNoInitScripts) {
    std::string full = SceneBytes(ByteBuilder().object(Name("o"), ""), "", std::nullopt, "");
    // Moving past the end is no error; only reading there is. The tag of the framing is
    // still read (to look for a UV-scrolling section), so at least its two bytes are needed.
    for (size_t cut = 0; cut <= 4; ++cut) {
        SceneDocument d = ReadSceneFromBytes(full.substr(0, full.size() - cut));
        EXPECT_TRUE(d.initScripts.empty());
        EXPECT_EQ(d.objects.size(), 1u);
    }
    ExpectOpenFails(full.substr(0, full.size() - 5), "Read beyond end of file");
}

TEST(SceneReader, EmptyAndAbsentUvScrollingSections) {
    // An empty string gives a section without records, std::nullopt no section at all. Both read
    // back with no records, so hadUvScrollingSection is what lets the writer tell them apart.
    SceneDocument empty = ReadSceneFromBytes(SceneBytes("", "", std::string(), ""));
    EXPECT_TRUE(empty.hadUvScrollingSection);
    EXPECT_TRUE(empty.uvScrollings.empty());
    SceneDocument absent = ReadSceneFromBytes(SceneBytes("", "", std::nullopt, ""));
    EXPECT_FALSE(absent.hadUvScrollingSection);
    // Both come back byte for byte, the empty section included.
    for (const auto& bytes :
         {SceneBytes("", "", std::string(), ""), SceneBytes("", "", std::nullopt, "")}) {
        EXPECT_EQ(SceneToBytes(ReadSceneFromBytes(bytes)), bytes);
    }
}

TEST(SceneReader, TitleOfSizeSixLeavesA78ByteHeaderWithTheDrawDistanceAtOffset60) {
    std::string bytes = SceneBytes("", "", std::nullopt, "");
    SceneDocument d = ReadSceneFromBytes(bytes);
    EXPECT_EQ(d.sceneHeader.titleSize, 6);
    EXPECT_EQ(d.sceneHeader.title, "");
    // The setting is held as raw 32 bits. Read as an IEEE float, 0x43FA0000 is 1.953125 * 256 =
    // 500, which is exact, so the comparison below needs no tolerance.
    EXPECT_EQ(d.sceneHeader.settings[1].value, 0x43FA0000u);
    // The bytes are little-endian, so the literal starts with NULs. Without the explicit length of
    // 4 the string would end at the first one and be empty.
    EXPECT_EQ(bytes.substr(60, 4), std::string("\x00\x00\xFA\x43", 4));
    EXPECT_EQ(DrawDistance(d.sceneHeader), 500.0f);
}

}  // namespace
}  // namespace velmoran
