// The POSIX file layer and the saves built on it, against a real folder: what is not a plain
// file, missing folders, closed files, reservations, what a replaced file keeps, temporary
// names, interrupted saves, links and the scene lock.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "ops/export_folder.h"
#include "platform/backups.h"
#include "platform/env.h"
#include "platform/error.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/error_env.h"
#include "support/forwarding_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using testing::ErrorEnv;
using testing::ErrorText;
using testing::FaultOp;
using testing::SampleBytes;
using testing::TempDir;

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

TEST(PosixFiles, WhatIsNoPlainFileIsRefusedAtOnceAndLeftAsItWas) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0644), 0);
    fs::create_directory(dir.path("folder"));
    fs::create_symlink(dir.path("pipe"), dir.path("link-to-pipe"));
    dir.Write("scene2.bin", SampleBytes());
    Env& env = *Env::Default();
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    struct Case {
        const char* what;
        std::function<void(const std::string&)> call;
    } calls[] = {
        {"open to read", [&](const std::string& p) { env.Open(p, OpenMode::kReadOnly); }},
        {"open to read and write",
         [&](const std::string& p) { env.Open(p, OpenMode::kReadWrite); }},
        {"create", [&](const std::string& p) { env.Create(p); }},
        {"scene open", [&](const std::string& p) { Scene().Open(p); }},
        {"save a copy", [&](const std::string& p) { scene.SaveCopy(p); }},
    };
    // No open of these may block: a pipe without a writer would block an ordinary one.
    const struct {
        const char* name;
        std::string path;
        const char* error;
    } places[] = {
        {"pipe", dir.path("pipe"), kNotRegularFileText},
        {"link to a pipe", dir.path("link-to-pipe"), kNotRegularFileText},
        {"folder", dir.path("folder"), "File access denied"},
        {"character device", "/dev/null", kNotRegularFileText},
    };
    for (const auto& place : places) {
        for (const auto& c : calls) {
            if (place.path == "/dev/null" && std::string(c.what) == "save a copy")
                continue;  // a fault there would replace the system's device node
            SCOPED_TRACE(std::string(place.name) + ", " + c.what);
            int code = 0;
            try {
                c.call(place.path);
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), place.error);
                code = e.code();
            }
            EXPECT_EQ(code, kAccessDenied);
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir.path("pipe")));
    EXPECT_TRUE(fs::is_symlink(dir.path("link-to-pipe")));
    EXPECT_TRUE(fs::is_directory(dir.path("folder")));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(dir.List(),
              (std::vector<std::string>{"folder", "link-to-pipe", "pipe", "scene2.bin"}));
}

TEST(PosixFiles, MissingFolderIsAnInvalidNameAndMissingFileIsNotFound) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    Env& env = *Env::Default();
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    const struct {
        const char* what;
        std::function<void(const std::string&)> call;
    } calls[] = {
        {"open", [&](const std::string& p) { env.Open(p, OpenMode::kReadOnly); }},
        {"create", [&](const std::string& p) { env.Create(p); }},
        {"stamp", [&](const std::string& p) { env.Stamp(p); }},
        {"save a copy", [&](const std::string& p) { scene.SaveCopy(p); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorText([&] { c.call(dir.path("nowhere/x.dnc")); }), "Invalid filename");
        if (std::string(c.what) == "open" || std::string(c.what) == "stamp") {
            EXPECT_EQ(ErrorText([&] { c.call(dir.path("missing.dnc")); }), "File not found");
        }
    }
    // A file where a folder should be is no folder either.
    EXPECT_EQ(ErrorText([&] { env.Open(dir.path("scene2.bin/x"), OpenMode::kReadOnly); }),
              "Invalid filename");
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
}

TEST(PosixFiles, EveryCallOnAClosedFileIsError103) {
    TempDir dir;
    dir.Write("f", "abc");
    auto file = Env::Default()->Open(dir.path("f"), OpenMode::kReadWrite);
    file->Close();
    char byte = 0;
    const std::function<void()> calls[] = {
        [&] { file->Read(&byte, 1); },
        [&] { file->Write("x", 1); },
        [&] { file->Seek(0); },
        [&] { file->Position(); },
        [&] { file->Size(); },
        [&] { file->Truncate(0); },
        [&] { file->Reserve(10); },
        [&] { file->Sync(); },
        [&] { file->Close(); },
        [&] { file->Stamp(); },
        [&] { file->Lock(LockMode::kExclusive); },
        [&] { file->TryLock(LockMode::kShared); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorText(call), "I/O error 103");
    EXPECT_EQ(dir.Read("f"), "abc");
}

// What the system refuses on an open file comes back as an error, and the file keeps its bytes.
TEST(PosixFiles, RefusedCallsOnAnOpenFileAreErrors) {
    TempDir dir;
    dir.Write("f", "abc");
    auto read_only = Env::Default()->Open(dir.path("f"), OpenMode::kReadOnly);
    char bytes[4] = {};
    const struct {
        const char* what;
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"read past the end", [&] { read_only->Seek(2), read_only->Read(bytes, 2); },
         "Read beyond end of file"},
        {"read beyond the largest offset",
         [&] { read_only->Seek(uint64_t{1} << 63), read_only->Read(bytes, 1); },
         "Read beyond end of file"},
        {"write", [&] { read_only->Seek(0), read_only->Write("xyz", 3); }, "I/O error 9"},
        {"truncate", [&] { read_only->Truncate(1); }, "I/O error 22"},
        {"reserve", [&] { read_only->Reserve(100); }, "I/O error 9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.call), c.error) << c.what;
    read_only->Close();
    EXPECT_EQ(dir.Read("f"), "abc");

    // A read the device fails: memory that is not mapped, read through the process's memory
    // file, which is a plain file to the system.
    auto memory = Env::Default()->Open("/proc/self/mem", OpenMode::kReadOnly);
    EXPECT_EQ(ErrorText([&] { memory->Read(bytes, 1); }), "I/O error 1117");
}

TEST(PosixFiles, CallsOnMissingPathsFail) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    dir.Write("new.bin", "new");
    fs::create_directory(dir.path("folder"));
    Env& env = *Env::Default();
    const struct {
        const char* what;
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"open no name", [&] { env.Open("", OpenMode::kReadOnly); }, "File not found"},
        {"stamp of no name", [&] { env.Stamp(""); }, "File not found"},
        {"stamp in the root folder", [&] { env.Stamp("/velmoran-no-such-file"); },
         "File not found"},
        {"remove a missing file", [&] { env.RemoveFile(dir.path("missing.bin")); },
         "File not found"},
        {"replace a missing file",
         [&] { env.ReplaceFile(dir.path("missing.bin"), dir.path("other.bin")); },
         "File not found"},
        {"replace into a missing folder",
         [&] { env.ReplaceFile(dir.path("new.bin"), dir.path("nowhere/x.bin")); },
         "Invalid filename"},
        {"replace below a file",
         [&] { env.ReplaceFile(dir.path("new.bin"), dir.path("scene2.bin/x.bin")); },
         "Invalid filename"},
        {"replace a file by a folder",
         [&] { env.ReplaceFile(dir.path("folder"), dir.path("scene2.bin")); }, "Invalid filename"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.call), c.error) << c.what;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"folder", "new.bin", "scene2.bin"}));
    EXPECT_EQ(dir.Read("new.bin"), "new");
    EXPECT_EQ(dir.Read("scene2.bin"), SampleBytes());
}

TEST(PosixFiles, ReserveNeverShortensAndKeepsTheContent) {
    TempDir dir;
    dir.Write("f", std::string(100, 'a'));
    auto file = Env::Default()->Open(dir.path("f"), OpenMode::kReadWrite);
    file->Reserve(10);
    EXPECT_EQ(file->Size(), 100u);
    file->Reserve(0);
    EXPECT_EQ(file->Size(), 100u);
    file->Reserve(5000);
    EXPECT_GE(file->Size(), 100u);
    // A length the system refuses as invalid is taken as a file system that cannot reserve:
    // nothing is reserved, and the writes that follow meet whatever the disk has.
    file->Reserve(UINT64_MAX);
    EXPECT_GE(file->Size(), 100u);
    file->Close();
    EXPECT_EQ(dir.Read("f").substr(0, 100), std::string(100, 'a'));
}

TEST(PosixFiles, SystemErrorsMapOntoTheTableCodes) {
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {ENOSPC, "Disk full"},           {EFBIG, "Disk full"},
        {EDQUOT, "Disk full"},           {EISDIR, "File access denied"},
        {EACCES, "File access denied"},  {ENAMETOOLONG, "Invalid filename"},
        {EMFILE, "Too many open files"}, {EIO, "I/O error 1117"},
        {EBUSY, "I/O error 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(IoErrorText(MapSystemError(c.error)), c.text);
    }
}

// ---- what a replaced scene file keeps

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "(none)" : std::string(value, static_cast<size_t>(n));
}

TEST(PosixSave, ReplacedSceneKeepsOwnerModeBitsAttributesAndAcl) {
    TempDir dir;
    std::string path = dir.path("scene2.bin");
    dir.Write("scene2.bin", SampleBytes());
    // setuid and setgid survive only when the owner is set before the mode.
    ASSERT_EQ(::chmod(path.c_str(), 06640), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.origin", "modder", 6, 0), 0);
    bool acl = std::system(("setfacl -m u:65534:rw '" + path + "' 2>/dev/null").c_str()) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(path.c_str(), before.st_mode & 07777), 0);
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
    }
    std::string acl_before = Attribute(path, "system.posix_acl_access");

    Scene scene;
    scene.Open(path);
    scene.document().sceneHeader.trailer = 77;
    scene.Save();

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "expected a replacement, not a save in place";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(Attribute(path, "user.origin"), "modder");
    if (acl) {
        EXPECT_NE(acl_before, "(none)");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl_before);
    }
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")).sceneHeader.trailer, 77u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
}

TEST(PosixSaveDeathTest, SceneOfAnotherOwnerIsSavedInPlaceAndKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Forked, not started afresh: the child must work in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    fs::permissions(dir.root(), fs::perms::all);  // a shared folder
    dir.Write("scene2.bin", SampleBytes());
    std::string path = dir.path("scene2.bin");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ino_t inode = InodeOf(path);
    // A user who may write the file but cannot give a new file its owner.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            Scene scene;
            scene.Open(path);
            scene.document().sceneHeader.trailer = 99;
            scene.Save();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")).sceneHeader.trailer, 99u);
    EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
}

// ReplaceFile answers false, leaving both files as they were, where the new file could not
// stand for the old one under every name, or cannot be moved into its place.
TEST(PosixSave, ReplaceIsRefusedForAHardLinkAndAcrossFileSystems) {
    TempDir dir;
    dir.Write("scene2.bin", "old");
    dir.Write("new.bin", "new");
    fs::create_hard_link(dir.path("scene2.bin"), dir.path("other-name.bin"));
    Env& env = *Env::Default();
    EXPECT_FALSE(env.ReplaceFile(dir.path("new.bin"), dir.path("scene2.bin")));
    EXPECT_EQ(dir.Read("scene2.bin"), "old");
    EXPECT_EQ(dir.Read("new.bin"), "new");

    fs::remove(dir.path("other-name.bin"));
    struct stat here {};
    struct stat shm {};
    if (::stat(dir.root().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string from = "/dev/shm/velmoran-replace-" + std::to_string(::getpid());
    {
        std::unique_ptr<File> file = env.Create(from);
        file->Write("new", 3);
        file->Close();
    }
    EXPECT_FALSE(env.ReplaceFile(from, dir.path("scene2.bin")));
    EXPECT_EQ(dir.Read("scene2.bin"), "old");
    EXPECT_TRUE(fs::exists(from));
    fs::remove(from);
}

TEST(PosixSave, ReplacedFileHasNoAttributeTheOldOneLacked) {
    TempDir dir;
    dir.Write("scene2.bin", "old");
    dir.Write("new.bin", "new");
    ASSERT_EQ(::setxattr(dir.path("scene2.bin").c_str(), "user.kept", "1", 1, 0), 0);
    if (::setxattr(dir.path("new.bin").c_str(), "user.stray", "2", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes here";
    ASSERT_TRUE(Env::Default()->ReplaceFile(dir.path("new.bin"), dir.path("scene2.bin")));
    EXPECT_EQ(dir.Read("scene2.bin"), "new");
    EXPECT_EQ(Attribute(dir.path("scene2.bin"), "user.kept"), "1");
    EXPECT_EQ(Attribute(dir.path("scene2.bin"), "user.stray"), "(none)");
}

TEST(PosixSave, HardLinkedSceneIsSavedInPlaceSoEveryNameSeesIt) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    fs::create_hard_link(dir.path("scene2.bin"), dir.path("other-name.bin"));
    ino_t inode = InodeOf(dir.path("scene2.bin"));
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    scene.document().objects.pop_back();  // shorter: the file must end where the scene does
    scene.Save();
    EXPECT_EQ(InodeOf(dir.path("scene2.bin")), inode);
    EXPECT_EQ(dir.Read("other-name.bin"), SceneToBytes(scene.document()));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"other-name.bin", "scene2.bin"}))
        << "the copy of the old content stays only when the save fails";
    EXPECT_FALSE(scene.ChangedOnDisk());
}

TEST(PosixSave, LongNameStillGetsATemporaryFileThatFits) {
    TempDir dir;
    // 251 bytes, cut for the temporary name (".NAME.saving-XXXXXX" within 255 bytes) after 240
    // bytes: in the middle of a two-byte character.
    std::string name = std::string(239, 'n') + "\xD0\x96" + std::string(8, 'n') + ".b";
    ASSERT_EQ(name.size(), 251u);
    dir.Write(name, SampleBytes());
    ino_t inode = InodeOf(dir.path(name));
    Scene scene;
    scene.Open(dir.path(name));
    scene.document().sceneHeader.trailer = 5;
    scene.Save();
    EXPECT_NE(InodeOf(dir.path(name)), inode) << "saved in place: no temporary name fitted";
    EXPECT_EQ(dir.List(), std::vector<std::string>{name});
}

TEST(PosixSave, LeftoverTemporaryOfAnEndedSaveIsClearedButNotOneInUse) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    dir.Write(".scene2.bin.saving-AbC123", "left by a killed save");
    dir.Write(".scene2.bin.saving-InUse1", "a save under way");
    dir.Write(".other.bin.saving-AbC123", "another scene's");
    dir.Write(".scene2.bin.backup-AbC123", "a copy to recover from");
    // A link of that name is no leftover of ours, nor what it points to.
    dir.Write("target", "another program's");
    fs::create_symlink("target", dir.path(".scene2.bin.saving-Link01"));
    int in_use = ::open(dir.path(".scene2.bin.saving-InUse1").c_str(), O_RDONLY);
    ASSERT_GE(in_use, 0);
    ASSERT_EQ(::flock(in_use, LOCK_EX), 0);
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    scene.Save();
    ::close(in_use);
    EXPECT_EQ(dir.List(),
              (std::vector<std::string>{".other.bin.saving-AbC123", ".scene2.bin.backup-AbC123",
                                        ".scene2.bin.saving-InUse1", ".scene2.bin.saving-Link01",
                                        "scene2.bin", "target"}));
}

// Raises `signal_number` in the middle of writing a temporary file.
class InterruptingEnv final : public testing::ForwardingEnv {
  public:
    InterruptingEnv(Env* base, int signal_number)
        : ForwardingEnv(base), signal_number_(signal_number) {}
    std::unique_ptr<File> CreateTemporaryBeside(const std::string& beside) override {
        class Interrupting final : public testing::ForwardingFile {
          public:
            Interrupting(std::unique_ptr<File> base, int signal_number)
                : ForwardingFile(std::move(base)), signal_number_(signal_number) {}
            void Write(const void* data, size_t n) override {
                base().Write(data, n);
                ::raise(signal_number_);
            }

          private:
            int signal_number_;
        };
        return std::make_unique<Interrupting>(ForwardingEnv::CreateTemporaryBeside(beside),
                                              signal_number_);
    }

  private:
    int signal_number_;
};

TEST(PosixSaveDeathTest, InterruptedSaveRemovesItsTemporaryFileAndEndsByTheSignal) {
    // Forked, not started afresh: the child must work in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        dir.Write("scene2.bin", SampleBytes());
        EXPECT_EXIT(
            {
                InterruptingEnv env(Env::Default(), signal_number);
                Scene scene(&env);
                scene.Open(dir.path("scene2.bin"));
                scene.document().sceneHeader.trailer = 1;
                scene.Save();
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
        EXPECT_EQ(dir.Read("scene2.bin"), SampleBytes());
    }
}

// The signal's earlier disposition, standing for the program's own: it is what runs once the
// temporary file is gone.
std::atomic<int> g_signals_seen{0};
void CountSignal(int) {
    ++g_signals_seen;
}

// A program whose handler lets it go on has its next temporary file watched again.
TEST(PosixSave, SignalRemovesTheTemporaryFileThenGoesToTheEarlierHandler) {
    TempDir dir;
    struct sigaction counting {};
    struct sigaction before {};
    struct sigaction now {};
    counting.sa_handler = CountSignal;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &counting, &before), 0);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<File> temporary = Env::Default()->CreateTemporaryBeside(dir.path("s.bin"));
        ASSERT_EQ(dir.List().size(), 1u);
        ::raise(SIGTERM);
        EXPECT_EQ(g_signals_seen, round);
        EXPECT_TRUE(dir.List().empty());
        ::sigaction(SIGTERM, nullptr, &now);
        EXPECT_EQ(now.sa_handler, &CountSignal);
        temporary->Close();
    }
    ::sigaction(SIGTERM, &before, nullptr);
}

TEST(PosixSave, IgnoredSignalStaysIgnoredWhileATemporaryFileExists) {
    TempDir dir;
    struct sigaction ignore {};
    struct sigaction before {};
    struct sigaction now {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before), 0);
    std::unique_ptr<File> temporary = Env::Default()->CreateTemporaryBeside(dir.path("s.bin"));
    ::sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::raise(SIGINT);
    EXPECT_EQ(dir.List().size(), 1u);
    const std::string path = temporary->Path();
    temporary->Close();
    Env::Default()->RemoveFile(path);
    ::sigaction(SIGINT, &before, nullptr);
}

TEST(PosixSave, FailedCopyToANewFileLeavesNoFile) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    ErrorEnv env(Env::Default());
    Scene scene(&env);
    scene.Open(dir.path("scene2.bin"));
    for (FaultOp op : {FaultOp::kWrite, FaultOp::kReserve, FaultOp::kSync}) {
        env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
        env.AlsoFailNth(op, 1, kDiskFull);
        EXPECT_EQ(ErrorText([&] { scene.SaveCopy(dir.path("out.bin")); }), "Disk full");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"scene2.bin"});
    }
}

// ---- links

TEST(PosixSave, DanglingLinkAsOutputCreatesItsTargetAndStaysALink) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    fs::create_directory(dir.path("sub"));
    fs::create_symlink("sub/target.bin", dir.path("out.bin"));  // relative, not there yet
    Scene scene;
    scene.Open(dir.path("scene2.bin"));
    scene.SaveCopy(dir.path("out.bin"));
    EXPECT_TRUE(fs::is_symlink(dir.path("out.bin")));
    EXPECT_EQ(dir.Read("sub/target.bin"), SampleBytes());
}

TEST(PosixFiles, LinksResolveWhateverTheLengthOfTheirTargetAndStopInALoop) {
    TempDir dir;
    Env& env = *Env::Default();
    std::string long_target;
    for (int i = 0; i < 200; ++i)  // longer than the first buffer it is read into
        long_target += "./";
    long_target += "scene2.bin";
    fs::create_symlink(long_target, dir.path("long.bin"));
    EXPECT_EQ(env.ResolveLinks(dir.path("long.bin")), dir.path(long_target));
    fs::create_symlink("b", dir.path("a"));
    fs::create_symlink("a", dir.path("b"));
    const std::string resolved = env.ResolveLinks(dir.path("a"));
    EXPECT_TRUE(resolved == dir.path("a") || resolved == dir.path("b")) << resolved;
    EXPECT_NE(ErrorText([&] { env.Open(resolved, OpenMode::kReadOnly); }), "(no error)");
}

TEST(PosixSave, LinkInAFolderBeyondThePathLimitStaysALink) {
    TempDir dir;
    fs::path original = fs::current_path();
    // Reached only step by step: the whole path is longer than any one call may take.
    std::string part(200, 'd');
    ASSERT_EQ(::chdir(dir.root().c_str()), 0);
    for (int depth = 0; depth < 25; ++depth) {
        ASSERT_EQ(::mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(part.c_str()), 0);
    }
    {
        std::string bytes = SampleBytes();
        int fd = ::open("real.bin", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ASSERT_EQ(::symlink("real.bin", "link.bin"), 0);
        Scene scene;
        scene.Open("link.bin");
        scene.document().sceneHeader.trailer = 3;
        scene.Save();
        struct stat st {};
        ASSERT_EQ(::lstat("link.bin", &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        Scene reopened;
        reopened.Open("real.bin");
        EXPECT_EQ(reopened.document().sceneHeader.trailer, 3u);
    }
    ASSERT_EQ(::chdir(original.c_str()), 0);
}

TEST(PosixSave, IsSceneFileKnowsTheFileUnderEveryName) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    dir.Write("copy.bin", SampleBytes());
    fs::create_hard_link(dir.path("scene2.bin"), dir.path("hard.bin"));
    fs::create_symlink(dir.path("scene2.bin"), dir.path("soft.bin"));
    Scene scene;
    EXPECT_FALSE(scene.IsSceneFile(dir.path("scene2.bin")));  // nothing open
    scene.Open(dir.path("soft.bin"));
    const struct {
        const char* name;
        bool same;
    } cases[] = {
        {"scene2.bin", true}, {"hard.bin", true},     {"soft.bin", true},
        {"copy.bin", false},  {"missing.bin", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene.IsSceneFile(dir.path(c.name)), c.same) << c.name;
}

// ---- no lost update

TEST(PosixSave, LockedChangesOfTwoWritersAllLand) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    std::string path = dir.path("scene2.bin");
    // Each writer adds one to the trailer, many times over; a lost update shows as a total
    // short of the sum. Half the saves go through a temporary file, half in place.
    auto writer = [&](int rounds, bool in_place) {
        ErrorEnv env(Env::Default());
        for (int i = 0; i < rounds; ++i) {
            Scene scene(&env);
            scene.Open(path, {}, SceneLock::kExclusive);
            ++scene.document().sceneHeader.trailer;
            if (in_place)
                env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
            scene.Save();
        }
    };
    uint32_t start = ReadSceneFromBytes(SampleBytes()).sceneHeader.trailer;
    std::thread a(writer, 40, false);
    std::thread b(writer, 40, true);
    a.join();
    b.join();
    EXPECT_EQ(ReadSceneFromBytes(dir.Read("scene2.bin")).sceneHeader.trailer, start + 80);
}

TEST(PosixFile, LocksKeepOutOnlyTheLocksTheyShould) {
    TempDir dir;
    dir.Write("s.bin", "abc");
    auto open = [&] { return Env::Default()->Open(dir.path("s.bin"), OpenMode::kReadOnly); };
    auto writer = open();
    auto other = open();
    writer->Lock(LockMode::kExclusive);
    EXPECT_FALSE(other->TryLock(LockMode::kExclusive));
    EXPECT_FALSE(other->TryLock(LockMode::kShared));
    writer->Close();
    auto reader = open();
    EXPECT_TRUE(other->TryLock(LockMode::kShared));
    EXPECT_TRUE(reader->TryLock(LockMode::kShared));  // readers share
    auto second_writer = open();
    EXPECT_FALSE(second_writer->TryLock(LockMode::kExclusive));
    other->Close();
    reader->Close();
    EXPECT_TRUE(second_writer->TryLock(LockMode::kExclusive));
}

TEST(PosixSave, LockIsHeldAcrossSavesAndAnotherOpenWaitsForIt) {
    TempDir dir;
    dir.Write("scene2.bin", SampleBytes());
    std::string path = dir.path("scene2.bin");
    auto first = std::make_unique<Scene>();
    first->Open(path, {}, SceneLock::kExclusive);
    first->Save();                                 // the lock moves onto the new file
    first->Open(path, {}, SceneLock::kExclusive);  // asking again does not wait for itself
    // Another program would wait; a lock on the file's own name tells as much.
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    first.reset();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}

// ---- backups

// A backup of `path` holding `bytes`, made as a save in place makes it; `keep` gives it its
// whole name, as the save does once it is flushed. Returns its path.
std::string MakeBackup(Env& env, const std::string& path, const std::string& bytes, bool keep,
                       bool beside = true) {
    std::unique_ptr<File> backup =
        beside ? env.CreateBackupBeside(path) : env.CreateBackupInUserFolder(path);
    backup->Write(bytes.data(), bytes.size());
    std::string kept = backup->Path();
    if (keep) {
        BackupHasher hasher;
        hasher.Add(bytes.data(), bytes.size());
        kept = env.KeepBackup(backup->Path(), {bytes.size(), hasher.Hash()});
    }
    backup->Close();
    return kept;
}

std::string NameOf(const std::string& path) {
    return fs::path(path).filename().string();
}

TEST(PosixBackups, OnlyAWholeCopyOfTheSameFileIsOfferedAndASaveRemovesEveryOne) {
    testing::UserBackupFolder backups;
    TempDir dir;
    Env& env = *Env::Default();
    const std::string scene = dir.path("scene2.bin");
    dir.Write("scene2.bin", "the old scene");
    dir.Write("other.bin", "another scene");
    EXPECT_EQ(env.FindBackup(scene), "");

    // Killed while it was written: under its partial name, never offered, and removed once
    // found, unless the program that writes it is still at it (it holds it locked).
    const std::string partial = MakeBackup(env, scene, "the old", false);
    std::unique_ptr<File> in_use = env.CreateBackupBeside(scene);
    EXPECT_EQ(env.FindBackup(scene), "");
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_TRUE(fs::exists(in_use->Path()));
    const std::string in_use_path = in_use->Path();
    in_use.reset();
    EXPECT_EQ(env.FindBackup(scene), "");
    EXPECT_FALSE(fs::exists(in_use_path));

    // Whole, flushed and named: offered, with the scene's name at its start, hidden.
    const std::string whole = MakeBackup(env, scene, "the old scene", true);
    EXPECT_EQ(env.FindBackup(scene), whole);
    EXPECT_TRUE(NameOf(whole).starts_with(".scene2.bin.backup-")) << whole;
    EXPECT_LE(NameOf(whole).size(), 255u);
    // A newer one whose bytes are no longer what its name says is passed over.
    const std::string damaged = MakeBackup(env, scene, "a newer scene", true);
    fs::resize_file(damaged, 4);
    EXPECT_EQ(env.FindBackup(scene), whole);
    // Another scene's copy is not this one's.
    const std::string others = MakeBackup(env, dir.path("other.bin"), "another scene", true);
    EXPECT_EQ(env.FindBackup(dir.path("other.bin")), others);

    // In the user's folder when there is none beside it; the one beside comes first.
    const std::string in_user_folder = MakeBackup(env, scene, "the old scene", true, false);
    EXPECT_EQ(fs::path(in_user_folder).parent_path(), fs::path(backups.path()));
    EXPECT_EQ(env.FindBackup(scene), whole);
    fs::remove(whole);
    EXPECT_EQ(env.FindBackup(scene), in_user_folder);

    // Once a save is on disk, every copy of the scene goes, here and in the user's folder;
    // the other scene's stays.
    MakeBackup(env, scene, "the old", false, false);
    env.RemoveBackups(scene);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{NameOf(others), "other.bin", "scene2.bin"}));
    EXPECT_EQ(backups.List(), std::vector<std::string>{});
}

TEST(PosixBackups, AnotherFileAtThePathOrANameSharingALongStartGetsNoCopy) {
    testing::UserBackupFolder backups;
    TempDir dir;
    Env& env = *Env::Default();
    // Two names whose first 240 bytes are the same, too long to be kept whole in a backup's
    // name.
    const std::string x = std::string(240, 'n') + "-x.bin";
    const std::string y = std::string(240, 'n') + "-y.bin";
    dir.Write(x, "scene x");
    dir.Write(y, "scene y");
    const std::string of_y = MakeBackup(env, dir.path(y), "scene y", true);
    const std::string of_y_in_user_folder = MakeBackup(env, dir.path(y), "scene y", true, false);
    EXPECT_LE(NameOf(of_y).size(), 255u);
    EXPECT_EQ(env.FindBackup(dir.path(x)), "");
    EXPECT_EQ(env.FindBackup(dir.path(y)), of_y);
    env.RemoveBackups(dir.path(x));
    EXPECT_TRUE(fs::exists(of_y));
    EXPECT_TRUE(fs::exists(of_y_in_user_folder));

    // The scene removed and another file made at its path: the copy is not that file's,
    // whether or not the new file got the old one's number.
    dir.Write("scene2.bin", "the old scene");
    const std::string copy = MakeBackup(env, dir.path("scene2.bin"), "the old scene", true);
    const std::string moved = MakeBackup(env, dir.path("scene2.bin"), "the old scene", true, false);
    // The birth time and the number of a file, as the system tells them (a birth time of 0
    // where it tells none).
    const auto born = [&dir](const std::string& name) {
        struct statx stx {};
        const bool known = ::statx(AT_FDCWD, dir.path(name).c_str(), 0, STATX_BTIME, &stx) == 0 &&
                           (stx.stx_mask & STATX_BTIME) != 0;
        return std::pair(
            known ? stx.stx_btime.tv_sec * 1'000'000'000LL + stx.stx_btime.tv_nsec : 0LL,
            InodeOf(dir.path(name)));
    };
    const auto old_file = born("scene2.bin");
    fs::remove(dir.path("scene2.bin"));
    // File times move by the system's clock tick: the new file is born on a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir.Write("spacer", "");  // takes the freed number where the system gives it again
    dir.Write("scene2.bin", "a new file");
    const auto new_file = born("scene2.bin");
    // Only a file of the same number born at the same time cannot be told from the old one.
    if (new_file.second != old_file.second ||
        (new_file.first != 0 && new_file.first != old_file.first))
        EXPECT_EQ(env.FindBackup(dir.path("scene2.bin")), "");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(moved));
}

TEST(PosixFiles, KindOfTellsAPlainFileFromEverythingElseWithoutFollowingLinks) {
    TempDir dir;
    dir.Write("plain", "x");
    fs::create_directory(dir.path("folder"));
    ASSERT_EQ(::mkfifo(dir.path("pipe").c_str(), 0644), 0);
    fs::create_symlink("plain", dir.path("link"));
    fs::create_symlink("nowhere", dir.path("dangling"));
    Env& env = *Env::Default();
    const struct {
        std::string path;
        PathKind kind;
    } cases[] = {
        {dir.path("plain"), PathKind::kPlainFile}, {dir.path("missing"), PathKind::kMissing},
        {dir.path("plain/x"), PathKind::kMissing}, {dir.path("folder"), PathKind::kOther},
        {dir.path("pipe"), PathKind::kOther},      {dir.path("link"), PathKind::kOther},
        {dir.path("dangling"), PathKind::kOther},  {"/dev/null", PathKind::kOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(env.KindOf(c.path), c.kind) << c.path;
}

// ---- exports

TEST(PosixExport, ALinkAFolderOrAPipeAtANameIsNeverWrittenThrough) {
    TempDir dir;
    fs::create_directory(dir.path("d2"));
    fs::create_directory(dir.path("outside"));
    dir.Write("outside/victim.txt", "the victim");
    fs::create_symlink("../outside/new.dnc", dir.path("d2/dangling.dnc"));
    fs::create_symlink("../outside/victim.txt", dir.path("d2/victim.dnc"));
    fs::create_directory(dir.path("d2/folder.dnc"));
    ASSERT_EQ(::mkfifo(dir.path("d2/pipe.dnc").c_str(), 0644), 0);
    Env& env = *Env::Default();
    for (const char* name : {"dangling.dnc", "victim.dnc", "folder.dnc", "pipe.dnc"}) {
        for (Replacing replacing : {Replacing::kNothing, Replacing::kPlainFile}) {
            SCOPED_TRACE(name);
            const std::string path = dir.path(std::string("d2/") + name);
            EXPECT_EQ(ErrorText([&] { CheckWriteTarget(env, path, replacing); }),
                      kNotPlainFileText);
            EXPECT_EQ(ErrorText([&] { WriteFileWhole(env, path, "chunk", replacing, true); }),
                      kNotPlainFileText);
        }
    }
    EXPECT_EQ(dir.Read("outside/victim.txt"), "the victim");
    EXPECT_FALSE(fs::exists(dir.path("outside/new.dnc")));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"d2", "outside"}));
    EXPECT_EQ(fs::path(fs::read_symlink(dir.path("d2/victim.dnc"))), "../outside/victim.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path("d2")), fs::directory_iterator()), 4);
    // A file the user chose by name is written through its link, as a saved copy is.
    WriteFileWhole(env, dir.path("d2/victim.dnc"), "chosen", Replacing::kThroughLinks, true);
    EXPECT_EQ(dir.Read("outside/victim.txt"), "chosen");
    EXPECT_TRUE(fs::is_symlink(dir.path("d2/victim.dnc")));
}

TEST(PosixExportDeathTest, InterruptedExportRemovesItsTemporaryFileAndLeavesTheOldOne) {
    // Forked, not started afresh: the child must work in this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        dir.Write("old.dnc", "the old export");
        EXPECT_EXIT(
            {
                InterruptingEnv env(Env::Default(), signal_number);
                WriteFileWhole(env, dir.path("old.dnc"), std::string(100000, 'n'),
                               Replacing::kPlainFile, false);
                WriteFileWhole(env, dir.path("new.dnc"), std::string(100000, 'n'),
                               Replacing::kNothing, false);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(dir.List(), std::vector<std::string>{"old.dnc"});
        EXPECT_EQ(dir.Read("old.dnc"), "the old export");
    }
}

// ---- killed at random

// SIGKILL at moments drawn from a fixed seed while a scene is saved in place over and over
// (it has a second name, so it cannot be replaced): after every kill the scene holds one of
// the two contents the saves alternate between, or it fails to open and names a copy that
// holds one of them exactly, the one before the interrupted save.
TEST(PosixSave, KilledAtRandomMomentsEveryOutcomeIsAWholeSceneOrAWholeCopy) {
    testing::UserBackupFolder backups;
    TempDir dir;
    SceneDocument first = testing::MakeScene(400, 100, 20, 5);
    const std::string a = SceneToBytes(first);
    SetDrawDistance(first.sceneHeader, 123.0f);
    first.initScripts.pop_back();
    const std::string b = SceneToBytes(first);
    ASSERT_NE(a.size(), b.size());
    const std::string path = dir.path("scene2.bin");
    dir.Write("scene2.bin", a);
    fs::create_hard_link(path, dir.path("second-name.bin"));
    std::mt19937 random(20261218);
    int outcomes[2] = {};  // whole, damaged with a whole copy named
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                Scene scene;
                scene.Open(path);
                for (const std::string* next = &b;; next = next == &a ? &b : &a) {
                    scene.document() = ReadSceneFromBytes(*next);
                    scene.Save();
                }
            } catch (...) {
            }
            ::_exit(1);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saves failed";
        const std::string now = dir.Read("scene2.bin");
        if (now == a || now == b) {
            ++outcomes[0];
            continue;
        }
        std::string backup;
        // The failing open names the copy.
        const std::string error = ErrorText([&] { Scene().Open(path); });
        const std::string marker = ": a copy of the scene before the interrupted save is at ";
        ASSERT_NE(error.find(marker), std::string::npos) << error;
        backup = error.substr(error.find(marker) + marker.size());
        const std::string kept = ReadWholeFile(*Env::Default(), backup);
        ASSERT_TRUE(kept == a || kept == b) << backup;
        ++outcomes[1];
        // Put back as the user would, through the file, so that its second name sees it.
        std::unique_ptr<File> file = Env::Default()->Open(path, OpenMode::kReadWrite);
        file->Truncate(0);
        file->Write(kept.data(), kept.size());
        file->Close();
    }
    RecordProperty("whole", outcomes[0]);
    RecordProperty("damaged", outcomes[1]);
    // The next successful save leaves no copy of the scene behind.
    Scene scene;
    scene.Open(path);
    scene.Save();
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"scene2.bin", "second-name.bin"}));
    EXPECT_EQ(backups.List(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmoran
