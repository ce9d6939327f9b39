// The command-line tool, run as its own process the way a script runs it: arguments in, exit
// code, standard output and standard error out.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/backups.h"
#include "platform/byte_order.h"
#include "platform/env.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORAN_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORAN_ADDRESS_SANITIZER
#endif
#endif

namespace velmoran {
namespace {

using testing::ByteBuilder;
using testing::Name;
using testing::TempDir;

// What one run of the tool left behind. code is the exit status as RunCli computes it, -1 when the
// process could not be started; out stays empty when the caller sent standard output to a path of
// its own.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs velmoran-cli with `args`; standard output goes to `stdout_path` when given (it is then
// not captured). With `memory_limit`, the process may use at most that much address space;
// with `user` (not 0), it runs as that user and group (only root can).
Result RunCli(const std::vector<std::string>& args, const std::string& stdout_path = "",
              rlim_t memory_limit = 0, uid_t user = 0) {
    // One folder serves all calls in this test process, and each call truncates the same "err"
    // file and, unless a path is given, the same "out" file. That works because a call waits for
    // its process and reads both files before it returns; two calls running at the same time would
    // mix their output.
    static TempDir capture;
    std::string out_path = stdout_path.empty() ? capture.path("out") : stdout_path;
    std::string err_path = capture.path("err");
    std::vector<std::string> full = {VELMORAN_CLI};
    // argv points into the strings of full, so full must be complete before the pointers are taken
    // and must outlive the execv call; a later push_back could move the strings.
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : full)
        argv.push_back(a.data());
    // execv finds the end of the argument list by this null pointer, not by a count.
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        // Both files are opened before the memory limit and the change of user take effect. An
        // open descriptor keeps its access rights, so the tool can write its output even as a user
        // who could not open these files.
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (memory_limit != 0) {
            // Soft and hard limit are set to the same value, so an unprivileged process cannot
            // raise it again. The limit survives execv and therefore applies to the tool, while
            // the test process keeps its own.
            rlimit limit{memory_limit, memory_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (user != 0) {
            // A coverage build writes its profile into files the other user may not write;
            // the complaint would end up in the standard error the test reads.
            if (std::getenv("LLVM_PROFILE_FILE") != nullptr)
                setenv("LLVM_PROFILE_FILE", "/dev/null", 1);
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Exit code 126 marks a failed change of user, so a test does not go on
            // with root's rights and pass for the wrong reason.
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
                _exit(126);
        }
        execv(argv[0], argv.data());
        // Reached only when execv fails, for it does not return on success. _exit ends the forked
        // copy at once, without running the exit handlers or flushing the stream buffers it
        // inherited from the test process.
        _exit(127);
    }
    if (pid < 0)
        return {-1, "", "cannot start " + full[0]};
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus the signal number, as shells report it: a process killed
    // by signal 11 gives 139. A crash can therefore not pass for the exit codes 0, 1 and 2 that
    // the tests expect.
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ""};
    if (stdout_path.empty())
        r.out = capture.Read("out");
    r.err = capture.Read("err");
    return r;
}

// The size is compared first because text.size() - end.size() would wrap around for a text shorter
// than end. An empty end matches whatever the text is; ExitCodesAndMessages uses this for cases
// where it does not check the message.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives each test its own folder with one small scene in it. The test framework builds a new
// fixture object per test, so a test may change, replace or lock the scene without affecting the
// next one.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scene has two objects, one definition, one UV scrolling and one init script, so each
        // category word has something to list. The first object carries a sub-block (the true
        // argument) and the second does not; the second is named with the bytes E4 EE EC, which
        // read as "дом" in Windows-1251.
        bytes_ = testing::SceneBytes(
            ByteBuilder().object(Name("tree"), "T1", true).object(Name("\xE4\xEE\xEC"), "T2"),
            ByteBuilder().definition(Name("def"), "D"), ByteBuilder().uvScrolling(Name("uv")),
            ByteBuilder().initScript(Name("script"), "DATA"));
        dir_.Write("scene2.bin", bytes_);
        scene_ = dir_.path("scene2.bin");
    }

    // dir_ holds the files, bytes_ is the scene as first written and scene_ is its path. Tests
    // compare the file with bytes_ to show that a command changed nothing, so bytes_ itself must
    // stay as SetUp made it.
    TempDir dir_;
    std::string bytes_;
    std::string scene_;
};

TEST_F(CliTest, ListPrintsDecodedNamesOfEachCategory) {
    EXPECT_EQ(RunCli({"list", scene_}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\n");  // дом
    EXPECT_EQ(RunCli({"list", scene_, "--category", "definitions"}).out, "def\n");
    EXPECT_EQ(RunCli({"list", scene_, "--category", "init-scripts"}).out, "script\n");
    // The category word "other" covers the UV scrollings, which the JSON dump lists under
    // "uvScrollings".
    EXPECT_EQ(RunCli({"list", scene_, "--category", "other"}).out, "uv\n");
}

// One line per record, whatever a name holds; -z gives the names as they are.
TEST_F(CliTest, ListEscapesControlCharactersAndTheBackslash) {
    // The last name has the text "hidden" after its terminating zero byte. A listing stops at the
    // zero, so "cut" is what both output forms are expected to show for it.
    dir_.Write("odd.bin", testing::SceneBytes(ByteBuilder()
                                                  .object(Name("two\nlines"), "")
                                                  .object(Name("back\\slash\ttab\r"), "")
                                                  .object(Name("\x1B[31mred\x7F"), "")
                                                  .object(Name("cut") + "hidden", ""),
                                              "", std::nullopt, ""));
    Result r = RunCli({"list", dir_.path("odd.bin")});
    EXPECT_EQ(r.code, 0) << r.err;
    // The backslash is doubled as well, since otherwise a name holding a backslash and an n would
    // print the same as one holding a newline. Bytes without a short escape appear as \x and two
    // upper-case hex digits, such as \x1B.
    EXPECT_EQ(r.out, "two\\nlines\nback\\\\slash\\ttab\\r\n\\x1B[31mred\\x7F\ncut\n");
    r = RunCli({"list", dir_.path("odd.bin"), "-z"});
    // The length is passed because a plain literal would end at its first zero byte. It is the sum
    // of the four names with their zeros: 10 + 16 + 10 + 4 = 40.
    EXPECT_EQ(r.out, std::string("two\nlines\0back\\slash\ttab\r\0\x1B[31mred\x7F\0cut\0", 40));
    EXPECT_EQ(RunCli({"list", dir_.path("odd.bin"), "--null"}).out, r.out);
}

TEST_F(CliTest, DumpHasEveryFieldWithItsType) {
    Result r = RunCli({"dump", scene_});
    // An assertion that ends the test, not a mere expectation: after a failed run there would be
    // no JSON to look into, and reading members of an empty document would abort the whole test
    // program.
    ASSERT_EQ(r.code, 0) << r.err;
    rapidjson::Document json;
    json.Parse(r.out.c_str());
    ASSERT_FALSE(json.HasParseError());
    EXPECT_EQ(json["header"]["titleSize"].GetInt(), 6);
    EXPECT_EQ(json["header"]["rootSize"].GetUint(), bytes_.size());
    EXPECT_EQ(json["header"]["settings"].Size(), 3u);
    // The distance is a JSON string and not a number, so the test fixes its text exactly. The
    // stored float 0x43FA0000 is 500.
    EXPECT_STREQ(json["drawDistance"].GetString(), "500");
    // Names and raw data are lower-case hex of the stored bytes, including the zero that ends a
    // name: "tree" is 74 72 65 65 and then 00.
    EXPECT_STREQ(json["objects"][0]["name"].GetString(), "7472656500");
    EXPECT_STREQ(json["objects"][0]["subBlock"].GetString(), "11400102030405060708");
    // The second object was built without a sub-block, yet the dump gives ten zero bytes for it,
    // so a reader of the JSON finds the member in both objects.
    EXPECT_STREQ(json["objects"][1]["subBlock"].GetString(), "00000000000000000000");
    EXPECT_STREQ(json["objects"][0]["tail"].GetString(), "5431");
    // The name size counts the name's own framing: 2 bytes of tag and 4 of size, then "def" with
    // its zero byte, 6 + 4 = 10.
    EXPECT_EQ(json["definitions"][0]["nameSize"].GetInt(), 10);
    EXPECT_STREQ(json["uvScrollings"][0]["params"].GetString(), "50505050505050505050");
    EXPECT_STREQ(json["initScripts"][0]["data"].GetString(), "44415441");
    EXPECT_EQ(json["initScripts"][0]["dataLength"].GetInt(), 4);
}

// The dump goes out in pieces: strings longer than a piece, strings that do not fit what is left
// of one, and many small values across their ends all arrive whole.
TEST_F(CliTest, DumpOfALargeSceneArrivesWhole) {
    // Two hex digits stand for one byte, hence the doubled lengths. The two tails use different
    // bytes, so a piece that lands in the wrong record shows up as a difference.
    const std::string long_tail(40000, '\xAB');   // 80000 hex digits: longer than a piece
    const std::string other_tail(30000, '\x5C');  // 60000: fits a piece, not what is left
    ByteBuilder objects;
    objects.object(Name("long"), long_tail).object(Name("other"), other_tail);
    // Four hundred small records put many short values near the ends of the output pieces, where
    // one could be cut or dropped without the two long tails showing it.
    for (int i = 0; i < 400; ++i)
        objects.object(Name("o" + std::to_string(i)), "tail");
    dir_.Write("large.bin", testing::SceneBytes(objects, "", std::nullopt, ""));
    Result r = RunCli({"dump", dir_.path("large.bin")});
    ASSERT_EQ(r.code, 0) << r.err;
    rapidjson::Document json;
    json.Parse(r.out.c_str());
    ASSERT_FALSE(json.HasParseError());
    // Two long objects and 400 small ones. The last of them, at index 401, is checked below, which
    // shows that the end of the output arrived too.
    ASSERT_EQ(json["objects"].Size(), 402u);
    // Builds the expected hex text by repeating the two digits of one byte, so 40000 bytes of AB
    // become 80000 characters.
    const auto repeated = [](const char* hex, size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += hex;
        return text;
    };
    EXPECT_EQ(json["objects"][0]["tail"].GetString(), repeated("ab", long_tail.size()));
    EXPECT_EQ(json["objects"][1]["tail"].GetString(), repeated("5c", other_tail.size()));
    EXPECT_STREQ(json["objects"][401]["tail"].GetString(), "7461696c");
}

// The layout of the JSON text itself: two-space indent, one value a line, empty arrays as [].
TEST_F(CliTest, DumpLayout) {
    dir_.Write("empty.bin", testing::SceneBytes("", "", std::nullopt, ""));
    Result r = RunCli({"dump", dir_.path("empty.bin")});
    ASSERT_EQ(r.code, 0) << r.err;
    // These checks compare text and not parsed values, because a JSON parser would accept any
    // indentation and the layout is what this test is about.
    EXPECT_NE(r.out.find("{\n  \"header\": {\n    \"rootTag\": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    \"blockA\": [\n      1,\n      2,\n      3\n    ],\n"),
              std::string::npos)
        << r.out;
    // Matching the end of the output also proves that one newline follows the closing brace and
    // that nothing is printed after it.
    EXPECT_TRUE(EndsWith(r.out,
                         "  \"objects\": [],\n  \"definitions\": [],\n"
                         "  \"uvScrollings\": [],\n  \"initScripts\": []\n}\n"))
        << r.out;
}

TEST_F(CliTest, SaveInPlaceOrIntoAnotherFile) {
    // Loading and saving without a change must give back the same bytes, first into a new file and
    // then over the scene itself. The in-place save comes second, so the copy is made from the
    // untouched scene.
    EXPECT_EQ(RunCli({"save", scene_, "--output", dir_.path("copy.bin")}).code, 0);
    EXPECT_EQ(dir_.Read("copy.bin"), bytes_);
    EXPECT_EQ(RunCli({"save", scene_}).code, 0);
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
}

TEST_F(CliTest, CheckReportsEachInconsistency) {
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);
    std::string bad = bytes_;
    // The fixed-length part of the scene comes first, so this is the offset of the objects
    // section's framing: a 2-byte tag and then a 4-byte size. That is why the sizes are patched at
    // + 2, here and for the root.
    const size_t framing = scene2params::kFixedLength;
    StoreU32(reinterpret_cast<uint8_t*>(bad.data()) + 2, 1);              // rootSize
    StoreU32(reinterpret_cast<uint8_t*>(bad.data()) + framing + 2, 999);  // objects section size
    dir_.Write("bad.bin", bad);
    // Both damaged sizes are reported in one run, so a check does not stop at the first thing it
    // finds. Reading does not depend on these sizes either, or the scene would not open at all.
    Result r = RunCli({"check", dir_.path("bad.bin")});
    EXPECT_EQ(r.code, 1);
    // The 53 is the section's 6 bytes of framing plus its objects: "tree" takes 6 + 6 + 5 + 10 + 2
    // = 29 (framing, name framing, name, sub-block, tail) and the second one 6 + 6 + 4 + 2 = 18.
    // The first difference is at the section size and not at offset 2, so the save being described
    // keeps rootSize as it was read.
    EXPECT_EQ(r.out, "rootSize is 1 but the file is " + std::to_string(bad.size()) +
                         " bytes long\n"
                         "objects section: size is 999 but its chunks make 53\n"
                         "a save would not give back the same bytes: it writes " +
                         std::to_string(bad.size()) + " bytes, the file has " +
                         std::to_string(bad.size()) + ", first difference at offset " +
                         std::to_string(framing + 2) + "\n");

    // A wrong framing tag, which reading passes over, and a wrong record size.
    bad = bytes_;
    bad[framing] = 0x77;
    // The init script is the last record of the file and its chunk is 26 bytes long, so the chunk
    // starts 26 bytes before the end; + 2 steps over its tag to the size.
    StoreU32(reinterpret_cast<uint8_t*>(bad.data()) + bad.size() - 26 + 2, 7);  // init script size
    dir_.Write("bad.bin", bad);
    r = RunCli({"check", dir_.path("bad.bin")});
    // The wrong tag has no line of its own; it shows up only as the first byte that a save would
    // write differently. The wrong record size comes later in the file, so it does not move that
    // offset, and both lengths agree because only values differ.
    EXPECT_EQ(r.out,
              "init-scripts 0: size is 7 but the chunk is 26 bytes long\n"
              "a save would not give back the same bytes: it writes " +
                  std::to_string(bad.size()) + " bytes, the file has " +
                  std::to_string(bad.size()) + ", first difference at offset " +
                  std::to_string(framing) + "\n");

    // A file that ends inside the init-scripts framing opens; a save completes the framing.
    std::string cut = testing::SceneBytes("", "", std::nullopt, "");
    // The init-scripts framing is the last 6 bytes of this scene without records. Taking 2 away
    // leaves 4 of them, so the broken framing starts at cut.size() - 4.
    cut.resize(cut.size() - 2);
    dir_.Write("cut.bin", cut);
    r = RunCli({"check", dir_.path("cut.bin")});
    EXPECT_NE(r.out.find("init-scripts section: framing missing at offset " +
                         std::to_string(cut.size() - 4)),
              std::string::npos)
        << r.out;
    // All bytes the file still has are the ones a save would write, so the first difference lies
    // exactly where the file ends.
    EXPECT_TRUE(EndsWith(r.out, "first difference at offset " + std::to_string(cut.size()) + "\n"))
        << r.out;
}

TEST_F(CliTest, ExitCodesAndMessages) {
    // A table of runs: the arguments, the exit code and the end of the error text. Code 1 stands
    // for a scene that cannot be used, code 2 for arguments that are wrong; an empty text means
    // that the message is not checked here.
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
        {{"rename", scene_, "--category", "other", "--index", "0,1", "--prefix", "p"},
         2,
         "--index 1 is outside the category, which has 1 records\n"},
        {{"draw-distance", scene_, "1,5"}, 2, "VALUE: '1,5' is not a valid floating point value\n"},
        {{"draw-distance", scene_, "1e39"}, 2, "VALUE: Floating point overflow\n"},
        // Arguments are checked before the scene is opened: a bad value is not reported as
        // a missing scene.
        {{"draw-distance", dir_.path("missing.bin"), "abc"},
         2,
         "VALUE: 'abc' is not a valid floating point value\n"},
        {{"--version"}, 0, ""},
    };
    for (const auto& c : cases) {
        // The cases share one scene and run one after another. They can do so because none of them
        // is expected to write, which the comparison after the loop confirms.
        Result r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(EndsWith(r.err, c.err_ends_with)) << r.err;
    }
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);  // nothing was saved by a failure
}

// Arguments that a careless script passes: each is a usage error, and nothing is written.
TEST_F(CliTest, EmptyOrMalformedArgumentsWriteNothing) {
    // The path that the two malformed exports are given. It must still be absent at the end, which
    // the folder listing below covers.
    const std::string out = dir_.path("out.bin");
    // Each case must exit with 2 and mention err_has somewhere in its message. The index cases
    // cover an empty list, an empty item between commas, a negative number, trailing letters, a
    // number too large for 64 bits, and a position given twice, within one list or by repeating
    // the option.
    struct Case {
        std::vector<std::string> args;
        std::string err_has;
    } cases[] = {
        {{"save", scene_, "--output", ""}, "--output"},
        {{"rename", scene_, "--category", "objects", "--index", "0", "--prefix", "X", "--output",
          ""},
         "--output"},
        {{"import", scene_, scene_, "--output", ""}, "--output"},
        {{"draw-distance", scene_, "7", "--output", ""}, "--output"},
        {{"export", scene_, "--category", "objects", "--index", "0", "--output", ""}, "--output"},
        {{"rename", scene_, "--category", "objects", "--index", "", "--prefix", "X"},
         "--index \"\" is not a record position"},
        {{"rename", scene_, "--category", "objects", "--index", "0,,1", "--prefix", "X"},
         "--index \"\" is not a record position"},
        {{"rename", scene_, "--category", "objects", "--index=-1", "--prefix", "X"},
         "--index -1 is not a record position"},
        {{"export", scene_, "--category", "objects", "--index", "1x", "--output", out},
         "--index 1x is not a record position"},
        {{"export", scene_, "--category", "objects", "--index", "99999999999999999999999",
          "--output", out},
         "--index 99999999999999999999999 is not a record position"},
        {{"rename", scene_, "--category", "objects", "--index", "0,1,0", "--prefix", "X"},
         "--index 0 is given twice"},
        {{"rename", scene_, "--category", "objects", "--index", "1", "--index", "1"},
         "--index 1 is given twice"},
    };
    for (const auto& c : cases) {
        Result r = RunCli(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0] << ": " << r.err;
        EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
    // A listing of the folder catches more than a check for out.bin would: a leftover temporary or
    // backup file beside the scene would also be a second entry.
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"scene2.bin"});
}

// Usage errors say what is wrong and how to get the usage; nothing is printed on standard output.
TEST_F(CliTest, UsageErrorsNameWhatIsWrong) {
    // err is searched for within the message and not compared whole, because a hint on how to get
    // the usage may follow it. The code page case with "2" and the case without a scene spell out
    // that hint for the list command.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "velmoran-cli: a command is required\n"},
        {{"bogus"}, "velmoran-cli: unknown command 'bogus'\n"},
        {{"bogus", scene_, "--help"}, "velmoran-cli: unknown command 'bogus'\n"},
        {{"help", "bogus"}, "velmoran-cli: unknown command 'bogus'\n"},
        {{"--bogus"}, "velmoran-cli: unknown option '--bogus'\n"},
        {{"list", scene_, "--codepage", "2"},
         "velmoran-cli: --codepage: '2' is not one of 1250, 1251, 1252, 1253, 1254 or 1257\n"
         "Run 'velmoran-cli help list' for its usage.\n"},
        {{"dump", scene_, "--codepage=1"},
         "velmoran-cli: --codepage: '1' is not one of 1250, 1251, 1252, 1253, 1254 or 1257\n"},
        {{"list", scene_, "--category", "1"},
         "velmoran-cli: --category: '1' is not one of objects, definitions, init-scripts or "
         "other\n"},
        {{"export", scene_, "--category", "Objects", "--index", "0", "--output", "x.dnc"},
         "--category: 'Objects' is not one of objects"},
        {{"rename", scene_, "--category", "objects", "--index", "0", "--codepage", "1252 "},
         "--codepage: '1252 ' is not one of"},
        {{"list"},
         "velmoran-cli: SCENE is required\nRun 'velmoran-cli help list' for its usage.\n"},
        {{"list", scene_, "--null=x"}, "velmoran-cli: Could not convert: --null = x\n"},
    };
    for (const auto& c : cases) {
        Result r = RunCli(c.args);
        // Messages in this loop cannot simply use the first argument, since the first case runs
        // the tool with no arguments at all.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.code, 2) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(r.out, "") << what;
    }
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"scene2.bin"});
}

// --help lists every command with its synopsis and options, the category and code page words,
// the exit codes and examples; each command's own help is the same by "help CMD" and
// "CMD --help".
TEST_F(CliTest, HelpShowsEveryCommandInWords) {
    Result help = RunCli({"--help"});
    ASSERT_EQ(help.code, 0) << help.err;
    // "help", "-h" and "--help" must give the same text, so the checks that follow need to look at
    // one of them only.
    EXPECT_EQ(RunCli({"help"}).out, help.out);
    EXPECT_EQ(RunCli({"-h"}).out, help.out);
    // The strings begin with a newline where the text has to start a line. This tells the "list:"
    // section apart from the word "list" somewhere within a sentence.
    for (const char* text :
         {"Usage: velmoran-cli COMMAND SCENE", "\nCommands:\n", "objects", "definitions",
          "init-scripts", "other", "1250  Windows-1250, Central European",
          "1257  Windows-1257, Baltic", "\nExit status:\n  0  success\n", "\n  2  usage error",
          "\nExamples:\n",
          "\nlist:\n  velmoran-cli list SCENE [--category CATEGORY] [--codepage CODEPAGE] [-z]\n",
          "\n  -z, --null  ", "\n  velmoran-cli import SCENE DNC... [--output OUT]\n"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    // Allowed values must be spelled out as words for the reader; neither the label ENUM nor an
    // arrow from a word to an inner value may appear in the text.
    EXPECT_EQ(help.out.find("ENUM"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("->"), std::string::npos) << help.out;

    // The commands are the lines indented by two under "Commands:".
    std::vector<std::string> commands;
    size_t at = help.out.find("\nCommands:\n");
    // The list ends at the first blank line after its heading. The search starts at at + 1 because
    // at is itself a newline and could otherwise be matched as part of the pair.
    size_t end = help.out.find("\n\n", at + 1);
    for (size_t line = help.out.find("\n  ", at + 1); line < end;
         line = help.out.find("\n  ", line + 1)) {
        // line is the newline before the entry, so line + 3 is the first character after the two
        // spaces. A further space there marks the wrapped rest of a description, which is skipped.
        // For "\n  list  ..." the name runs from line + 3 to the next space, 4 characters.
        if (help.out[line + 3] != ' ')
            commands.push_back(help.out.substr(line + 3, help.out.find(' ', line + 3) - line - 3));
    }
    EXPECT_GE(commands.size(), 9u);
    EXPECT_EQ(commands.back(), "help");
    // Taking the commands from the help text itself means that a newly added command is tested
    // here without a change to this test.
    for (const auto& command : commands) {
        // The general help has a section with the synopsis of each command except "help", which is
        // merely listed.
        if (command != "help")
            EXPECT_NE(help.out.find("\n" + command + ":\n  velmoran-cli " + command),
                      std::string::npos)
                << command;
        Result own = RunCli({"help", command});
        EXPECT_EQ(own.code, 0) << command << ": " << own.err;
        // Searching backwards from position 0 can match only at the start of the text, so this
        // tests for a prefix.
        EXPECT_EQ(own.out.rfind("Usage: velmoran-cli " + command + " ", 0), 0u) << own.out;
        EXPECT_NE(own.out.find("  -h, --help  "), std::string::npos) << own.out;
        Result flag = RunCli({command, "--help"});
        EXPECT_EQ(flag.code, 0);
        EXPECT_EQ(flag.out, own.out) << command;
        for (const auto& line : {own.out, help.out}) {
            std::istringstream lines(line);
            // The limit is 80 bytes a line, for the command's own help as well as for the general
            // one.
            for (std::string l; std::getline(lines, l);)
                EXPECT_LE(l.size(), 80u) << l;
        }
    }
}

// The README's synopsis of a command (a line "velmoran-cli CMD SCENE ...", before its comment)
// is the one the command's help shows.
TEST_F(CliTest, TheReadmeShowsEachCommandAsItsHelpDoes) {
    // The path comes from the source folder given at build time, so the test does not depend on
    // the folder it is started in.
    std::ifstream readme(std::string(VELMORAN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme.good());
    size_t compared = 0;
    for (std::string line; std::getline(readme, line);) {
        std::istringstream words(line);
        std::string tool, command, scene;
        words >> tool >> command >> scene;
        // Example calls in the README name real files, so their third word is not SCENE and they
        // are passed over. Only the lines written as a synopsis are compared.
        if (tool != "velmoran-cli" || scene != "SCENE")
            continue;
        // Cuts the comment off, together with the space before the number sign. Without a comment,
        // find gives npos and substr keeps the whole line; the next statement then removes the
        // spaces that lined the comments up.
        std::string synopsis = line.substr(0, line.find(" #"));
        synopsis.erase(synopsis.find_last_not_of(' ') + 1);
        // The help's "Usage:" line, joined where it is wrapped (continued lines are indented).
        std::istringstream help(RunCli({"help", command}).out);
        std::string usage, next;
        std::getline(help, usage);
        usage.erase(0, std::string("Usage: ").size());
        // Reading stops at the first line that is not indented by two spaces. Each continued line
        // loses its indent and is joined with a single space, so the result can be compared with a
        // README line that is not wrapped.
        while (std::getline(help, next) && next.rfind("  ", 0) == 0)
            usage += " " + next.substr(next.find_first_not_of(' '));
        EXPECT_EQ(synopsis, usage) << command;
        ++compared;
    }
    // Without this count the test would also pass if the README changed its format and no line was
    // compared at all.
    EXPECT_GE(compared, 8u);
}

// The scene itself as --output, by its name, through a hard link or a symbolic link.
TEST_F(CliTest, AnOutputThatIsTheSceneIsRefused) {
    // Both links lead to the same file under another name, so comparing paths as text would not
    // find them. The refusal has to rest on which file the path leads to.
    std::filesystem::create_hard_link(scene_, dir_.path("hard.bin"));
    std::filesystem::create_symlink(scene_, dir_.path("soft.bin"));
    for (const std::string& name : {"scene2.bin", "hard.bin", "soft.bin"}) {
        const std::string out = dir_.path(name);
        for (const auto& args : std::vector<std::vector<std::string>>{
                 {"export", scene_, "--category", "objects", "--index", "0", "--output", out},
                 {"save", scene_, "--output", out},
                 {"rename", scene_, "--category", "objects", "--index", "0", "--prefix", "X",
                  "--output", out},
                 {"draw-distance", scene_, "9", "--output", out},
             }) {
            // Exporting is the worst of these: it would replace a whole scene by a single record.
            // The refusal counts as a usage error, and the scene is compared after each run so
            // that the command at fault is named.
            Result r = RunCli(args);
            EXPECT_EQ(r.code, 2) << args[0] << " " << name << ": " << r.err;
            EXPECT_NE(r.err.find("is the scene file itself"), std::string::npos) << r.err;
            EXPECT_EQ(dir_.Read("scene2.bin"), bytes_) << args[0] << " " << name;
        }
    }
    // The link itself must survive too: a save that renames a finished file over its target would
    // have put a plain file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.path("soft.bin")));
}

// A full standard output is an error, not a truncated success.
TEST_F(CliTest, AFailedWriteToStandardOutputFails) {
    // /dev/full accepts being opened and then fails each write with "no space left", which makes a
    // full disk without filling one. It is a Linux device, so the test is skipped where it does
    // not exist.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The four runs cover long and short output, a single value and the help text. A short text
    // may sit in a buffer until the program ends, so the error has to be noticed at the final
    // flush as well.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"dump", scene_}, {"list", scene_}, {"draw-distance", scene_}, {"--help"}}) {
        Result r = RunCli(args, "/dev/full");
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err, "velmoran-cli: standard output: Disk full\n") << args[0];
    }
}

// A scene that cannot be read prints nothing, however far the reading got.
TEST_F(CliTest, NothingIsPrintedForASceneThatDoesNotOpen) {
    // The surplus byte comes after all records, so the reader has seen the whole scene before it
    // fails. A command that printed while it was reading would have written its output by then.
    std::string bad = bytes_ + "\x51";  // one byte after the last init script
    dir_.Write("bad.bin", bad);
    const std::string path = dir_.path("bad.bin");
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", path},
                                               {"dump", path},
                                               {"check", path},
                                               {"draw-distance", path},
                                               {"export", path, "--category", "objects", "--index",
                                                "0", "--output", dir_.path("x.dnc")}}) {
        Result r = RunCli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(r.err, "velmoran-cli: " + path + ": Read beyond end of file\n") << args[0];
    }
    // The export in the list must not leave an output file either, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir_.path("x.dnc")));
}

// Errors while writing an output name the output, not the scene.
TEST_F(CliTest, OutputErrorsNameTheOutput) {
    // The folder does not exist, so the output cannot be created although the scene itself reads
    // well. For the import, the thing at fault is the exchange file that is not there.
    const std::string out = dir_.path("no-such-folder/out");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"export", scene_, "--category", "objects", "--index", "0", "--output", out},
             {"save", scene_, "--output", out},
             {"import", scene_, dir_.path("missing.dnc")}}) {
        Result r = RunCli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        // The scene's path may appear elsewhere in the text, but not as the subject directly after
        // the tool's name, where it would send the user to the wrong file.
        EXPECT_EQ(r.err.find("velmoran-cli: " + scene_), std::string::npos) << r.err;
    }
    Result r = RunCli({"import", scene_, dir_.path("missing.dnc")});
    EXPECT_EQ(r.err, "velmoran-cli: " + dir_.path("missing.dnc") + ": File not found\n");
}

// An allocation that fails is "Out of memory", exit 1, with nothing written: here the one
// object of a sparse scene file is larger than the address space the tool may use.
TEST_F(CliTest, AnAllocationThatFailsIsOutOfMemory) {
#ifdef VELMORAN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
    // 512 MiB of tail against the limit of 256 MiB passed below: the record cannot fit whatever
    // else the tool needs, so the result does not hang on a few megabytes more or less.
    const uint64_t tail = 512u << 20;
    // Writes the start of the object by hand, without its tail. The chunk size is 13 + tail: 6
    // bytes of object framing, 6 of name framing and a name of one zero byte, whose chunk size is
    // therefore 7. The section size stays 0, which reading does not mind.
    std::string head = testing::HeaderBytes() + ByteBuilder()
                                                    .section(kObjectsSectionTag, 0)
                                                    .u16(kObjectTag)
                                                    .u32(static_cast<uint32_t>(13 + tail))
                                                    .u16(0x10)
                                                    .i32(7)
                                                    .u8(0)
                                                    .str();
    dir_.Write("huge.bin", head);
    // Growing the file adds a hole that reads as zeros but takes up hardly any disk space. The
    // hole is the object's tail.
    std::filesystem::resize_file(dir_.path("huge.bin"), head.size() + tail);
    {
        // The two remaining sections are appended behind the hole. A size of 6 is the framing
        // alone, a section without records. The inner block closes the stream, so the bytes are in
        // the file before the tool opens it.
        std::ofstream end(dir_.path("huge.bin"), std::ios::binary | std::ios::app);
        end << ByteBuilder()
                   .section(kDefinitionsSectionTag, 6)
                   .section(kInitScriptsSectionTag, 6)
                   .str();
    }
    const std::string huge = dir_.path("huge.bin");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"save", huge, "--output", dir_.path("out.bin")}, {"list", huge}, {"dump", huge}}) {
        Result r = RunCli(args, "", 256u << 20);
        EXPECT_EQ(r.code, 1) << args[0];
        // The exact message shows that the failure was caught and reported by the tool, and the
        // exit code 1 that it was not ended by a signal.
        EXPECT_EQ(r.err, "velmoran-cli: " + huge + ": Out of memory\n") << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path("out.bin")));
}

// Reading commands open the scene read-only, so they work on a read-only file.
TEST_F(CliTest, ReadingCommandsWorkOnAReadOnlyScene) {
    std::filesystem::permissions(scene_, std::filesystem::perms::owner_read);
    EXPECT_EQ(RunCli({"list", scene_}).code, 0);
    EXPECT_EQ(RunCli({"dump", scene_}).code, 0);
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);
    EXPECT_EQ(RunCli({"draw-distance", scene_}).out, "500\n");
    EXPECT_EQ(RunCli({"export", scene_, "--category", "other", "--index", "0", "--output",
                      dir_.path("uv.dnc")})
                  .code,
              0);
    // An exported record is the chunk with the same bytes as in the scene, with nothing added
    // around it.
    EXPECT_EQ(dir_.Read("uv.dnc"), ByteBuilder().uvScrolling(Name("uv")).str());
    EXPECT_EQ(RunCli({"show", scene_, "--category", "other", "--index", "0"}).code, 0);
    EXPECT_EQ(RunCli({"diff", scene_, scene_}).code, 0);
    // For a copy the read-only scene is the source. The target is changed in place, so it has to
    // be a separate file that can be written.
    dir_.Write("other.bin", bytes_);
    EXPECT_EQ(
        RunCli({"copy", scene_, dir_.path("other.bin"), "--category", "objects", "--index", "1"})
            .code,
        0);
}

// With --output the scene is only read: a scene the user may only read will do. As root the
// commands run as another user, for whom the scene is read-only.
TEST_F(CliTest, ChangingCommandsWithOutputNeedOnlyReadAccessToTheScene) {
    const uid_t nobody = 65534;
    // Root passes over file permissions, so a read-only scene would prove nothing for it. The tool
    // then runs as user 65534; a test run by an ordinary user already has the limits it needs.
    const bool root = geteuid() == 0;
    // Others may create files in the folder, which the outputs need, but the sticky bit keeps them
    // from removing or renaming files that belong to someone else. So the other user cannot
    // replace the scene by renaming a new file over it.
    std::filesystem::permissions(dir_.path(""),
                                 std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    std::filesystem::permissions(scene_, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    dir_.Write("tree.dnc", ByteBuilder().object(Name("tree"), "T1", true).str());
    std::filesystem::permissions(dir_.path("tree.dnc"), std::filesystem::perms::all);
    // The commands end with a bare "--output", to which the loop adds a path of its own for each
    // of them, out0.bin to out3.bin.
    const std::vector<std::vector<std::string>> commands = {
        {"save", scene_, "--output"},
        {"import", scene_, dir_.path("tree.dnc"), "--output"},
        {"rename", scene_, "--category", "objects", "--index", "0", "--prefix", "X", "--output"},
        {"draw-distance", scene_, "7", "--output"},
    };
    int n = 0;
    for (auto args : commands) {
        const std::string out = dir_.path("out" + std::to_string(n++) + ".bin");
        args.push_back(out);
        // A user of 0 tells RunCli not to switch, which is what a test run without root must do,
        // since it could not switch anyway.
        Result r = RunCli(args, "", 0, root ? nobody : 0);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        EXPECT_TRUE(std::filesystem::exists(out)) << args[0];
        // The scene stays untouched and cannot be written by that user.
        EXPECT_EQ(RunCli({"save", scene_}, "", 0, root ? nobody : 0).code, 1);
        EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
    }
    // out2.bin is the result of the third command, the rename, which shows that the output holds
    // the change and is not just a copy of the scene.
    EXPECT_EQ(RunCli({"list", dir_.path("out2.bin")}).out, "Xtree\n\xD0\xB4\xD0\xBE\xD0\xBC\n");
}

// Text for a name is written as given or not at all: a character the name code page cannot
// hold is a usage error that names it, checked before the scene is even opened.
TEST_F(CliTest, RenameRefusesTextTheNameCodePageCannotHold) {
    // The cases cover two kinds of refusal: valid characters that Windows-1251 has no byte for,
    // and bytes that are not UTF-8 at all. A surrogate such as ED A0 80 (U+D800) belongs to the
    // second kind, since UTF-8 does not allow it. The position in a message counts bytes from 0,
    // so 0xFF after "ok" is at 2.
    struct Case {
        const char* what;
        std::string option;
        std::string text;
        std::string err_has;
    } cases[] = {
        {"emoji", "--prefix", "\xF0\x9F\x98\x80",
         "cannot hold the character \"\xF0\x9F\x98\x80\" (U+1F600)"},
        {"CJK", "--postfix", "a\xE4\xB8\xAD", "(U+4E2D)"},
        {"a surrogate written as UTF-8", "--prefix", "\xED\xA0\x80", "not valid UTF-8: byte 0xED"},
        {"invalid UTF-8", "--prefix", "ok\xFF", "not valid UTF-8: byte 0xFF at position 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Running each case with a missing scene as well shows the order of the checks: if the
        // scene were opened first, the code would be 1 and the message about the file.
        for (const std::string& scene : {scene_, dir_.path("missing.bin")}) {
            Result r = RunCli(
                {"rename", scene, "--category", "objects", "--index", "0", c.option, c.text});
            EXPECT_EQ(r.code, 2) << r.err;
            EXPECT_NE(r.err.find(c.option + ": "), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
            // The code page is named only where it is the reason. For text that is not valid UTF-8
            // another code page would not help, so those cases are left out here.
            if (c.err_has.rfind("not valid", 0) != 0)
                EXPECT_NE(r.err.find("name code page Windows-1251"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
    // What the code page holds is written as it is: the euro sign is 0x88 in Windows-1251.
    ASSERT_EQ(RunCli({"rename", scene_, "--category", "objects", "--index", "0", "--prefix",
                      "\xE2\x82\xAC"})
                  .code,
              0);
    EXPECT_EQ(RunCli({"list", scene_}).out, "\xE2\x82\xACtree\n\xD0\xB4\xD0\xBE\xD0\xBC\n");
}

// --codepage reads the scene's names and writes typed text in the code page given; without
// it, in Windows-1251. The second object is named with the bytes E4 EE EC.
TEST_F(CliTest, TheCodePageOptionReadsAndWritesNamesInThatCodePage) {
    // Each row decodes the same three stored bytes under one code page. E4 is "д" in Windows-1251,
    // "ä" in 1252 and "δ" in 1253. The prefix is a character that becomes one byte of 0x80 or
    // above, so a wrong code page for writing shows in the file.
    const struct {
        std::vector<std::string> option;
        std::string listed;  // the second object's name
        std::string prefix;  // typed text and the bytes it is written as
        std::string prefix_bytes;
    } cases[] = {
        {{}, "дом", "Ж", "\xC6"},
        {{"--codepage", "1251"}, "дом", "Ж", "\xC6"},
        {{"--codepage", "1250"}, "äîě", "Ł", "\xA3"},
        {{"--codepage", "1252"}, "äîì", "é", "\xE9"},
        {{"--codepage", "1253"}, "δξμ", "Ω", "\xD9"},
        {{"--codepage", "1254"}, "äîì", "ş", "\xFE"},
        {{"--codepage", "1257"}, "äīģ", "ū", "\xFB"},
    };
    for (const auto& c : cases) {
        const std::string page = c.option.empty() ? "default" : c.option[1];
        SCOPED_TRACE(page);
        // The argument list is kept in a variable, because it is used again further down for the
        // renamed file with the same option.
        std::vector<std::string> list = {"list", scene_};
        list.insert(list.end(), c.option.begin(), c.option.end());
        Result r = RunCli(list);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "tree\n" + c.listed + "\n");

        std::vector<std::string> dump = {"dump", scene_};
        dump.insert(dump.end(), c.option.begin(), c.option.end());
        r = RunCli(dump);
        rapidjson::Document json;
        json.Parse(r.out.c_str());
        ASSERT_FALSE(json.HasParseError()) << r.err;
        const auto& object = json["objects"][1];
        // The names are always hex; as text only when a code page is asked for.
        EXPECT_STREQ(object["name"].GetString(), "e4eeec00");
        if (c.option.empty()) {
            EXPECT_FALSE(object.HasMember("nameText"));
        } else {
            EXPECT_EQ(object["nameText"].GetString(), c.listed);
        }

        const std::string out = dir_.path("renamed-" + page + ".bin");
        std::vector<std::string> rename = {"rename",   scene_, "--category", "objects",
                                           "--index",  "1",    "--prefix",   c.prefix,
                                           "--output", out};
        rename.insert(rename.end(), c.option.begin(), c.option.end());
        r = RunCli(rename);
        ASSERT_EQ(r.code, 0) << r.err;
        // Replaces the scene's path, the second argument, by the renamed file. Reading the name
        // back in the same code page must give the typed prefix before the old name.
        list[1] = out;
        EXPECT_EQ(RunCli(list).out, "tree\n" + c.prefix + c.listed + "\n");
        // Looks at the stored bytes, since the listing alone would also look right if writing and
        // reading shared the same mistake. The old name bytes must follow unchanged: the rename
        // adds to them and does not convert them.
        EXPECT_NE(dir_.Read("renamed-" + page + ".bin").find(c.prefix_bytes + "\xE4\xEE\xEC"),
                  std::string::npos);

        // An exported record holds the stored bytes, so the result must be the same whatever code
        // page is given.
        std::vector<std::string> exported = {"export",  scene_, "--category", "objects",
                                             "--index", "1",    "--output",   dir_.path("x.dnc")};
        exported.insert(exported.end(), c.option.begin(), c.option.end());
        r = RunCli(exported);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dir_.Read("x.dnc"), ByteBuilder().object(Name("\xE4\xEE\xEC"), "T2").str());
    }
}

// A code page that is no choice is a usage error; typed text is refused in the code page
// given, which the message names.
TEST_F(CliTest, TheCodePageOptionRefusesWhatIsNoChoice) {
    // "2" and "6" were once read as the second and sixth code page of the list.
    for (const char* number : {"1255", "437", "0", "2", "6", "", "cp1252", "65001"}) {
        for (const char* command : {"list", "dump"}) {
            Result r = RunCli({command, scene_, "--codepage", number});
            EXPECT_EQ(r.code, 2) << command << " " << number;
            EXPECT_NE(r.err.find("--codepage"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    // Windows-1252 has no Cyrillic letters, so the first letter of the prefix already fails, and
    // it is the one the message shows.
    Result r = RunCli({"rename", scene_, "--category", "objects", "--index", "0", "--prefix", "Дом",
                       "--codepage", "1252"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--prefix: The name code page Windows-1252 cannot hold the character "
                         "\"Д\" (U+0414)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
}

TEST_F(CliTest, ExportImportRenameAndDrawDistanceChangeTheScene) {
    ASSERT_EQ(RunCli({"export", scene_, "--category", "objects", "--index", "0", "--output",
                      dir_.path("tree.dnc")})
                  .code,
              0);
    EXPECT_EQ(dir_.Read("tree.dnc"), ByteBuilder().object(Name("tree"), "T1", true).str());
    // An import appends the records to the end of their category, so "tree" appears a second time,
    // after the two objects the scene had.
    ASSERT_EQ(
        RunCli({"import", scene_, dir_.path("tree.dnc"), "--output", dir_.path("out.bin")}).code,
        0);
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);  // --output leaves the scene alone
    EXPECT_EQ(RunCli({"list", dir_.path("out.bin")}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\ntree\n");
    EXPECT_EQ(RunCli({"check", dir_.path("out.bin")}).code, 0);

    // Renames two records in one run. Prefix and postfix go around the old name, so "tree" becomes
    // "дtree_x" and "дом" becomes "ддом_x".
    ASSERT_EQ(RunCli({"rename", scene_, "--category", "objects", "--index", "0,1", "--prefix",
                      "\xD0\xB4", "--postfix", "_x"})
                  .code,
              0);
    EXPECT_EQ(RunCli({"list", scene_}).out, "\xD0\xB4tree_x\n\xD0\xB4\xD0\xB4\xD0\xBE\xD0\xBC_x\n");
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);

    ASSERT_EQ(RunCli({"draw-distance", scene_, "--", "-0,25", "--decimal-separator", ","}).code,
              2);  // options after "--" are values
    // With the separator option placed before "--", the value after it may begin with a minus sign
    // without being read as an option. The two reads that follow show that the separator is a
    // matter of input and output only: one stored value prints as -0.25 or as -0,25.
    ASSERT_EQ(RunCli({"draw-distance", scene_, "--decimal-separator", ",", "--", "-0,25"}).code, 0);
    EXPECT_EQ(RunCli({"draw-distance", scene_}).out, "-0.25\n");
    EXPECT_EQ(RunCli({"draw-distance", scene_, "--decimal-separator", ","}).out, "-0,25\n");
}

// Starts six renames of the same record at once and then reads the name. It forks by itself
// instead of using RunCli, which waits for its process to end and would run them one after
// another.
TEST_F(CliTest, ChangingCommandsAtOnceEachLandTheirChange) {
    // Each waits for the scene's lock until the one before has saved, so no change is lost.
    const std::string prefixes = "abcdef";
    std::vector<pid_t> children;
    for (char prefix : prefixes) {
        // The arguments are built before the fork, so the child has only to collect pointers to
        // them and start the tool.
        std::vector<std::string> full = {VELMORAN_CLI, "rename",   scene_,
                                         "--category", "objects",  "--index",
                                         "0",          "--prefix", std::string(1, prefix)};
        pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv;
            for (auto& a : full)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    // Collects all children before the scene is read. A rename that is still running could
    // otherwise change the file between the checks, and the exit codes show that none of them gave
    // up on the lock.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Six one-letter prefixes and "tree" make 10 characters. The order of the letters depends on
    // which process got the lock first, for example "fbadcetree", so they are sorted before the
    // comparison. A lost change would leave a letter out and move "tree" forward.
    const std::string first = RunCli({"list", scene_}).out.substr(0, prefixes.size() + 4);
    std::string got = first.substr(0, prefixes.size());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, prefixes) << first;
    EXPECT_EQ(first.substr(prefixes.size()), "tree");
    EXPECT_EQ(RunCli({"check", scene_}).code, 0);
}

// The last line on standard error.
std::string LastLine(const std::string& err) {
    // Takes off one final newline and returns what follows the last remaining one: "a\nb\n" gives
    // "b". When there is none, find_last_of gives npos, and npos + 1 wraps to 0, so a single line
    // comes back whole.
    std::string text = err;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
}

// An import where one file fails imports none: the scene keeps its bytes and its inode (an
// editor holding it sees no change on disk), and an --output is not made.
TEST_F(CliTest, AnImportWhereOneFileFailsWritesNothing) {
    dir_.Write("good.dnc", ByteBuilder().object(Name("tree"), "T1", true).str());
    dir_.Write("scene.dnc", bytes_);  // a scene saved as an exchange file
    dir_.Write("empty.dnc", "");
    const std::string good = dir_.path("good.dnc");
    const std::string scene_dnc = dir_.path("scene.dnc");
    // A file that fails stands before and after a good one, so the outcome cannot depend on
    // whether a good file was already taken in when the other one failed.
    const struct {
        std::vector<std::string> files;
        std::string last_line;
    } cases[] = {
        {{scene_dnc}, scene_dnc + ": Not an exchange file"},
        {{good, scene_dnc}, scene_dnc + ": Not an exchange file"},
        {{scene_dnc, good}, scene_dnc + ": Not an exchange file"},
        {{good, dir_.path("empty.dnc")}, dir_.path("empty.dnc") + ": Read beyond end of file"},
    };
    struct stat before {};
    ASSERT_EQ(::stat(scene_.c_str(), &before), 0);
    for (const auto& c : cases) {
        for (bool output : {false, true}) {
            std::vector<std::string> args = {"import", scene_};
            args.insert(args.end(), c.files.begin(), c.files.end());
            if (output)
                args.insert(args.end(), {"--output", dir_.path("out.bin")});
            SCOPED_TRACE(::testing::PrintToString(args));
            Result r = RunCli(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(LastLine(r.err), "velmoran-cli: " + c.last_line);
            EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
            struct stat after {};
            ASSERT_EQ(::stat(scene_.c_str(), &after), 0);
            // The inode would change if a new file were renamed over the scene, and the
            // modification time if it were written in place. Comparing both, in addition to the
            // bytes, shows that not even the same content was written again.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            EXPECT_FALSE(std::filesystem::exists(dir_.path("out.bin")));
        }
    }
}

// Exchange files too large to read whole under a cap on the tool's memory: one of another
// kind or longer than a scene can hold is refused before it is read; a good one is read once,
// straight into the document, within its size + 40 MB.
TEST_F(CliTest, LargeExchangeFilesUnderAMemoryCap) {
#ifdef VELMORAN_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
#endif
    // Writes the given start and extends the file to the full size with a hole. Files of several
    // gigabytes can be made in an instant this way, and whatever lies beyond the start reads as
    // zeros.
    const auto sparse = [&](const std::string& name, const std::string& start, uint64_t size) {
        dir_.Write(name, start);
        std::filesystem::resize_file(dir_.path(name), size);
        return dir_.path(name);
    };
    // 2 GiB of zeros has no valid tag at its start, so the tool has to see from the first bytes
    // that it is no exchange file. Under the cap of 104 MiB it could not read the whole file
    // first.
    const std::string zeros = sparse("zeros.dnc", "", uint64_t{2} << 30);
    const std::string huge =
        sparse("huge.dnc", ByteBuilder().object(Name("o"), "t").str(), uint64_t{5} << 30);
    constexpr uint32_t kBig = 64u << 20;
    std::string big_start = ByteBuilder().object(Name("big"), "t").str();
    // The size field follows the 2-byte tag. Setting it to the length of the file makes the whole
    // file one valid object, whose tail is mostly the hole.
    StoreU32(reinterpret_cast<uint8_t*>(big_start.data()) + 2, kBig);  // size: the file's length
    const std::string big = sparse("big.dnc", big_start, kBig);
    // 64 MiB for the file and 40 MiB for the rest. A second copy of the record in memory would
    // need 128 MiB and go past the cap, so the import succeeds only if the data is held once.
    const rlim_t cap = kBig + (40u << 20);

    Result r = RunCli({"import", scene_, zeros}, "", cap);
    EXPECT_EQ(r.err, "velmoran-cli: " + zeros + ": Not an exchange file\n");
    r = RunCli({"import", scene_, huge}, "", cap);
    EXPECT_EQ(r.err, "velmoran-cli: " + huge +
                         ": Too large for a scene: an exchange file holds at most 4294967295 "
                         "bytes\n");
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
    r = RunCli({"import", scene_, big, "--output", dir_.path("out.bin")}, "", cap);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RunCli({"list", dir_.path("out.bin")}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\nbig\n");
    // The imported chunk is added as it is and the sections' framing is there already, so the
    // output grows by exactly the 64 MiB of the file.
    EXPECT_EQ(std::filesystem::file_size(dir_.path("out.bin")), bytes_.size() + kBig);
}

// A read that fails on a scene for which an interrupted save in place left a copy names the
// copy: beside the scene, or in the user's backup folder, made of this same file and whole. A
// copy that the kill cut short is never named.
TEST_F(CliTest, AFailedReadNamesTheCopyAnInterruptedSaveLeft) {
    testing::UserBackupFolder backups;
    // Half of the scene stands for what an interrupted save in place leaves behind: the file
    // exists, but reading it runs past its end.
    dir_.Write("scene2.bin", bytes_.substr(0, bytes_.size() / 2));  // cut off by the kill
    Env& env = *Env::Default();
    {
        // This copy gets only a third of the bytes and is not passed to KeepBackup, as when the
        // process ends while the copy is still being written. The block ends its life before the
        // tool runs.
        std::unique_ptr<File> partial = env.CreateBackupBeside(scene_);
        partial->Write(bytes_.data(), bytes_.size() / 3);
    }
    EXPECT_EQ(LastLine(RunCli({"check", scene_}).err),
              "velmoran-cli: " + scene_ + ": Read beyond end of file");
    BackupHasher hasher;
    hasher.Add(bytes_.data(), bytes_.size());
    // Does what a save does before it writes in place: creates the copy, fills it, and marks it as
    // complete with its size and hash while it is still open. The path that KeepBackup returns is
    // the one to expect in messages, and it need not be the one the file was created under.
    const auto make_copy = [&](bool beside) {
        std::unique_ptr<File> file =
            beside ? env.CreateBackupBeside(scene_) : env.CreateBackupInUserFolder(scene_);
        file->Write(bytes_.data(), bytes_.size());
        std::string kept = env.KeepBackup(file->Path(), {bytes_.size(), hasher.Hash()});
        file->Close();
        return kept;
    };
    const std::string in_user_folder = make_copy(false);
    const std::string beside = make_copy(true);
    // The two entries are the scene and the whole copy beside it; the copy in the user's folder is
    // elsewhere. A third entry would be the partial copy.
    EXPECT_EQ(dir_.List().size(), 2u) << "the partial copy stayed";
    for (const std::string& copy : {beside, in_user_folder}) {
        SCOPED_TRACE(copy);
        // While both copies exist, the one beside the scene is named. It is removed before the
        // second pass, so that the tool has to fall back on the one in the user's folder.
        if (copy == in_user_folder)
            std::filesystem::remove(beside);
        for (const char* command : {"check", "list", "dump"}) {
            Result r = RunCli({command, scene_});
            EXPECT_EQ(r.code, 1) << command;
            EXPECT_TRUE(EndsWith(LastLine(r.err),
                                 ": a copy of the scene before the interrupted save is at " + copy))
                << command << ": " << r.err;
        }
        // A command that changes the scene has to read it first, so it fails in the same way and
        // gives the same hint.
        Result r = RunCli({"save", scene_});
        EXPECT_TRUE(EndsWith(LastLine(r.err),
                             ": a copy of the scene before the interrupted save is at " + copy))
            << r.err;
    }
    // Another file of the same name elsewhere has no copy.
    std::filesystem::create_directory(dir_.path("other"));
    dir_.Write("other/scene2.bin", "cut");
    Result r = RunCli({"check", dir_.path("other/scene2.bin")});
    EXPECT_EQ(LastLine(r.err),
              "velmoran-cli: " + dir_.path("other/scene2.bin") + ": Read beyond end of file");
}

// As a user who may write the scene but not its folder (so neither a temporary file nor a
// copy beside it can be made), a change is written in place after a copy in the user's
// backup folder, which goes once the save is done; without any place for a copy the save is
// refused and the scene keeps its bytes.
TEST_F(CliTest, InPlaceSaveInAFolderTheUserMayNotWriteKeepsItsCopyInTheUserFolder) {
    // Needs a scene that its user may write inside a folder the user may not. Only root can set
    // the files up and then start the tool as someone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as another user";
    const uid_t nobody = 65534;
    testing::UserBackupFolder backups;
    // Two levels above the backup folder. Opening it to everyone lets the other user reach and
    // fill the backup folder; closing it to others later takes that place away.
    const std::filesystem::path cache =
        std::filesystem::path(backups.path()).parent_path().parent_path();
    std::filesystem::permissions(cache, std::filesystem::perms::all);
    // Others may list and enter the folder but not create files in it, which rules out both a
    // temporary file to rename and a copy beside the scene. The scene itself is opened to writing
    // by all, so writing in place is the one way left.
    std::filesystem::permissions(dir_.path(""), std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    std::filesystem::permissions(
        scene_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_write);
    const std::vector<std::string> rename = {"rename",  scene_, "--category", "objects",
                                             "--index", "0",    "--prefix",   "X"};
    Result r = RunCli(rename, "", 0, nobody);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(RunCli({"list", scene_}).out, "Xtree\n\xD0\xB4\xD0\xBE\xD0\xBC\n");
    // The folder exists although it is empty, which shows that a copy was placed there during the
    // save and removed afterwards.
    EXPECT_TRUE(std::filesystem::is_directory(backups.path()));
    EXPECT_EQ(backups.List(), std::vector<std::string>{}) << "the copy was left behind";
    EXPECT_EQ(dir_.List(), std::vector<std::string>{"scene2.bin"});

    const std::string saved = dir_.Read("scene2.bin");
    // Now the folder is closed to the other user and HOME is pointed at it as well, so a place
    // derived from the home folder is out of reach too. With no place for a copy, the tool has to
    // refuse before it touches the scene.
    std::filesystem::permissions(cache, std::filesystem::perms::owner_all);  // root's alone
    ::setenv("HOME", cache.c_str(), 1);
    r = RunCli(rename, "", 0, nobody);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(EndsWith(LastLine(r.err),
                         "no copy of its old content could be kept beside it "
                         "or in the user's backup folder (File access denied); "
                         "nothing was written"))
        << r.err;
    EXPECT_EQ(dir_.Read("scene2.bin"), saved);
}

// --output and a file of an export into a folder take the same exclusive lock as a save in
// place: while another program holds it, the tool waits (saying so once a second has passed)
// and writes only after it is let go.
TEST_F(CliTest, OutputWaitsForTheLockOfItsTarget) {
    std::filesystem::create_directory(dir_.path("exports"));
    // written is the content expected once the lock is free. The export needs --force because the
    // target already exists; without it the run would end with an error and not wait.
    const struct {
        std::string target;
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {dir_.path("out.bin"), {"save", scene_, "--output", dir_.path("out.bin")}, bytes_},
        {dir_.path("exports/tree.dnc"),
         {"export", scene_, "--category", "objects", "--index", "0", "--output-dir",
          dir_.path("exports"), "--force"},
         ByteBuilder().object(Name("tree"), "T1", true).str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::ofstream(c.target, std::ios::binary) << "another program's result";
        // flock ties the lock to the open file, which a forked child shares. O_CLOEXEC closes the
        // child's descriptor when the tool starts; otherwise the tool would keep the lock alive
        // itself and go on waiting after the test has closed its own.
        const int held = ::open(c.target.c_str(), O_RDONLY | O_CLOEXEC);  // not the tool's own
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        Result r{};
        // RunCli returns only when the tool has ended, and the tool cannot end while the lock is
        // held, so the call runs in a thread of its own. r belongs to that thread until join; the
        // test reads it only after that.
        std::thread tool([&] { r = RunCli(c.args); });
        // Half a second more than the one second after which the tool says that it waits, so the
        // message is due before the lock is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto read = [&] {
            std::ifstream in(c.target, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Read without taking the lock, which flock permits since it binds only programs that ask
        // for it. The old text must be complete: the target may not even be emptied before the
        // lock is held.
        EXPECT_EQ(read(), "another program's result") << "written under another's lock";
        ::close(held);
        tool.join();
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read(), c.written);
        // Compares the whole text, so the notice must appear exactly once and nothing may be added
        // to it.
        EXPECT_EQ(r.err, "velmoran-cli: waiting for " + c.target +
                             ": another program is saving it\u2026\n");
    }
}

// The record commands: delete, copy, export into a folder, show and diff.

TEST_F(CliTest, DeleteRemovesRecordsAndTheirLengthFromRootSize) {
    // left is the listing of the same category afterwards. Positions refer to the scene as it was
    // before the command, so "1,0" removes both objects, whatever the order in which they are
    // given.
    const struct {
        const char* category;
        const char* indexes;
        const char* left;
    } cases[] = {
        {"objects", "0", "\xD0\xB4\xD0\xBE\xD0\xBC\n"},
        {"objects", "1", "tree\n"},
        {"objects", "1,0", ""},
        {"definitions", "0", ""},
        {"other", "0", ""},
        {"init-scripts", "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.indexes);
        // The delete works in place, so each case starts from a freshly written scene.
        dir_.Write("scene2.bin", bytes_);
        Result r = RunCli({"delete", scene_, "--category", c.category, "--index", c.indexes});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(RunCli({"list", scene_, "--category", c.category}).out, c.left);
        EXPECT_EQ(RunCli({"check", scene_}).out, "");  // rootSize is the file's length again
    }
    dir_.Write("scene2.bin", bytes_);
    // Outside the category, given twice, one good and one bad position, and empty. The mixed case
    // must not remove record 0; the comparison with bytes_ below covers these runs together with
    // the one that has an output.
    for (const char* bad : {"2", "0,0", "0,2", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunCli({"delete", scene_, "--category", "objects", "--index", bad}).code, 2);
    }
    EXPECT_EQ(RunCli({"delete", scene_, "--category", "objects", "--index", "0", "--output",
                      dir_.path("out.bin")})
                  .code,
              0);
    EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
    EXPECT_EQ(RunCli({"list", dir_.path("out.bin")}).out, "\xD0\xB4\xD0\xBE\xD0\xBC\n");
}

TEST_F(CliTest, CopyIsExportOfEachThenOneImportOfAll) {
    const std::string source = testing::SceneBytes(
        ByteBuilder().object(Name("a"), "1").object(Name("b"), "22", true).object(Name("c"), "3"),
        "", {}, ByteBuilder().initScript(Name("s"), "D"));
    dir_.Write("source.bin", source);
    for (const char* index : {"0", "1", "2"}) {
        ASSERT_EQ(RunCli({"export", dir_.path("source.bin"), "--category", "objects", "--index",
                          index, "--output", dir_.path(std::string(index) + ".dnc")})
                      .code,
                  0);
    }
    // The result the copy is measured against: records 0 and 2 exported one by one and then
    // imported together, in that order.
    ASSERT_EQ(RunCli({"import", scene_, dir_.path("0.dnc"), dir_.path("2.dnc"), "--output",
                      dir_.path("imported.bin")})
                  .code,
              0);
    std::filesystem::permissions(dir_.path("source.bin"), std::filesystem::perms::owner_read);
    // The positions are given as "2,0", but the result has to equal an import of 0 and then 2. The
    // records therefore arrive in the order they have in the source, not in the order of the
    // option. The source has been made read-only, so it may be opened for reading only.
    Result r = RunCli({"copy", dir_.path("source.bin"), scene_, "--category", "objects", "--index",
                       "2,0", "--output", dir_.path("copied.bin")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(dir_.Read("copied.bin"), dir_.Read("imported.bin"));
    EXPECT_EQ(dir_.Read("source.bin"), source);

    // From the scene itself: its records again, at the end.
    ASSERT_EQ(RunCli({"copy", scene_, scene_, "--category", "objects", "--index", "0"}).code, 0);
    EXPECT_EQ(RunCli({"list", scene_}).out, "tree\n\xD0\xB4\xD0\xBE\xD0\xBC\ntree\n");
    EXPECT_EQ(RunCli({"check", scene_}).out, "");

    const std::string before = dir_.Read("scene2.bin");
    // The source has the positions 0 to 2, so 3 is just outside it, and "1,1" names one record
    // twice.
    for (const char* bad : {"3", "1,1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RunCli({"copy", dir_.path("source.bin"), scene_, "--category", "objects",
                          "--index", bad})
                      .code,
                  2);
    }
    Result missing =
        RunCli({"copy", dir_.path("none.bin"), scene_, "--category", "objects", "--index", "0"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(EndsWith(missing.err, "none.bin: File not found\n")) << missing.err;
    EXPECT_EQ(dir_.Read("scene2.bin"), before);
}

TEST_F(CliTest, ExportIntoAFolderNamesTheFilesAfterTheRecords) {
    // Names that cannot be used as file names as they are: two that differ only in case, one with
    // characters that are not allowed, an empty one, a device name reserved by Windows, and one
    // that ends in a dot.
    const std::string bytes = testing::SceneBytes(ByteBuilder()
                                                      .object(Name("Tree"), "1")
                                                      .object(Name("tree"), "2")
                                                      .object(Name("a/b?"), "3")
                                                      .object(Name(""), "4")
                                                      .object(Name("con"), "5")
                                                      .object(Name("\xE4\xEE\xEC."), "6"),
                                                  "", {}, "");
    dir_.Write("many.bin", bytes);
    const std::string scene = dir_.path("many.bin");
    std::filesystem::create_directory(dir_.path("out"));
    // The records are asked for backwards, yet record 0 gets "Tree.dnc" and record 1 "tree
    // (2).dnc". The numbers for equal names therefore follow the order in the scene, and the same
    // records give the same files however --index is written.
    Result r = RunCli({"export", scene, "--category", "objects", "--index", "5,4,3,2,1,0",
                       "--output-dir", dir_.path("out")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path("out")))
        files.push_back(entry.path().filename().string());
    // A directory is read in no fixed order. Sorting goes by bytes, so the capital T comes before
    // the underscore, and the Cyrillic name, whose first byte is D0, comes last.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Tree.dnc", "_con.dnc", "a_b_.dnc", "record-3.dnc",
                                               "tree (2).dnc", "\xD0\xB4\xD0\xBE\xD0\xBC_.dnc"}));
    EXPECT_EQ(dir_.Read("out/tree (2).dnc"), ByteBuilder().object(Name("tree"), "2").str());

    // An existing file: an error naming it, before anything is written; --force replaces.
    dir_.Write("out/Tree.dnc", "old");
    // Record 2's file is taken away so that its place is free while that of record 0 is occupied.
    // If it were written before the command failed, it would be there again.
    std::filesystem::remove(dir_.path("out/a_b_.dnc"));
    Result exists = RunCli({"export", scene, "--category", "objects", "--index", "0,2",
                            "--output-dir", dir_.path("out")});
    EXPECT_EQ(exists.code, 1);
    EXPECT_NE(exists.err.find(dir_.path("out/Tree.dnc")), std::string::npos) << exists.err;
    EXPECT_EQ(dir_.Read("out/Tree.dnc"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir_.path("out/a_b_.dnc")));
    ASSERT_EQ(RunCli({"export", scene, "--category", "objects", "--index", "0,2", "--output-dir",
                      dir_.path("out"), "--force"})
                  .code,
              0);
    EXPECT_EQ(dir_.Read("out/Tree.dnc"), ByteBuilder().object(Name("Tree"), "1").str());

    // Wrong uses of the two output options: several records into one file, neither option, both
    // options, a position outside the category, and an empty folder name.
    const std::vector<std::vector<std::string>> usage = {
        {"--index", "0,1", "--output", dir_.path("x.dnc")},
        {"--index", "0"},
        {"--index", "0", "--output", dir_.path("x.dnc"), "--output-dir", dir_.path("out")},
        {"--index", "9", "--output-dir", dir_.path("out")},
        {"--index", "0", "--output-dir", ""},
    };
    for (const auto& args : usage) {
        std::vector<std::string> full = {"export", scene, "--category", "objects"};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(RunCli(full).code, 2) << args.back();
    }
}

// A link planted at an export's name, dangling or not, a folder or a pipe there is refused
// before the first file is written, --force or not: nothing outside the folder is made or
// changed, and no other file of the export is written.
TEST_F(CliTest, ExportIntoAFolderNeverWritesThroughWhatIsNoPlainFile) {
    namespace fs = std::filesystem;
    fs::create_directory(dir_.path("outside"));
    dir_.Write("outside/victim.txt", "the victim");
    const std::string d2 = dir_.path("d2");
    // The second file of the export, after "tree.dnc".
    const std::string planted = d2 + "/\xD0\xB4\xD0\xBE\xD0\xBC.dnc";
    // The link targets are relative to the folder of the link, so they lead to "outside" next to
    // d2. The first one points to a file that does not exist and that writing through the link
    // would create; opening the pipe for writing would block, since nobody reads from it.
    const std::vector<std::function<void()>> plants = {
        [&] { fs::create_symlink("../outside/new.dnc", planted); },
        [&] { fs::create_symlink("../outside/victim.txt", planted); },
        [&] { fs::create_directory(planted); },
        [&] { ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0); },
    };
    for (size_t k = 0; k < plants.size(); ++k) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::to_string(k) + (force ? " --force" : ""));
            // d2 is built anew for each run, so what an earlier run might have written cannot
            // count for the next one.
            fs::remove_all(d2);
            fs::create_directory(d2);
            plants[k]();
            std::vector<std::string> args = {"export",  scene_, "--category",   "objects",
                                             "--index", "1,0",  "--output-dir", d2};
            if (force)
                args.push_back("--force");
            Result r = RunCli(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(LastLine(r.err), "velmoran-cli: " + planted +
                                           ": Not a plain file (a link, a folder, a pipe or a "
                                           "device): nothing is written over it");
            // The one entry is the planted thing. "tree.dnc" would have been written first and
            // would make it two, so the targets are all looked at before any writing starts.
            EXPECT_EQ(std::distance(fs::directory_iterator(d2), fs::directory_iterator()), 1);
            EXPECT_EQ(dir_.Read("outside/victim.txt"), "the victim");
            EXPECT_FALSE(fs::exists(dir_.path("outside/new.dnc")));
        }
    }
}

// Two exchange files of 2 GiB each would make a scene past 4 GiB - 1 bytes, which its 32-bit
// rootSize and section sizes cannot count: refused before either file is read, and the scene
// stays as it was.
TEST_F(CliTest, ImportThatWouldPassFourGibibytesIsRefusedBeforeReading) {
    // The files begin like a real exchange file, so their kind is no reason to refuse them. What
    // remains is the sum of the lengths.
    const std::string chunk = ByteBuilder().object(Name("big"), "x").str();
    for (const char* name : {"a.dnc", "b.dnc"}) {
        dir_.Write(name, chunk);
        std::filesystem::resize_file(dir_.path(name), uint64_t{2} << 30);  // sparse
    }
    for (const bool output : {false, true}) {
        std::vector<std::string> args = {"import", scene_, dir_.path("a.dnc"), dir_.path("b.dnc")};
        if (output) {
            args.push_back("--output");
            args.push_back(dir_.path("out.bin"));
        }
        Result r = RunCli(args);
        EXPECT_EQ(r.code, 1);
        // The two files alone make 2^32 = 4294967296 bytes, one more than the largest 32-bit
        // number, and the scene comes on top. The message gives that sum, so it has to be computed
        // in 64 bits.
        EXPECT_TRUE(
            EndsWith(LastLine(r.err), "Too large for a scene: the result would be " +
                                          std::to_string(bytes_.size() + (uint64_t{4} << 30)) +
                                          " bytes, more than 4294967295"))
            << r.err;
        EXPECT_EQ(dir_.Read("scene2.bin"), bytes_);
        EXPECT_FALSE(std::filesystem::exists(dir_.path("out.bin")));
    }
}

TEST_F(CliTest, ShowPrintsOneRecordAsDumpDoes) {
    rapidjson::Document dump;
    // The code page is passed here and to show alike, because the dump gives names as text only
    // when one is asked for; without it in both places the records could not be equal.
    dump.Parse(RunCli({"dump", scene_, "--codepage", "1251"}).out.c_str());
    // dump_key is the category's member name in the dump, which differs from the word on the
    // command line, as with "other" and "uvScrollings". chunk is the record as it is stored, from
    // which the expected length comes.
    const struct {
        const char* category;
        const char* dump_key;
        int index;
        std::string chunk;
        const char* name;
    } cases[] = {
        {"objects", "objects", 1, ByteBuilder().object(Name("\xE4\xEE\xEC"), "T2"),
         "\xD0\xB4\xD0\xBE\xD0\xBC"},
        {"definitions", "definitions", 0, ByteBuilder().definition(Name("def"), "D"), "def"},
        {"other", "uvScrollings", 0, ByteBuilder().uvScrolling(Name("uv")), "uv"},
        {"init-scripts", "initScripts", 0, ByteBuilder().initScript(Name("script"), "DATA"),
         "script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        Result r = RunCli({"show", scene_, "--category", c.category, "--index",
                           std::to_string(c.index), "--codepage", "1251"});
        ASSERT_EQ(r.code, 0) << r.err;
        rapidjson::Document json;
        json.Parse(r.out.c_str());
        ASSERT_FALSE(json.HasParseError()) << r.out;
        EXPECT_STREQ(json["category"].GetString(), c.category);
        EXPECT_EQ(json["index"].GetInt(), c.index);
        EXPECT_EQ(json["record"], dump[c.dump_key][c.index]);
        EXPECT_EQ(json["length"].GetUint64(), c.chunk.size());
        // Cuts the record out of the scene by the printed offset and compares the bytes, so the
        // offset must point to the start of the chunk, including its tag and size.
        EXPECT_EQ(bytes_.substr(json["offset"].GetUint64(), c.chunk.size()), c.chunk);
        EXPECT_STREQ(json["name"].GetString(), c.name);
    }
    // One position outside the category, then two positions: show prints a single record, so a
    // list is a usage error.
    EXPECT_EQ(RunCli({"show", scene_, "--category", "objects", "--index", "2"}).code, 2);
    EXPECT_EQ(RunCli({"show", scene_, "--category", "objects", "--index", "0,1"}).code, 2);
    EXPECT_EQ(RunCli({"show", dir_.path("none.bin"), "--category", "objects", "--index", "0"}).out,
              "");
}

TEST_F(CliTest, DiffPrintsOneLinePerDifferenceWithTheExitOfDiffAndCmp) {
    // Builds a scene from pairs of name and tail. The header from SceneBytes is replaced by one of
    // the same length with the wanted draw distance, given as the bits of a float: 0x43FA0000 is
    // 500 and 0xBE800000 is -0.25.
    auto scene = [](const std::vector<std::pair<std::string, std::string>>& objects,
                    uint32_t draw_distance = 0x43FA0000) {
        ByteBuilder chunks;
        for (const auto& [name, tail] : objects)
            chunks.object(Name(name), tail);
        std::string bytes = testing::SceneBytes(chunks, "", {}, "");
        std::string header = testing::HeaderBytes(0, draw_distance);
        return header + bytes.substr(header.size());
    };
    const std::string a = scene({{"a", "1"}, {"b\\\n", "2"}, {"\xE4\xEE\xEC", "3"}});
    dir_.Write("a.bin", a);
    // A line starts with + for added, - for removed and ~ for changed, then the category and the
    // position. A change in place gives the position in both files ("2 2"). Moving records without
    // changing them gives a single "order" line, and names are escaped as list does it.
    const struct {
        const char* what;
        std::string b;
        int code;
        std::string out;
    } cases[] = {
        {"equal", a, 0, ""},
        {"one added", scene({{"a", "1"}, {"b\\\n", "2"}, {"\xE4\xEE\xEC", "3"}, {"x", "4"}}), 1,
         "+ objects 3 x\n"},
        {"one removed, escaped", scene({{"a", "1"}, {"\xE4\xEE\xEC", "3"}}), 1,
         "- objects 1 b\\\\\\n\n"},
        {"one changed in place", scene({{"a", "1"}, {"b\\\n", "2"}, {"\xE4\xEE\xEC", "9"}}), 1,
         "~ objects 2 2 \xD0\xB4\xD0\xBE\xD0\xBC\n"},
        {"reordered", scene({{"b\\\n", "2"}, {"a", "1"}, {"\xE4\xEE\xEC", "3"}}), 1,
         "~ objects order\n"},
        {"draw distance", scene({{"a", "1"}, {"b\\\n", "2"}, {"\xE4\xEE\xEC", "3"}}, 0xBE800000), 1,
         "~ draw-distance 500 -0.25\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.Write("b.bin", c.b);
        Result r = RunCli({"diff", dir_.path("a.bin"), dir_.path("b.bin")});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // The shorter scene now comes first, so the record that was "removed" above counts as added,
    // with its position in the second scene.
    dir_.Write("b.bin", scene({{"a", "1"}, {"\xE4\xEE\xEC", "3"}}));
    EXPECT_EQ(RunCli({"diff", dir_.path("b.bin"), dir_.path("a.bin"), "--codepage", "1252"}).out,
              "+ objects 1 b\\\\\\n\n");

    dir_.Write("broken.bin", a.substr(0, 100));
    // Trouble gives 2, not 1, since 1 already means that the scenes differ; a script can then tell
    // "different" from "could not compare". This holds for scenes that cannot be read as well as
    // for wrong arguments.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"diff", dir_.path("a.bin"), dir_.path("broken.bin")},
             {"diff", dir_.path("none.bin"), dir_.path("a.bin")},
             {"diff", dir_.path("a.bin")},
             {"diff", dir_.path("a.bin"), dir_.path("a.bin"), "--codepage", "866"}}) {
        Result r = RunCli(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(r.out, "");
    }
    Result broken = RunCli({"diff", dir_.path("a.bin"), dir_.path("broken.bin")});
    EXPECT_TRUE(EndsWith(broken.err, "broken.bin: Read beyond end of file\n")) << broken.err;
}

// merge: the printed conflicts, the exit codes, what is saved and what is left alone.
TEST_F(CliTest, MergePrintsConflictsAndSavesOnlyWhenEachIsDecided) {
    // As in the diff test, but with the length of the scene passed to the header. The saved files
    // are compared byte by byte here, and a header without the right length would differ from what
    // the tool writes.
    auto scene = [](const std::vector<std::pair<std::string, std::string>>& objects,
                    uint32_t draw_distance = 0x43FA0000) {
        ByteBuilder chunks;
        for (const auto& [name, tail] : objects)
            chunks.object(Name(name), tail);
        std::string bytes = testing::SceneBytes(chunks, "", {}, "");
        std::string header =
            testing::HeaderBytes(static_cast<uint32_t>(bytes.size()), draw_distance);
        return header + bytes.substr(header.size());
    };
    const std::string base = scene({{"a", "1"}, {"b\\\n", "2"}, {"c", "3"}});
    // Together with the base, this sets up both kinds of conflict: the draw distance goes from 500
    // to 600 here and to 700 in other, and the record "b" gets the tail X here and Y there. The
    // record "d", added in other alone, is no conflict.
    const std::string both_changed = scene({{"a", "1"}, {"b\\\n", "X"}, {"c", "3"}}, 0x44160000);
    const std::string other =
        scene({{"a", "1"}, {"b\\\n", "Y"}, {"c", "3"}, {"d", "4"}}, 0x442F0000);
    const std::string conflicts = "! draw-distance 600 700\n! objects b\\\\\\n: changed in both\n";
    // code and saved follow from the flags: without a decision the run ends with 1 and the scene
    // stays as it was; with --ours or --theirs it ends with 0 and is saved. The conflicts are
    // printed even when a flag decides them. --ours still takes in "d", because it settles
    // conflicts only.
    const struct {
        const char* what;
        std::string scene;
        std::vector<std::string> flags;
        int code;
        std::string out;
        std::string saved;  // SCENE afterwards
    } cases[] = {
        {"no conflict",
         base,
         {},
         0,
         "",
         scene({{"a", "1"}, {"b\\\n", "Y"}, {"c", "3"}, {"d", "4"}}, 0x442F0000)},
        {"conflicts left", both_changed, {}, 1, conflicts, both_changed},
        {"--ours",
         both_changed,
         {"--ours"},
         0,
         conflicts,
         scene({{"a", "1"}, {"b\\\n", "X"}, {"c", "3"}, {"d", "4"}}, 0x44160000)},
        {"--theirs", both_changed, {"--theirs"}, 0, conflicts, other},
        {"--ours and --theirs", both_changed, {"--ours", "--theirs"}, 2, "", both_changed},
    };
    dir_.Write("base.bin", base);
    dir_.Write("other.bin", other);
    // BASE and OTHER are only read: read-only files do.
    std::filesystem::permissions(dir_.path("base.bin"), std::filesystem::perms::owner_read);
    std::filesystem::permissions(dir_.path("other.bin"), std::filesystem::perms::owner_read);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.Write("mine.bin", c.scene);
        std::vector<std::string> args = {"merge", dir_.path("mine.bin"), dir_.path("base.bin"),
                                         dir_.path("other.bin")};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        Result r = RunCli(args);
        // code is 1 when conflicts are left and 2 for wrong use, so this tells whether the scene
        // stayed as it was because of the conflicts or because of the arguments.
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(dir_.Read("mine.bin"), c.saved);
        EXPECT_EQ(dir_.Read("base.bin"), base);
        EXPECT_EQ(dir_.Read("other.bin"), other);
        // --output leaves SCENE alone and writes the same result, or none.
        std::filesystem::remove(dir_.path("out.bin"));
        // The first run may have saved into mine.bin, so the scene is written again before the
        // same merge is run with --output. out.bin from the case before has just been removed, or
        // its existence would prove nothing.
        dir_.Write("mine.bin", c.scene);
        args.insert(args.end(), {"--output", dir_.path("out.bin")});
        r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(dir_.Read("mine.bin"), c.scene);
        // The output file exists exactly when the merge was decided; a run that leaves conflicts
        // does not create it.
        EXPECT_EQ(std::filesystem::exists(dir_.path("out.bin")), c.code == 0);
        if (c.code == 0)
            EXPECT_EQ(dir_.Read("out.bin"), c.saved);
    }
    // The files have to be writable again, because below base.bin is the target of a merge and is
    // also written anew by the test.
    std::filesystem::permissions(dir_.path("base.bin"), std::filesystem::perms::owner_all);
    std::filesystem::permissions(dir_.path("other.bin"), std::filesystem::perms::owner_all);

    // The scene itself as BASE, and the result written over BASE: no lock waits for itself.
    dir_.Write("mine.bin", base);
    // With the scene as its own base, nothing counts as changed on this side, so every difference
    // in other is taken over and the result equals it.
    EXPECT_EQ(
        RunCli({"merge", dir_.path("mine.bin"), dir_.path("mine.bin"), dir_.path("other.bin")})
            .code,
        0);
    EXPECT_EQ(dir_.Read("mine.bin"), other);
    dir_.Write("mine.bin", base);
    // base.bin is read as an input and then replaced as the output of the same run. The scene
    // equals the base here too, so the result is again the other scene.
    EXPECT_EQ(RunCli({"merge", dir_.path("mine.bin"), dir_.path("base.bin"), dir_.path("other.bin"),
                      "--output", dir_.path("base.bin")})
                  .code,
              0);
    EXPECT_EQ(dir_.Read("base.bin"), other);
    dir_.Write("base.bin", base);

    // Inputs that cannot be read, usage errors: exit 2, nothing printed, SCENE untouched.
    dir_.Write("broken.bin", base.substr(0, 100));
    dir_.Write("mine.bin", base);
    // As with diff, scenes that cannot be read give 2, because 1 is the answer for conflicts that
    // are left. The runs cover a bad base, a missing other, a missing scene, too few arguments, an
    // empty output and a code page that is not offered.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"merge", dir_.path("mine.bin"), dir_.path("broken.bin"), dir_.path("other.bin")},
             {"merge", dir_.path("mine.bin"), dir_.path("base.bin"), dir_.path("none.bin")},
             {"merge", dir_.path("none.bin"), dir_.path("base.bin"), dir_.path("other.bin")},
             {"merge", dir_.path("mine.bin"), dir_.path("base.bin")},
             {"merge", dir_.path("mine.bin"), dir_.path("base.bin"), dir_.path("other.bin"),
              "--output", ""},
             {"merge", dir_.path("mine.bin"), dir_.path("base.bin"), dir_.path("other.bin"),
              "--codepage", "866"}}) {
        Result r = RunCli(args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(dir_.Read("mine.bin"), base);
    }
    Result broken =
        RunCli({"merge", dir_.path("mine.bin"), dir_.path("broken.bin"), dir_.path("other.bin")});
    // The message names the input at fault, not the scene that was to be changed; with three
    // inputs the user could not tell otherwise.
    EXPECT_TRUE(EndsWith(broken.err, "broken.bin: Read beyond end of file\n")) << broken.err;
}

}  // namespace
}  // namespace velmoran
