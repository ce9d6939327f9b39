// Exporting into a folder: the file names made from record names, and files written whole.

#include <gtest/gtest.h>

#include "ops/export_folder.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "support/error_env.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

std::vector<std::string> Names(const std::vector<std::string>& names,
                               FileNameLimit limit = FileNameLimit::kUtf8Bytes) {
    std::vector<NamedRecord> records;
    for (size_t i = 0; i < names.size(); ++i)
        records.push_back({i + 10, names[i]});
    return ExportFileNames(records, limit);
}

TEST(ExportFileNames, MakeRecordNamesFitForFiles) {
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> files;
    } cases[] = {
        {{"tree"}, {"tree.dnc"}},
        {{"\xD0\x94\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE"},
         {"\xD0\x94\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE.dnc"}},
        {{"a<b>c:d\"e/f\\g|h?i*j"}, {"a_b_c_d_e_f_g_h_i_j.dnc"}},
        {{"tab\there\x01\x7F"}, {"tab_here__.dnc"}},
        {{"end. ."}, {"end___.dnc"}},
        {{"..."}, {"___.dnc"}},
        {{""}, {"record-10.dnc"}},
        {{"CON", "nul.txt", "Com1", "LPT9.a.b", "COM0", "CONSOLE", "aux .x"},
         {"_CON.dnc", "_nul.txt.dnc", "_Com1.dnc", "_LPT9.a.b.dnc", "COM0.dnc", "CONSOLE.dnc",
          "_aux .x.dnc"}},
        {{"Tree", "tree", "TREE", "tree (2)"},
         {"Tree.dnc", "tree (2).dnc", "TREE (3).dnc", "tree (2) (2).dnc"}},
        {{"\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC"},  // ДОМ and дом
         {"\xD0\x94\xD0\x9E\xD0\x9C.dnc", "\xD0\xB4\xD0\xBE\xD0\xBC (2).dnc"}},
        {{"", ""}, {"record-10.dnc", "record-11.dnc"}},
        {{"a\xFF"}, {"a\xEF\xBF\xBD.dnc"}},  // a byte no UTF-8 as U+FFFD, as the list shows it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "" : c.names.front());
        EXPECT_EQ(Names(c.names), c.files);
    }
}

TEST(ExportFileNames, ALongNameIsCutAtACharacterBoundary) {
    const std::string cyrillic = "\xD0\xB4";  // 2 bytes in UTF-8, 1 UTF-16 unit
    std::string long_name;
    for (int i = 0; i < 200; ++i)
        long_name += cyrillic;
    // Linux: 255 bytes with ".dnc": 125 letters (250 bytes) + ".dnc" = 254.
    auto linux_names = Names({long_name, long_name});
    EXPECT_EQ(linux_names[0].size(), 254u);
    EXPECT_EQ(linux_names[0].substr(250), ".dnc");
    EXPECT_LE(linux_names[1].size(), 255u);
    EXPECT_EQ(linux_names[1].substr(linux_names[1].size() - 8), " (2).dnc");
    // NTFS: 255 UTF-16 units: all 200 letters fit.
    auto ntfs_names = Names({long_name}, FileNameLimit::kUtf16Units);
    EXPECT_EQ(ntfs_names[0], long_name + ".dnc");
    std::string ascii(300, 'x');
    EXPECT_EQ(Names({ascii}, FileNameLimit::kUtf16Units)[0], std::string(251, 'x') + ".dnc");
    // A character outside the basic plane takes two UTF-16 units and is never split.
    std::string emoji;
    for (int i = 0; i < 130; ++i)
        emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(Names({emoji}, FileNameLimit::kUtf16Units)[0].size(), 125u * 4 + 4);
}

TEST(ExportFileNames, ManyOfOneNameEachTakeTheNextNumber) {
    std::vector<std::string> same(10'000, "tree");
    auto names = Names(same);
    EXPECT_EQ(names[0], "tree.dnc");
    EXPECT_EQ(names[9'999], "tree (10000).dnc");
}

TEST(WriteFileWhole, ReplacesOrWritesNothing) {
    MemoryEnv env;
    WriteFileWhole(env, "/d/a.dnc", "new");
    EXPECT_EQ(env.Get("/d/a.dnc"), "new");
    env.Put("/d/b.dnc", "old");
    WriteFileWhole(env, "/d/b.dnc", "newer");
    EXPECT_EQ(env.Get("/d/b.dnc"), "newer");
    EXPECT_EQ(env.FileCount(), 2u);  // no temporary file left
    EXPECT_TRUE(FileExists(env, "/d/a.dnc"));
    EXPECT_FALSE(FileExists(env, "/d/c.dnc"));
    EXPECT_EQ(PathInFolder("/d", "x.dnc"), "/d/x.dnc");
    EXPECT_EQ(PathInFolder("/d/", "x.dnc"), "/d/x.dnc");

    // A full disk: the old file stays as it was (its space is reserved before it is
    // overwritten), a new one is not left behind.
    testing::ErrorEnv failing(&env);
    failing.FailNth(testing::FaultOp::kReserve, 1, kDiskFull);
    EXPECT_EQ(testing::ErrorText([&] { WriteFileWhole(failing, "/d/b.dnc", "longer"); }),
              "Disk full");
    EXPECT_EQ(env.Get("/d/b.dnc"), "newer");
    failing.FailNth(testing::FaultOp::kShortWrite, 1, kDiskFull);
    EXPECT_EQ(testing::ErrorText([&] { WriteFileWhole(failing, "/d/new.dnc", "bytes"); }),
              "Disk full");
    EXPECT_FALSE(env.Exists("/d/new.dnc"));
    EXPECT_EQ(env.FileCount(), 2u);
    // A shorter content leaves nothing of the longer one.
    WriteFileWhole(env, "/d/b.dnc", "s");
    EXPECT_EQ(env.Get("/d/b.dnc"), "s");
}

}  // namespace
}  // namespace velmoran
