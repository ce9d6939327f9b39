#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <string>
#include <vector>

namespace velmoran::testing {

// Paths as the file layer takes them, in UTF-8 on every system (a narrow std::filesystem path
// is in the ANSI code page on Windows).
inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `name` (UTF-8) in the folder, in UTF-8.
    std::string path(const std::string& name) const { return Utf8Of(root_ / PathFromUtf8(name)); }
    const std::filesystem::path& root() const { return root_; }

    void Write(const std::string& name, const std::string& bytes) const;
    std::string Read(const std::string& name) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> List() const;

  private:
    std::filesystem::path root_;
};

// The user's backup folder moved into a fresh folder of its own while this lives (through
// XDG_CACHE_HOME, or LOCALAPPDATA on Windows), so that no test writes into the real one.
class UserBackupFolder {
  public:
    UserBackupFolder();
    ~UserBackupFolder();
    UserBackupFolder(const UserBackupFolder&) = delete;
    UserBackupFolder& operator=(const UserBackupFolder&) = delete;

    // Where the backups go.
    std::string path() const;
    // Their names, sorted; empty while the folder is not made.
    std::vector<std::string> List() const;

  private:
    TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

}  // namespace velmoran::testing
