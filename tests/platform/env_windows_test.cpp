// The Windows file layer and name code page, on the system's own file system.

#include <gtest/gtest.h>

#include "platform/windows_api.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/error.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using testing::ErrorText;
using testing::TempDir;

// Runs the default Env against the real Windows file system, and the name conversions against the
// machine's own ANSI code page. The fixture gives a test a temporary folder and UTF-8 paths inside
// it; files are written and read back through the Env, with std::filesystem and Win32 calls as an
// independent view of the result. Failures are mostly compared as message text through ErrorText.
// What a machine may not offer, such as symbolic links, a hidden attribute or a certain code page,
// leads to a skip rather than a failure.
std::string Utf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Goes through u8string because fs::path on Windows reads a plain char string in the ANSI code
// page, which would garble names outside ASCII.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::wstring Wide(const std::string& utf8) {
    return PathOf(utf8).wstring();
}

// The folder's file names, as UTF-8, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(Utf8(entry.path().filename()));
    }
    // A directory iterator returns entries in no specified order; sorting is what lets tests
    // compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest builds a new fixture object for each test, so each has its own dir_ and the name
// scene2.bin can be reused freely. Within one test, files stay until they are removed.
class WindowsEnvTest : public ::testing::Test {
  protected:
    std::string At(const std::string& name) const { return Utf8(dir_.root() / PathOf(name)); }

    // Create empties a file that is already there, so a second Put on a path starts over with just
    // these bytes. The file is closed before returning, so no handle from here is open when the
    // test goes on.
    void Put(const std::string& path, const std::string& bytes) {
        auto file = env_->Create(path);
        if (!bytes.empty())
            file->Write(bytes.data(), bytes.size());
        file->Close();
    }

    std::string Get(const std::string& path) { return ReadWholeFile(*env_, path); }

    Env* env_ = Env::Default();
    TempDir dir_;
};

TEST(WindowsErrors, SystemErrorsMapOntoTheTable) {
    struct Case {
        DWORD system;
        int code;
        const char* text;
    };
    // Both full-disk errors, 112 and 39, fold into 101. A code without wording of its own keeps
    // its number: a sharing violation is 32 and reads "I/O error 32".
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, 2, "File not found"},
        {ERROR_PATH_NOT_FOUND, 3, "Invalid filename"},
        {ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"},
        {ERROR_ACCESS_DENIED, 5, "File access denied"},
        {ERROR_DISK_FULL, 101, "Disk full"},
        {ERROR_HANDLE_DISK_FULL, 101, "Disk full"},
        {ERROR_SHARING_VIOLATION, 32, "I/O error 32"},
        {ERROR_LOCK_VIOLATION, 33, "I/O error 33"},
        {ERROR_INVALID_NAME, 123, "I/O error 123"},
        {ERROR_IO_DEVICE, 1117, "I/O error 1117"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        int code = MapSystemError(static_cast<int>(c.system));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(Error::Io(code).message(), c.text);
    }
}

TEST_F(WindowsEnvTest, OpeningFailsWithTheCodesOfTheTable) {
    Put(At("present.bin"), "x");
    fs::create_directory(dir_.root() / "folder");
    struct Case {
        const char* what;
        std::string path;
        const char* text;
    };
    // Windows itself tells a missing file (2) from a missing folder on the way to it (3), and the
    // two texts keep that difference. The last case puts bytes into the path that can occur in no
    // UTF-8 text.
    const Case cases[] = {
        {"a missing file", At("absent.bin"), "File not found"},
        {"a file in a missing folder", At("nowhere/absent.bin"), "Invalid filename"},
        {"a folder", At("folder"), "File access denied"},
        {"an empty path", "", "File not found"},
        {"a path that is not UTF-8", Utf8(dir_.root()) + "\\bad\xFF\xFEname.bin",
         "Invalid filename"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorText([&] { env_->Open(c.path, OpenMode::kReadWrite); }), c.text);
        // Opening for reading has to fail just as opening for writing does; a folder, for one, is
        // refused in both modes.
        EXPECT_EQ(ErrorText([&] { env_->Open(c.path, OpenMode::kReadOnly); }), c.text);
    }
    EXPECT_EQ(ErrorText([&] { env_->Create(At("nowhere/new.bin")); }), "Invalid filename");
    EXPECT_EQ(ErrorText([&] { env_->Create(At("folder")); }), "File access denied");
    EXPECT_EQ(ErrorText([&] { env_->RemoveFile(At("absent.bin")); }), "File not found");
}

TEST_F(WindowsEnvTest, ReadsAndWritesExactCountsAtTheirPositions) {
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto file = env_->Open(path, OpenMode::kReadWrite);
    EXPECT_EQ(file->Size(), 6u);

    char buffer[8] = {};
    // Of "abcdef", three bytes from offset 2 are "cde", which leaves the position at 5 with only
    // "f" ahead. The read of two bytes that follows therefore has to fail rather than return one.
    file->Seek(2);
    file->Read(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(file->Position(), 5u);

    // Fewer bytes left than asked for, and a read past the end.
    EXPECT_EQ(ErrorText([&] { file->Read(buffer, 2); }), "Read beyond end of file");
    // Seeking past the end is allowed and moves the position; only the read there fails.
    file->Seek(100);
    EXPECT_EQ(file->Position(), 100u);
    EXPECT_EQ(ErrorText([&] { file->Read(buffer, 1); }), "Read beyond end of file");
    // An offset this large still fits a signed 64-bit file offset, and has to give the same
    // end-of-file error as a small overshoot.
    file->Seek(uint64_t{1} << 62);
    EXPECT_EQ(ErrorText([&] { file->Read(buffer, 1); }), "Read beyond end of file");

    // A write past the end fills the gap with zeros.
    file->Seek(8);
    // The file is six bytes long, so writing at 8 leaves bytes 6 and 7 as the gap and ends at
    // position 10.
    file->Write("XY", 2);
    EXPECT_EQ(file->Position(), 10u);
    file->Seek(0);
    file->Write("A", 1);
    file->Sync();
    file->Close();
    // The length is passed because the expected text holds zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(Get(path), std::string("Abcdef\0\0XY", 10));

    // Zero bytes are no read and no write, even at the end.
    file = env_->Open(path, OpenMode::kReadWrite);
    file->Seek(10);
    file->Read(buffer, 0);
    file->Write("", 0);
    EXPECT_EQ(file->Size(), 10u);
}

TEST_F(WindowsEnvTest, ALargeWriteAndReadGoThroughWhole) {
    std::string path = At("large.bin");
    std::string bytes(5 << 20, '\0');
    // The i * 7 part alone would repeat every 256 bytes; adding i / 251 shifts the pattern along
    // the file, so a chunk repeated or put in the wrong place shows up. Byte 0 is 0, while byte
    // 256 is 1792 + 1, which is 1 modulo 256.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    Put(path, bytes);
    auto file = env_->Open(path, OpenMode::kReadOnly);
    std::string back(bytes.size(), '\0');
    file->Read(back.data(), back.size());
    EXPECT_EQ(back, bytes);
}

TEST_F(WindowsEnvTest, TruncateSetsTheLengthAndReserveNeverShortens) {
    struct Case {
        const char* what;
        std::function<void(File&)> act;
        std::string content;  // the file afterwards
    };
    const Case cases[] = {
        {"truncate shorter", [](File& f) { f.Truncate(3); }, "abc"},
        {"truncate longer", [](File& f) { f.Truncate(8); }, std::string("abcdef\0\0", 8)},
        {"truncate to nothing", [](File& f) { f.Truncate(0); }, ""},
        {"reserve less than the length", [](File& f) { f.Reserve(2); }, "abcdef"},
        {"reserve nothing", [](File& f) { f.Reserve(0); }, "abcdef"},
        {"reserve the length", [](File& f) { f.Reserve(6); }, "abcdef"},
        {"reserve, then write it all and cut",
         [](File& f) {
             // Reserves 1 MiB, far more than is written, so the closing Truncate has to cut off
             // whatever length the reservation added.
             f.Reserve(1 << 20);
             f.Seek(0);
             f.Write("0123456789", 10);
             f.Truncate(10);
         },
         "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = At("scene2.bin");
        // Each case starts again from "abcdef", whatever the one before left in the file.
        Put(path, "abcdef");
        auto file = env_->Open(path, OpenMode::kReadWrite);
        c.act(*file);
        file->Close();
        EXPECT_EQ(Get(path), c.content);
    }

    // Space for more than the length: the bytes there stay, the length may grow.
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto file = env_->Open(path, OpenMode::kReadWrite);
    file->Reserve(1 << 20);
    // Only a lower bound is checked, since Reserve may or may not extend the visible length. For
    // the same reason just the first six bytes are compared below.
    EXPECT_GE(file->Size(), 6u);
    file->Close();
    EXPECT_EQ(Get(path).substr(0, 6), "abcdef");
}

TEST_F(WindowsEnvTest, EveryCallOnAClosedFileIsIoError103) {
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto file = env_->Open(path, OpenMode::kReadWrite);
    file->Close();
    char buffer[1];
    // A second Close is in the list too: closing is not idempotent, so callers must close a file
    // once.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"Read", [&] { file->Read(buffer, 1); }}, {"Write", [&] { file->Write("x", 1); }},
        {"Seek", [&] { file->Seek(0); }},         {"Position", [&] { file->Position(); }},
        {"Size", [&] { file->Size(); }},          {"Truncate", [&] { file->Truncate(0); }},
        {"Reserve", [&] { file->Reserve(10); }},  {"Sync", [&] { file->Sync(); }},
        {"Close", [&] { file->Close(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorText(call), "I/O error 103");
    }
    // The refused Write and Truncate(0) must not have reached the file either.
    EXPECT_EQ(Get(path), "abcdef");
}

TEST_F(WindowsEnvTest, AFileOpenedForReadingSyncsButRefusesWrites) {
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto file = env_->Open(path, OpenMode::kReadOnly);
    // FlushFileBuffers needs write access and refuses a read-only handle, yet Sync on such a file
    // has to return without an error.
    file->Sync();
    EXPECT_EQ(ErrorText([&] { file->Write("x", 1); }), "File access denied");
    EXPECT_EQ(ErrorText([&] { file->Truncate(1); }), "File access denied");
    file->Close();
    EXPECT_EQ(Get(path), "abcdef");
}

TEST_F(WindowsEnvTest, CreateEmptiesAnExistingFile) {
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto file = env_->Create(path);
    EXPECT_EQ(file->Size(), 0u);
    file->Write("xy", 2);
    file->Seek(0);
    char buffer[2];
    file->Read(buffer, 2);  // created files are readable too
    file->Close();
    EXPECT_EQ(Get(path), "xy");
}

TEST_F(WindowsEnvTest, OthersMayReadAndWriteTheOpenSceneFile) {
    std::string path = At("scene2.bin");
    Put(path, "abcdef");
    auto scene = env_->Open(path, OpenMode::kReadWrite);
    auto writer = env_->Open(path, OpenMode::kReadWrite);
    // Three handles are open at once, two of them for writing. Each open has to share reading and
    // writing, or a later one would fail with a sharing violation.
    auto reader = env_->Open(path, OpenMode::kReadOnly);
    writer->Seek(1);
    writer->Write("B", 1);
    writer->Close();
    char buffer[6];
    // The scene handle has a position of its own, still 0 after the writer's Seek, and sees the
    // byte written through the other handle.
    scene->Read(buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "aBcdef");
    reader->Read(buffer, 6);
    EXPECT_EQ(std::string(buffer, 6), "aBcdef");
}

// The save of the core: a temporary file beside the scene file, flushed, closed and put in
// its place while the scene file itself is still open.
TEST_F(WindowsEnvTest, ATemporaryFileReplacesTheSceneFileWhileItIsOpen) {
    for (const char* name : {"scene2.bin", "сцена 2.bin"}) {
        SCOPED_TRACE(name);
        std::string path = At(name);
        Put(path, "old content");
        auto scene = env_->Open(path, OpenMode::kReadWrite);
        for (const std::string content : {"first save", "second, longer save", "third"}) {
            auto temporary = env_->CreateTemporaryBeside(path);
            temporary->Write(content.data(), content.size());
            // Sync comes before the replace so that the new bytes are on disk before the scene's
            // name leads to them.
            temporary->Sync();
            temporary->Close();
            // Path is asked of a file that is already closed; unlike the calls on its content, it
            // has to keep working.
            env_->ReplaceFile(temporary->Path(), path);
            EXPECT_EQ(Get(path), content);
            // The old file lingers, nameless or not, only as long as it is open.
            scene = env_->Open(path, OpenMode::kReadWrite);
            EXPECT_EQ(Names(dir_.root()), std::vector<std::string>{name});
        }
        scene->Close();
        // The folder has to be empty again, because the round for the next name expects its own
        // file alone.
        env_->RemoveFile(path);
    }
}

TEST_F(WindowsEnvTest, ReplaceKeepsTheAttributesOfTheReplacedFile) {
    std::string path = At("scene2.bin");
    Put(path, "old");
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Reads the attribute back, as a file system may accept the call and yet not store it.
    if (!(::GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN)) {
        GTEST_SKIP() << "this file system keeps no hidden attribute";
    }
    auto temporary = env_->CreateTemporaryBeside(path);
    temporary->Write("new", 3);
    temporary->Close();
    // A plain rename would bring the attributes of the temporary file along; the replace has to
    // carry the hidden flag over from the old file to the new content.
    env_->ReplaceFile(temporary->Path(), path);
    EXPECT_EQ(Get(path), "new");
    EXPECT_TRUE(::GetFileAttributesW(Wide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(WindowsEnvTest, AReadOnlySceneFileIsNotReplaced) {
    std::string path = At("scene2.bin");
    Put(path, "old");
    ASSERT_TRUE(::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    auto temporary = env_->CreateTemporaryBeside(path);
    temporary->Write("new", 3);
    temporary->Close();
    EXPECT_EQ(ErrorText([&] { env_->ReplaceFile(temporary->Path(), path); }), "File access denied");
    EXPECT_EQ(Get(path), "old");
    // A refused replace does not use up the temporary file, so the new content is still there for
    // the caller.
    EXPECT_EQ(Get(temporary->Path()), "new");
    ::SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsEnvTest, ReplaceOntoAMissingFileMovesTheTemporaryIntoPlace) {
    std::string path = At("new scene.bin");
    auto temporary = env_->CreateTemporaryBeside(path);
    temporary->Write("new", 3);
    temporary->Close();
    // With no file to replace, the call turns into a move: the listing below shows that the
    // temporary name is gone and not merely copied.
    env_->ReplaceFile(temporary->Path(), path);
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(Names(dir_.root()), std::vector<std::string>{"new scene.bin"});
}

TEST_F(WindowsEnvTest, AFailedReplaceLeavesBothFilesAsTheyWere) {
    std::string path = At("scene2.bin");
    Put(path, "old");
    auto temporary = env_->CreateTemporaryBeside(path);
    temporary->Write("new", 3);
    temporary->Close();
    // Here it is the source that is missing, and the error speaks of it; the target must survive
    // untouched.
    std::string missing = At("gone.tmp");
    EXPECT_EQ(ErrorText([&] { env_->ReplaceFile(missing, path); }), "File not found");
    EXPECT_EQ(Get(path), "old");
    EXPECT_EQ(Get(temporary->Path()), "new");
}

TEST_F(WindowsEnvTest, TemporaryFilesAreNewEmptyAndBesideTheirFile) {
    fs::create_directory(dir_.root() / "sub");
    std::string forward = Utf8(dir_.root()) + "/sub/scene2.bin";
    std::string backward = Utf8(dir_.root()) + "\\sub\\scene2.bin";
    std::vector<std::string> seen;
    // The forward path comes twice while the first temporary file still exists, so the name has to
    // differ from one call to the next even for the same path.
    for (const std::string& beside : {forward, backward, forward}) {
        SCOPED_TRACE(beside);
        auto temporary = env_->CreateTemporaryBeside(beside);
        EXPECT_EQ(temporary->Size(), 0u);
        temporary->Write("t", 1);
        fs::path made = PathOf(temporary->Path());
        // Compares the folders themselves and not their spelling, because the paths mix both kinds
        // of slash.
        EXPECT_TRUE(fs::equivalent(made.parent_path(), dir_.root() / "sub"));
        EXPECT_NE(Utf8(made.filename()).find("scene2.bin"), std::string::npos);
        seen.push_back(Utf8(made.filename()));
        temporary->Close();
    }
    std::sort(seen.begin(), seen.end());
    // A folder cannot hold one name twice, so a repeated name in the list would make it differ
    // from the listing.
    EXPECT_EQ(Names(dir_.root() / "sub"), seen);  // three different files
    EXPECT_EQ(ErrorText([&] { env_->CreateTemporaryBeside(At("nowhere/scene2.bin")); }),
              "Invalid filename");
}

TEST_F(WindowsEnvTest, PathsAreUtf8) {
    const char* names[] = {
        "сцена.bin",    // Cyrillic
        "場面.bin",     // CJK
        "scène 2.bin",  // Latin with accents and a space
        "emoji 😀.bin",  // outside the Basic Multilingual Plane
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = At(name);
        Put(path, name);
        // Looks the name up without the Env. Reading back through the Env alone would also succeed
        // if it garbled the name the same way on each call.
        EXPECT_TRUE(fs::exists(dir_.root() / PathOf(name)));
        EXPECT_EQ(Get(path), name);
        EXPECT_EQ(env_->Open(path, OpenMode::kReadOnly)->Path(), path);
        env_->RemoveFile(path);
        EXPECT_FALSE(fs::exists(dir_.root() / PathOf(name)));
    }
}

TEST_F(WindowsEnvTest, ResolveLinksFollowsALinkAndLeavesOtherPathsAlone) {
    std::string path = At("scene2.bin");
    Put(path, "real");
    EXPECT_EQ(env_->ResolveLinks(path), path);
    // A path with nothing at it comes back unchanged instead of raising an error; so does the
    // empty path.
    EXPECT_EQ(env_->ResolveLinks(At("absent.bin")), At("absent.bin"));
    EXPECT_EQ(env_->ResolveLinks(""), "");

    std::string link = At("link.bin");
    if (!::CreateSymbolicLinkW(Wide(link).c_str(), Wide(path).c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic links here (error " << ::GetLastError() << ")";
    }
    // ErrorText gives "(no error)" when the call does not throw, so this tries one read through
    // the link before relying on it.
    if (ErrorText([&] { Get(link); }) != "(no error)") {
        GTEST_SKIP() << "this system makes symbolic links but cannot open files through them";
    }
    std::string resolved = env_->ResolveLinks(link);
    EXPECT_EQ(resolved.rfind("\\\\?\\", 0), std::string::npos) << resolved;
    EXPECT_TRUE(fs::equivalent(PathOf(resolved), PathOf(path))) << resolved;
    EXPECT_EQ(Get(resolved), "real");
}

// The name code page is the system's ANSI code page. Cases for the code pages of Russian,
// Western and Japanese systems; other single-byte ones are checked against the system's own
// conversion below.
struct CodePageCase {
    // A case runs only where this equals GetACP(). The bytes are the input when decoding and the
    // expected result when encoding.
    UINT code_page;
    std::string bytes;
    std::string utf8;
};

TEST_F(WindowsEnvTest, DevicesAreRefusedAndHardLinkedFilesAreNotReplaced) {
    // NUL is a device on every Windows system: no open takes it for a file.
    const std::function<void()> calls[] = {
        [&] { env_->Open("NUL", OpenMode::kReadOnly); },
        [&] { env_->Open("NUL", OpenMode::kReadWrite); },
        [&] { env_->Create("NUL"); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(ErrorText(call), kNotRegularFileText);

    Put(At("scene2.bin"), "old");
    ASSERT_TRUE(
        ::CreateHardLinkW(Wide(At("other.bin")).c_str(), Wide(At("scene2.bin")).c_str(), nullptr));
    auto temporary = env_->CreateTemporaryBeside(At("scene2.bin"));
    temporary->Write("new", 3);
    temporary->Close();
    // The refusal is a false return and not an error. Swapping in a new file would leave other.bin
    // with the old content and part the two names.
    EXPECT_FALSE(env_->ReplaceFile(temporary->Path(), At("scene2.bin")));
    EXPECT_EQ(Get(At("scene2.bin")), "old");
    EXPECT_EQ(Get(At("other.bin")), "old");
    // After a false return the temporary file is still there and is the caller's to remove.
    env_->RemoveFile(temporary->Path());
}

TEST_F(WindowsEnvTest, LockKeepsOutOnlyAnotherLock) {
    Put(At("s.bin"), "abc");
    auto holder = env_->Open(At("s.bin"), OpenMode::kReadWrite);
    holder->Lock(LockMode::kExclusive);
    // Others still read and write the file.
    auto other = env_->Open(At("s.bin"), OpenMode::kReadWrite);
    // Windows enforces byte-range locks on reads and writes, so this works only if the lock lies
    // away from the file's content.
    other->Write("x", 1);
    EXPECT_EQ(Get(At("s.bin")), "xbc");
    // Probes with a raw handle, outside the File class, whether an exclusive lock can be had. This
    // pins down which byte File locks: with any other, the probe would succeed where it is
    // expected to fail.
    auto try_lock = [&](File& file) {
        HANDLE handle = ::CreateFileW(Wide(file.Path()).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED at{};
        // Together the halves make offset 0x7FFFFFFFFFFFFFFE, far beyond real content; locking a
        // range past the end of a file is allowed.
        at.Offset = 0xFFFFFFFEu;
        at.OffsetHigh = 0x7FFFFFFFu;
        // Fails at once instead of waiting for the holder. Closing the handle then drops a lock
        // that was obtained, so the probe leaves nothing behind.
        bool locked = ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                   1, 0, &at) != 0;
        ::CloseHandle(handle);
        return locked;
    };
    EXPECT_FALSE(try_lock(*other));
    EXPECT_FALSE(other->TryLock(LockMode::kShared));
    // Closing the file is what releases its lock; there is no separate unlock here.
    holder->Close();
    EXPECT_TRUE(other->TryLock(LockMode::kShared));
    // Shared locks keep out an exclusive one only.
    auto reader = env_->Open(At("s.bin"), OpenMode::kReadOnly);
    EXPECT_TRUE(reader->TryLock(LockMode::kShared));
    EXPECT_FALSE(try_lock(*other));
    reader->Close();
    other->Close();
    EXPECT_TRUE(try_lock(*other));
}

TEST(WindowsCodePage, NamesDecodeFromTheSystemCodePage) {
    const std::string replacement = "\xEF\xBF\xBD";
    // Decoding stops at the first zero byte, so "ab\0cd" gives "ab"; those cases pass a length to
    // get the zero into the string. Each undefined byte yields one replacement character, five for
    // the five in a row.
    const CodePageCase cases[] = {
        {1251, "\xE4\xEE\xEC", "дом"},
        {1251, "\xC0\xFF\xA8\xB8", "АяЁё"},
        {1251, "\x88", "€"},
        {1251, "\x98", replacement},  // undefined in Windows-1251
        {1251, std::string("\xE4\xEE\xEC\0\xE4", 5), "дом"},
        {1252, "caf\xE9", "café"},
        {1252, "\x80", "€"},
        {1252, "\x81\x8D\x8F\x90\x9D",
         replacement + replacement + replacement + replacement + replacement},
        {1252, std::string("ab\0cd", 5), "ab"},
        {932, "\x93\xFA\x96\x7B", "日本"},  // two bytes a character
        {932, "\xB1x", "ｱx"},               // half-width katakana: one byte
        {932, "a\x93", "a" + replacement},  // a lead byte without its second byte
    };
    int checked = 0;
    for (const CodePageCase& c : cases) {
        if (c.code_page != ::GetACP())
            continue;
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(DecodeName(c.bytes, NameCodePage::kSystemDefault), c.utf8);
        ++checked;
    }
    // If no case matched, a skip is reported, so that a run that checked nothing does not look
    // like a pass.
    if (checked == 0)
        GTEST_SKIP() << "no cases for code page " << ::GetACP();
}

TEST(WindowsCodePage, TextEncodesIntoTheSystemCodePage) {
    const CodePageCase cases[] = {
        {1251, "\xE4\xEE\xEC", "дом"},
        {1251, "\xC0\xFF\xA8\xB8", "АяЁё"},
        {1251, "\x88", "€"},
        {1251, "caf?", "café"},  // not in Windows-1251
        {1251, "?", "日"},
        {1251, "?", "😀"},
        {1251, "a??b",
         "a\xFF\xD0"
         "b"},  // malformed UTF-8: one '?' a byte
        {1252, "caf\xE9", "café"},
        {1252, "\x80", "€"},
        {1252, "?", "д"},
        {1252, "?", "Ā"},  // no best fit to 'A'
        {932, "\x93\xFA\x96\x7B", "日本"},
        {932, "\xB1", "ｱ"},
        {932, "?", "é"},  // no best fit to 'e'
        {932, "?", "😀"},
    };
    int checked = 0;
    for (const CodePageCase& c : cases) {
        if (c.code_page != ::GetACP())
            continue;
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(EncodeName(c.utf8, NameCodePage::kSystemDefault), c.bytes);
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no cases for code page " << ::GetACP();
}

TEST(WindowsCodePage, EveryByteAgreesWithTheSystemAndEncodesBack) {
    CPINFO info{};
    ASSERT_TRUE(::GetCPInfo(::GetACP(), &info));
    // In a multi-byte code page a lone lead byte is no character, so going byte by byte would make
    // no sense there.
    if (info.MaxCharSize != 1)
        GTEST_SKIP() << "code page " << ::GetACP() << " is not single-byte";
    // Starts at 1 because a zero byte ends the name and would decode to nothing.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string byte(1, static_cast<char>(b));
        std::string text = DecodeName(byte, NameCodePage::kSystemDefault);
        // Marks a byte the code page leaves undefined. It has no way back, as the replacement
        // character encodes to '?', and the system may map it to a control character, so both
        // comparisons below are left out.
        if (text == "\xEF\xBF\xBD") {
            EXPECT_GE(b, 0x80);
            EXPECT_EQ(EncodeName(text, NameCodePage::kSystemDefault), "?");
            continue;
        }
        wchar_t wide[2];
        ASSERT_EQ(::MultiByteToWideChar(::GetACP(), 0, byte.data(), 1, wide, 2), 1);
        char utf8[8];
        // The length of 1 means no terminator is written, so n counts the bytes of the character
        // alone, at most three for a single UTF-16 unit.
        int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
        EXPECT_EQ(text, std::string(utf8, static_cast<size_t>(n)));
        // The round trip must return the same byte: in Windows-1251, E4 becomes "д" and then E4
        // again.
        EXPECT_EQ(EncodeName(text, NameCodePage::kSystemDefault), byte);
    }
}

}  // namespace
}  // namespace velmoran
