// The scene document without a window: its changes, the save's questions and lock, and the
// code page each document keeps for itself.

#include "editor/scene_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/history.h"
#include "ops/export_folder.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::testing {
namespace {

// Answers a save's questions as told and counts them.
struct Watcher final : SaveWatcher {
    bool WaitForLock() override {
        ++lockWaits;
        return false;
    }
    bool MayOverwrite(DiskState state) override {
        asked.push_back(state);
        return overwrite;
    }
    void Progress(int percent) override { progress.push_back(percent); }

    bool overwrite = true;
    int lockWaits = 0;
    std::vector<DiskState> asked;
    std::vector<int> progress;
};

// "Дерево" in Windows-1251.
const std::string kTree = "\xC4\xE5\xF0\xE5\xE2\xEE";

// Object 1 is "Дерево", written in the system's code page, Windows-1251.
SceneDocument SceneWithTree() {
    SceneDocument document = MakeScene(2, 1, 1, 1);
    SetName(document.objects[1], "Дерево");
    FixRootSize(document);
    return document;
}

TEST(SceneDocument, ChangesUndoAndSaveWithoutAWindow) {
    TempDir folder;
    folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 1, 1, 1)));
    MemorySettings settings;
    Document document(Env::Default(), settings);
    EXPECT_FALSE(document.isOpen());
    EXPECT_FALSE(document.Modified());
    document.Open(folder.path("scene2.bin"), [](int) {});
    ASSERT_TRUE(document.isOpen());
    EXPECT_EQ(document.recentScenes().paths().size(), 1u);
    const SceneDocument opened = document.records();

    // Rows beyond the collection are passed over; a change is one step.
    EXPECT_TRUE(document.Rename(Category::kObjects, {0, 2, 99}, "p_", ""));
    EXPECT_TRUE(document.SetDrawDistance(250.0f));
    EXPECT_FALSE(document.SetDrawDistance(250.0f));  // the same bits: no step
    EXPECT_EQ(document.history().size(), 2u);
    EXPECT_TRUE(document.Modified());

    Watcher watcher;
    ASSERT_TRUE(document.Save(watcher));
    EXPECT_FALSE(document.Modified());
    EXPECT_TRUE(watcher.asked.empty());
    EXPECT_EQ(watcher.progress.front(), 0);
    EXPECT_EQ(watcher.progress.back(), 100);
    EXPECT_EQ(folder.Read("scene2.bin"), SceneFileBytes(document.records()));

    // Undoing every step gives back the scene as it was opened.
    ASSERT_NE(document.Undo(), nullptr);
    ASSERT_NE(document.Undo(), nullptr);
    EXPECT_EQ(document.Undo(), nullptr);
    EXPECT_TRUE(document.records() == opened);
    EXPECT_TRUE(document.Modified());
    ASSERT_NE(document.Redo(), nullptr);
    EXPECT_EQ(DrawDistance(document.records().sceneHeader), DrawDistance(opened.sceneHeader));
}

TEST(SceneDocument, SaveAsksAboutAnotherProgramsChangeAndLetsTheLockGo) {
    TempDir folder;
    folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 1, 1, 1)));
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(folder.path("scene2.bin"), [](int) {});
    ASSERT_TRUE(document.SetDrawDistance(7.0f));
    const std::string theirs = SceneFileBytes(MakeScene(1, 1, 1, 1, 9));
    folder.Write("scene2.bin", theirs);

    Watcher declines;
    declines.overwrite = false;
    EXPECT_FALSE(document.Save(declines));
    EXPECT_EQ(declines.asked, std::vector<DiskState>{DiskState::kChanged});
    EXPECT_TRUE(declines.progress.empty());
    EXPECT_EQ(folder.Read("scene2.bin"), theirs);
    EXPECT_TRUE(document.Modified());

    // The declined save let the lock go: another writer takes it at once.
    Scene other;
    other.Open(folder.path("scene2.bin"));
    ASSERT_TRUE(other.TryLock());
    // While that writer holds it, a save that gives up writes nothing.
    Watcher givesUp;
    EXPECT_FALSE(document.Save(givesUp));
    EXPECT_EQ(givesUp.lockWaits, 1);
    EXPECT_TRUE(givesUp.asked.empty());
    EXPECT_EQ(folder.Read("scene2.bin"), theirs);
    other.Unlock();

    Watcher overwrites;
    ASSERT_TRUE(document.Save(overwrites));
    EXPECT_EQ(overwrites.asked, std::vector<DiskState>{DiskState::kChanged});
    EXPECT_EQ(folder.Read("scene2.bin"), SceneFileBytes(document.records()));
    EXPECT_FALSE(document.Modified());
}

TEST(SceneDocument, FileErrorsNameTheFile) {
    TempDir folder;
    MemorySettings settings;
    Document document(Env::Default(), settings);
    const std::string missing = folder.path("missing.bin");
    try {
        document.Open(missing, [](int) {});
        ADD_FAILURE() << "opened a missing file";
    } catch (const FileError& error) {
        EXPECT_EQ(error.message(), "File not found");
        EXPECT_EQ(error.file(), missing);
        EXPECT_EQ(error.code(), kFileNotFound);
    }
    EXPECT_FALSE(document.isOpen());
    EXPECT_TRUE(document.recentScenes().paths().empty());
}

// A save that fails after it began to write into the scene file (in place, as when no new file
// can be made beside it) leaves a file that holds no state of the history: the scene counts as
// modified from then on, also when it was not before, so that closing it asks first.
TEST(SceneDocument, ASaveThatFailsInTheFileLeavesTheSceneModified) {
    int damaged = 0;
    for (const FaultOp fault : {FaultOp::kTruncate, FaultOp::kWrite, FaultOp::kShortWrite,
                                FaultOp::kSync, FaultOp::kReserve, FaultOp::kCreateBackup}) {
        for (const bool modifiedBefore : {false, true}) {
            SCOPED_TRACE(static_cast<int>(fault) * 2 + modifiedBefore);
            MemoryEnv files;
            files.Put("/scene2.bin", SceneFileBytes(SceneWithTree()));
            ErrorEnv env(&files);
            MemorySettings settings;
            Document document(&env, settings);
            document.Open("/scene2.bin", {});
            if (modifiedBefore)
                ASSERT_TRUE(document.Rename(Category::kObjects, {0}, "p_", ""));
            const std::string before = files.Get("/scene2.bin");
            env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
            env.AlsoFailNth(fault, 1, kDeviceError);
            Watcher watcher;
            bool failed = false;
            try {
                document.Save(watcher);  // a fault of the first copy may be gone round
            } catch (const Error&) {
                failed = true;
            }
            env.Clear();
            const bool changed = files.Get("/scene2.bin") != before;
            EXPECT_EQ(document.Modified(), failed && (modifiedBefore || changed));
            damaged += failed && changed && !modifiedBefore;
        }
    }
    EXPECT_GT(damaged, 0) << "no save failed half-way through the file";
}

#ifndef _WIN32
// An export into a folder where a link (to a file outside, or to nowhere) or a folder stands at
// a record's name fails its plan, before any file is written; a file made at a name after the
// plan found it free is not written over.
TEST(SceneDocument, FolderExportNeverWritesThroughALinkNorOverAFileMadeMeanwhile) {
    namespace fs = std::filesystem;
    TempDir folder;
    folder.Write("scene2.bin", SceneFileBytes(SceneWithTree()));
    fs::create_directory(folder.path("out"));
    fs::create_directory(folder.path("outside"));
    folder.Write("outside/victim.txt", "the victim");
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(folder.path("scene2.bin"), [](int) {});
    const std::string tree =
        folder.path("out/\xD0\x94\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE.dnc");
    for (const auto& plant : std::vector<std::function<void()>>{
             [&] { fs::create_symlink("../outside/victim.txt", tree); },
             [&] { fs::create_symlink("../outside/new.dnc", tree); },
             [&] { fs::create_directory(tree); }}) {
        plant();
        try {
            document.PlanFolderExport(Category::kObjects, {0, 1}, folder.path("out"));
            ADD_FAILURE() << "a name that is no plain file was taken";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), kNotPlainFileText);
            EXPECT_EQ(e.file(), tree);
        }
        fs::remove(tree);
    }
    EXPECT_EQ(folder.Read("outside/victim.txt"), "the victim");
    EXPECT_FALSE(fs::exists(folder.path("outside/new.dnc")));

    const std::vector<FolderExportFile> files =
        document.PlanFolderExport(Category::kObjects, {0, 1}, folder.path("out"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_FALSE(files[1].exists);
    folder.Write("out/\xD0\x94\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE.dnc", "written meanwhile");
    try {
        document.ExportWhole(Category::kObjects, files[1]);
        ADD_FAILURE() << "a file made meanwhile was written over";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), kMadeMeanwhileText);
        EXPECT_EQ(e.file(), tree);
    }
    EXPECT_EQ(folder.Read("out/\xD0\x94\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB2\xD0\xBE.dnc"),
              "written meanwhile");
    document.ExportWhole(Category::kObjects, files[0]);
    EXPECT_EQ(fs::path(files[0].path).parent_path(), fs::path(folder.path("out")));
}
#endif

// Each document reads, searches and types names in its own code page: two side by side in one
// process do not disturb each other.
TEST(SceneDocument, TwoDocumentsKeepTheirOwnCodePages) {
    TempDir folder;
    folder.Write("scene2.bin", SceneFileBytes(SceneWithTree()));
    MemorySettings cyrillicSettings;
    MemorySettings westernSettings;
    Document cyrillic(Env::Default(), cyrillicSettings);
    Document western(Env::Default(), westernSettings);
    cyrillic.SetCodePage(NameCodePage::k1251);
    western.SetCodePage(NameCodePage::k1252);
    cyrillic.Open(folder.path("scene2.bin"), [](int) {});
    western.Open(folder.path("scene2.bin"), [](int) {});

    const std::string_view name = NameText(RecordName(cyrillic.records(), Category::kObjects, 1));
    EXPECT_EQ(cyrillic.Decode(name), "Дерево");
    EXPECT_EQ(western.Decode(name), "Äåðåâî");
    EXPECT_EQ(cyrillic.Find(Category::kObjects, 2, "ДЕРЕВО"), 1u);
    EXPECT_EQ(western.Find(Category::kObjects, 2, "ДЕРЕВО"), std::nullopt);
    EXPECT_EQ(western.Find(Category::kObjects, 2, "äÅÐÅÂÎ"), 1u);
    EXPECT_EQ(cyrillic.Find(Category::kObjects, 2, "äÅÐÅÂÎ"), std::nullopt);

    // "Ж" is 0xC6 in Windows-1251 and no character of Windows-1252.
    EXPECT_THROW(western.Rename(Category::kObjects, {1}, "Ж", ""), Error);
    EXPECT_FALSE(western.Modified());
    EXPECT_TRUE(cyrillic.Rename(Category::kObjects, {1}, "Ж", ""));
    EXPECT_EQ(NameText(RecordName(cyrillic.records(), Category::kObjects, 1)), "\xC6" + kTree);
    EXPECT_EQ(cyrillic.codePage(), NameCodePage::k1251);
    EXPECT_EQ(western.codePage(), NameCodePage::k1252);

    // Each choice is remembered in its own settings.
    Document again(Env::Default(), westernSettings);
    EXPECT_EQ(again.codePage(), NameCodePage::k1252);
}

// A selection that holds a record no saved scene could read back is refused whole (an object
// whose nameSize is below 6, planted here: a file with one does not open).
TEST(SceneDocument, ARenameIsRefusedWhole) {
    SceneDocument records = MakeScene(4, 1, 1, 1);
    records.objects[3].nameSize = 5;
    const SceneDocument before = records;
    EXPECT_THROW(RenameRecords(records, Category::kObjects, {0, 3}, "x", ""), Error);
    EXPECT_TRUE(records == before);
}

}  // namespace
}  // namespace velmoran::testing
