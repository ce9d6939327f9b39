#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/command.h"
#include "ops/draw_distance.h"
#include "platform/byte_order.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;
using testing::TempDir;

struct Result {
    int code;
    std::string out;
    std::string err;
};

Result RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "velmoran-cli");
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    cli::Context context{Env::Default(), out, err};
    int code = cli::Run(static_cast<int>(argv.size()), argv.data(), context);
    return {code, out.str(), err.str()};
}

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bytes_ = testing::SceneBytes(
            ByteBuilder().object(Name("tree"), "T1", true).object(Name("\xE4\xEE\xEC"), "T2"),
            ByteBuilder().definition(Name("def"), "D"), ByteBuilder().uvScrolling(Name("uv")),
            ByteBuilder().initScript(Name("script"), "DATA"));
        dir_.Write("scene2.bin", bytes_);
        scene_ = dir_.path("scene2.bin");
    }

    TempDir dir_;
    std::string bytes_;
    std::string scene_;
};

TEST_F(CliTest, ListPrintsDecodedNamesOfEachCategory) {
    EXPECT_EQ(RunCli({"list", scene_}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\n");  // дом
    EXPECT_EQ(RunCli({"list", scene_, "--category", "definitions"}).out, "def\n");
    EXPECT_EQ(RunCli({"list", scene_, "--category", "init-scripts"}).out, "script\n");
    EXPECT_EQ(RunCli({"list", scene_, "--category", "other"}).out, "uv\n");
}

TEST_F(CliTest, DumpHasEveryFieldWithItsType) {
    Result r = RunCli({"dump", scene_});
    ASSERT_EQ(r.code, 0) << r.err;
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["header"]["titleSize"], 6);
    EXPECT_EQ(json["header"]["rootSize"], bytes_.size());
    EXPECT_EQ(json["header"]["settings"].size(), 3u);
    EXPECT_EQ(json["drawDistance"], "500");
    EXPECT_EQ(json["objects"][0]["name"], "7472656500");
    EXPECT_EQ(json["objects"][0]["subBlock"], "11400102030405060708");
    EXPECT_EQ(json["objects"][1]["subBlock"], "00000000000000000000");
    EXPECT_EQ(json["objects"][0]["tail"], "5431");
    EXPECT_EQ(json["definitions"][0]["nameSize"], 10);
    EXPECT_EQ(json["uvScrollings"][0]["params"], "50505050505050505050");
    EXPECT_EQ(json["initScripts"][0]["data"], "44415441");
    EXPECT_EQ(json["initScripts"][0]["dataLength"], 4);
}

TEST_F(CliTest, SaveInPlaceOrIntoAnotherFile) {
    EXPECT_EQ(RunCli({"save", scene_, "--output", dir_.path("copy.bin")}).code, 0);
    EXPECT_EQ(dir_.Read("copy.bin"), bytes_);
    EXPECT_EQ(RunCli({"save", scene_}).code, 0);
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
}

TEST_F(CliTest, CheckReportsEachInconsistency) {
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);
    std::string bad = bytes_;
    StoreU32(reinterpret_cast<uint8_t*>(bad.data()) + 2, 1);         // rootSize
    StoreU32(reinterpret_cast<uint8_t*>(bad.data()) + 78 + 2, 999);  // objects section size
    dir_.Write("bad.bin", bad);
    Result r = RunCli({"check", dir_.path("bad.bin")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("rootSize is 1 but the file is"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("objects section: size is 999"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a save would not give back the same bytes"), std::string::npos);
}

TEST_F(CliTest, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err_ends_with;
    } cases[] = {
        {{"list", dir_.path("missing.bin")}, 1, "File not found\n"},
        {{"check", dir_.path("missing.bin")}, 1, "File not found\n"},
        {{"list"}, 2, ""},
        {{"frobnicate"}, 2, ""},
        {{"list", scene_, "--category", "nope"}, 2, ""},
        {{"export", scene_, "--category", "objects", "--index", "2", "--output",
          dir_.path("x.dnc")},
         2,
         "which has 2 records\n"},
        {{"draw-distance", scene_, "1,5"}, 1, "'1,5' is not a valid floating point value\n"},
        {{"draw-distance", scene_, "1e39"}, 1, "Floating point overflow\n"},
        {{"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        Result r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(r.err.size() >= c.err_ends_with.size() &&
                    r.err.compare(r.err.size() - c.err_ends_with.size(), std::string::npos,
                                  c.err_ends_with) == 0)
            << r.err;
    }
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);  // nothing was saved by a failure
}

TEST_F(CliTest, ExportImportRenameAndDrawDistanceChangeTheScene) {
    ASSERT_EQ(RunCli({"export", scene_, "--category", "objects", "--index", "0", "--output",
                      dir_.path("tree.dnc")})
                  .code,
              0);
    EXPECT_EQ(dir_.Read("tree.dnc"), ByteBuilder().object(Name("tree"), "T1", true).str());
    ASSERT_EQ(
        RunCli({"import", scene_, dir_.path("tree.dnc"), "--output", dir_.path("out.bin")}).code,
        0);
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);  // --output leaves the scene alone
    EXPECT_EQ(RunCli({"list", dir_.path("out.bin")}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\ntree\n");
    EXPECT_EQ(RunCli({"check", dir_.path("out.bin")}).code, 0);

    ASSERT_EQ(RunCli({"rename", scene_, "--category", "objects", "--index", "0,1", "--prefix",
                      "\xD0\xB4", "--postfix", "_x"})
                  .code,
              0);
    EXPECT_EQ(RunCli({"list", scene_}).out, "\xD0\xB4tree_x\n\xD0\xB4\xD0\xB4\xD0\xBE\xD0\xBC_x\n");
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);

    ASSERT_EQ(RunCli({"draw-distance", scene_, "--", "-0,25", "--decimal-separator", ","}).code,
              2);  // options after "--" are values
    ASSERT_EQ(RunCli({"draw-distance", scene_, "--decimal-separator", ",", "--", "-0,25"}).code, 0);
    EXPECT_EQ(RunCli({"draw-distance", scene_}).out, "-0.25\n");
    EXPECT_EQ(RunCli({"draw-distance", scene_, "--decimal-separator", ","}).out, "-0,25\n");
}

}  // namespace
}  // namespace velmoran
