// TempDir: a fresh folder for a test, removed with everything in it.

#include "support/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace velmoran::testing {

// Gives tests folders on the real file system that vanish with the object that made them, and
// points the user's backup folder at one of them through an environment variable. Names go in and
// out as UTF-8 and become paths only at the file system calls. The variable belongs to the whole
// process, so objects that redirect it must end in the reverse order of their creation.
TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("velmoran-test-" + std::to_string(random()));
        // False means the folder already exists, so another number is drawn. Setting root_ only
        // after true keeps the destructor from removing a folder this object did not make.
        if (std::filesystem::create_directory(candidate)) {
            root_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(root_ / PathFromUtf8(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream in(root_ / PathFromUtf8(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_)) {
        names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

#ifdef _WIN32
constexpr const char* kBaseVariable = "LOCALAPPDATA";
constexpr const char* kBelowBase = "Velmoran/backups";
void SetVariable(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}
void UnsetVariable(const char* name) {
    _putenv_s(name, "");
}
#else
constexpr const char* kBaseVariable = "XDG_CACHE_HOME";
constexpr const char* kBelowBase = "velmoran/backups";
void SetVariable(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}
void UnsetVariable(const char* name) {
    ::unsetenv(name);
}
#endif

}  // namespace

UserBackupFolder::UserBackupFolder() {
    if (const char* value = std::getenv(kBaseVariable)) {
        had_ = true;
        // Copied, because changing the variable below may invalidate the pointer from getenv.
        saved_ = value;
    }
    SetVariable(kBaseVariable, dir_.root().string());
}

// The variable is put back before the folder goes: dir_ is a member, so it is destroyed after this
// body.
UserBackupFolder::~UserBackupFolder() {
    if (had_)
        SetVariable(kBaseVariable, saved_);
    else
        UnsetVariable(kBaseVariable);
}

std::string UserBackupFolder::path() const {
    return (dir_.root() / kBelowBase).make_preferred().string();
}

std::vector<std::string> UserBackupFolder::List() const {
    std::vector<std::string> names;
    std::error_code error;
    // While the folder does not exist, this sets error and gives an end iterator, so the list
    // stays empty instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(path(), error))
        names.push_back(Utf8Of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmoran::testing
