// Every command that succeeds leaves a document that saves into a scene which opens to the
// same document again.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>

#include "ops/delete.h"
#include "ops/exchange.h"
#include "ops/rename.h"
#include "platform/memory_env.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;

// Goes through the export and an in-memory file, so the imports below are fed the bytes that an
// export really writes. The environment is local, so no call sees another's file.
std::string Chunk(const SceneDocument& d, Category category, size_t index) {
    MemoryEnv env;
    ExportRecord(env, "/x.dnc", d, category, index);
    return env.Get("/x.dnc");
}

// Each command runs on a fresh copy of one starting document. The result is saved over a scene
// file in memory, opened again and compared as a whole, so a count or size that a command leaves
// wrong shows up as a failed open or a difference.
TEST(Reopen, EverySuccessfulCommandSavesIntoASceneThatOpensToTheSameDocument) {
    GeneratorOptions options;
    options.seed = 21;
    SceneDocument start = GenerateScene(options);
    // Records at the edges of what a scene holds: empty names, empty tails.
    start.objects.push_back(start.objects.front());
    start.objects.back().name = Bytes{};
    // An empty name still counts the 6 bytes of nameTag and nameSize.
    start.objects.back().nameSize = 6;
    start.objects.back().tail = Bytes{};
    // Without name and tail an object is 2 + 4 + 2 + 4 = 12 bytes: tag, size, nameTag and
    // nameSize. The sub-block adds 10.
    start.objects.back().size = 12 + (start.objects.back().hasSubBlock() ? 10 : 0);
    start.uvScrollings.front().name = Bytes{};
    start.uvScrollings.front().nameLength = 0;
    // Must come after the edits above, which add a record and shorten others without touching the
    // header.
    FixRootSize(start);

    const struct {
        const char* what;
        std::function<void(SceneDocument&)> command;
    } commands[] = {
        {"rename objects",
         [](SceneDocument& d) {
             for (size_t i = 0; i < d.objects.size(); ++i)
                 RenameRecord(d, Category::kObjects, i, "pre_", "_post");
         }},
        {"rename definitions",
         [](SceneDocument& d) { RenameRecord(d, Category::kDefinitions, 0, "", "\x01\xFF"); }},
        {"rename init scripts",
         [](SceneDocument& d) { RenameRecord(d, Category::kInitScripts, 1, "ab", ""); }},
        {"rename UV scrollings",
         [](SceneDocument& d) { RenameRecord(d, Category::kOther, 0, "", ""); }},
        {"rename with a NUL inside",
         [](SceneDocument& d) {
             // The length 3 is needed: built from the literal alone, the string would stop at the
             // NUL and hold just "a".
             RenameRecord(d, Category::kObjects, 0, std::string("a\0b", 3), "");
         }},
        {"import each kind again",
         [](SceneDocument& d) {
             for (Category c : {Category::kObjects, Category::kDefinitions, Category::kInitScripts,
                                Category::kOther})
                 ImportDncBytes(Chunk(d, c, 0), d);
         }},
        {"import the record with an empty name and tail",
         [](SceneDocument& d) {
             // The last object is the one emptied during the setup.
             ImportDncBytes(Chunk(d, Category::kObjects, d.objects.size() - 1), d);
         }},
        {"import with bytes after a UV scrolling and an init script",
         [](SceneDocument& d) {
             ImportDncBytes(ByteBuilder().uvScrolling(Name("u")).bytes("junk"), d);
             ImportDncBytes(ByteBuilder().initScript(Name("s"), "D").bytes("junk"), d);
         }},
        {"import then rename the import",
         [](SceneDocument& d) {
             // An import appends its record, so the new definition is found at size() - 1.
             ImportDncBytes(ByteBuilder().definition(Name("new"), "tail"), d);
             RenameRecord(d, Category::kDefinitions, d.definitions.size() - 1, "x", "y");
         }},
        {"draw distance", [](SceneDocument& d) { SetDrawDistance(d.sceneHeader, 1234.5f); }},
        {"delete the first and last of each kind",
         [](SceneDocument& d) {
             // Both indexes are worked out before anything is removed. Each collection must hold a
             // record, since 0 - 1 would wrap round to the largest size_t.
             for (Category c : {Category::kObjects, Category::kDefinitions, Category::kInitScripts,
                                Category::kOther})
                 RemoveRecords(d, c, {0, RecordCount(d, c) - 1});
         }},
        {"delete every record",
         [](SceneDocument& d) {
             for (Category c : {Category::kObjects, Category::kDefinitions, Category::kInitScripts,
                                Category::kOther}) {
                 std::vector<size_t> all(RecordCount(d, c));
                 std::iota(all.begin(), all.end(), size_t{0});
                 RemoveRecords(d, c, all);
             }
         }},
        {"copy records of the scene into itself",
         [](SceneDocument& d) {
             // Source and destination are the same document, so the copy reads from the
             // collections it is adding to, where growth can move the records. The indexes are
             // given last first.
             for (Category c : {Category::kObjects, Category::kDefinitions, Category::kInitScripts,
                                Category::kOther})
                 CopyRecords(d, c, {RecordCount(d, c) - 1, 0}, d);
         }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        SceneDocument d = start;
        c.command(d);
        MemoryEnv env;
        // The file must exist before Open, and it holds the starting scene, so the command's
        // result can reach the second Scene only through Save.
        env.Put("/scene2.bin", SceneToBytes(start));
        Scene scene(&env);
        scene.Open("/scene2.bin");
        scene.document() = d;
        scene.Save();
        // A second Scene shares nothing with the first but the environment, so the comparison sees
        // what was written and not what was still in memory.
        Scene reopened(&env);
        reopened.Open("/scene2.bin");
        EXPECT_TRUE(reopened.document() == d);
    }
}

}  // namespace
}  // namespace velmoran
