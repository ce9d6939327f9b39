// Saving a scene while the file layer fails: through a temporary file that takes the scene
// file's place, in place with a backup copy (beside it, else in the user's backup folder)
// when that cannot be done, and into
// another file (SaveCopy). An in-memory file system sits under a file layer that fails chosen
// calls (tests/support/error_env.h): the k-th open, read, write, short write, sync, truncate,
// reserve, replace, temporary or backup creation, or refuses the replace, which sends the
// save in place.
//
// Input: 12 bytes of set-up, then a scene file (a small generated scene when those bytes do
// not open):
//   0      what is saved: 0 Save, 1 SaveCopy to a new file, 2 SaveCopy over an existing one,
//          3 Save twice, the second time after another change: the first save meets the first
//          fault, the second the others (the handle a replace left)
//   1..9   three faults, each: call (mod 12: 0 none, 11 the replace refused), which call of
//          it (1..8), error code
//   10, 11 the change made before saving: its kind and a byte of it
//
// Checked:
//   - a save succeeds or fails with velmoran::Error and nothing else;
//   - a successful save leaves exactly the document's bytes in the target, no temporary file
//     or backup, and the scene not changed on disk;
//   - a failed save leaves the target as it was, or, when the error says where the old
//     content is kept, that copy holds the old content exactly (a save in place without a
//     copy writes nothing); a failed save leaves no file behind but that copy, and the scene
//     saves once the file layer works again.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/format_mutator.h"
#include "fuzz/fuzz_check.h"
#include "ops/rename.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/records.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "support/error_env.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using velmoran::Error;
using velmoran::SceneDocument;
using velmoran::testing::FaultOp;

constexpr size_t kSetup = 12;
const char kScenePath[] = "/d/scene2.bin";
const char kCopyPath[] = "/d/copy.bin";

const std::string& SmallSceneBytes() {
    static const std::string bytes = [] {
        velmoran::GeneratorOptions options;
        options.seed = 3;
        options.objects = 2;
        options.definitions = 1;
        options.uvScrollings = 1;
        options.initScripts = 1;
        options.maxTail = 8;
        SceneDocument d = velmoran::GenerateScene(options);
        velmoran::FixRootSize(d);
        return velmoran::SceneToBytes(d);
    }();
    return bytes;
}

constexpr FaultOp kOps[] = {FaultOp::kNone,        FaultOp::kOpen,
                            FaultOp::kRead,        FaultOp::kWrite,
                            FaultOp::kShortWrite,  FaultOp::kSync,
                            FaultOp::kTruncate,    FaultOp::kReserve,
                            FaultOp::kReplace,     FaultOp::kCreateTemporary,
                            FaultOp::kCreateBackup};
constexpr int kCodes[] = {velmoran::kDiskFull, velmoran::kAccessDenied, velmoran::kReadBeyondEnd,
                          velmoran::kDeviceError, velmoran::kFileNotFound};

// Faults `first` to `last` - 1 of the set-up bytes.
void SetFaults(velmoran::testing::ErrorEnv& env, const uint8_t* setup, int first, int last) {
    env.Clear();
    for (int i = first; i < last; ++i) {
        const uint8_t op = setup[1 + 3 * i];
        const int nth = 1 + setup[2 + 3 * i] % 8;
        int code = kCodes[setup[3 + 3 * i] % std::size(kCodes)];
        // "File not found" from opening a file that is there cannot happen: a save that reads
        // it so makes the file afresh, as it must for a file that is not there.
        if (op % 12 == 1 && code == velmoran::kFileNotFound)
            code = velmoran::kAccessDenied;
        if (op % 12 == 11)
            env.AlsoFailNth(FaultOp::kRefuseReplace, nth, code);
        else if (op % 12 != 0)
            env.AlsoFailNth(kOps[op % 12], nth, code);
    }
}

// A change that makes the saved bytes differ from the file's, mostly.
void Change(SceneDocument& d, uint8_t kind, uint8_t value) try {
    switch (kind % 3) {
        case 0:
            velmoran::SetDrawDistance(d.sceneHeader, static_cast<float>(value));
            return;
        case 1:
            if (!d.objects.empty())
                velmoran::RenameRecord(d, velmoran::Category::kObjects, value % d.objects.size(),
                                       std::string(value % 5, 'p'), "");
            return;
        default:
            if (!d.initScripts.empty())
                velmoran::RenameRecord(d, velmoran::Category::kInitScripts, 0, "",
                                       std::string(value % 7, 'q'));
            return;
    }
} catch (const Error&) {
    // Not every name can grow; the document stays as it was.
}

// The path of the backup copy that `message` names, or empty.
std::string BackupIn(const std::string& message) {
    const std::string lead = "(the old content is kept in \"";
    size_t at = message.find(lead);
    if (at == std::string::npos)
        return {};
    at += lead.size();
    size_t end = message.find('"', at);
    return end == std::string::npos ? std::string() : message.substr(at, end - at);
}

// The backup copies on the disk, whole or partial.
size_t BackupCount(const velmoran::MemoryEnv& disk) {
    size_t count = 0;
    for (const std::string& path : disk.Paths())
        count += path.find(".backup-") != std::string::npos;
    return count;
}

// One save with faults, checked; returns whether it succeeded.
bool SaveOnce(velmoran::Scene& scene, velmoran::MemoryEnv& disk, velmoran::testing::ErrorEnv& env,
              const uint8_t* setup, bool copy, int first = 0, int last = 3) {
    const std::string target = copy ? kCopyPath : kScenePath;
    const bool target_existed = disk.Exists(target);
    const std::string old_target = target_existed ? disk.Get(target) : std::string();
    const std::string old_scene = disk.Get(kScenePath);
    const size_t files = disk.FileCount();
    const size_t backups = BackupCount(disk);
    const std::string expected = velmoran::SceneToBytes(scene.document());

    SetFaults(env, setup, first, last);
    std::string failure;
    try {
        if (copy)
            scene.SaveCopy(target);
        else
            scene.Save();
    } catch (const Error& e) {
        failure = e.message();
    }
    env.Clear();

    if (failure.empty()) {
        FUZZ_CHECK(disk.Get(target) == expected, "the saved file holds other bytes");
        // A whole save makes every backup of its target an older content: they go.
        FUZZ_CHECK(BackupCount(disk) == 0, "a save left a backup behind");
        FUZZ_CHECK(disk.FileCount() == files - backups + (target_existed ? 0 : 1),
                   "a save left a temporary file behind");
        if (copy)
            FUZZ_CHECK(disk.Get(kScenePath) == old_scene, "a copy changed the scene file");
        else
            FUZZ_CHECK(!scene.ChangedOnDisk(), "the saved scene counts as changed on disk");
        return true;
    }

    const std::string backup = BackupIn(failure);
    if (!backup.empty()) {
        FUZZ_CHECK(disk.Exists(backup), "the named backup copy is missing: " + failure);
        FUZZ_CHECK(disk.Get(backup) == old_target, "the backup copy is not the old content");
    } else if (target_existed) {
        // Without a copy nothing may have been written in place.
        FUZZ_CHECK(disk.Get(target) == old_target,
                   "a failed save without a backup changed the file: " + failure);
    }
    if (!target_existed)
        FUZZ_CHECK(!disk.Exists(target), "a failed copy left its new file: " + failure);
    FUZZ_CHECK(disk.FileCount() == files + (backup.empty() ? 0 : 1),
               "a failed save left a file behind: " + failure);
    if (copy)
        FUZZ_CHECK(disk.Get(kScenePath) == old_scene, "a failed copy changed the scene file");
    return false;
}

}  // namespace

// The scene as a scene file changes (see format_mutator.h); the set-up byte by byte.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    if (seed % 2 == 0 || size < kSetup || max_size < kSetup)
        return LLVMFuzzerMutate(data, size, max_size);
    std::string scene(reinterpret_cast<const char*>(data) + kSetup, size - kSetup);
    scene = velmoran::fuzzing::Mutate(scene, velmoran::fuzzing::FileKind::kScene, max_size - kSetup,
                                      seed / 2);
    std::memcpy(data + kSetup, scene.data(), scene.size());
    return kSetup + scene.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t setup[kSetup] = {};
    std::memcpy(setup, data, std::min(size, kSetup));
    const std::string bytes(reinterpret_cast<const char*>(data) + std::min(size, kSetup),
                            size - std::min(size, kSetup));

    velmoran::MemoryEnv disk;
    velmoran::testing::ErrorEnv env(&disk);
    disk.Put(kScenePath, bytes);
    velmoran::Scene scene(&env);
    FUZZ_CHECK(!scene.isOpen() && !scene.ChangedOnDisk() && !scene.IsSceneFile(kScenePath),
               "a scene that is not open names a file");
    try {
        scene.Save();
        FUZZ_CHECK(false, "a scene that is not open saves");
    } catch (const Error& e) {
        FUZZ_CHECK(e.code() == velmoran::kFileNotOpen, "the save before an open: " + e.message());
    }
    int progress = 0;
    auto report = [&progress](int percent) {
        FUZZ_CHECK(percent > progress && percent <= 100, "progress goes back");
        progress = percent;
    };
    try {
        scene.Open(kScenePath, report);
    } catch (const Error&) {
        disk.Put(kScenePath, SmallSceneBytes());
        progress = 0;
        scene.Open(kScenePath, report);
    }
    FUZZ_CHECK(progress == 100, "an open ends short of 100 %");
    const uint8_t what = setup[0] % 4;
    if (what == 2)
        disk.Put(kCopyPath, "an older copy");
    Change(scene.document(), setup[10], setup[11]);

    const bool copy = what == 1 || what == 2;
    if (!SaveOnce(scene, disk, env, setup, copy, 0, what == 3 ? 1 : 3)) {
        // The file layer works again: the same scene saves.
        const uint8_t none[kSetup] = {};
        FUZZ_CHECK(SaveOnce(scene, disk, env, none, copy), "a save after a failed one fails");
    }
    if (what == 3) {
        // The second save meets faults 2 and 3 only, and perhaps the handle that the first
        // one could not open again on the file it put in place.
        Change(scene.document(), static_cast<uint8_t>(setup[10] + 1), setup[11]);
        if (!SaveOnce(scene, disk, env, setup, false, 1, 3)) {
            const uint8_t none[kSetup] = {};
            FUZZ_CHECK(SaveOnce(scene, disk, env, none, false), "a second save fails");
        }
    }

    const velmoran::Scene& saved = scene;
    velmoran::Scene reopened(&disk);
    reopened.Open(copy ? kCopyPath : kScenePath);
    FUZZ_CHECK(reopened.document() == saved.document(), "the saved scene opens otherwise");
    FUZZ_CHECK(saved.path() == kScenePath && saved.IsSceneFile(kScenePath) &&
                   !saved.IsSceneFile(kCopyPath) && !saved.IsSceneFile("/d/none"),
               "the scene names other files than its own");
    disk.RemoveFile(kScenePath);
    FUZZ_CHECK(saved.ChangedOnDisk(), "a scene file that is gone is not changed on disk");
    return 0;
}
