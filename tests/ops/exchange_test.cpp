// Exchange files: export and import of every record kind, and the files that are refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "ops/exchange.h"
#include "ops/rename.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

// One chunk of each kind, as the exchange file holds it.
struct Kind {
    const char* what;
    std::string chunk;
    // The value the import has to return. The test also uses it to count the collection that grew
    // and to choose what is exported again.
    Category category;
};

// A table of whole chunks with the category their import must report. The two objects differ in
// the third builder argument, the sub-chunk. The second one's name is outside ASCII, so the round
// trip also shows that name bytes pass through unconverted.
std::vector<Kind> Kinds() {
    return {
        {"object with sub-chunk", ByteBuilder().object(Name("tree"), "TAIL", true),
         Category::kObjects},
        {"object without sub-chunk", ByteBuilder().object(Name("\xE4\xEE\xEC"), "T"),
         Category::kObjects},
        {"definition", ByteBuilder().definition(Name("def"), "DT"), Category::kDefinitions},
        {"UV scrolling", ByteBuilder().uvScrolling(Name("uv")), Category::kOther},
        {"init script", ByteBuilder().initScript(Name("s"), "DATA"), Category::kInitScripts},
    };
}

TEST(Exchange, ImportThenExportGivesTheChunkBackForEveryKind) {
    for (const auto& kind : Kinds()) {
        SCOPED_TRACE(kind.what);
        MemoryEnv env;
        env.Put("in.dnc", kind.chunk);
        SceneDocument d;
        // Starting at 1000 rather than 0 shows that the import adds the chunk's length to
        // rootSize: an import that set the field to the length would pass with 0 and fail here.
        d.sceneHeader.rootSize = 1000;
        ASSERT_EQ(ImportDncFile(env, "in.dnc", d), kind.category);
        ASSERT_EQ(RecordCount(d, kind.category), 1u);
        EXPECT_EQ(d.sceneHeader.rootSize, 1000 + kind.chunk.size());
        // The collection was empty before the import, so index 0 is the imported record. Comparing
        // the exported file with the whole chunk covers the tag and size field too, not just the
        // fields the document holds.
        ExportRecord(env, "out.dnc", d, kind.category, 0);
        EXPECT_EQ(env.Get("out.dnc"), kind.chunk);
    }
}

TEST(Exchange, ImportAppendsAtTheEndOfItsCollection) {
    // The third argument is the optional UV-scrolling section, and {} means there is none. An
    // empty string there would instead make a section without records.
    std::string bytes = testing::SceneBytes(ByteBuilder().object(Name("a"), "x"), "", {}, "");
    SceneDocument d = ReadSceneFromBytes(bytes);
    MemoryEnv env;
    env.Put("o.dnc", ByteBuilder().object(Name("b"), "y"));
    ImportDncFile(env, "o.dnc", d);
    ImportDncFile(env, "o.dnc", d);  // twice: two equal records, the length added twice
    ASSERT_EQ(d.objects.size(), 3u);
    EXPECT_EQ(d.objects[1], d.objects[2]);
    EXPECT_EQ(d.objects[2].name, Name("b"));
    // The fixture's rootSize equals the scene's full byte length, so after two imports it must be
    // that length plus twice the length of the exchange file.
    EXPECT_EQ(d.sceneHeader.rootSize, bytes.size() + 2 * env.Get("o.dnc").size());
}

TEST(Exchange, UvScrollingImportedIntoASceneWithoutTheSectionReopensAfterASave) {
    // The save writes the section the scene did not have; opened again, the scene has it.
    std::string bytes = testing::SceneBytes(ByteBuilder().object(Name("a"), "x"), "", {}, "");
    SceneDocument d = ReadSceneFromBytes(bytes);
    // A precondition: if the fixture wrote the section itself, the test would pass without showing
    // that the save creates it.
    ASSERT_FALSE(d.hadUvScrollingSection);
    MemoryEnv env;
    env.Put("uv.dnc", ByteBuilder().uvScrolling(Name("uv")));
    ASSERT_EQ(ImportDncFile(env, "uv.dnc", d), Category::kOther);
    EXPECT_EQ(ReadSceneFromBytes(SceneToBytes(d)), d);
}

TEST(Exchange, ObjectOrDefinitionWhoseSizeIsNotTheFileLengthIsRefused) {
    // A scene ends such a chunk where its size says; bytes after the chunk in the file would
    // be written back as tail, and the saved scene would end the record elsewhere.
    const std::string object = ByteBuilder().object(Name("o"), "T");
    const std::string definition = ByteBuilder().definition(Name("d"), "T");
    std::string short_size = object;
    // The size field follows the two-byte tag and is little-endian, so index 2 is its lowest byte.
    // The object is a few dozen bytes at most, so adding one cannot carry into the next byte. The
    // file keeps its length, and the field now claims one byte more.
    short_size[2] = static_cast<char>(short_size[2] + 1);  // one more than the file holds
    const struct {
        const char* what;
        std::string bytes;
        // The number the message must quote as the chunk's size field. In the first two cases it
        // stays at the length without EXTRA, while the file is 5 bytes longer.
        size_t size_field;
    } cases[] = {
        {"object with bytes after it", object + "EXTRA", object.size()},
        {"definition with bytes after it", definition + "EXTRA", definition.size()},
        {"object whose size passes the end", short_size, object.size() + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneDocument d;
        EXPECT_EQ(testing::ErrorText([&] { ImportDncBytes(c.bytes, d); }),
                  "Cannot import: the chunk's size field is " + std::to_string(c.size_field) +
                      " but the file is " + std::to_string(c.bytes.size()) +
                      " bytes long; the scene would not open again");
        // The check has to come before the record is appended and before rootSize grows, so the
        // refused document still equals a new one.
        EXPECT_EQ(d, SceneDocument{});
    }
}

// These two kinds end where their own fields say, so what follows the record can be dropped
// without changing it. Compare the object and the definition, whose tail runs to the end of the
// chunk and which are refused in the same situation.
TEST(Exchange, BytesAfterAUvScrollingOrInitScriptAreIgnoredButCount) {
    SceneDocument d;
    std::string uv = ByteBuilder().uvScrolling(Name("u"));
    ImportDncBytes(uv + "EXTRA", d);
    EXPECT_EQ(d.uvScrollings.at(0).name, Name("u"));
    std::string script = ByteBuilder().initScript(Name("s"), "D");
    ImportDncBytes(script + "EXTRA", d);
    EXPECT_EQ(d.initScripts.at(0).data, "D");
    // The 10 is EXTRA counted twice, 5 bytes for each import: rootSize grows by the length of the
    // bytes given, not by the length of the record read from them.
    EXPECT_EQ(d.sceneHeader.rootSize, uv.size() + script.size() + 10);
}

// The tail is whatever follows the name up to the chunk's end. When nothing follows, the import
// must give an empty tail and not report a read past the end.
TEST(Exchange, ObjectOrDefinitionEndingRightAfterItsNameHasAnEmptyTail) {
    SceneDocument d;
    ImportDncBytes(ByteBuilder().object(Name("o"), ""), d);
    ImportDncBytes(ByteBuilder().definition(Name("d"), ""), d);
    EXPECT_EQ(d.objects.at(0).tail, "");
    EXPECT_EQ(d.definitions.at(0).tail, "");
}

// A refused import gives back only its own bytes: after an empty one, the names that the
// imports and renames before it kept stay as they were, and later pieces do not overwrite
// them.
TEST(Exchange, AFailedEmptyImportLeavesTheBytesKeptBeforeIt) {
    SceneDocument d;
    ImportDncBytes(ByteBuilder().object(Name("first"), "t"), d);
    // The renamed name is new bytes that the document has to keep itself, next to those of the
    // first import. These are what a wrongly undone import could release or overwrite.
    RenameRecord(d, Category::kObjects, 0, "x_", "");
    EXPECT_EQ(testing::ErrorText([&] { ImportDncBytes("", d); }), "Read beyond end of file");
    ImportDncBytes(ByteBuilder().object(Name("second"), "u"), d);
    // A stored name includes its closing zero, so x_first takes 8 bytes. The length is written out
    // because a string_view made from the literal alone would stop before that zero.
    EXPECT_EQ(d.objects.at(0).name, std::string_view("x_first\0", 8));
    EXPECT_EQ(d.objects.at(1).name, std::string_view("second\0", 7));
}

// Files refused before their record is read: nothing is appended and rootSize stays. The
// large ones are sparse, so that only the refusal before reading keeps the test quick and
// small.
TEST(Exchange, FilesThatAreNoExchangeFileAreRefusedBeforeTheyAreRead) {
    const std::string not_exchange = "Not an exchange file";
    const std::string too_large =
        "Too large for a scene: an exchange file holds at most 4294967295 bytes";
    struct Case {
        const char* what;
        std::string start;
        // With 0 the file stays as long as `start`. The 2 GB file is below the length limit, so it
        // must be refused for its beginning; the 5 GB one begins as a proper object, so it must be
        // refused for its length.
        uint64_t size;  // the file's length; past `start` it is a hole of zeros
        std::string message;
    } cases[] = {
        {"a scene file", testing::SceneBytes("", "", {}, ""), 0, not_exchange},
        {"a section tag", ByteBuilder().u16(0x4000).u32(6), 0, not_exchange},
        {"2 GB of zeros", "", uint64_t{2} << 30, not_exchange},
        {"an object of 5 GB", ByteBuilder().object(Name("o"), "t"), uint64_t{5} << 30, too_large},
    };
    // The sparse files need a real file system, so this test uses a temporary folder and the
    // default environment where the others use MemoryEnv.
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("x.dnc", c.start);
        if (c.size != 0)
            std::filesystem::resize_file(dir.path("x.dnc"), c.size);
        SceneDocument d;
        // A value other than the default makes it visible if a refused import resets rootSize or
        // adds to it.
        d.sceneHeader.rootSize = 7;
        // The error is caught here and not through ErrorText because its code is checked as well
        // as its message.
        try {
            ImportDncFile(*Env::Default(), dir.path("x.dnc"), d);
            ADD_FAILURE() << "imported";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.code(), kWrongKindOfFile);  // a file's error: the editor names the file
        }
        SceneDocument unchanged;
        unchanged.sceneHeader.rootSize = 7;
        EXPECT_EQ(d, unchanged);
    }
}

// A large file is read straight into the document, telling its progress on the way.
TEST(Exchange, LargeFileReportsProgress) {
    MemoryEnv env;
    // The tail alone is 9 * 1,048,576 = 9,437,184 bytes, enough for the import to report progress
    // while it reads.
    const std::string chunk = ByteBuilder().object(Name("big"), std::string(9 << 20, 'T'));
    env.Put("big.dnc", chunk);
    SceneDocument d;
    std::vector<int> percents;
    ImportDncFile(env, "big.dnc", d, [&](int percent) { percents.push_back(percent); });
    ASSERT_FALSE(percents.empty());
    // Sorted allows the same percentage twice in a row; what it forbids is progress that goes
    // backwards.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    ExportRecord(env, "out.dnc", d, Category::kObjects, 0);
    EXPECT_EQ(env.Get("out.dnc"), chunk);
}

// The bytes end too early or hold an impossible count. Several cases also have a size field that
// differs from the length, yet expect the read error: the name is read before the size is
// compared, so a cut name is not reported as a size mismatch.
TEST(Exchange, FailedImportsAppendNothing) {
    const std::string eof = "Read beyond end of file";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"empty file", "", eof},
        {"one byte", "\x10", eof},
        {"object cut inside its name", ByteBuilder().object(Name("name"), "").str().substr(0, 14),
         eof},
        {"object cut before its name sub-chunk", ByteBuilder().u16(kObjectTag).u32(12), eof},
        {"huge name count", ByteBuilder().u16(kDefinitionTag).u32(0).u16(0).i32(0x7FFFFFF0), eof},
        {"UV scrolling cut in params", ByteBuilder().u16(kUvScrollingTag).u32(0).zeros(3), eof},
        {"negative dataLength", ByteBuilder().u16(kInitScriptTag).u32(0).u8(0).i32(0).i32(-1),
         "Range check error"},
        {"huge data count", ByteBuilder().u16(kInitScriptTag).u32(0).u8(0).i32(0).i32(0x7FFFFFF0),
         eof},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneDocument d;
        // The two kinds of bad count give different messages. -1 is out of range whatever follows
        // it, while 0x7FFFFFF0 is a valid positive count that fails because the bytes end long
        // before it is reached.
        EXPECT_EQ(testing::ErrorText([&] { ImportDncBytes(c.bytes, d); }), c.message);
        EXPECT_EQ(d, SceneDocument{});
    }
}

TEST(Exchange, MissingFileGivesFileNotFound) {
    MemoryEnv env;
    SceneDocument d;
    EXPECT_EQ(testing::ErrorText([&] { ImportDncFile(env, "missing.dnc", d); }), "File not found");
    EXPECT_EQ(d, SceneDocument{});
}

TEST(Exchange, ExportReplacesAnExistingFile) {
    MemoryEnv env;
    // Old content made of one repeated letter: if the export wrote over the start without cutting
    // the file, the z bytes left behind would make the comparison fail.
    env.Put("x.dnc", std::string(1000, 'z'));
    SceneDocument d;
    ImportDncBytes(ByteBuilder().uvScrolling(Name("u")), d);
    ExportRecord(env, "x.dnc", d, Category::kOther, 0);
    EXPECT_EQ(env.Get("x.dnc"), ByteBuilder().uvScrolling(Name("u")).str());
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// Importing the exported chunks one by one serves as the definition of a copy, and CopyRecords
// must reach the same document and the same file bytes.
TEST(CopyRecords, IsExportingEachThenImportingAllInAscendingOrder) {
    testing::SceneNames names;
    names.objects = {"a", "b", "c"};
    names.definitions = {"d"};
    names.initScripts = {"s0", "s1"};
    names.uvScrollings = {"u"};
    const SceneDocument source = testing::MakeScene(names, 3);
    for (Category c : {Category::kObjects, Category::kInitScripts, Category::kOther}) {
        SCOPED_TRACE(static_cast<int>(c));
        SceneDocument expected = testing::MakeScene(names, 5);
        const size_t n = RecordCount(source, c);
        std::vector<size_t> indexes;
        // The test and the decrement are one expression, so the unsigned counter never goes below
        // 0 inside the body: with n = 3 it pushes 2, 1, 0.
        for (size_t i = n; i-- > 0;)
            indexes.push_back(i);  // given backwards, copied ascending
        for (size_t i = 0; i < n; ++i)
            ImportDncBytes(RecordChunk(source, c, i), expected);
        SceneDocument target = testing::MakeScene(names, 5);
        CopyRecords(source, c, indexes, target);
        EXPECT_TRUE(target == expected);
        EXPECT_EQ(testing::SceneFileBytes(target), testing::SceneFileBytes(expected));
    }
}

// Source and target are the same document, so the collection being read is also the one that
// grows. The copy must take just the two records asked for and must not read through references
// that the growth has invalidated.
TEST(CopyRecords, FromTheSceneItselfDuplicates) {
    testing::SceneNames names;
    names.objects = {"a", "b"};
    SceneDocument d = testing::MakeScene(names);
    // Taken before the copy, because the copy changes this field in the same document.
    const uint32_t root_size = d.sceneHeader.rootSize;
    CopyRecords(d, Category::kObjects, {0, 1}, d);
    EXPECT_EQ(testing::ExpectedNames(d, Category::kObjects),
              (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_EQ(d.objects[2], d.objects[0]);
    EXPECT_EQ(d.sceneHeader.rootSize, root_size + RecordChunk(d, Category::kObjects, 0).size() +
                                          RecordChunk(d, Category::kObjects, 1).size());
}

// The good chunk stands first in both failing lists, so an import that appended while still
// reading would leave its record behind. All chunks have to be read before the document changes.
TEST(ImportChunks, AllOrNone) {
    SceneDocument d = testing::MakeScene(1, 1, 1, 0);
    // Cleared so that the test can see whether the failed import of a UV-scrolling chunk turned
    // the flag on.
    d.hadUvScrollingSection = false;
    const SceneDocument before = d;
    const std::string good_uv = ByteBuilder().uvScrolling(Name("u"));
    // Nine bytes hold the tag and the size field, 6 together, and 3 bytes of what follows, so the
    // kind is recognized and the read then runs out.
    const std::string short_object = ByteBuilder().object(Name("o"), "tail").str().substr(0, 9);
    EXPECT_EQ(testing::ErrorText([&] {
                  ImportChunks({good_uv, short_object}, d);
              }),
              "Read beyond end of file");
    EXPECT_TRUE(d == before);
    EXPECT_FALSE(d.hadUvScrollingSection);
    EXPECT_EQ(testing::ErrorText([&] {
                  ImportChunks({good_uv, "\x01\x02not a chunk"}, d);
              }),
              "Not an exchange file");
    EXPECT_TRUE(d == before);
    EXPECT_EQ(ImportChunks({good_uv, good_uv}, d), 2u);
}

#ifndef _WIN32
// Bytes that are never touched: reserved address space, no memory behind it until read.
class UntouchedBytes {
  public:
    explicit UntouchedBytes(size_t size) : size_(size) {
        // Nearly 4 GiB is mapped read-only. MAP_NORESERVE asks the kernel not to set swap space
        // aside for it, and untouched pages take no memory, so the test can run on a small
        // machine.
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                          -1, 0);
        // mmap reports failure with MAP_FAILED, which is not a null pointer. It is turned into
        // null so that ok() and the destructor have one value to test.
        data_ = at == MAP_FAILED ? nullptr : static_cast<const char*>(at);
    }
    ~UntouchedBytes() {
        if (data_ != nullptr)
            ::munmap(const_cast<char*>(data_), size_);
    }
    // The view points into the mapping and is valid only while this object lives. Ask ok() first:
    // after a failed mapping it would pair a null pointer with the full size.
    std::string_view view() const { return {data_, size_}; }
    bool ok() const { return data_ != nullptr; }

  private:
    const char* data_ = nullptr;
    size_t size_;
};

// A result past 4 GiB - 1 bytes, which rootSize and the section sizes cannot count, is
// refused before anything changes: by an import, a copy, a rename and a save.
TEST(Limits, AResultPastWhatAScenesSizeFieldsCountIsRefusedBeforeAnythingChanges) {
    // A scene 100 bytes short of the limit: one object's tail fills it.
    SceneDocument d = testing::MakeScene({{"tree"}, {"d"}, {"i"}, {"u"}});
    // The scene's length without its present tail is taken from the target length, which leaves
    // the length the new tail must have.
    const uint64_t room =
        kMaxSceneLength - 100 - (SceneByteLength(d) - d.objects[0].tail.size());
    UntouchedBytes tail(static_cast<size_t>(room));
    ASSERT_TRUE(tail.ok());
    // Only the view is replaced, and rootSize keeps its old value. The totals expected below
    // therefore show that the limit is checked against the length of the records and not against
    // that field.
    d.objects[0].tail = tail.view();
    ASSERT_EQ(SceneByteLength(d), kMaxSceneLength - 100);
    const SceneDocument before_counts = testing::MakeScene({{"tree"}, {"d"}, {"i"}, {"u"}});
    const std::string too_large = "Too large for a scene: the result would be ";

    const std::string small = ByteBuilder().initScript(Name("s"), "x").str();
    const std::string large = ByteBuilder().initScript(Name("s"), std::string(100, 'x')).str();
    EXPECT_EQ(ImportChunks({small}, d), 1u);  // fits
    // Takes the successful import back by hand, record and rootSize both, so that exactly 100
    // bytes are free again for the next checks.
    d.initScripts.pop_back();
    d.sceneHeader.rootSize -= static_cast<uint32_t>(small.size());
    // The small chunk would fit by itself, but the lengths are added up first, so it must not be
    // appended either.
    EXPECT_EQ(testing::ErrorText([&] { ImportChunks({small, large}, d); }),
              too_large + std::to_string(kMaxSceneLength - 100 + small.size() + large.size()) +
                  " bytes, more than 4294967295");
    EXPECT_EQ(d.initScripts.size(), before_counts.initScripts.size());

    // Renaming: 101 bytes more than the scene holds now, spread over two records.
    const std::string prefix(51, 'p');
    // One record gains 51 bytes, which fits in the 100 that are free.
    EXPECT_EQ(testing::ErrorText([&] {
                  CheckRenamesFit(d, Category::kDefinitions, {0}, prefix, "");
              }),
              "(no error)");
    // With a second definition two names gain 51 bytes each, 102 together, and the added record
    // has used up part of the room as well.
    d.definitions.push_back(d.definitions[0]);
    EXPECT_TRUE(testing::ErrorText([&] {
                    CheckRenamesFit(d, Category::kDefinitions, {0, 1}, prefix, "");
                }).starts_with(too_large));

    // Imported from files by their length, before one is read.
    testing::TempDir dir;
    dir.Write("a.dnc", large);
    EXPECT_TRUE(testing::ErrorText([&] {
                    CheckImportFits(*Env::Default(), {dir.path("a.dnc")}, d);
                }).starts_with(too_large));

    // Saved: refused before the file is touched.
    d.objects.push_back(d.objects[0]);
    dir.Write("scene2.bin", "old");
    MemoryEnv env;
    env.Put("/scene2.bin", testing::SceneFileBytes(before_counts));
    Scene scene(&env);
    scene.Open("/scene2.bin");
    // The document moves into a scene that was opened from a small valid file, so there is a file
    // on disk to lose. The mapping was declared before the scene and is therefore destroyed after
    // it.
    scene.document() = std::move(d);
    EXPECT_TRUE(testing::ErrorText([&] { scene.Save(); }).starts_with(too_large));
    EXPECT_TRUE(testing::ErrorText([&] { scene.SaveCopy("/copy.bin"); }).starts_with(too_large));
    EXPECT_EQ(env.Get("/scene2.bin"), testing::SceneFileBytes(before_counts));
    // One file means that the refused SaveCopy created nothing and the refused Save left no
    // temporary file.
    EXPECT_EQ(env.FileCount(), 1u);
}
#endif

}  // namespace
}  // namespace velmoran
