// File names for an export into a folder, and files written whole or not at all.

#include "ops/export_folder.h"

#include <array>
#include <unordered_map>
#include <unordered_set>

#include "platform/error.h"
#include "platform/letter_case.h"
#include "platform/utf8.h"

namespace velmoran {
namespace {

constexpr std::string_view kExtension = ".dnc";

bool IsForbidden(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
           std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

// Length of one character in the file system's measure.
size_t Units(char32_t c, FileNameLimit limit) {
    if (limit == FileNameLimit::kUtf16Units)
        return c < 0x10000 ? 1 : 2;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The characters of UTF-8 text; a malformed byte stands for U+FFFD, as the list shows it.
std::u32string Characters(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        out += NextUtf8(utf8, i, c) ? c : kReplacementCharacter;
    }
    return out;
}

std::string Utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

// The leading characters of `stem` that fit into `room` units.
std::u32string_view Cut(std::u32string_view stem, size_t room, FileNameLimit limit) {
    size_t used = 0;
    size_t n = 0;
    while (n < stem.size() && used + Units(stem[n], limit) <= room)
        used += Units(stem[n++], limit);
    return stem.substr(0, n);
}

// Windows reserves these names for devices, also with an extension.
bool IsDeviceName(std::u32string_view stem) {
    std::u32string_view base = stem.substr(0, stem.find(U'.'));
    while (!base.empty() && base.back() == U' ')
        base.remove_suffix(1);
    std::string small = SmallLetters(Utf8(base));
    static const std::array<std::string_view, 4> kDevices = {"con", "prn", "aux", "nul"};
    for (std::string_view device : kDevices) {
        if (small == device)
            return true;
    }
    return small.size() == 4 && (small.starts_with("com") || small.starts_with("lpt")) &&
           small[3] >= '1' && small[3] <= '9';
}

// The stem of a record's file before any clash is settled.
std::u32string Stem(const NamedRecord& record) {
    std::u32string stem = Characters(record.name);
    for (char32_t& c : stem) {
        if (IsForbidden(c))
            c = U'_';
    }
    for (size_t i = stem.size(); i-- > 0 && (stem[i] == U'.' || stem[i] == U' ');)
        stem[i] = U'_';
    if (stem.empty()) {
        std::string fallback = "record-" + std::to_string(record.index);
        stem.assign(fallback.begin(), fallback.end());
    }
    if (IsDeviceName(stem))
        stem.insert(stem.begin(), U'_');
    return stem;
}

}  // namespace

std::vector<std::string> ExportFileNames(const std::vector<NamedRecord>& records,
                                         FileNameLimit limit) {
    const size_t room = kFileNameMaxLength - kExtension.size();
    std::unordered_set<std::string> taken;  // the names given so far, in small letters
    // For a name met before, the copy number to try next: many records of one name cost one
    // try each.
    std::unordered_map<std::string, int> next_copy;
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const NamedRecord& record : records) {
        const std::u32string stem = Stem(record);
        std::string name = Utf8(Cut(stem, room, limit));
        std::string key = SmallLetters(name);
        if (taken.count(key) != 0) {
            int& copy = next_copy.try_emplace(key, 2).first->second;
            for (;; ++copy) {
                const std::string suffix = " (" + std::to_string(copy) + ")";
                name = Utf8(Cut(stem, room - suffix.size(), limit)) + suffix;
                if (taken.count(SmallLetters(name)) == 0)
                    break;
            }
            key = SmallLetters(name);
        }
        taken.insert(key);
        names.push_back(name + std::string(kExtension));
    }
    return names;
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

bool FileExists(Env& env, const std::string& path) {
    try {
        env.Stamp(path);
        return true;
    } catch (const Error& e) {
        if (e.code() == kFileNotFound)
            return false;
        throw;
    }
}

namespace {

void RemoveQuietly(Env& env, const std::string& path) {
    try {
        env.RemoveFile(path);
    } catch (const Error&) {
        // The error that matters is the one being thrown.
    }
}

}  // namespace

void WriteFileWhole(Env& env, const std::string& path, std::string_view bytes,
                    const LockWaitNotice& notice) {
    // Another writer of the file is waited for and keeps out while this one writes.
    const std::unique_ptr<File> lock = LockForWriting(env, path, notice);
    // The whole length is reserved first, so that a full disk fails before the first old byte
    // is overwritten. Neither a temporary file nor a flush per file: an export of thousands of
    // files would wait for the disk thousands of times.
    std::unique_ptr<File> file;
    bool created = false;
    try {
        file = env.Open(path, OpenMode::kReadWrite);
    } catch (const Error& e) {
        if (e.code() != kFileNotFound)
            throw;
        file = env.Create(path);
        created = true;
    }
    try {
        file->Reserve(bytes.size());
        file->Seek(0);
        file->Write(bytes.data(), bytes.size());
        file->Truncate(bytes.size());
        file->Close();
    } catch (...) {
        file.reset();
        if (created)
            RemoveQuietly(env, path);
        throw;
    }
}

}  // namespace velmoran
