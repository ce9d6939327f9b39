// Taking a file's lock: waited for, noticed when long, and checked to be on the file at the
// path.

#include "scene/file_lock.h"

#include <chrono>
#include <thread>

#include "platform/error.h"

namespace velmoran {
namespace {

void WaitForLock(File& file, LockMode mode, const LockWaitNotice& notice) {
    using std::chrono::steady_clock;
    // Polling serves just to time the wait for the notice; without one, the blocking Lock below
    // does all the waiting.
    if (notice) {
        if (file.TryLock(mode))
            return;
        // A short wait is usual (another command's save) and not worth a word.
        const steady_clock::time_point until = steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (file.TryLock(mode))
                return;
            // Checked after the attempt, so a lock freed during the last sleep is still taken
            // without a notice.
            if (steady_clock::now() >= until)
                break;
        }
        notice(file.Path());
    }
    file.Lock(mode);
}

}  // namespace

bool FileIsAtPath(Env& env, File& file, const std::string& path) {
    try {
        const FileStamp open = file.Stamp();
        const FileStamp named = env.Stamp(path);
        // A file ID identifies a file within one device, so both must match; an equal path proves
        // nothing after a replacement.
        return open.device == named.device && open.fileId == named.fileId;
    } catch (const Error& e) {
        if (e.code() == kFileNotFound)
            return false;  // removed meanwhile: look again
        throw;
    }
}

std::unique_ptr<File> LockFileAt(Env& env, const std::string& path, LockMode mode,
                                 const LockWaitNotice& notice) {
    for (;;) {
        std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
        WaitForLock(*file, mode, notice);
        // While this waited, the holder may have put a new file at the path, and the lock just
        // gained is then on the old one. That File is dropped and the path opened afresh.
        if (FileIsAtPath(env, *file, path))
            return file;
    }
}

std::unique_ptr<File> TryLockFileAt(Env& env, const std::string& path, LockMode mode) {
    for (;;) {
        std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
        // Null means that the lock is held elsewhere; a failure to open the file leaves as an
        // exception instead.
        if (!file->TryLock(mode))
            return nullptr;
        if (FileIsAtPath(env, *file, path))
            return file;
    }
}

std::unique_ptr<File> LockForWriting(Env& env, const std::string& path,
                                     const LockWaitNotice& notice) {
    try {
        return LockFileAt(env, path, LockMode::kExclusive, notice);
    } catch (const Error& e) {
        // These two errors become null, so the caller goes on without a lock; any other error is
        // passed on, lest a real failure look like a missing file.
        if (e.code() == kFileNotFound || e.code() == kAccessDenied)
            return nullptr;
        throw;
    }
}

}  // namespace velmoran
