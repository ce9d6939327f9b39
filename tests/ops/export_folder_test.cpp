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
        // Superscript digits name devices too: COM¹, com², LPT³.x; COM⁴ does not.
        {{"COM\xC2\xB9", "com\xC2\xB2", "LPT\xC2\xB3.x", "COM\xE2\x81\xB4"},
         {"_COM\xC2\xB9.dnc", "_com\xC2\xB2.dnc", "_LPT\xC2\xB3.x.dnc", "COM\xE2\x81\xB4.dnc"}},
        {{"Tree", "tree", "TREE", "tree (2)"},
         {"Tree.dnc", "tree (2).dnc", "TREE (3).dnc", "tree (2) (2).dnc"}},
        {{"\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC"},  // ДОМ and дом
         {"\xD0\x94\xD0\x9E\xD0\x9C.dnc", "\xD0\xB4\xD0\xBE\xD0\xBC (2).dnc"}},
        {{"", ""}, {"record-10.dnc", "record-11.dnc"}},
        // Letters that NTFS holds equal though they are no capital and small letter of each
        // other: σ and ς, I and ı, ß and ẞ, s and ſ, μ and µ.
        {{"\xCF\x83", "\xCF\x82", "\xCE\xA3"},
         {"\xCF\x83.dnc", "\xCF\x82 (2).dnc", "\xCE\xA3 (3).dnc"}},
        {{"I", "\xC4\xB1"}, {"I.dnc", "\xC4\xB1 (2).dnc"}},
        {{"\xC3\x9F", "\xE1\xBA\x9E"}, {"\xC3\x9F.dnc", "\xE1\xBA\x9E (2).dnc"}},
        {{"s", "\xC5\xBF", "\xC2\xB5", "\xCE\xBC"},
         {"s.dnc", "\xC5\xBF (2).dnc", "\xC2\xB5.dnc", "\xCE\xBC (2).dnc"}},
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
    WriteFileWhole(env, "/d/a.dnc", "new", Replacing::kNothing, true);
    EXPECT_EQ(env.Get("/d/a.dnc"), "new");
    env.Put("/d/b.dnc", "old");
    WriteFileWhole(env, "/d/b.dnc", "newer", Replacing::kPlainFile, false);
    EXPECT_EQ(env.Get("/d/b.dnc"), "newer");
    EXPECT_EQ(env.FileCount(), 2u);  // no temporary file left
    EXPECT_TRUE(FileExists(env, "/d/a.dnc"));
    EXPECT_FALSE(FileExists(env, "/d/c.dnc"));
    EXPECT_EQ(PathInFolder("/d", "x.dnc"), "/d/x.dnc");
    EXPECT_EQ(PathInFolder("/d/", "x.dnc"), "/d/x.dnc");
    // A shorter content leaves nothing of the longer one.
    WriteFileWhole(env, "/d/b.dnc", "s", Replacing::kThroughLinks, true);
    EXPECT_EQ(env.Get("/d/b.dnc"), "s");
    // A file at a name that was free when the export began is not replaced: it may be one
    // the same export wrote a moment before.
    EXPECT_EQ(testing::ErrorText([&] {
                  WriteFileWhole(env, "/d/a.dnc", "other", Replacing::kNothing, false);
              }),
              kMadeMeanwhileText);
    EXPECT_EQ(env.Get("/d/a.dnc"), "new");
}

TEST(WriteFileWhole, AFailureLeavesTheOldFileAndNoNewOne) {
    using testing::FaultOp;
    // Each failure, on the way through a temporary file and on the way in place (where the
    // file cannot be replaced by another): the old file stays byte for byte, a new one is not
    // left behind, and no temporary file stays.
    const struct {
        FaultOp op;
        bool in_place;
    } cases[] = {
        {FaultOp::kShortWrite, false},   {FaultOp::kWrite, false},
        {FaultOp::kSync, false},         {FaultOp::kReplace, false},
        {FaultOp::kGrowingReserve, true}, {FaultOp::kReserve, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        MemoryEnv env;
        env.Put("/d/old.dnc", std::string(1000, 'o'));
        testing::ErrorEnv failing(&env);
        failing.FailNth(c.op, 1, kDiskFull);
        if (c.in_place)
            failing.AlsoFailNth(FaultOp::kRefuseReplace, 1, 0);
        const std::string bytes(5000, 'n');
        EXPECT_EQ(testing::ErrorText([&] {
                      WriteFileWhole(failing, "/d/old.dnc", bytes, Replacing::kPlainFile, true);
                  }),
                  "Disk full");
        EXPECT_EQ(env.Get("/d/old.dnc"), std::string(1000, 'o'));
        if (!c.in_place) {
            failing.FailNth(c.op, 1, kDiskFull);
            EXPECT_THROW(
                WriteFileWhole(failing, "/d/new.dnc", bytes, Replacing::kNothing, true), Error);
            EXPECT_FALSE(env.Exists("/d/new.dnc"));
        }
        EXPECT_EQ(env.FileCount(), 1u);
    }
}

TEST(WriteFileWhole, KilledAtAnyWriteLeavesTheOldFileOrTheNewOne) {
    using testing::FaultOp;
    const std::string old_bytes(3000, 'o');
    const std::string new_bytes(9000, 'n');
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        MemoryEnv env;
        env.Put("/d/x.dnc", old_bytes);
        testing::ErrorEnv dying(&env);
        dying.KillAtNth(FaultOp::kShortWrite, nth);
        try {
            WriteFileWhole(dying, "/d/x.dnc", new_bytes, Replacing::kPlainFile, true);
        } catch (const testing::Killed&) {
        }
        const std::string now = env.Get("/d/x.dnc");
        EXPECT_TRUE(now == old_bytes || now == new_bytes);
        if (!dying.killed()) {
            EXPECT_EQ(now, new_bytes);
            break;
        }
    }
}

}  // namespace
}  // namespace velmoran
