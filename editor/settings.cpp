// The settings seam: typed values over a store, and a store in memory.

#include "editor/settings.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/utf8.h"

namespace velmoran {
namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

}  // namespace

std::optional<std::string> MemorySettings::Read(const std::string& key) {
    auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

void MemorySettings::Write(const std::string& key, const std::string& value) {
    values[key] = value;
}

bool SetAsideUnlessPlainFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const fs::file_type type = fs::status(file, error).type();
    // A file that cannot be looked at cannot be read either, and a read of it fails at once.
    if (type == fs::file_type::regular || type == fs::file_type::not_found ||
        type == fs::file_type::none) {
        return true;
    }
    fs::path aside = file;
    aside += u8".damaged";
    fs::remove(aside, error);
    fs::rename(file, aside, error);
    return !error;
}

std::optional<std::string> ReadText(SettingsStore& store, const std::string& key) {
    try {
        return store.Read(key);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable store reads as an empty one
    }
}

bool WriteText(SettingsStore& store, const std::string& key, const std::string& value) {
    try {
        store.Write(key, value);
        return true;
    } catch (const std::exception&) {
        return false;  // a read-only store keeps what it had
    }
}

std::optional<int> ReadInt(SettingsStore& store, const std::string& key) {
    const auto text = ReadText(store, key);
    if (!text)
        return std::nullopt;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [at, error] = std::from_chars(text->data(), end, value);
    if (text->empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

bool WriteInt(SettingsStore& store, const std::string& key, int value) {
    return WriteText(store, key, std::to_string(value));
}

std::vector<std::string> ReadTextList(SettingsStore& store, const std::string& key,
                                      size_t max_count) {
    std::vector<std::string> texts;
    const auto count = ReadInt(store, key + "/count");
    if (!count || *count <= 0)
        return texts;
    const size_t n = std::min(static_cast<size_t>(*count), max_count);
    for (size_t i = 1; i <= n; ++i) {
        if (auto text = ReadText(store, key + "/" + std::to_string(i)))
            texts.push_back(std::move(*text));
    }
    return texts;
}

bool WriteTextList(SettingsStore& store, const std::string& key,
                   const std::vector<std::string>& texts) {
    // A store that fails part way may keep a mix of this list and the one before; that still
    // reads as a list.
    bool written = true;
    for (size_t i = 0; i < texts.size(); ++i)
        written = WriteText(store, key + "/" + std::to_string(i + 1), texts[i]) && written;
    return WriteInt(store, key + "/count", static_cast<int>(texts.size())) && written;
}

bool CouldBePath(std::string_view text) {
    if (text.empty() || text.size() > kMaxPathBytes)
        return false;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        // A path's bytes on POSIX systems; on Windows only UTF-8 (of its UTF-16) names a file.
        char32_t c = 0;
        if (!NextUtf8(text, i, c) && kWindowsPaths)
            return false;
    }
    return true;
}

std::optional<std::string> ReadPath(SettingsStore& store, const std::string& key) {
    auto text = ReadText(store, key);
    if (!text || !CouldBePath(*text))
        return std::nullopt;
    return text;
}

NameCodePage ReadNameCodePage(SettingsStore& store, const std::string& key) {
    const auto number = ReadInt(store, key);
    if (!number)
        return NameCodePage::kSystemDefault;
    return NameCodePageFromNumber(*number).value_or(NameCodePage::kSystemDefault);
}

bool WriteNameCodePage(SettingsStore& store, const std::string& key, NameCodePage page) {
    return WriteInt(store, key, NameCodePageNumber(page));
}

Language ReadLanguage(SettingsStore& store, const std::string& key) {
    const auto code = ReadText(store, key);
    if (!code)
        return Language::kRussian;
    return LanguageFromCode(*code).value_or(Language::kRussian);
}

bool WriteLanguage(SettingsStore& store, const std::string& key, Language language) {
    return WriteText(store, key, std::string(LanguageCode(language)));
}

}  // namespace velmoran
