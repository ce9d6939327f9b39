#pragma once

// The boxes of the Win32 editor: the common file dialogs and message boxes.

#include "platform/windows_api.h"

#include <string>
#include <vector>

#include "editor/dialogs.h"

namespace velmoran::win32 {

// "label\0pattern\0\0", the filter of a file dialog.
std::wstring FileDialogFilter(const std::string& label, const std::string& pattern);

// The full paths in what a file dialog returns: one full path, or, for several files,
// "folder\0name1\0name2\0\0". `fileOffset` is where the (first) name starts.
std::vector<std::string> ChosenFiles(const wchar_t* buffer, size_t fileOffset);

class Win32Dialogs final : public Dialogs {
  public:
    // The window the boxes belong to; they are modal for it.
    void SetOwner(HWND owner) { owner_ = owner; }

    std::vector<std::string> RunFileDialog(const FileDialogRequest& request) override;
    void ShowError(const std::string& title, const std::string& message) override;
    UnsavedChoice AskUnsaved(const std::string& title, const std::string& question,
                             const UnsavedButtons& buttons) override;
    bool AskOverwrite(const std::string& title, const std::string& question,
                      const OverwriteButtons& buttons) override;

  private:
    HWND owner_ = nullptr;
};

}  // namespace velmoran::win32
