#pragma once

// The recent scenes: the last scenes opened successfully, most recent first, each file once,
// kept in the settings between runs; and their menu items.

#include <cstddef>
#include <string>
#include <vector>

#include "editor/settings.h"

namespace velmoran {

class RecentScenes {
  public:
    static constexpr size_t kMaxCount = 8;  // one command each (kRecentSceneCommands)
    static constexpr const char* kSettingsKey = "recentScenes";

    // The list kept in `store`; whatever of it cannot be read, or cannot be a path
    // (CouldBePath), is left out, so that a missing or damaged store gives an empty list.
    static RecentScenes Load(SettingsStore& store);
    // Keeps the list in `store`; false when the store cannot be written (the list stays).
    bool Save(SettingsStore& store) const;

    // A scene opened successfully: it becomes the first, kept with its "." and ".." taken
    // out, and an earlier entry for the same file goes; the ninth falls off the end. `path` is
    // absolute (see ResolvedScenePath).
    void Add(const std::string& path);

    // Most recent first.
    const std::vector<std::string>& paths() const { return paths_; }

  private:
    std::vector<std::string> paths_;
};

// One menu item of a recent scene.
struct RecentSceneItem {
    std::string caption;  // plain text, e.g. "1 scene2.bin", whose first character (the
                          // number) is the item's access key
    std::string hint;     // the full path, its control characters made visible
    std::string path;     // the scene to open
};

// The menu items of the recent scenes at `paths`, most recent first: numbered from 1 with the
// file name; where files share a name, each also shows as much of its folder, from the end, as
// tells it from the others: "2 scene2.bin — maps/city". The name and the folder are shown as
// ShownName and ShownPath show them.
std::vector<RecentSceneItem> RecentSceneMenu(const std::vector<std::string>& paths);

// `path` as the recent scenes keep it: made absolute against the current folder, with its
// symbolic links (to the file or to a folder on the way) followed and its "." and ".." taken
// out, as far as it exists; the rest as written. Two ways to one file give one entry.
std::string ResolvedScenePath(const std::string& path);

// Whether two absolute paths name the same file as written: the same after their "." and ".."
// and doubled separators are taken out; on Windows also with '\' and '/' alike and letters
// of either case alike.
bool SameScenePath(const std::string& a, const std::string& b);

}  // namespace velmoran
