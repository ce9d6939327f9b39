// Whether the scene file was changed on disk since the scene was opened or last saved.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using testing::ErrorEnv;
using testing::FaultOp;
using testing::SampleBytes;
using testing::TempDir;

// Overwrites the first bytes of a file in place and moves its modification time on, as a
// later write by another program would (whatever the clock's granularity).
void WriteInPlaceLater(const fs::path& path, const std::string& bytes) {
    auto time = fs::last_write_time(path);
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::last_write_time(path, time + std::chrono::seconds(2));
}

TEST(SceneChangedOnDisk, WhatAnotherProgramDoesToTheFileShows) {
    struct Case {
        const char* what;
        std::function<void(TempDir&)> change;
        DiskState state;
    } cases[] = {
        {"nothing", [](TempDir&) {}, DiskState::kUnchanged},
        {"read by another program", [](TempDir& dir) { (void)dir.Read("scene2.bin"); },
         DiskState::kUnchanged},
        {"same length written in place",
         [](TempDir& dir) { WriteInPlaceLater(dir.path("scene2.bin"), "\x01\x02"); },
         DiskState::kChanged},
        {"same length written in place, modification time set back",
         [](TempDir& dir) {
             const fs::path path = dir.path("scene2.bin");
             const auto time = fs::last_write_time(path);
             // Past the granularity of the file system's clock.
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             WriteInPlaceLater(path, "\x01\x02");
             fs::last_write_time(path, time);
         },
         DiskState::kChanged},
        {"grown", [](TempDir& dir) { std::ofstream(dir.path("scene2.bin"), std::ios::app) << 'x'; },
         DiskState::kChanged},
        {"replaced by another file with the same bytes",
         [](TempDir& dir) {
             // As another program's safe save would; Windows renames over an open file
             // only this way.
             dir.Write("other.bin", SampleBytes());
             Env::Default()->ReplaceFile(dir.path("other.bin"), dir.path("scene2.bin"));
         },
         DiskState::kChanged},
#ifndef _WIN32
        // Windows may keep the name of a removed file until the scene's handle closes.
        {"removed", [](TempDir& dir) { fs::remove(dir.path("scene2.bin")); }, DiskState::kGone},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("scene2.bin", SampleBytes());
        Scene scene;
        scene.Open(dir.path("scene2.bin"));
        c.change(dir);
        EXPECT_EQ(scene.OnDisk(), c.state);
        EXPECT_EQ(scene.ChangedOnDisk(), c.state != DiskState::kUnchanged);
    }
}

TEST(SceneChangedOnDisk, OwnSavesAndOpensLeaveItUnchanged) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    dir.Write("other.bin", SampleBytes(3));
    ErrorEnv env(Env::Default());
    Scene scene(&env);
    EXPECT_FALSE(scene.ChangedOnDisk());  // nothing open yet
    scene.Open(dir.path("scene2.bin"));
    scene.document().sceneHeader.trailer = 9;
    scene.Save();  // through a temporary file
    EXPECT_FALSE(scene.ChangedOnDisk());

    // A change on disk shows until the next save or open.
    WriteInPlaceLater(dir.path("scene2.bin"), "\x01");
    EXPECT_TRUE(scene.ChangedOnDisk());
    env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    scene.Save();  // in place
    EXPECT_FALSE(scene.ChangedOnDisk());

    // A failed save leaves the stamp as it was; a failed open keeps the scene it had.
    WriteInPlaceLater(dir.path("scene2.bin"), "\x01");
    env.FailNth(FaultOp::kWrite, 1, kDiskFull);
    EXPECT_THROW(scene.Save(), Error);
    EXPECT_TRUE(scene.ChangedOnDisk());
    env.Clear();
    EXPECT_THROW(scene.Open(dir.path("missing.bin")), Error);
    EXPECT_TRUE(scene.ChangedOnDisk());
    scene.Open(dir.path("other.bin"));
    EXPECT_FALSE(scene.ChangedOnDisk());
}

TEST(SceneChangedOnDisk, ThroughASymbolicLinkTheTargetCounts) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX links";
#endif
    TempDir dir;
    dir.Write("a.bin", SampleBytes());
    dir.Write("b.bin", SampleBytes());
    fs::create_symlink(dir.path("a.bin"), dir.path("link.bin"));
    Scene scene;
    scene.Open(dir.path("link.bin"));
    scene.Save();
    EXPECT_FALSE(scene.ChangedOnDisk());
    EXPECT_TRUE(fs::is_symlink(dir.path("link.bin")));
    // The link now leads to another file.
    fs::remove(dir.path("link.bin"));
    fs::create_symlink(dir.path("b.bin"), dir.path("link.bin"));
    EXPECT_TRUE(scene.ChangedOnDisk());
}

TEST(SceneChangedOnDisk, InMemoryFilesCountTheirChanges) {
    MemoryEnv env;
    env.Put("/s.bin", SampleBytes());
    Scene scene(&env);
    scene.Open("/s.bin");
    EXPECT_FALSE(scene.ChangedOnDisk());
    scene.Save();
    EXPECT_FALSE(scene.ChangedOnDisk());
    // Written through another handle, size unchanged.
    auto other = env.Open("/s.bin", OpenMode::kReadWrite);
    other->Write("\x01", 1);
    EXPECT_TRUE(scene.ChangedOnDisk());
    scene.Save();
    EXPECT_FALSE(scene.ChangedOnDisk());
    env.Put("/s.bin", env.Get("/s.bin"));  // a new file with the same bytes
    EXPECT_TRUE(scene.ChangedOnDisk());
}

}  // namespace
}  // namespace velmoran
