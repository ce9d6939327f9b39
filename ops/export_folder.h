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
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any capitals, also before an extension) gets
// a "_" in front; a name met before in the same export, capitals disregarded, gets " (2)",
// " (3)", ... before ".dnc"; a name too long for `limit` is cut at a character boundary.
std::vector<std::string> ExportFileNames(const std::vector<NamedRecord>& records,
                                         FileNameLimit limit = kFileNameLimitHere);

// `folder` and a file name in it.
std::string PathInFolder(const std::string& folder, const std::string& name);

// Whether something is at `path` (links followed).
bool FileExists(Env& env, const std::string& path);

// Writes `bytes` as the whole content of the file at `path`, whole or not at all: its whole
// length is reserved on the disk before the first byte is written (so a full disk changes
// nothing), and a new file that could not be written whole is removed again. An existing file
// is written under its exclusive lock (LockForWriting), waited for; `notice` hears of a long
// wait.
void WriteFileWhole(Env& env, const std::string& path, std::string_view bytes,
                    const LockWaitNotice& notice = {});

}  // namespace velmoran
