// The file dialogs' state between uses, and the parts of a path.

#include "editor/dialogs.h"

#include <filesystem>
#include <utility>

namespace velmoran {

namespace {

size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("/\\");
#else
    return path.find_last_of('/');
#endif
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const size_t separator = LastSeparator(path);
    if (separator == std::string::npos)
        return {};
    if (separator == 0)
        return path.substr(0, 1);  // the root
    return path.substr(0, separator);
}

std::string NameOf(const std::string& path) {
    const size_t separator = LastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string FolderName(const std::string& folder) {
    std::string path = folder;
    // A trailing separator ("C:\\mods\\") names the same folder; a root keeps its own.
    while (path.size() > 1 && LastSeparator(path) == path.size() - 1 &&
           !(path.size() == 3 && path[1] == ':'))
        path.pop_back();
    const std::string name = NameOf(path);
    return name.empty() ? path : name;
}

std::string AbsolutePath(const std::string& path) {
    const std::u8string in(path.begin(), path.end());
    const std::u8string out = std::filesystem::absolute(std::filesystem::path(in)).u8string();
    return std::string(out.begin(), out.end());
}

FileDialog::FileDialog(std::string name, FileDialogKind kind, std::string filterLabel,
                       std::string filterPattern)
    : name_(std::move(name)),
      kind_(kind),
      filterLabel_(std::move(filterLabel)),
      filterPattern_(std::move(filterPattern)) {}

bool FileDialog::Execute(Dialogs& dialogs, const std::string& title) {
    Files.clear();
    FileDialogRequest request{name_, kind_, filterLabel_, filterPattern_, FileName, Folder, title};
    std::vector<std::string> chosen = dialogs.RunFileDialog(request);
    if (chosen.empty())
        return false;
    FileName = chosen.front();
    // A folder dialog starts next time in the folder chosen, not beside it.
    Folder = kind_ == FileDialogKind::kFolder ? FileName : FolderOf(FileName);
    Files = std::move(chosen);
    return true;
}

}  // namespace velmoran
