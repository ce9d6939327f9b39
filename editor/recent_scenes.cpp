// The recent scenes: kept in the settings, shown as menu captions.

#include "editor/recent_scenes.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editor/layout.h"
#include "editor/shown_text.h"

namespace velmoran {
namespace {

static_assert(RecentScenes::kMaxCount == kRecentSceneCommands, "one command for each recent scene");

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
constexpr char kSeparator = '\\';
#else
constexpr bool kWindowsPaths = false;
constexpr char kSeparator = '/';
#endif

bool IsSeparator(char c) {
    return c == '/' || (kWindowsPaths && c == '\\');
}

// The parts of a path between its separators, the empty ones left out.
std::vector<std::string> PartsOf(const std::string& path) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= path.size()) {
        size_t end = from;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end > from)
            parts.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

// A path as compared: its parts after "." and ".." are taken out, and on Windows in small
// letters (ASCII; the file system's own rules go further).
std::string ComparedForm(const std::string& path) {
    const std::u8string in(path.begin(), path.end());
    const std::u8string normal = std::filesystem::path(in).lexically_normal().generic_u8string();
    std::string out(normal.begin(), normal.end());
    if (kWindowsPaths) {
        for (char& c : out)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string out = path.u8string();
    return std::string(out.begin(), out.end());
}

// `path` without its "." and ".." and doubled separators. On Windows a path written with '/'
// alone keeps them; any other gets '\\'.
std::string NormalForm(const std::string& path) {
    const std::filesystem::path normal = PathOf(path).lexically_normal();
    if (kWindowsPaths && path.find('\\') == std::string::npos) {
        const std::u8string generic = normal.generic_u8string();
        return std::string(generic.begin(), generic.end());
    }
    return Utf8Of(normal);
}

}  // namespace

std::string ResolvedScenePath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(PathOf(path), error);
    if (error)
        return path;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return Utf8Of(error ? absolute.lexically_normal() : resolved);
}

bool SameScenePath(const std::string& a, const std::string& b) {
    return ComparedForm(a) == ComparedForm(b);
}

RecentScenes RecentScenes::Load(SettingsStore& store) {
    const auto kept = ReadTextList(store, kSettingsKey, kMaxCount);
    RecentScenes recent;
    // Oldest first through Add, so that of two entries for one file the more recent stays.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (CouldBePath(*it))
            recent.Add(*it);
    }
    return recent;
}

bool RecentScenes::Save(SettingsStore& store) const {
    return WriteTextList(store, kSettingsKey, paths_);
}

void RecentScenes::Add(const std::string& path) {
    std::erase_if(paths_, [&](const std::string& kept) { return SameScenePath(kept, path); });
    paths_.insert(paths_.begin(), NormalForm(path));
    if (paths_.size() > kMaxCount)
        paths_.resize(kMaxCount);
}

std::vector<RecentSceneItem> RecentSceneMenu(const std::vector<std::string>& paths) {
    std::vector<std::vector<std::string>> parts;
    for (const auto& path : paths)
        parts.push_back(PartsOf(path));
    auto name_of = [&](size_t i) { return parts[i].empty() ? paths[i] : parts[i].back(); };
    // The part `depth` folders up from the file name, or nothing past the top.
    auto folder_part = [&](size_t i, size_t depth) -> const std::string* {
        return depth < parts[i].size() ? &parts[i][parts[i].size() - 1 - depth] : nullptr;
    };

    std::vector<RecentSceneItem> items;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = name_of(i);
        // As many folders as it takes to tell this scene from each other one of its name.
        size_t folders = 0;
        for (size_t j = 0; j < paths.size(); ++j) {
            if (j == i || name_of(j) != name)
                continue;
            size_t depth = 1;
            while (folder_part(i, depth) && folder_part(j, depth) &&
                   *folder_part(i, depth) == *folder_part(j, depth))
                ++depth;
            folders = std::max(folders, depth);
        }
        std::string caption = std::to_string(i + 1) + " " + ShownName(name);
        if (folders > 0) {
            // The whole folder where even that does not tell them apart.
            const size_t available = parts[i].empty() ? 0 : parts[i].size() - 1;
            const size_t shown = std::min(folders, available);
            std::string folder;
            for (size_t k = parts[i].size() - 1 - shown; k + 1 < parts[i].size(); ++k) {
                if (!folder.empty())
                    folder += kSeparator;
                folder += parts[i][k];
            }
            if (shown == available && !paths[i].empty() && IsSeparator(paths[i][0]))
                folder.insert(folder.begin(), kSeparator);
            if (!folder.empty())
                caption += " — " + ShownPath(folder);
        }
        items.push_back({caption, VisibleText(paths[i]), paths[i]});
    }
    return items;
}

}  // namespace velmoran
