// The settings kept between runs, with a store in memory: the helpers read defaults from
// whatever a store holds or fails to give, and the recent scenes keep their rules through it.

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "editor/recent_scenes.h"
#include "editor/settings.h"
#include "editor/shown_text.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace velmoran {
namespace {

// A store that can be neither read nor written, as a registry key without access or an
// unreadable settings file.
class BrokenStore : public SettingsStore {
  public:
    std::optional<std::string> Read(const std::string&) override { throw Error("Access denied"); }
    void Write(const std::string&, const std::string&) override { throw Error("Access denied"); }
};

TEST(Settings, NumbersReadOnlyWhenWhole) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"1252", 1252},
        {"-7", -7},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12x", std::nullopt},
        {"0x10", std::nullopt},
        {"+1", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        MemorySettings store;
        store.values["n"] = c.text;
        EXPECT_EQ(ReadInt(store, "n"), c.value) << '"' << c.text << '"';
    }
    MemorySettings store;
    EXPECT_EQ(ReadInt(store, "n"), std::nullopt);
    ASSERT_TRUE(WriteInt(store, "n", -42));
    EXPECT_EQ(ReadInt(store, "n"), -42);
}

TEST(Settings, ListsRoundTripAndReadWhatADamagedListStillHolds) {
    MemorySettings store;
    const std::vector<std::string> texts = {"a", "", "with\nnewline", "/x/y"};
    ASSERT_TRUE(WriteTextList(store, "list", texts));
    EXPECT_EQ(ReadTextList(store, "list", 10), texts);
    EXPECT_EQ(ReadTextList(store, "list", 2), (std::vector<std::string>{"a", ""}));
    // A shorter list written over a longer one reads as the shorter.
    ASSERT_TRUE(WriteTextList(store, "list", {"b"}));
    EXPECT_EQ(ReadTextList(store, "list", 10), std::vector<std::string>{"b"});

    const struct {
        const char* what;
        std::map<std::string, std::string> values;
        std::vector<std::string> read;
    } cases[] = {
        {"no count", {{"list/1", "a"}}, {}},
        {"count no number", {{"list/count", "two"}, {"list/1", "a"}}, {}},
        {"negative count", {{"list/count", "-1"}, {"list/1", "a"}}, {}},
        {"count past the texts",
         {{"list/count", "2000000000"}, {"list/1", "a"}, {"list/3", "c"}},
         {"a", "c"}},
        {"a text missing", {{"list/count", "3"}, {"list/1", "a"}, {"list/3", "c"}}, {"a", "c"}},
    };
    for (const auto& c : cases) {
        MemorySettings damaged;
        damaged.values = c.values;
        EXPECT_EQ(ReadTextList(damaged, "list", 5), c.read) << c.what;
    }
}

TEST(Settings, AStoreThatFailsGivesDefaultsAndKeepsNothing) {
    BrokenStore store;
    EXPECT_EQ(ReadText(store, "k"), std::nullopt);
    EXPECT_EQ(ReadInt(store, "k"), std::nullopt);
    EXPECT_TRUE(ReadTextList(store, "k", 8).empty());
    EXPECT_EQ(ReadNameCodePage(store, "k"), NameCodePage::kSystemDefault);
    EXPECT_FALSE(WriteText(store, "k", "v"));
    EXPECT_FALSE(WriteTextList(store, "k", {"v"}));
    EXPECT_FALSE(WriteNameCodePage(store, "k", NameCodePage::k1252));
    EXPECT_TRUE(RecentScenes::Load(store).paths().empty());
    RecentScenes recent;
    recent.Add("/a/scene2.bin");
    EXPECT_FALSE(recent.Save(store));
    EXPECT_EQ(recent.paths().size(), 1u);
}

TEST(Settings, TheNameCodePageIsKeptByNumber) {
    MemorySettings store;
    for (NameCodePage page : kNameCodePages) {
        ASSERT_TRUE(WriteNameCodePage(store, "codePage", page));
        EXPECT_EQ(ReadNameCodePage(store, "codePage"), page);
    }
    EXPECT_EQ(store.values["codePage"], "1257");
    for (const char* damaged : {"1255", "", "x", "-1"}) {
        store.values["codePage"] = damaged;
        EXPECT_EQ(ReadNameCodePage(store, "codePage"), NameCodePage::kSystemDefault) << damaged;
    }
}

std::vector<std::string> Paths(const std::vector<std::string>& added) {
    RecentScenes recent;
    for (const auto& path : added)
        recent.Add(path);
    return recent.paths();
}

TEST(RecentScenes, MostRecentFirstEachFileOnceAtMostEight) {
    EXPECT_EQ(Paths({"/a/1.bin", "/a/2.bin", "/a/3.bin"}),
              (std::vector<std::string>{"/a/3.bin", "/a/2.bin", "/a/1.bin"}));
    // Opening a listed scene again moves it to the front; "." and ".." are taken out.
    EXPECT_EQ(Paths({"/a/1.bin", "/a/2.bin", "/a/./x/../1.bin"}),
              (std::vector<std::string>{"/a/1.bin", "/a/2.bin"}));
    EXPECT_EQ(Paths({"/a//1.bin", "/a/1.bin"}), std::vector<std::string>{"/a/1.bin"});
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("/s/" + std::to_string(i) + ".bin");
    const auto kept = Paths(ten);
    ASSERT_EQ(kept.size(), RecentScenes::kMaxCount);
    EXPECT_EQ(kept.front(), "/s/10.bin");
    EXPECT_EQ(kept.back(), "/s/3.bin");
#ifdef _WIN32
    EXPECT_EQ(Paths({"C:\\Games\\scene2.bin", "c:/games/SCENE2.BIN"}),
              std::vector<std::string>{"c:/games/SCENE2.BIN"});
    EXPECT_EQ(Paths({"C:\\Games\\maps\\..\\scene2.bin"}),
              std::vector<std::string>{"C:\\Games\\scene2.bin"});
#else
    EXPECT_EQ(Paths({"/games/scene2.bin", "/Games/scene2.bin"}).size(), 2u);
#endif
}

// A kept list of `count` scenes "/1", "/2", ...
std::map<std::string, std::string> Numbered(int count) {
    std::map<std::string, std::string> values = {{"recentScenes/count", std::to_string(count)}};
    for (int i = 1; i <= count; ++i)
        values["recentScenes/" + std::to_string(i)] = "/" + std::to_string(i);
    return values;
}

TEST(RecentScenes, KeptInTheStoreAndLoadedFromADamagedOne) {
    MemorySettings store;
    RecentScenes recent;
    for (const char* path : {"/a/1.bin", "/b/2.bin", "/c/3.bin"})
        recent.Add(path);
    ASSERT_TRUE(recent.Save(store));
    EXPECT_EQ(RecentScenes::Load(store).paths(), recent.paths());

    const struct {
        const char* what;
        std::map<std::string, std::string> values;
        std::vector<std::string> loaded;
    } cases[] = {
        {"empty store", {}, {}},
        {"count no number", {{"recentScenes/count", "lots"}, {"recentScenes/1", "/a.bin"}}, {}},
        {"an entry twice: the first stays",
         {{"recentScenes/count", "3"},
          {"recentScenes/1", "/a.bin"},
          {"recentScenes/2", "/b.bin"},
          {"recentScenes/3", "/a.bin"}},
         {"/a.bin", "/b.bin"}},
        {"empty and missing entries",
         {{"recentScenes/count", "4"}, {"recentScenes/1", ""}, {"recentScenes/4", "/d.bin"}},
         {"/d.bin"}},
        {"more than eight", Numbered(12), {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
        {"entries that cannot be paths",
         {{"recentScenes/count", "6"},
          {"recentScenes/1", "/a\nb.bin"},
          {"recentScenes/2", std::string("/a\0b.bin", 7)},
          {"recentScenes/3", "/" + std::string(kMaxPathBytes, 'x')},
          {"recentScenes/4", "/tab\t.bin"},
          {"recentScenes/5", "/" + std::string(kMaxPathBytes - 1, 'y')},
          {"recentScenes/6", "/\xFF\xFE.bin"}},
#ifdef _WIN32
         {"/" + std::string(kMaxPathBytes - 1, 'y')}},  // a Windows path is UTF-8
#else
         {"/" + std::string(kMaxPathBytes - 1, 'y'), "/\xFF\xFE.bin"}},  // a path is bytes
#endif
    };
    for (const auto& c : cases) {
        MemorySettings damaged;
        damaged.values = c.values;
        EXPECT_EQ(RecentScenes::Load(damaged).paths(), c.loaded) << c.what;
    }
}

#ifndef _WIN32
TEST(RecentScenes, CaptionsShowAsMuchOfTheFolderAsTellsScenesOfOneNameApart) {
    const struct {
        std::vector<std::string> added;  // oldest first
        std::vector<std::string> captions;
    } cases[] = {
        {{"/m/a.bin", "/m/b.bin"}, {"1 b.bin", "2 a.bin"}},
        {{"/games/city/scene2.bin", "/games/port/scene2.bin", "/x/other.bin"},
         {"1 other.bin", "2 scene2.bin — port", "3 scene2.bin — city"}},
        {{"/one/maps/scene2.bin", "/two/maps/scene2.bin"},
         {"1 scene2.bin — /two/maps", "2 scene2.bin — /one/maps"}},
        {{"/mods/a/maps/scene2.bin", "/mods/b/maps/scene2.bin", "/mods/c/scene2.bin"},
         {"1 scene2.bin — c", "2 scene2.bin — b/maps", "3 scene2.bin — a/maps"}},
        {{"/scene2.bin", "/top/scene2.bin"}, {"1 scene2.bin — /top", "2 scene2.bin — /"}},
        {{"/a/R&D.bin"}, {"1 R&D.bin"}},
        {{"/m/sub/../x.bin"}, {"1 x.bin"}},
        // Control characters are shown, never obeyed: no tab column, no second line.
        {{"/m/a\tb.bin", "/n\nq/x.bin", "/o/x.bin"},
         {"1 x.bin — /o", "2 x.bin — /n\\nq", "3 a\\tb.bin"}},
        // A long name or folder is shortened in the middle.
        {{"/" + std::string(200, 'f') + "/x.bin", "/y/x.bin",
          "/z/" + std::string(100, 'n') + ".bin"},
         {"1 " + std::string(31, 'n') + "…" + std::string(28, 'n') + ".bin", "2 x.bin — /y",
          "3 x.bin — /" + std::string(46, 'f') + "…" + std::string(48, 'f')}},
    };
    for (const auto& c : cases) {
        RecentScenes recent;
        for (const auto& path : c.added)
            recent.Add(path);
        const auto items = RecentSceneMenu(recent.paths());
        std::vector<std::string> captions;
        for (size_t i = 0; i < items.size(); ++i) {
            captions.push_back(items[i].caption);
            EXPECT_EQ(items[i].hint, VisibleText(recent.paths()[i]));
            EXPECT_EQ(items[i].path, recent.paths()[i]);
        }
        EXPECT_EQ(captions, c.captions);
    }
}

// A symbolic link to a scene, a linked folder on the way and "sub/.." give one entry, kept
// and shown as the file it resolves to.
TEST(RecentScenes, WaysToOneFileGiveOneEntry) {
    velmoran::testing::TempDir folder;
    std::filesystem::create_directories(folder.root() / "maps" / "sub");
    folder.Write("maps/scene2.bin", "x");
    std::filesystem::create_symlink(folder.root() / "maps" / "scene2.bin",
                                    folder.root() / "link.bin");
    std::filesystem::create_directory_symlink(folder.root() / "maps", folder.root() / "linked");
    const std::string real = ResolvedScenePath(folder.path("maps/scene2.bin"));
    RecentScenes recent;
    for (const char* way : {"maps/scene2.bin", "link.bin", "linked/scene2.bin",
                            "maps/sub/../scene2.bin", "linked/./sub/../scene2.bin"}) {
        const std::string resolved = ResolvedScenePath(folder.path(way));
        EXPECT_EQ(resolved, real) << way;
        recent.Add(resolved);
    }
    EXPECT_EQ(recent.paths(), std::vector<std::string>{real});
    EXPECT_EQ(RecentSceneMenu(recent.paths()).front().caption, "1 scene2.bin");
    // A path that does not exist (any more) is kept as far as it can be resolved.
    EXPECT_EQ(ResolvedScenePath(folder.path("linked/gone/../x.bin")),
              ResolvedScenePath(folder.path("maps")) + "/x.bin");
}
#else
TEST(RecentScenes, CaptionsTellScenesApartOnEveryDrive) {
    RecentScenes recent;
    recent.Add("C:\\mods\\scene2.bin");
    recent.Add("D:\\mods\\scene2.bin");
    const auto items = RecentSceneMenu(recent.paths());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].caption, "1 scene2.bin — D:\\mods");
    EXPECT_EQ(items[1].caption, "2 scene2.bin — C:\\mods");
}
#endif

#ifndef _WIN32
// A pipe in the settings file's place would hold a read of it for ever: it is never opened,
// but set aside as a damaged file is, and so is a folder; a plain file, a link to one and no
// file at all are left as they are.
TEST(Settings, WhatIsNoPlainFileInTheSettingsFilesPlaceIsSetAsideUnopened) {
    namespace fs = std::filesystem;
    testing::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.path("pipe.ini").c_str(), 0600), 0);
    fs::create_directory(dir.path("folder.ini"));
    dir.Write("plain.ini", "[General]\nlanguage=en\n");
    fs::create_symlink("plain.ini", dir.path("link.ini"));
    dir.Write("pipe.ini.damaged", "an older damaged file");
    for (const char* name : {"pipe.ini", "folder.ini"}) {
        EXPECT_TRUE(SetAsideUnlessPlainFile(dir.path(name))) << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path(name)))) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir.path("pipe.ini.damaged")));
    EXPECT_TRUE(fs::is_directory(dir.path("folder.ini.damaged")));
    for (const char* name : {"plain.ini", "link.ini", "missing.ini"})
        EXPECT_TRUE(SetAsideUnlessPlainFile(dir.path(name))) << name;
    EXPECT_EQ(dir.Read("plain.ini"), "[General]\nlanguage=en\n");
    EXPECT_TRUE(fs::is_symlink(dir.path("link.ini")));
    // One that cannot be set aside (its folder takes no change) is left alone, unread.
    if (::geteuid() != 0) {
        fs::create_directory(dir.path("locked"));
        ASSERT_EQ(::mkfifo(dir.path("locked/settings.ini").c_str(), 0600), 0);
        fs::permissions(dir.path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(SetAsideUnlessPlainFile(dir.path("locked/settings.ini")));
        fs::permissions(dir.path("locked"), fs::perms::owner_all);
    }
}
#endif

}  // namespace
}  // namespace velmoran
