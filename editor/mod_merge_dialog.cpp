/*
 * Keeps two paths and the model read from them in step: a path that changes drops the model, so a
 * model that is present belongs to the current pair. The window's text comes in through
 * FieldsEdited and ApplyPressed, which store both paths before Read hands them to the reader. The
 * pair in tried_ keeps a failed read, and its error box, from coming back each time a field is
 * left.
 */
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
    // An unchanged path must keep the model, or leaving a field untouched would lose the sides
    // chosen in it.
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
    // Browsing to the same file again leaves the path equal to the one in tried_; without this
    // reset, FieldsEdited would skip the retry.
    tried_ = {};
    return true;
}

bool ModMergeDialog::BrowseOriginal() {
    if (!originalFile_.Execute(dialogs_) || originalFile_.FileName.empty())
        return false;
    SetOriginalPath(originalFile_.FileName);
    tried_ = {};
    return true;
}

void ModMergeDialog::FieldsEdited(std::string mod, std::string original) {
    SetModPath(std::move(mod));
    SetOriginalPath(std::move(original));
    std::pair<std::string, std::string> paths{modPath_, originalPath_};
    if (model_ == nullptr && !paths.first.empty() && !paths.second.empty() && paths != tried_) {
        // Noted before the read, so a pair that fails is already remembered.
        tried_ = std::move(paths);
        Read();
    }
}

bool ModMergeDialog::ApplyPressed(std::string mod, std::string original) {
    const bool wasRead = model_ != nullptr;
    FieldsEdited(std::move(mod), std::move(original));
    return wasRead && model_ != nullptr;
}

std::string ModMergeDialog::ConflictRow(size_t row) const {
    if (model_ == nullptr || row >= model_->ConflictCount())
        return {};
    const Text side = model_->side(row) == MergeSide::kMine ? Text::kMineSide : Text::kOthersSide;
    return std::string(TextIn(side, language_)) + model_->ConflictText(row);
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
