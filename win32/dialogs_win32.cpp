// The Win32 file dialogs, error box and questions.

#include "win32/dialogs_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include "platform/utf16.h"
#include "win32/mod_merge_dialog.h"
#include "win32/scene_import_dialog.h"

namespace velmoran::win32 {
namespace {

// Room for the names of many chosen files at once.
constexpr size_t kFileBufferChars = 1 << 18;

// Message boxes with buttons of the window's language: a hook renames the standard buttons
// when the box is activated, and makes one of them the default (Enter presses it; it has the
// focus), where asked.
struct ButtonCaptions {
    int id;
    std::wstring caption;
};
thread_local std::vector<ButtonCaptions>* g_captions = nullptr;
thread_local int g_defaultButton = 0;
thread_local HHOOK g_hook = nullptr;

LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_captions) {
        HWND box = reinterpret_cast<HWND>(wParam);
        for (const auto& button : *g_captions)
            ::SetDlgItemTextW(box, button.id, button.caption.c_str());
        if (g_defaultButton != 0) {
            ::SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(g_defaultButton), 0);
            // After the activation: the focus, and with it the default frame, moves there.
            ::PostMessageW(box, WM_NEXTDLGCTL,
                           reinterpret_cast<WPARAM>(::GetDlgItem(box, g_defaultButton)), TRUE);
        }
        g_captions = nullptr;
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

// `defaultButton` 0 leaves the box's own default (its first button).
int MessageBoxWithButtons(HWND owner, const std::string& title, const std::string& text, UINT type,
                          std::vector<ButtonCaptions> captions, int defaultButton = 0) {
    g_captions = &captions;
    g_defaultButton = defaultButton;
    g_hook = ::SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, ::GetCurrentThreadId());
    int answer = ::MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), type);
    if (g_hook)
        ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_captions = nullptr;
    return answer;
}

// Gives the focus back to the control that had it before a modal box.
class KeepFocus {
  public:
    KeepFocus() : focus_(::GetFocus()) {}
    ~KeepFocus() {
        if (focus_ && ::IsWindow(focus_))
            ::SetFocus(focus_);
    }
    KeepFocus(const KeepFocus&) = delete;
    KeepFocus& operator=(const KeepFocus&) = delete;

  private:
    HWND focus_;
};

}  // namespace

std::wstring FileDialogFilter(const std::string& label, const std::string& pattern) {
    std::wstring filter = Utf8ToWide(label);
    filter += L'\0';
    filter += Utf8ToWide(pattern);
    filter += L'\0';
    filter += L'\0';
    return filter;
}

std::vector<std::string> ChosenFiles(const wchar_t* buffer, size_t fileOffset) {
    std::vector<std::string> files;
    if (buffer[0] == L'\0')
        return files;
    if (fileOffset == 0 || buffer[fileOffset - 1] != L'\0') {
        files.push_back(WideToUtf8(buffer));
        return files;
    }
    std::wstring folder = buffer;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    for (const wchar_t* name = buffer + fileOffset; *name; name += wcslen(name) + 1)
        files.push_back(WideToUtf8(folder + name));
    return files;
}

std::vector<std::string> Win32Dialogs::RunFileDialog(const FileDialogRequest& request) {
    if (request.kind == FileDialogKind::kFolder)
        return RunFolderDialog(request.folder);
    KeepFocus keep;
    std::wstring filter = FileDialogFilter(request.filterLabel, request.filterPattern);
    std::wstring folder = Utf8ToWide(request.folder);
    std::wstring name = Utf8ToWide(request.fileName);
    std::vector<wchar_t> buffer(kFileBufferChars, L'\0');
    name.copy(buffer.data(), std::min(name.size(), buffer.size() - 2));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (request.kind == FileDialogKind::kOpenMany)
        dialog.Flags |= OFN_ALLOWMULTISELECT;
    BOOL confirmed = request.kind == FileDialogKind::kSave ? ::GetSaveFileNameW(&dialog)
                                                           : ::GetOpenFileNameW(&dialog);
    if (!confirmed)
        return {};
    return ChosenFiles(buffer.data(), dialog.nFileOffset);
}

void Win32Dialogs::ShowError(const std::string& title, const std::string& message,
                             const std::string& details) {
    KeepFocus keep;
    const std::wstring text = Utf8ToWide(message);
    const std::wstring caption = Utf8ToWide(title);
    // Details go below the message, shown on demand, in a task dialog (Common Controls 6,
    // which the manifest asks for); without one the box shows the message alone.
    using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    const auto taskDialog = reinterpret_cast<TaskDialogIndirectFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    if (!details.empty() && taskDialog) {
        const std::wstring more = Utf8ToWide(details);
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner_;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = caption.c_str();
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = text.c_str();
        config.pszExpandedInformation = more.c_str();
        if (SUCCEEDED(taskDialog(&config, nullptr, nullptr, nullptr)))
            return;
    }
    ::MessageBoxW(owner_, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

UnsavedChoice Win32Dialogs::AskUnsaved(const std::string& title, const std::string& question,
                                       const UnsavedButtons& buttons) {
    KeepFocus keep;
    int answer = MessageBoxWithButtons(owner_, title, question, MB_YESNOCANCEL | MB_ICONWARNING,
                                       {{IDYES, Utf8ToWide(buttons.save)},
                                        {IDNO, Utf8ToWide(buttons.discard)},
                                        {IDCANCEL, Utf8ToWide(buttons.cancel)}});
    return answer == IDYES  ? UnsavedChoice::kSave
           : answer == IDNO ? UnsavedChoice::kDiscard
                            : UnsavedChoice::kCancel;
}

bool Win32Dialogs::AskOverwrite(const std::string& title, const std::string& question,
                                const OverwriteButtons& buttons) {
    KeepFocus keep;
    // Enter presses the button that writes nothing.
    return MessageBoxWithButtons(
               owner_, title, question, MB_OKCANCEL | MB_ICONWARNING,
               {{IDOK, Utf8ToWide(buttons.confirm)}, {IDCANCEL, Utf8ToWide(buttons.cancel)}},
               IDCANCEL) == IDOK;
}

namespace {

// Starts the folder dialog in the folder given as its data.
int CALLBACK StartInFolder(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED && data != 0)
        ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, data);
    return 0;
}

}  // namespace

std::vector<std::string> Win32Dialogs::RunFolderDialog(const std::string& folder) {
    KeepFocus keep;
    const std::wstring start = Utf8ToWide(folder);
    // The dialog of the newer style needs COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner_;
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = StartInFolder;
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    std::vector<std::string> chosen;
    if (PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&browse)) {
        std::vector<wchar_t> path(32768, L'\0');
        if (::SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), 0))
            chosen.push_back(WideToUtf8(path.data()));
        ::CoTaskMemFree(item);
    }
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return chosen;
}

ExistingFilesChoice Win32Dialogs::AskExistingFiles(const std::string& title,
                                                   const std::string& question,
                                                   const ExistingFilesButtons& buttons) {
    KeepFocus keep;
    const int answer =
        MessageBoxWithButtons(owner_, title, question, MB_YESNOCANCEL | MB_ICONWARNING,
                              {{IDYES, Utf8ToWide(buttons.replace)},
                               {IDNO, Utf8ToWide(buttons.skip)},
                               {IDCANCEL, Utf8ToWide(buttons.cancel)}},
                              IDNO);
    return answer == IDYES  ? ExistingFilesChoice::kReplace
           : answer == IDNO ? ExistingFilesChoice::kSkip
                            : ExistingFilesChoice::kCancel;
}

bool Win32Dialogs::RunSceneImport(SceneImportModel& model) {
    KeepFocus keep;
    SceneImportDialog dialog(model, owner_, fonts_);
    return dialog.Run();
}

bool Win32Dialogs::RunModMerge(ModMergeDialog& dialog) {
    KeepFocus keep;
    ModMergeWindow window(dialog, owner_, fonts_);
    return window.Run() && dialog.model() != nullptr;
}

}  // namespace velmoran::win32
