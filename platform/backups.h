#pragma once

// The names of the copies that a write in place keeps of a file's old content (its backups),
// shared by every file layer, so that a failing open names only a copy that is whole and
// belongs to the file it reads.
//
// A backup is first written under a partial name, flushed, and only then renamed to its whole
// name, which says what it holds:
//   partial: [.]NAME.backup-PATH-IDENTITY-partial-RANDOM
//   whole:   [.]NAME.backup-PATH-IDENTITY-LENGTH-HASH
// NAME is the file's name (cut, at a character boundary, where the folder would take no longer
// name), PATH a hash of the file's whole path, so that two files whose names share a long
// start never share a prefix, IDENTITY a hash of the file's identity (device, file number and,
// where the system keeps it, its birth time, all of which a write in place keeps), LENGTH and
// HASH the length and the XXH3 hash of the copied bytes, in hexadecimal. Beside the file the
// name starts with a dot. A copy is offered for a file only when its PATH and IDENTITY are the
// file's and its length and hash are what its name says.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

class Env;

// The identity of a file as backups carry it.
struct BackupOwner {
    std::string path;  // the whole path, absolute where it can be made so
    uint64_t device = 0;
    uint64_t fileId = 0;
    uint64_t born = 0;  // birth time in nanoseconds, or 0 where the file system keeps none
};

// What a whole backup's name says of its bytes.
struct BackupContent {
    uint64_t length = 0;
    uint64_t hash = 0;
    bool operator==(const BackupContent&) const = default;
};

// The start of the names of every backup of the file at owner.path, partial or whole, of any
// identity: "[.]NAME.backup-PATH-".
std::string BackupPathPrefix(const BackupOwner& owner, bool hidden);
// The start of the names of the backups of this one file: the path prefix, then "IDENTITY-".
std::string BackupOwnerPrefix(const BackupOwner& owner, bool hidden);
// The start of a partial backup's name, to which a random part is added.
std::string PartialBackupPrefix(const BackupOwner& owner, bool hidden);

// The whole name that the partial backup `partial_name` (a name, not a path) takes once it
// holds `content`; empty when `partial_name` is no partial backup's name.
std::string WholeBackupName(std::string_view partial_name, const BackupContent& content);

// What the name of a whole backup that starts with `owner_prefix` says it holds; nothing for
// any other name (a partial one, another file's).
std::optional<BackupContent> ParseWholeBackupName(std::string_view name,
                                                  std::string_view owner_prefix);
// Whether `name` is the name of a whole backup, of any identity, whose path prefix is
// `path_prefix`.
bool IsWholeBackupName(std::string_view name, std::string_view path_prefix);
// Whether `name` is the name of a partial backup whose path prefix is `path_prefix`.
bool IsPartialBackupName(std::string_view name, std::string_view path_prefix);

// Whether the file at `path` holds exactly `content`: its length, then the hash of its bytes.
bool BackupHolds(Env& env, const std::string& path, const BackupContent& content);

// The XXH3 hash of bytes given piece by piece, as a backup's name carries it.
class BackupHasher {
  public:
    BackupHasher();
    ~BackupHasher();
    BackupHasher(const BackupHasher&) = delete;
    BackupHasher& operator=(const BackupHasher&) = delete;
    void Add(const void* data, size_t n);
    uint64_t Hash() const;

  private:
    struct State;
    State* state_;
};

}  // namespace velmoran
