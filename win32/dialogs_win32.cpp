// The Win32 file dialogs, error box and questions.

#include "win32/dialogs_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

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
    // The standard id, such as IDYES. Only the caption changes, so the box still returns this id.
    int id;
    std::wstring caption;
};
// The hook procedure takes no user pointer, so its input travels through these thread-local
// variables. This one points at the vector in MessageBoxWithButtons; non-null means the box still
// has to be prepared.
thread_local std::vector<ButtonCaptions>* g_captions = nullptr;
thread_local int g_defaultButton = 0;
thread_local HHOOK g_hook = nullptr;

// Runs for windows of this thread while the hook is set. The first activation is taken to be the
// message box, whose buttons exist by then.
LRESULT CALLBACK RenameButtons(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && g_captions) {
        HWND box = reinterpret_cast<HWND>(wParam);
        for (const auto& button : *g_captions)
            ::SetDlgItemTextW(box, button.id, button.caption.c_str());
        if (g_defaultButton != 0) {
            // One default frame: the box's own default (its first button) loses it.
            for (const auto& button : *g_captions) {
                if (button.id != g_defaultButton)
                    ::SendDlgItemMessageW(box, button.id, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            }
            ::SendDlgItemMessageW(box, g_defaultButton, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            ::SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(g_defaultButton), 0);
            // After the activation: the focus, and with it the default frame, moves there.
            ::PostMessageW(box, WM_NEXTDLGCTL,
                           reinterpret_cast<WPARAM>(::GetDlgItem(box, g_defaultButton)), TRUE);
        }
        // Works once per box: when the user switches away and back, captions and focus are left
        // alone.
        g_captions = nullptr;
    }
    // Passing the call on lets the activation go ahead; a nonzero result from a CBT hook would
    // prevent it.
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

// `defaultButton` 0 leaves the box's own default (its first button).
int MessageBoxWithButtons(HWND owner, const std::string& title, const std::string& text, UINT type,
                          std::vector<ButtonCaptions> captions, int defaultButton = 0) {
    // captions is this call's own copy and outlives the modal box, so the pointer stays valid
    // while the hook can use it.
    g_captions = &captions;
    g_defaultButton = defaultButton;
    // Limited to the current thread, so other programs' windows are not touched. If the hook
    // cannot be set, the box still appears, with its standard captions.
    g_hook = ::SetWindowsHookExW(WH_CBT, RenameButtons, nullptr, ::GetCurrentThreadId());
    int answer = ::MessageBoxW(owner, Utf8ToWide(text).c_str(), Utf8ToWide(title).c_str(), type);
    if (g_hook)
        ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    // The hook normally clears this itself; a box that was never activated would otherwise leave a
    // pointer to a destroyed vector.
    g_captions = nullptr;
    return answer;
}

// Gives the focus back to the control that had it before a modal box.
class KeepFocus {
  public:
    KeepFocus() : focus_(::GetFocus()) {}
    ~KeepFocus() {
        // The dialog runs a message loop, in which the remembered control may have been destroyed.
        if (focus_ && ::IsWindow(focus_))
            ::SetFocus(focus_);
    }
    // A copy would set the focus a second time when it is destroyed.
    KeepFocus(const KeepFocus&) = delete;
    KeepFocus& operator=(const KeepFocus&) = delete;

  private:
    HWND focus_;
};

}  // namespace

// Builds the list lpstrFilter expects: label and pattern each end with a NUL, and one more NUL
// ends the list. "Scenes" and "*.bin" give 6 + 1 + 5 + 1 + 1 = 14 characters, so the result must
// be passed on with its embedded NULs intact.
std::wstring FileDialogFilter(const std::string& label, const std::string& pattern) {
    std::wstring filter = Utf8ToWide(label);
    filter += L'\0';
    filter += Utf8ToWide(pattern);
    filter += L'\0';
    filter += L'\0';
    return filter;
}

// Reads two layouts. One file is a full path; several are the folder, a NUL, then names each ended
// by a NUL, with an empty name last. For "C:\maps", "a.bin" and "b.bin" fileOffset is 8 and
// buffer[7] is NUL, giving "C:\maps\a.bin" and "C:\maps\b.bin". For the single path
// "C:\maps\a.bin" the offset is also 8, but buffer[7] is a backslash.
std::vector<std::string> ChosenFiles(const wchar_t* buffer, size_t fileOffset) {
    std::vector<std::string> files;
    if (buffer[0] == L'\0')
        return files;
    // The test for 0 comes first, as it keeps the index from going below the buffer's start.
    if (fileOffset == 0 || buffer[fileOffset - 1] != L'\0') {
        files.push_back(WideToUtf8(buffer));
        return files;
    }
    std::wstring folder = buffer;
    // A drive root such as "C:\" already ends with a backslash.
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    for (const wchar_t* name = buffer + fileOffset; *name; name += wcslen(name) + 1)
        files.push_back(WideToUtf8(folder + name));
    return files;
}

// An empty result means that nothing was chosen. Folders go to the shell's dialog; for the rest,
// the strings are kept in locals because OPENFILENAMEW holds bare pointers to them until the call
// returns.
std::vector<std::string> Win32Dialogs::RunFileDialog(const FileDialogRequest& request) {
    if (request.kind == FileDialogKind::kFolder)
        return RunFolderDialog(request.folder, request.title);
    KeepFocus keep;
    std::wstring filter = FileDialogFilter(request.filterLabel, request.filterPattern);
    std::wstring folder = Utf8ToWide(request.folder);
    std::wstring name = Utf8ToWide(request.fileName);
    std::vector<wchar_t> buffer(kFileBufferChars, L'\0');
    // copy writes no terminator. The buffer starts zeroed and its last two characters are left
    // alone, so even a name cut short here stays terminated.
    name.copy(buffer.data(), std::min(name.size(), buffer.size() - 2));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    // Null leaves the choice of the starting folder to the system.
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    const std::wstring title = Utf8ToWide(request.title);
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // OFN_EXPLORER gives the NUL-separated list of names that ChosenFiles parses. No overwrite
    // prompt is among the flags, so a save can return the path of an existing file without a
    // question.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (request.kind == FileDialogKind::kOpenMany)
        dialog.Flags |= OFN_ALLOWMULTISELECT;
    BOOL confirmed = request.kind == FileDialogKind::kSave ? ::GetSaveFileNameW(&dialog)
                                                           : ::GetOpenFileNameW(&dialog);
    // Cancelling and a failed call both end here, as an empty result.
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
    // Looked up at run time because older versions of the library do not export it; a direct
    // import would keep the program from starting with one of those.
    const auto taskDialog = reinterpret_cast<TaskDialogIndirectFn>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    if (!details.empty() && taskDialog) {
        const std::wstring more = Utf8ToWide(details);
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner_;
        // The dialog has just an OK button, so Esc and the close box work only with the
        // cancellation flag.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = caption.c_str();
        config.pszMainIcon = TD_ERROR_ICON;
        config.pszContent = text.c_str();
        config.pszExpandedInformation = more.c_str();
        // If the task dialog fails, control falls through to the plain box, so the message is
        // still shown, without its details.
        if (SUCCEEDED(taskDialog(&config, nullptr, nullptr, nullptr)))
            return;
    }
    ::MessageBoxW(owner_, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

// No default button is passed, so Enter saves, as that is the first button.
UnsavedChoice Win32Dialogs::AskUnsaved(const std::string& title, const std::string& question,
                                       const UnsavedButtons& buttons) {
    KeepFocus keep;
    int answer = MessageBoxWithButtons(owner_, title, question, MB_YESNOCANCEL | MB_ICONWARNING,
                                       {{IDYES, Utf8ToWide(buttons.save)},
                                        {IDNO, Utf8ToWide(buttons.discard)},
                                        {IDCANCEL, Utf8ToWide(buttons.cancel)}});
    // Esc, closing the box and a box that could not be shown (answer 0) count as cancel, so
    // changes are discarded only on an explicit IDNO.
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

// Returns one path, or an empty vector when the user cancels or a shell call fails.
std::vector<std::string> Win32Dialogs::RunFolderDialog(const std::string& folder,
                                                       const std::string& title) {
    KeepFocus keep;
    // The shell's own dialog, which shows a folder's path and takes a typed one; it needs COM
    // on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<std::string> chosen;
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
        FILEOPENDIALOGOPTIONS options = 0;
        dialog->GetOptions(&options);
        // Adds to the dialog's default options instead of replacing them. FOS_FORCEFILESYSTEM
        // limits the choice to items that have a file system path, which is asked for below.
        dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                           FOS_NOCHANGEDIR);
        // It starts in the folder last chosen (or the one the editor proposes), not wherever
        // the shell last was.
        IShellItem* start = nullptr;
        // If no shell item can be made, for instance because the folder is gone, the dialog opens
        // at its own default place.
        if (!folder.empty() && SUCCEEDED(::SHCreateItemFromParsingName(
                                   Utf8ToWide(folder).c_str(), nullptr, IID_IShellItem,
                                   reinterpret_cast<void**>(&start)))) {
            dialog->SetFolder(start);
            start->Release();
        }
        if (!title.empty())
            dialog->SetTitle(Utf8ToWide(title).c_str());
        IShellItem* result = nullptr;
        // Show reports cancelling as a failure code, so GetResult is asked only after a confirmed
        // choice.
        if (SUCCEEDED(dialog->Show(owner_)) && SUCCEEDED(dialog->GetResult(&result))) {
            PWSTR path = nullptr;
            // The shell allocates the path and the caller has to free it, once it has been
            // converted.
            if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
                chosen.push_back(WideToUtf8(path));
                ::CoTaskMemFree(path);
            }
            result->Release();
        }
        // The dialog has to be released before COM is shut down below.
        dialog->Release();
    }
    // S_FALSE, for a thread already initialized, also counts as success and needs its matching
    // call. A failure, such as a thread in another apartment mode, must not be balanced.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return chosen;
}

// Enter skips, since IDNO is made the default; Esc, closing the box or a failed box cancels.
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
    // Declared before the dialog and so destroyed after it: the focus goes back once the dialog
    // object is gone.
    KeepFocus keep;
    // dpi_ may be unset, and an empty std::function would throw when called; 0 is passed in that
    // case.
    SceneImportDialog dialog(model, owner_, fonts_, dpi_ ? dpi_() : 0);
    return dialog.Run();
}

bool Win32Dialogs::RunModMerge(ModMergeDialog& dialog) {
    KeepFocus keep;
    ModMergeWindow window(dialog, owner_, fonts_);
    // model() is read only after Run has returned true, so a confirmed window without a model
    // still counts as no merge.
    return window.Run() && dialog.model() != nullptr;
}

}  // namespace velmoran::win32
