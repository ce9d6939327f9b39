#pragma once

// The locks that keep writers of one file apart: the scene file's, an --output target's, an
// exchange file's being written. Every writer holds the file's exclusive lock from before it
// looks at the file to the end of its write.

#include <functional>
#include <memory>
#include <string>

#include "platform/env.h"

namespace velmoran {

// Told once, with the file's path, that a lock has been waited for longer than a second.
using LockWaitNotice = std::function<void(const std::string& path)>;

// Opens the file at `path` read-only and waits for its lock, making sure that the lock is on
// the file that the path names once it is held (whoever held it may have put a new file in
// its place). `notice` hears of a long wait.
std::unique_ptr<File> LockFileAt(Env& env, const std::string& path, LockMode mode,
                                 const LockWaitNotice& notice = {});

// Whether `path` still names the open `file`: another program (or an earlier save) may have
// put a new file in its place or removed it.
bool FileIsAtPath(Env& env, File& file, const std::string& path);

// As LockFileAt without waiting: nothing while another holds a lock that keeps this one out.
std::unique_ptr<File> TryLockFileAt(Env& env, const std::string& path, LockMode mode);

// The exclusive lock of a file about to be written whole, waited for as LockFileAt does;
// nothing when there is no file at `path` yet (or this user may not read it, so cannot lock
// it).
std::unique_ptr<File> LockForWriting(Env& env, const std::string& path,
                                     const LockWaitNotice& notice = {});

}  // namespace velmoran
