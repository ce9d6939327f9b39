#pragma once

// The boxes of the Win32 editor: the common file dialogs and message boxes.

#include "platform/windows_api.h"

#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs.h"
#include "editor/layout.h"

namespace velmoran::win32 {

// "label\0pattern\0\0", the filter of a file dialog.
std::wstring FileDialogFilter(const std::string& label, const std::string& pattern);

// The full paths in what a file dialog returns: one full path, or, for several files,
// "folder\0name1\0name2\0\0". `fileOffset` is where the (first) name starts.
std::vector<std::string> ChosenFiles(const wchar_t* buffer, size_t fileOffset);

class Win32Dialogs final : public Dialogs {
  public:
    // The window the boxes belong to; they are modal for it. `fonts` gives its layout's
    // fonts and `dpi` its layout's scale, for the import-from-scene dialog.
    void SetOwner(HWND owner, std::function<HFONT(LayoutFont)> fonts = {},
                  std::function<UINT()> dpi = {}) {
        owner_ = owner;
        fonts_ = std::move(fonts);
        dpi_ = std::move(dpi);
    }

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
    // The folder dialog: one existing folder, typed or chosen, starting in `folder`.
    std::vector<std::string> RunFolderDialog(const std::string& folder, const std::string& title);

    HWND owner_ = nullptr;
    std::function<HFONT(LayoutFont)> fonts_;
    std::function<UINT()> dpi_;
};

}  // namespace velmoran::win32
