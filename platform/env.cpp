// What every file layer shares: reading a whole file.

#include "platform/env.h"

#include "platform/error.h"

namespace velmoran {

std::string ReadWholeFile(Env& env, const std::string& path) {
    auto file = env.Open(path, OpenMode::kReadOnly);
    std::string bytes(file->Size(), '\0');
    if (!bytes.empty())
        file->Read(bytes.data(), bytes.size());
    file->Close();
    return bytes;
}

// A file layer without backups of its own keeps none: a write in place is then refused.
std::string Env::KeepBackup(const std::string&, const BackupContent&) {
    throw Error::Io(kAccessDenied);
}

void Env::RemoveBackups(const std::string&) {}

// Without a look at links: by what an open makes of the path.
PathKind Env::KindOf(const std::string& path) {
    try {
        Open(path, OpenMode::kReadOnly);
        return PathKind::kPlainFile;
    } catch (const Error& e) {
        if (e.code() == kFileNotFound || e.code() == kInvalidFilename)
            return PathKind::kMissing;
        return PathKind::kOther;
    }
}

}  // namespace velmoran
