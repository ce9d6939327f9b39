// Faults injected through the file layer during a save and during an open, on a real folder
// and on in-memory files: every failing call, one at a time, for every k until the operation
// gets through. Whatever fails, the scene file keeps its old bytes exactly, the document in
// memory stays as it was, the error has the right text, no temporary file is left behind,
// and the next try succeeds.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/error_env.h"
#include "support/temp_dir.h"
#include "support/test_support.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran {
namespace {

using testing::ErrorEnv;
using testing::ErrorText;
using testing::FaultOp;
using testing::TempDir;

// Where the scene files live: a temporary folder on disk, or a MemoryEnv.
class Place {
  public:
    virtual ~Place() = default;
    virtual Env* env() = 0;
    virtual std::string path(const std::string& name) = 0;
    virtual void Write(const std::string& name, const std::string& bytes) = 0;
    virtual std::string Read(const std::string& name) = 0;
    // The file at a whole path (a copy named by an error).
    virtual std::string ReadPath(const std::string& path) = 0;
    // The files beside the scene and in the user's backup folder.
    virtual size_t FileCount() = 0;
};

class DiskPlace final : public Place {
  public:
    Env* env() override { return Env::Default(); }
    std::string path(const std::string& name) override { return dir_.path(name); }
    void Write(const std::string& name, const std::string& bytes) override {
        dir_.Write(name, bytes);
    }
    std::string Read(const std::string& name) override { return dir_.Read(name); }
    std::string ReadPath(const std::string& path) override {
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t FileCount() override { return dir_.List().size() + backups_.List().size(); }

  private:
    TempDir dir_;
    testing::UserBackupFolder backups_;
};

class MemoryPlace final : public Place {
  public:
    Env* env() override { return &env_; }
    std::string path(const std::string& name) override { return "/scenes/" + name; }
    void Write(const std::string& name, const std::string& bytes) override {
        env_.Put(path(name), bytes);
    }
    std::string Read(const std::string& name) override { return env_.Get(path(name)); }
    std::string ReadPath(const std::string& path) override { return env_.Get(path); }
    size_t FileCount() override { return env_.FileCount(); }

  private:
    MemoryEnv env_;
};

// A kind of place, named in the test's name and in its messages.
struct PlaceKind {
    const char* name;
    std::function<std::unique_ptr<Place>()> make;
};
void PrintTo(const PlaceKind& kind, std::ostream* out) {
    *out << kind.name;
}

// A scene of about 2.5 MB: larger than the one-megabyte buffer of writing, so that a save
// takes several writes, one of them a tail written straight from the record.
const SceneDocument& LargeScene() {
    static const SceneDocument document = [] {
        GeneratorOptions options;
        options.seed = 11;
        options.objects = 900;
        options.definitions = 300;
        options.maxTail = 2000;
        SceneDocument d = GenerateScene(options);
        standobj& big = d.objects[3];
        big.tail = d.Keep(std::string(1200 * 1024, '\x5A'));
        big.size = 12 + (big.hasSubBlock() ? 10 : 0) + static_cast<uint32_t>(big.name.size()) +
                   static_cast<uint32_t>(big.tail.size());
        FixRootSize(d);
        return d;
    }();
    return document;
}

const std::string& OldBytes() {
    static const std::string bytes = SceneToBytes(LargeScene());
    return bytes;
}

// What the user changed before saving: the draw distance and one more init script.
void ChangeDocument(SceneDocument& d) {
    SetDrawDistance(d.sceneHeader, 750.0f);
    d.initScripts.push_back(d.initScripts.front());
    d.initScripts.back().flag ^= 1;
}

struct Fault {
    const char* what;
    FaultOp op;
    int code;
    const char* message;
};

std::string FaultName(const Fault& f) {
    return f.what;
}

class SaveFaults : public ::testing::TestWithParam<PlaceKind> {};

TEST_P(SaveFaults, EveryFailingCallLeavesTheOldFileAndTheDocumentAndTheNextSaveSucceeds) {
    // A full disk is ENOSPC on POSIX; a device error (EIO) gets the code a device error has in
    // the error table, 1117, and must not read as a denied access (code 5).
    const Fault faults[] = {
        {"write: disk full", FaultOp::kWrite, kDiskFull, "Disk full"},
        {"write: device error", FaultOp::kWrite, kDeviceError, "I/O error 1117"},
        {"short write", FaultOp::kShortWrite, kDiskFull, "Disk full"},
        {"flush to disk: disk full", FaultOp::kSync, kDiskFull, "Disk full"},
        {"flush to disk: device error", FaultOp::kSync, kDeviceError, "I/O error 1117"},
        {"replace: disk full", FaultOp::kReplace, kDiskFull, "Disk full"},
        {"replace: device error", FaultOp::kReplace, kDeviceError, "I/O error 1117"},
    };
    SceneDocument changed = LargeScene();
    ChangeDocument(changed);
    const std::string new_bytes = SceneToBytes(changed);

    for (const Fault& fault : faults) {
        SCOPED_TRACE(FaultName(fault));
        int failed_calls = 0;
        for (int k = 1;; ++k) {
            SCOPED_TRACE("call " + std::to_string(k));
            auto place = GetParam().make();
            place->Write("scene2.bin", OldBytes());
            ErrorEnv env(place->env());
            Scene scene(&env);
            scene.Open(place->path("scene2.bin"));
            ChangeDocument(scene.document());

            env.FailNth(fault.op, k, fault.code);
            std::string error = ErrorText([&] { scene.Save(); });
            if (!env.fired()) {
                // Fewer than k such calls: this save went through.
                EXPECT_EQ(error, "(no error)");
                EXPECT_EQ(place->Read("scene2.bin"), new_bytes);
                break;
            }
            ++failed_calls;
            EXPECT_EQ(error, fault.message);
            EXPECT_TRUE(place->Read("scene2.bin") == OldBytes()) << "the old file was changed";
            EXPECT_TRUE(scene.document() == changed) << "the document was changed";
            EXPECT_EQ(place->FileCount(), 1u) << "a temporary file was left behind";

            env.Clear();
            EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
            EXPECT_TRUE(place->Read("scene2.bin") == new_bytes)
                << "the next save wrote other bytes";
            EXPECT_EQ(place->FileCount(), 1u);
            if (::testing::Test::HasFailure())
                break;
        }
        EXPECT_GE(failed_calls, 1);
        if (fault.op == FaultOp::kWrite || fault.op == FaultOp::kShortWrite) {
            EXPECT_GE(failed_calls, 3) << "the save should take several writes";
        }
    }
}

TEST_P(SaveFaults, InPlaceSaveThatCannotReserveItsLengthLeavesTheOldFile) {
    // No temporary file can be made in the folder; then the whole new length is reserved
    // before the first old byte is overwritten.
    SceneDocument changed = LargeScene();
    ChangeDocument(changed);
    for (int code : {kDiskFull, kDeviceError}) {
        SCOPED_TRACE(code);
        auto place = GetParam().make();
        place->Write("scene2.bin", OldBytes());
        ErrorEnv env(place->env());
        Scene scene(&env);
        scene.Open(place->path("scene2.bin"));
        ChangeDocument(scene.document());

        env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
        env.AlsoFailNth(FaultOp::kReserve, 1, code);
        EXPECT_EQ(ErrorText([&] { scene.Save(); }), IoErrorText(code));
        EXPECT_TRUE(place->Read("scene2.bin") == OldBytes()) << "the old file was changed";
        EXPECT_TRUE(scene.document() == changed);
        EXPECT_EQ(place->FileCount(), 1u);

        env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
        EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
        EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(changed));
    }
}

// Where the copy of the old content goes before a write in place.
enum class CopyPlace { kBeside, kUserFolder };

TEST_P(SaveFaults, InPlaceSaveThatFailsMidwayKeepsTheDocumentAndTheNextSaveRepairsTheFile) {
    // Once writing in place has begun the old bytes are gone from the scene file, but nothing
    // in memory is, and the next save writes the whole scene again, with nothing stale after
    // it. A flushed copy of the old bytes is made first, beside the file or, where its folder
    // takes none, in the user's backup folder; a failure after that leaves the copy and says
    // where it is. A failure while the copy is made only moves it to the next place.
    SceneDocument changed = LargeScene();
    changed.objects.resize(changed.objects.size() / 2);  // shorter than the file on disk
    const std::string new_bytes = SceneToBytes(changed);
    ASSERT_LT(new_bytes.size(), OldBytes().size());
    const Fault faults[] = {
        {"write", FaultOp::kWrite, kDeviceError, "I/O error 1117"},
        {"short write", FaultOp::kShortWrite, kDiskFull, "Disk full"},
        {"shortening the file", FaultOp::kTruncate, kDeviceError, "I/O error 1117"},
        {"flush to disk", FaultOp::kSync, kDeviceError, "I/O error 1117"},
    };
    const std::string kept = " (the old content is kept in \"";
    for (CopyPlace where : {CopyPlace::kBeside, CopyPlace::kUserFolder}) {
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(FaultName(fault)) +
                         (where == CopyPlace::kBeside ? ", copy beside" : ", copy in user folder"));
            const std::string message = fault.message;
            int failures = 0;
            for (int k = 1;; ++k) {
                SCOPED_TRACE("call " + std::to_string(k));
                auto place = GetParam().make();
                place->Write("scene2.bin", OldBytes());
                ErrorEnv env(place->env());
                Scene scene(&env);
                scene.Open(place->path("scene2.bin"));
                scene.document() = changed;

                env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
                if (where == CopyPlace::kUserFolder)
                    env.AlsoFailNth(FaultOp::kCreateBackup, 1, kAccessDenied);
                env.AlsoFailNth(fault.op, k, fault.code);
                std::string error = ErrorText([&] { scene.Save(); });
                bool hit = env.Count(fault.op) >= k;
                if (!hit || error == "(no error)") {
                    // No such call left, or it was one of the copy's: the save went through.
                    EXPECT_EQ(error, "(no error)");
                    EXPECT_TRUE(place->Read("scene2.bin") == new_bytes);
                    EXPECT_EQ(place->FileCount(), 1u) << "the copy was left behind";
                    if (!hit || ::testing::Test::HasFailure())
                        break;
                    continue;
                }
                EXPECT_TRUE(scene.document() == changed);
                if (error.rfind("Cannot write the file in place", 0) == 0) {
                    // It was the last place's copy that failed: nothing was written.
                    EXPECT_TRUE(place->Read("scene2.bin") == OldBytes());
                    EXPECT_EQ(place->FileCount(), 1u);
                    continue;
                }
                ++failures;
                ASSERT_EQ(error.substr(0, message.size() + kept.size()), message + kept);
                std::string copy = error.substr(message.size() + kept.size());
                copy.resize(copy.size() - 2);  // the closing quote and bracket
                EXPECT_EQ(copy.find(place->path("")) == 0, where == CopyPlace::kBeside) << copy;
                EXPECT_TRUE(place->ReadPath(copy) == OldBytes())
                    << "the copy does not hold the old content";
                // An open that fails now names the copy.
                if (OldBytes() != place->Read("scene2.bin")) {
                    Scene reader(place->env());
                    const std::string open_error =
                        ErrorText([&] { reader.Open(place->path("scene2.bin")); });
                    if (open_error != "(no error)") {
                        EXPECT_NE(
                            open_error.find(
                                ": a copy of the scene before the interrupted save is at " + copy),
                            std::string::npos)
                            << open_error;
                    }
                }

                env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
                EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
                EXPECT_TRUE(place->Read("scene2.bin") == new_bytes);
                if (::testing::Test::HasFailure())
                    break;
            }
            EXPECT_GE(failures, 1);
        }
    }
}

TEST_P(SaveFaults, InPlaceSaveWithoutAnyPlaceForACopyIsRefusedBeforeWriting) {
    // Neither the scene's folder nor the user's backup folder takes a copy, or making it
    // fails: the file is not touched.
    SceneDocument changed = LargeScene();
    ChangeDocument(changed);
    for (FaultOp copy_fault : {FaultOp::kCreateUserBackup, FaultOp::kWrite}) {
        SCOPED_TRACE(copy_fault == FaultOp::kWrite ? "writing the copies fails"
                                                   : "no folder takes one");
        auto place = GetParam().make();
        place->Write("scene2.bin", OldBytes());
        ErrorEnv env(place->env());
        Scene scene(&env);
        scene.Open(place->path("scene2.bin"));
        scene.document() = changed;
        env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
        if (copy_fault == FaultOp::kWrite) {
            env.AlsoFailNth(FaultOp::kWrite, 1, kDiskFull);  // the copy beside
            env.AlsoFailNth(FaultOp::kWrite, 2, kDiskFull);  // the copy in the user's folder
        } else {
            env.AlsoFailNth(FaultOp::kCreateBackup, 1, kAccessDenied);
            env.AlsoFailNth(FaultOp::kCreateUserBackup, 1, kAccessDenied);
        }
        EXPECT_EQ(
            ErrorText([&] { scene.Save(); }),
            "Cannot write the file in place: no copy of its old content could be kept "
            "beside it or in the user's backup folder (" +
                std::string(copy_fault == FaultOp::kWrite ? "Disk full" : "File access denied") +
                "); nothing was written");
        EXPECT_TRUE(place->Read("scene2.bin") == OldBytes()) << "the old file was changed";
        EXPECT_EQ(place->FileCount(), 1u);
        EXPECT_FALSE(scene.ChangedOnDisk());
    }
}

TEST_P(SaveFaults, EveryFailingReadLeavesThePreviousSceneOpen) {
    const Fault faults[] = {
        {"read: device error", FaultOp::kRead, kDeviceError, "I/O error 1117"},
        {"read: access denied", FaultOp::kRead, kAccessDenied, "File access denied"},
        {"read: file shrank", FaultOp::kRead, kReadBeyondEnd, "Read beyond end of file"},
    };
    SceneDocument small = GenerateScene(GeneratorOptions{});
    for (const Fault& fault : faults) {
        SCOPED_TRACE(FaultName(fault));
        int failed_calls = 0;
        for (int k = 1;; ++k) {
            SCOPED_TRACE("call " + std::to_string(k));
            auto place = GetParam().make();
            place->Write("a.bin", SceneToBytes(small));
            place->Write("b.bin", OldBytes());
            ErrorEnv env(place->env());
            Scene scene(&env);
            scene.Open(place->path("a.bin"));
            ChangeDocument(scene.document());  // not saved yet
            const SceneDocument before = scene.document();

            env.FailNth(fault.op, k, fault.code);
            std::string error = ErrorText([&] { scene.Open(place->path("b.bin")); });
            if (!env.fired()) {
                EXPECT_EQ(error, "(no error)");
                EXPECT_TRUE(scene.document() == LargeScene());
                break;
            }
            ++failed_calls;
            EXPECT_EQ(error, fault.message);
            EXPECT_TRUE(scene.document() == before) << "a failed open changed the document";
            EXPECT_EQ(scene.path(), place->path("a.bin"));

            // The scene still saves into the file it came from.
            env.Clear();
            EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
            EXPECT_TRUE(place->Read("a.bin") == SceneToBytes(before));
            EXPECT_TRUE(place->Read("b.bin") == OldBytes());
            if (::testing::Test::HasFailure())
                break;
        }
        EXPECT_GE(failed_calls, 1) << "the open reads the file";
    }
}

// Passes every call to `base`, but refuses to open files while `refuse_open` is set.
class RefusingOpenEnv final : public testing::ForwardingEnv {
  public:
    using ForwardingEnv::ForwardingEnv;
    bool refuse_open = false;

    std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
        if (refuse_open)
            throw Error::Io(kTooManyOpenFiles);
        return ForwardingEnv::Open(path, mode);
    }
};

TEST_P(SaveFaults, SaveInPlaceAfterTheSceneFileCouldNotBeOpenedAgainWritesTheSceneFile) {
    // A save through a temporary file replaces the scene file and opens the new one; when
    // that open fails the content is on disk all the same. The handle kept from before names
    // the replaced file, so a later save in place must not write through it.
    auto place = GetParam().make();
    place->Write("scene2.bin", OldBytes());
    ErrorEnv faults(place->env());
    RefusingOpenEnv env(&faults);
    Scene scene(&env);
    scene.Open(place->path("scene2.bin"));

    ChangeDocument(scene.document());
    env.refuse_open = true;
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
    env.refuse_open = false;
    EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(scene.document()));

    scene.document().sceneHeader.trailer ^= 0xFFFF;
    faults.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
    EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(scene.document()))
        << "a save reported success but the scene file does not hold the document";
    EXPECT_EQ(place->FileCount(), 1u);
}

// Another program put a new file in the scene's place (or removed it), and the save cannot
// go through a temporary file: it writes in place into the file at the scene's path, never
// into the one that was opened, which is no longer there to be read.
TEST_P(SaveFaults, SaveInPlaceAfterAnotherProgramReplacedTheSceneFileWritesTheFileAtItsPath) {
    const bool removals[] = {
        false,
#ifndef _WIN32
        true,  // Windows keeps the name of a removed file while it is open
#endif
    };
    for (const bool removed : removals) {
        SCOPED_TRACE(removed ? "removed" : "replaced");
        auto place = GetParam().make();
        place->Write("scene2.bin", OldBytes());
        ErrorEnv env(place->env());
        Scene scene(&env);
        scene.Open(place->path("scene2.bin"));
        if (removed) {
            place->env()->RemoveFile(place->path("scene2.bin"));
        } else {
            place->Write("theirs.bin", "their new file");
            ASSERT_TRUE(
                place->env()->ReplaceFile(place->path("theirs.bin"), place->path("scene2.bin")));
        }
        ChangeDocument(scene.document());
        env.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
        EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
        EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(scene.document()))
            << "a save reported success but the scene file does not hold the document";
        EXPECT_EQ(scene.OnDisk(), DiskState::kUnchanged);
    }
}

// What another program or the system does around a save, between the file layer's calls.
class MeddlingEnv final : public testing::ForwardingEnv {
  public:
    using ForwardingEnv::ForwardingEnv;
    std::function<void(const std::string& to)> after_replace;  // another file takes its place
    bool refuse_remove = false;  // a temporary or backup file cannot be removed
    int stamp_error = 0;         // the status of a path cannot be read

    bool ReplaceFile(const std::string& from, const std::string& to) override {
        const bool replaced = ForwardingEnv::ReplaceFile(from, to);
        if (replaced && after_replace)
            after_replace(to);
        return replaced;
    }
    void RemoveFile(const std::string& path) override {
        if (refuse_remove)
            throw Error::Io(kAccessDenied);
        ForwardingEnv::RemoveFile(path);
    }
    FileStamp Stamp(const std::string& path) override {
        if (stamp_error != 0)
            throw Error::Io(stamp_error);
        return ForwardingEnv::Stamp(path);
    }
};

TEST_P(SaveFaults, WhatHappensAroundTheSaveShowsInItsOutcome) {
    auto place = GetParam().make();
    place->Write("scene2.bin", OldBytes());
    ErrorEnv faults(place->env());
    MeddlingEnv env(&faults);
    Scene scene(&env);
    scene.Open(place->path("scene2.bin"));
    ChangeDocument(scene.document());

    // Another program puts its file in place right after the save's own: the save stands,
    // and the scene tells that the file on disk is no longer what it wrote.
    env.after_replace = [&](const std::string& to) {
        place->Write("theirs.bin", "their file");
        ASSERT_TRUE(place->env()->ReplaceFile(place->path("theirs.bin"), to));
    };
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
    EXPECT_EQ(place->Read("scene2.bin"), "their file");
    EXPECT_EQ(scene.OnDisk(), DiskState::kChanged);
    // The status cannot be read right after the save's file took the place: the save stands.
    env.after_replace = [&](const std::string&) { env.stamp_error = kDeviceError; };
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
    env.stamp_error = 0;
    EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(scene.document()));
    env.after_replace = nullptr;

    // Written in place, but the copy of the old content cannot be removed right afterwards:
    // the save stands, and the copy goes with the scene's other older backups.
    place->Write("scene2.bin", OldBytes());
    scene.Open(place->path("scene2.bin"));
    ChangeDocument(scene.document());
    faults.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    env.refuse_remove = true;
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "(no error)");
    env.refuse_remove = false;
    EXPECT_TRUE(place->Read("scene2.bin") == SceneToBytes(scene.document()));
    EXPECT_EQ(place->FileCount(), 1u) << "the copy of the old content stayed";

    // A save in place that cannot tell which file is at the scene's path writes nothing.
    const std::string before = place->Read("scene2.bin");
    ChangeDocument(scene.document());
    faults.FailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);
    env.stamp_error = kDeviceError;
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "I/O error 1117");
    env.stamp_error = 0;
    EXPECT_TRUE(place->Read("scene2.bin") == before);
}

TEST_P(SaveFaults, SceneOpenedForReadingOnlyIsNotSaved) {
    auto place = GetParam().make();
    place->Write("scene2.bin", OldBytes());
    Scene scene(place->env());
    scene.Open(place->path("scene2.bin"), {}, SceneLock::kSharedWhileReading);
    ChangeDocument(scene.document());
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "File access denied");
    EXPECT_TRUE(place->Read("scene2.bin") == OldBytes());
}

TEST_P(SaveFaults, FailedFirstOpenLeavesNoSceneToSave) {
    auto place = GetParam().make();
    place->Write("b.bin", OldBytes());
    ErrorEnv env(place->env());
    Scene scene(&env);
    env.FailNth(FaultOp::kRead, 1, kDeviceError);
    EXPECT_EQ(ErrorText([&] { scene.Open(place->path("b.bin")); }), "I/O error 1117");
    EXPECT_FALSE(scene.isOpen());
    EXPECT_TRUE(scene.document() == SceneDocument{});
    env.Clear();
    EXPECT_EQ(ErrorText([&] { scene.Save(); }), "I/O error 103");
    EXPECT_TRUE(place->Read("b.bin") == OldBytes());
}

// The copy a failing open names, or nothing.
std::string NamedBackup(const std::string& error) {
    const std::string marker = ": a copy of the scene before the interrupted save is at ";
    const size_t at = error.find(marker);
    return at == std::string::npos ? std::string() : error.substr(at + marker.size());
}

// Killed at each write of a save in place (the copy's writes, then the scene's), partway
// through it: the scene file then holds the old scene or the new one, or it fails to open and
// names a copy that holds the old scene exactly; a later successful save leaves no copy and no
// partial one behind.
TEST_P(SaveFaults, KilledAtEachWriteOfASaveInPlaceLosesNothing) {
    int outcomes[3] = {};  // old, new, damaged with a named copy
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        auto place = GetParam().make();
        place->Write("scene2.bin", OldBytes());
        ErrorEnv dying(place->env());
        std::string changed;
        {
            Scene scene(&dying);
            scene.Open(place->path("scene2.bin"));
            ChangeDocument(scene.document());
            changed = SceneToBytes(scene.document());
            dying.KillAtNth(FaultOp::kShortWrite, nth);
            dying.AlsoFailNth(FaultOp::kCreateTemporary, 1, kAccessDenied);  // written in place
            try {
                scene.Save();
            } catch (const testing::Killed&) {
            }
        }  // the killed program's files close with it (on Windows, an open file keeps its name)
        const bool killed = dying.killed();

        Scene after(place->env());
        const std::string error = ErrorText([&] { after.Open(place->path("scene2.bin")); });
        if (error == "(no error)") {
            const std::string now = place->Read("scene2.bin");
            ASSERT_TRUE(now == OldBytes() || now == changed);
            ++outcomes[now == OldBytes() ? 0 : 1];
        } else {
            const std::string backup = NamedBackup(error);
            ASSERT_FALSE(backup.empty()) << error;
            ASSERT_TRUE(place->ReadPath(backup) == OldBytes()) << backup;
            ++outcomes[2];
            // The user puts the copy back.
            place->Write("scene2.bin", place->ReadPath(backup));
            after.Open(place->path("scene2.bin"));
        }
        ChangeDocument(after.document());
        after.Save();
        EXPECT_EQ(place->FileCount(), 1u) << "a copy or a partial one stayed";
        if (!killed)
            break;
    }
    EXPECT_GT(outcomes[2], 0) << "no kill fell between the first and the last write in place";
    EXPECT_GT(outcomes[0], 0) << "no kill fell while the copy was written";
}

INSTANTIATE_TEST_SUITE_P(
    Places, SaveFaults,
    ::testing::Values(PlaceKind{"Disk", [] { return std::unique_ptr<Place>(new DiskPlace); }},
                      PlaceKind{"Memory", [] { return std::unique_ptr<Place>(new MemoryPlace); }}),
    [](const ::testing::TestParamInfo<PlaceKind>& place) { return std::string(place.param.name); });

#ifndef _WIN32
TEST(SystemErrors, FullDiskAndDeviceErrorMapOntoTheirOwnCodes) {
    EXPECT_EQ(MapSystemError(ENOSPC), kDiskFull);
    EXPECT_EQ(IoErrorText(MapSystemError(ENOSPC)), "Disk full");
    EXPECT_EQ(MapSystemError(EIO), kDeviceError);
    EXPECT_EQ(IoErrorText(MapSystemError(EIO)), "I/O error 1117");
}
#endif

}  // namespace
}  // namespace velmoran
