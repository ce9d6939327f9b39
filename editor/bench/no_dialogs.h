#pragma once

// Dialogs for benchmarks: none is ever expected; an error box means the benchmark measured
// nothing, so it ends the program.

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "editor/dialogs.h"
#include "editor/mod_merge_dialog.h"
#include "editor/scene_import_model.h"

namespace velmoran::bench {

class NoDialogs : public Dialogs {
  public:
    // The file dialogs answer `files` (nothing: cancelled).
    std::vector<std::string> RunFileDialog(const FileDialogRequest&) override { return files; }
    void ShowError(const std::string&, const std::string& message, const std::string&) override {
        std::fprintf(stderr, "error: %s\n", message.c_str());
        std::abort();
    }
    UnsavedChoice AskUnsaved(const std::string&, const std::string&,
                             const UnsavedButtons&) override {
        return UnsavedChoice::kDiscard;
    }
    bool AskOverwrite(const std::string&, const std::string&, const OverwriteButtons&) override {
        return true;
    }
    ExistingFilesChoice AskExistingFiles(const std::string&, const std::string&,
                                         const ExistingFilesButtons&) override {
        return ExistingFilesChoice::kReplace;
    }
    // Every record of the category shown is imported, unless `importScene` is false.
    bool RunSceneImport(SceneImportModel& model) override {
        ++sceneImportsShown;
        if (!importScene)
            return false;
        std::vector<size_t> rows(model.RowCount());
        for (size_t row = 0; row < rows.size(); ++row)
            rows[row] = row;
        model.Accept(rows);
        return true;
    }

    // The apply-mod dialog answered by `modMerge`; without it, cancelled.
    bool RunModMerge(ModMergeDialog& dialog) override { return modMerge && modMerge(dialog); }

    std::vector<std::string> files;
    bool importScene = true;
    size_t sceneImportsShown = 0;
    std::function<bool(ModMergeDialog&)> modMerge;
};

}  // namespace velmoran::bench
