#include "editor/mod_merge_dialog.h"

#include <utility>

namespace velmoran {

ModMergeDialog::ModMergeDialog(Dialogs& dialogs, FileDialog& modFile, FileDialog& originalFile,
                               Reader read, Language language)
    : dialogs_(dialogs),
      modFile_(modFile),
      originalFile_(originalFile),
      read_(std::move(read)),
      language_(language) {}

ModMergeDialog::~ModMergeDialog() = default;

void ModMergeDialog::SetModPath(std::string path) {
    if (path == modPath_)
        return;
    modPath_ = std::move(path);
    model_.reset();
}

void ModMergeDialog::SetOriginalPath(std::string path) {
    if (path == originalPath_)
        return;
    originalPath_ = std::move(path);
    model_.reset();
}

bool ModMergeDialog::BrowseMod() {
    if (!modFile_.Execute(dialogs_) || modFile_.FileName.empty())
        return false;
    SetModPath(modFile_.FileName);
    return true;
}

bool ModMergeDialog::BrowseOriginal() {
    if (!originalFile_.Execute(dialogs_) || originalFile_.FileName.empty())
        return false;
    SetOriginalPath(originalFile_.FileName);
    return true;
}

bool ModMergeDialog::Read() {
    if (model_)
        return true;
    if (modPath_.empty() || originalPath_.empty())
        return false;
    model_ = read_(modPath_, originalPath_);
    return model_ != nullptr;
}

}  // namespace velmoran
