// Opening and saving scene files: byte-exact saves, failures that change nothing, links,
// permissions and saves in place.

#include <gtest/gtest.h>

#include <filesystem>

#include "ops/rename.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using testing::ByteBuilder;
using testing::ErrorEnv;
using testing::FaultOp;
using testing::Name;
using testing::SampleBytes;
using testing::TempDir;

TEST(SceneSave, OpenAndSaveGivesTheFileBackByteForByteAndStaysOpen) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    scene.Save();
    EXPECT_EQ(dir.Read("scene2.bin"), SampleBytes());
    // A rename is written by the next save, and again by the one after.
    scene.document().objects[0].name = scene.document().Keep(Name("zz"));  // invariants by hand
    scene.document().objects[0].nameSize = 9;
    scene.document().objects[0].size =
        static_cast<uint32_t>(12 + (scene.document().objects[0].hasSubBlock() ? 10 : 0) + 3 +
                              scene.document().objects[0].tail.size());
    scene.Save();
    scene.Save();
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")), scene.document());
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
}

// Each record knows where its chunk lies in the file as last read or saved: the chunk's bytes
// stand there. A record added since has no place until the save gives it one.
TEST(SceneSave, RecordsKnowTheirChunkOffsetsAsLastReadOrSaved) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    auto expect_offsets_match_file = [&] {
        std::string file = dir.Read("scene2.bin");
        for (Category category : {Category::kObjects, Category::kDefinitions,
                                  Category::kInitScripts, Category::kOther}) {
            WithCollection(scene.document(), category, [&](const auto& records) {
                for (size_t i = 0; i < records.size(); ++i) {
                    std::string chunk = testing::ChunkBytes(scene.document(), category, i);
                    ASSERT_TRUE(records[i].offset.get()) << i;
                    EXPECT_EQ(file.substr(*records[i].offset.get(), chunk.size()), chunk) << i;
                }
            });
        }
    };
    ASSERT_GT(scene.document().objects.size(), 2u);
    expect_offsets_match_file();

    SceneDocument& document = scene.document();
    uint64_t second = *document.objects[1].offset.get();
    standobj added = document.objects[0];
    added.offset.forget();
    document.objects.push_back(added);
    testing::SetName(document.objects[0], "a much longer name than before");
    EXPECT_EQ(*document.objects[1].offset.get(), second);  // as last read, until the save
    EXPECT_FALSE(document.objects.back().offset.get());
    document.sceneHeader.rootSize = static_cast<uint32_t>(SceneByteLength(document));
    scene.Save();
    EXPECT_GT(*document.objects[1].offset.get(), second);
    expect_offsets_match_file();
}

// The document holds the bytes it was read from: what another program does to the scene file
// meanwhile (here it empties the file and writes other bytes into it) does not reach the
// records, and the save writes the document, edits included.
TEST(SceneSave, TheDocumentOutlivesChangesToTheFileOnDisk) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    const SceneDocument read = scene.document();
    dir.Write("scene2.bin", std::string(SampleBytes().size(), 'x'));
    EXPECT_TRUE(scene.document() == read);
    RenameRecord(scene.document(), Category::kDefinitions, 1, "new_", "");
    scene.Save();
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")), scene.document());
    EXPECT_EQ(RecordName(scene.document(), Category::kDefinitions, 1),
              "new_" + std::string(RecordName(read, Category::kDefinitions, 1)));
}

TEST(SceneSave, SaveBeforeAnyOpenFailsWithCode103AndWritesNothing) {
    TempDir dir;
    Scene scene;
    try {
        scene.Save();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "I/O error 103");
        EXPECT_EQ(e.code(), 103);
    }
    EXPECT_TRUE(dir.List().empty());
}

TEST(SceneSave, FailedOpenKeepsThePreviousDocumentAndFile) {
    TempDir dir;
    dir.Write("good.bin", SampleBytes());
    dir.Write("bad.bin", SampleBytes().substr(0, 200));
    Scene scene;
    scene.Open(dir.path("good.bin"));
    SceneDocument before = scene.document();
    EXPECT_EQ(testing::ErrorText([&] { scene.Open(dir.path("bad.bin")); }),
              "Read beyond end of file");
    EXPECT_EQ(testing::ErrorText([&] { scene.Open(dir.path("missing.bin")); }), "File not found");
    EXPECT_EQ(scene.document(), before);
    EXPECT_EQ(scene.path(), dir.path("good.bin"));
    scene.Save();  // into the good file, not the bad one
    EXPECT_EQ(dir.Read("bad.bin"), SampleBytes().substr(0, 200));
    EXPECT_EQ(dir.Read("good.bin"), SampleBytes());
}

TEST(SceneSave, SecondOpenReplacesTheFirstCompletely) {
    TempDir dir;
    dir.Write("a.bin", SampleBytes(1));
    GeneratorOptions small;
    small.objects = 1;
    small.uvScrollingSection = false;
    small.initScripts = 0;
    dir.Write("b.bin", SceneToBytes(GenerateScene(small)));
    Scene scene;
    scene.Open(dir.path("a.bin"));
    scene.Open(dir.path("b.bin"));
    EXPECT_EQ(scene.document(), GenerateScene(small));
    scene.Save();
    EXPECT_EQ(dir.Read("a.bin"), SampleBytes(1));
}

TEST(SceneSave, EmptyCollectionsStillWriteTheirFramingsAndNothingStaleRemains) {
    TempDir dir;
    // A file with no objects, definitions or init scripts, and an empty UV-scrolling section.
    std::string bytes = testing::SceneBytes("", "", std::string(), "");
    dir.Write("s.bin", bytes);
    Scene scene;
    scene.Open(dir.path("s.bin"));
    scene.Save();
    EXPECT_EQ(dir.Read("s.bin"), bytes);
    // A save that writes less than the file held: the file ends where the new content does.
    std::string script = ByteBuilder().initScript(Name("s"), "");
    std::string with_tail =
        testing::SceneBytes(ByteBuilder().object(Name("o"), ""), "", {}, script);
    dir.Write("t.bin", with_tail);
    scene.Open(dir.path("t.bin"));
    scene.document().initScripts.clear();
    scene.Save();
    std::string saved = dir.Read("t.bin");
    EXPECT_EQ(saved.size(), with_tail.size() - script.size());
    EXPECT_TRUE(ReadSceneFromBytes(saved).initScripts.empty());
}

TEST(SceneSave, SymbolicLinkStaysALinkAndPermissionsAreKept) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX links and permissions";
#endif
    TempDir dir;
    dir.Write("real.bin", SampleBytes());
    fs::permissions(dir.path("real.bin"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(dir.path("real.bin"), dir.path("link.bin"));
    Scene scene;
    scene.Open(dir.path("link.bin"));
    scene.document().sceneHeader.trailer = 42;
    scene.Save();
    EXPECT_TRUE(fs::is_symlink(dir.path("link.bin")));
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("real.bin")).sceneHeader.trailer, 42u);
    EXPECT_EQ(fs::status(dir.path("real.bin")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SceneSave, FailuresLeaveTheOldFileAndTheDocumentAsTheyWere) {
    struct Case {
        const char* what;
        FaultOp op;
        int code;
        std::string message;
    } cases[] = {
        {"write fails with a full disk", FaultOp::kWrite, kDiskFull, "Disk full"},
        {"short write", FaultOp::kShortWrite, kDiskFull, "Disk full"},
        {"flush to disk fails", FaultOp::kSync, kDeviceError, "I/O error 1117"},
        {"replace fails", FaultOp::kReplace, kAccessDenied, "File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("scene2.bin", SampleBytes());
        ErrorEnv env(Env::Default());
        Scene scene(&env);
        scene.Open(dir.path("scene2.bin"));
        scene.document().sceneHeader.trailer = 1;
        SceneDocument changed = scene.document();
        env.FailNth(c.op, 1, c.code);
        EXPECT_EQ(testing::ErrorText([&] { scene.Save(); }), c.message);
        EXPECT_TRUE(env.fired());
        EXPECT_EQ(dir.Read("scene2.bin"), SampleBytes());
        EXPECT_EQ(scene.document(), changed);
        EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});  // no temporary left
        env.Clear();
        scene.Save();
        EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")), changed);
    }
}

TEST(SceneSave, WithoutATemporaryFileTheSaveWritesInPlaceAfterReserving) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    ErrorEnv env(Env::Default());
    Scene scene(&env);
    scene.Open(dir.path("scene2.bin"));
    scene.document().objects.pop_back();  // shorter: the file must shrink with it
    env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    scene.Save();
    EXPECT_EQ(dir.Read("scene2.bin"), SceneToBytes(scene.document()));
    // A full disk at the reservation fails before any old byte is touched.
    std::string before = dir.Read("scene2.bin");
    scene.document().objects.push_back(scene.document().objects.front());
    env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    env.AlsoFailNth(FaultOp::kReserve, 1, kDiskFull);
    EXPECT_EQ(testing::ErrorText([&] { scene.Save(); }), "Disk full");
    EXPECT_EQ(dir.Read("scene2.bin"), before);
}

// Past 4 MiB the snapshot of the file is read into memory that asks for large pages; the last
// init script's data, larger than the write buffer, is written straight from the document.
TEST(SceneSave, SceneOfSeveralMegabytesOpensAndSavesWhole) {
    GeneratorOptions options;
    options.seed = 5;
    options.initScripts = 2;
    SceneDocument d = GenerateScene(options);
    ASSERT_FALSE(d.initScripts.empty());
    initscript& big = d.initScripts.back();
    std::string data(5 << 20, '\x5A');
    data[data.size() / 2] = '\x01';
    data.back() = '\x02';
    big.data = d.Keep(data);
    big.dataLength = static_cast<int32_t>(data.size());
    big.size = 15 + static_cast<uint32_t>(big.nameLength) + static_cast<uint32_t>(data.size());
    FixRootSize(d);
    const std::string bytes = SceneToBytes(d);
    MemoryEnv env;
    env.Put("/big.bin", bytes);
    Scene scene(&env);
    scene.Open("/big.bin");
    EXPECT_TRUE(scene.document() == d);
    scene.document().sceneHeader.trailer ^= 1;
    scene.Save();
    d.sceneHeader.trailer ^= 1;
    EXPECT_TRUE(env.Get("/big.bin") == SceneToBytes(d));
}

// A count larger than the bytes held (a document put together by hand) is written as the
// bytes padded with NULs, so that the file reads back with every count matching its bytes.
TEST(SceneSave, CountedBytesBeyondWhatIsHeldAreWrittenAsNuls) {
    GeneratorOptions options;
    options.seed = 3;
    SceneDocument d = GenerateScene(options);
    ASSERT_FALSE(d.definitions.empty());
    definition& def = d.definitions.front();
    def.name = d.Keep("ab");
    def.nameSize = static_cast<int32_t>(2 + 600) + definition::kNameCountBias;
    def.size = 12 + 602 + static_cast<uint32_t>(def.tail.size());
    FixRootSize(d);
    const SceneDocument read = ReadSceneFromBytes(SceneToBytes(d));
    EXPECT_EQ(read.definitions.front().name, "ab" + std::string(600, '\0'));
    EXPECT_EQ(read.definitions.front().tail, def.tail);
    EXPECT_EQ(read.definitions.size(), d.definitions.size());
}

}  // namespace
}  // namespace velmoran
