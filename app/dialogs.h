#pragma once

// The boxes of the Qt window: Qt's file dialogs (the widget-based ones, so that they behave
// alike everywhere) and message boxes for the error box and the questions about unsaved work.

#include "editor/dialogs.h"

class QWidget;

namespace velmoran {

class QtDialogs final : public Dialogs {
  public:
    // The boxes are shown over `parent` (may be set later, once the window exists).
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::vector<std::string> RunFileDialog(const FileDialogRequest& request) override;
    void ShowError(const std::string& title, const std::string& message,
                   const std::string& details) override;
    UnsavedChoice AskUnsaved(const std::string& title, const std::string& question,
                             const UnsavedButtons& buttons) override;
    bool AskOverwrite(const std::string& title, const std::string& question,
                      const OverwriteButtons& buttons) override;
    ExistingFilesChoice AskExistingFiles(const std::string& title, const std::string& question,
                                         const ExistingFilesButtons& buttons) override;
    bool RunSceneImport(SceneImportModel& model) override;
    bool RunModMerge(ModMergeDialog& dialog) override;

  private:
    QWidget* parent_;
};

}  // namespace velmoran
