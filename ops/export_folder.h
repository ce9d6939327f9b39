#pragma once

// Exporting records into a folder, one exchange file each, named after the records.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"
#include "scene/file_lock.h"

namespace velmoran {

// How the file system measures a file name's length: Linux allows 255 bytes, NTFS 255 UTF-16
// units.
enum class FileNameLimit { kUtf8Bytes, kUtf16Units };
#ifdef _WIN32
inline constexpr FileNameLimit kFileNameLimitHere = FileNameLimit::kUtf16Units;
#else
inline constexpr FileNameLimit kFileNameLimitHere = FileNameLimit::kUtf8Bytes;
#endif
inline constexpr size_t kFileNameMaxLength = 255;

// A record to export: its position in its category and its name as the list shows it (UTF-8).
struct NamedRecord {
    size_t index = 0;
    std::string name;
};

// The file name ("<name>.dnc") of each record, in the order given, which is ascending index
// order. Each of < > : " / \ | ? * and each control character becomes "_", and so does each
// dot or space at the name's end; an empty name is "record-<index>"; a Windows device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, and COM¹-COM³, LPT¹-LPT³ with superscript digits, in
// any capitals, also before an extension) gets a "_" in front; a name that NTFS would hold equal to
// one met before in the same export (letters compared as NTFS folds them, not only ASCII) gets "
// (2)", " (3)", ... before ".dnc"; a name too long for `limit` is cut at a character boundary.
std::vector<std::string> ExportFileNames(const std::vector<NamedRecord>& records,
                                         FileNameLimit limit = kFileNameLimitHere);

// `folder` and a file name in it.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Whether something is at `path` (links followed).
bool FileExists(Env& env, const std::string& path);

// What a whole-file write may find at its path, and do with it.
enum class Replacing {
    // The path must stay free until the new file takes it: a file that is there by then (one
    // this export wrote a moment before under a name the file system holds equal, say) is
    // not replaced, and the write fails.
    kNothing,
    // A plain file there is replaced; a link (even to a plain file), a folder, a pipe or a
    // device is refused.
    kPlainFile,
    // Links are followed, and the plain file they lead to gets the content: a file the user
    // chose by name.
    kThroughLinks,
};

// The error of a path that is no plain file where one is written (code kAccessDenied).
inline constexpr const char* kNotPlainFileText =
    "Not a plain file (a link, a folder, a pipe or a device): nothing is written over it";
// The error of a path that a file took while the write was under way (code kAccessDenied).
inline constexpr const char* kMadeMeanwhileText =
    "A file of this name was made meanwhile and is not replaced; nothing written";

// Throws kNotPlainFileText when what is at `path` may not be written over as `replacing`
// allows, kMadeMeanwhileText when something is there with Replacing::kNothing; returns
// whether a file is there. Never opens the path.
bool CheckWriteTarget(Env& env, const std::string& path, Replacing replacing);

// Writes `bytes` as the whole content of the file at `path`, whole or not at all: into a
// temporary file in the same folder, which then takes the path's place in one step (see
// Env::ReplaceFile), after the target was looked at once more (CheckWriteTarget). The
// temporary file goes on any failure, and when SIGINT or SIGTERM ends the program. With
// `flush`, the bytes reach the disk before the file takes its place; an export of thousands
// of files leaves that to the system rather than wait for the disk once per file. Only where
// the new file cannot take the old one's place without losing something of it (other hard
// links, an owner it cannot get) or the folder takes no temporary file is an existing file
// written in place, its whole length reserved first (and given back should that fail) so
// that a full disk changes nothing. An existing file is written under its exclusive lock
// (LockForWriting), waited for; `notice` hears of a long wait.
void WriteFileWhole(Env& env, const std::string& path, std::string_view bytes, Replacing replacing,
                    bool flush, const LockWaitNotice& notice = {});

}  // namespace velmoran
