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

// A character as NTFS compares it in a name: two names are the same file there when their
// characters fold alike. Beyond the capitals of the single-byte code pages (SmallLetter), the
// letters that NTFS's upcase table makes one: final and medial sigma, dotless i and I, long s
// and s, sharp s and its capital, micro sign and mu, and the Greek symbol forms.
char32_t NtfsFold(char32_t c) {
    c = SmallLetter(c);
    switch (c) {
        case 0x3C2:  // ς
            return 0x3C3;
        case 0x131:  // ı
            return U'i';
        case 0x17F:  // ſ
            return U's';
        case 0x1E9E:  // ẞ
            return 0xDF;
        case 0xB5:  // µ
            return 0x3BC;
        case 0x3D0:
            return 0x3B2;
        case 0x3D1:
            return 0x3B8;
        case 0x3D5:
            return 0x3C6;
        case 0x3D6:
            return 0x3C0;
        case 0x3F0:
            return 0x3BA;
        case 0x3F1:
            return 0x3C1;
        case 0x3F5:
            return 0x3B5;
        default:
            return c;
    }
}

// The key under which NTFS holds a name: each character folded.
std::string NtfsKey(std::u32string_view name) {
    std::string key;
    for (char32_t c : name)
        AppendUtf8(key, NtfsFold(c));
    return key;
}

// Windows reserves these names for devices, also with an extension: CON, PRN, AUX, NUL, and
// COM and LPT with a digit 1 to 9 or a superscript one, two or three.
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
    if (base.size() != 4 || !(small.starts_with("com") || small.starts_with("lpt")))
        return false;
    const char32_t last = base[3];
    return (last >= U'1' && last <= U'9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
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
    std::unordered_set<std::string> taken;  // the names given so far, as NTFS folds them
    // For a name met before, the copy number to try next: many records of one name cost one
    // try each.
    std::unordered_map<std::string, int> next_copy;
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const NamedRecord& record : records) {
        const std::u32string stem = Stem(record);
        std::u32string_view cut = Cut(stem, room, limit);
        std::string name = Utf8(cut);
        std::string key = NtfsKey(cut);
        if (taken.count(key) != 0) {
            int& copy = next_copy.try_emplace(key, 2).first->second;
            for (;; ++copy) {
                const std::string suffix = " (" + std::to_string(copy) + ")";
                const std::u32string numbered =
                    std::u32string(Cut(stem, room - suffix.size(), limit)) +
                    std::u32string(suffix.begin(), suffix.end());
                if (taken.count(NtfsKey(numbered)) == 0) {
                    name = Utf8(numbered);
                    key = NtfsKey(numbered);
                    break;
                }
            }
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

bool CheckWriteTarget(Env& env, const std::string& path, Replacing replacing) {
    switch (env.KindOf(path)) {
        case PathKind::kMissing:
            return false;
        case PathKind::kPlainFile:
            if (replacing == Replacing::kNothing)
                throw Error(kMadeMeanwhileText, kAccessDenied);
            return true;
        case PathKind::kOther:
            break;
    }
    throw Error(kNotPlainFileText, kAccessDenied);
}

namespace {

// The old way, for a file that cannot be replaced by another: the whole length reserved, then
// the bytes written over the old ones. A reservation that fails leaves the file as it was.
void WriteInPlace(Env& env, const std::string& path, std::string_view bytes, bool flush) {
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
        const uint64_t old_length = file->Size();
        try {
            file->Reserve(bytes.size());
        } catch (const Error&) {
            // What the reservation added goes again.
            if (file->Size() != old_length)
                file->Truncate(old_length);
            throw;
        }
        file->Seek(0);
        file->Write(bytes.data(), bytes.size());
        file->Truncate(bytes.size());
        if (flush)
            file->Sync();
        file->Close();
    } catch (...) {
        file.reset();
        if (created)
            RemoveQuietly(env, path);
        throw;
    }
}

}  // namespace

void WriteFileWhole(Env& env, const std::string& path, std::string_view bytes, Replacing replacing,
                    bool flush, const LockWaitNotice& notice) {
    const std::string target =
        replacing == Replacing::kThroughLinks ? env.ResolveLinks(path) : path;
    // Refused before the lock, which opens the file: a pipe or a device is never opened.
    CheckWriteTarget(env, target, replacing);
    // Another writer of the file is waited for and keeps out while this one writes.
    const std::unique_ptr<File> lock = LockForWriting(env, target, notice);
    const bool exists = CheckWriteTarget(env, target, replacing);
    std::unique_ptr<File> temporary;
    try {
        temporary = env.CreateTemporaryBeside(target);
    } catch (const Error&) {
        // A folder that takes no new file: only an existing file can be written.
        if (!exists)
            throw;
        WriteInPlace(env, target, bytes, flush);
        return;
    }
    const std::string temporary_path = temporary->Path();
    try {
        temporary->Write(bytes.data(), bytes.size());
        if (flush)
            temporary->Sync();
        temporary->Close();
        temporary.reset();
        // Looked at once more: what is at the path now is what is replaced.
        const bool still_exists = CheckWriteTarget(env, target, replacing);
        if (env.ReplaceFile(temporary_path, target))
            return;
        RemoveQuietly(env, temporary_path);
        if (!still_exists)
            throw Error::Io(kAccessDenied);
    } catch (...) {
        temporary.reset();
        RemoveQuietly(env, temporary_path);
        throw;
    }
    WriteInPlace(env, target, bytes, flush);
}

}  // namespace velmoran
