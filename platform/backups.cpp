// Backup names: what they carry, how they are read back, and the hash of a backup's bytes.

#define XXH_INLINE_ALL
#include "platform/backups.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"

namespace velmoran {
namespace {

// Builds and parses the names of backup files and checks a backup's bytes against what its name
// says. The prefix builders nest: the owner prefix extends the path prefix, and the partial prefix
// extends the owner prefix. WholeBackupName swaps the partial tail for length and hash once the
// content is known, and ParseWholeBackupName reads the two back. BackupHolds then compares them
// with the file itself, hashing it piece by piece through BackupHasher.
constexpr std::string_view kBackupKind = ".backup-";
constexpr std::string_view kPartial = "partial-";
constexpr size_t kHexDigits = 16;
// The longest name a folder takes (bytes on POSIX systems; no fewer UTF-16 units on Windows).
constexpr size_t kNameMax = 255;
// The longest random part of a partial name.
constexpr size_t kRandomMax = 8;
// What follows NAME in the longest backup name: the kind, PATH-IDENTITY- and LENGTH-HASH.
constexpr size_t kAfterName = kBackupKind.size() + 2 * (kHexDigits + 1) +
                              std::max(2 * kHexDigits + 1, kPartial.size() + kRandomMax);

// Zero-padded to a fixed width, so 255 becomes 00000000000000ff; the parsers rely on that width
// and on lower-case digits.
std::string Hex(uint64_t value) {
    char text[kHexDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool IsHex(std::string_view text) {
    return text.size() == kHexDigits &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Takes only text that IsHex accepted: 16 digits fill 64 bits exactly, so nothing overflows. Zeros
// followed by 1f give 1, then 1 * 16 + 15 = 31.
uint64_t ParseHex(std::string_view text) {
    uint64_t value = 0;
    for (char c : text)
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return value;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of `name` that leaves room for the rest of a backup's name, not cut inside a
// UTF-8 sequence.
std::string VisibleName(const std::string& name, bool hidden) {
    // kAfterName is 8 + 34 + 33 = 75, which leaves 180 bytes for the name, or 179 when a dot goes
    // in front.
    const size_t room = kNameMax - kAfterName - (hidden ? 1 : 0);
    if (name.size() <= room)
        return name;
    size_t length = room;
    // name[length] is the first byte cut off; while it continues a character, the cut moves back.
    // With room for 180 and a two-byte character at offsets 179 and 180, 179 bytes remain.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return name.substr(0, length);
}

}  // namespace

std::string BackupPathPrefix(const BackupOwner& owner, bool hidden) {
    return (hidden ? "." : "") + VisibleName(BaseName(owner.path), hidden) +
           std::string(kBackupKind) + Hex(XXH3_64bits(owner.path.data(), owner.path.size())) +
           "-";
}

std::string BackupOwnerPrefix(const BackupOwner& owner, bool hidden) {
    // Three 64-bit fields lie without padding, so the hash covers just their 24 bytes. Another
    // order would change the prefix and leave existing backups unrecognised.
    const uint64_t identity[3] = {owner.device, owner.fileId, owner.born};
    return BackupPathPrefix(owner, hidden) + Hex(XXH3_64bits(identity, sizeof identity)) + "-";
}

std::string PartialBackupPrefix(const BackupOwner& owner, bool hidden) {
    return BackupOwnerPrefix(owner, hidden) + std::string(kPartial);
}

std::string WholeBackupName(std::string_view partial_name, const BackupContent& content) {
    // The last match is taken, because the file's own name at the front may contain the same word.
    const size_t at = partial_name.rfind(kPartial);
    if (at == std::string_view::npos)
        return {};
    return std::string(partial_name.substr(0, at)) + Hex(content.length) + "-" +
           Hex(content.hash);
}

std::optional<BackupContent> ParseWholeBackupName(std::string_view name,
                                                  std::string_view owner_prefix) {
    if (!name.starts_with(owner_prefix))
        return std::nullopt;
    const std::string_view rest = name.substr(owner_prefix.size());
    if (rest.size() != 2 * kHexDigits + 1 || rest[kHexDigits] != '-')
        return std::nullopt;
    const std::string_view length = rest.substr(0, kHexDigits);
    const std::string_view hash = rest.substr(kHexDigits + 1);
    if (!IsHex(length) || !IsHex(hash))
        return std::nullopt;
    return BackupContent{ParseHex(length), ParseHex(hash)};
}

bool IsWholeBackupName(std::string_view name, std::string_view path_prefix) {
    if (!name.starts_with(path_prefix))
        return false;
    const std::string_view rest = name.substr(path_prefix.size());
    // IDENTITY-LENGTH-HASH
    return rest.size() > kHexDigits && IsHex(rest.substr(0, kHexDigits)) &&
           ParseWholeBackupName(rest, std::string(rest.substr(0, kHexDigits)) + "-").has_value();
}

bool IsPartialBackupName(std::string_view name, std::string_view path_prefix) {
    if (!name.starts_with(path_prefix))
        return false;
    const std::string_view rest = name.substr(path_prefix.size());
    return rest.size() > kHexDigits + 1 && IsHex(rest.substr(0, kHexDigits)) &&
           rest.substr(kHexDigits + 1).starts_with(kPartial);
}

bool BackupHolds(Env& env, const std::string& path, const BackupContent& content) {
    try {
        std::unique_ptr<File> file = env.Open(path, OpenMode::kReadOnly);
        if (file->Size() != content.length)
            return false;
        BackupHasher hasher;
        // At most 1 MiB is held at once: 2.5 MiB are read as 1, 1 and 0.5. For length 0 the loop
        // does not run and the hash of no bytes is compared.
        std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(content.length, 1 << 20)));
        for (uint64_t at = 0; at < content.length;) {
            const size_t n =
                static_cast<size_t>(std::min<uint64_t>(content.length - at, buffer.size()));
            file->Read(buffer.data(), n);
            hasher.Add(buffer.data(), n);
            at += n;
        }
        return hasher.Hash() == content.hash;
    } catch (const Error&) {
        return false;  // a copy that cannot be read whole is offered to no one
    }
}

struct BackupHasher::State {
    XXH3_state_t xxh;
};

BackupHasher::BackupHasher() : state_(new State) {
    XXH3_64bits_reset(&state_->xxh);
}

BackupHasher::~BackupHasher() {
    delete state_;
}

void BackupHasher::Add(const void* data, size_t n) {
    XXH3_64bits_update(&state_->xxh, data, n);
}

// Digesting leaves the state as it was, so more bytes may be added afterwards.
uint64_t BackupHasher::Hash() const {
    return XXH3_64bits_digest(&state_->xxh);
}

}  // namespace velmoran
