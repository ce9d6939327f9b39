#pragma once

// The apply-mod dialog's state without a toolkit: its two file fields (the mod's scene and the
// original it was made from), their browse buttons, and, once both sources are read, the model
// with what the mod changes and its conflicts. A window shows it and sends it what the user
// does; the presenter reads the sources (an unreadable one shows the usual error box).

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "editor/dialogs.h"
#include "editor/mod_merge_model.h"
#include "editor/texts.h"

namespace velmoran {

class ModMergeDialog {
  public:
    // Reads the mod at `mod` and the original at `original`; nothing when one could not be
    // read (the error was shown then).
    using Reader = std::function<std::unique_ptr<ModMergeModel>(const std::string& mod,
                                                                const std::string& original)>;

    // The browse buttons show `modFile` and `originalFile` through `dialogs`; each starts in
    // the folder it was last used in.
    ModMergeDialog(Dialogs& dialogs, FileDialog& modFile, FileDialog& originalFile, Reader read,
                   Language language);
    ModMergeDialog(const ModMergeDialog&) = delete;
    ModMergeDialog& operator=(const ModMergeDialog&) = delete;
    ~ModMergeDialog();

    // The fields' text, as typed or browsed to. A changed field drops what was read.
    const std::string& modPath() const { return modPath_; }
    const std::string& originalPath() const { return originalPath_; }
    void SetModPath(std::string path);
    void SetOriginalPath(std::string path);
    // The browse buttons: true when a file was chosen (its field then holds it, and the pair
    // is read afresh by the next FieldsEdited).
    bool BrowseMod();
    bool BrowseOriginal();

    // The window's fields as they read now, on leaving one of them or after a browse: the
    // sources are read once both are filled, but a pair that could not be read (its error was
    // shown) is not read again until a field changes or a file is browsed to.
    void FieldsEdited(std::string mod, std::string original);
    // "Применить" pressed with the fields reading so: true when the dialog applies the mod and
    // closes. Fields typed but not read yet are read first and shown; the next press applies.
    bool ApplyPressed(std::string mod, std::string original);
    // The text of the conflicts list's row: the conflict after the side it is decided for.
    std::string ConflictRow(size_t row) const;

    // Reads both sources when both fields are filled and they were not read already; true when
    // the model is there.
    bool Read();
    // The sources as last read, or null.
    ModMergeModel* model() { return model_.get(); }
    const ModMergeModel* model() const { return model_.get(); }

    Language language() const { return language_; }

  private:
    Dialogs& dialogs_;
    FileDialog& modFile_;
    FileDialog& originalFile_;
    Reader read_;
    Language language_;
    std::string modPath_;
    std::string originalPath_;
    std::unique_ptr<ModMergeModel> model_;
    // The sources last tried by FieldsEdited.
    std::pair<std::string, std::string> tried_;
};

}  // namespace velmoran
