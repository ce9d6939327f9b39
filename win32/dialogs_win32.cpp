// The Win32 file dialogs, error box and questions.

#include "win32/dialogs_win32.h"

#include <commdlg.h>

#include "platform/utf16.h"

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

void Win32Dialogs::ShowError(const std::string& title, const std::string& message) {
    KeepFocus keep;
    ::MessageBoxW(owner_, Utf8ToWide(message).c_str(), Utf8ToWide(title).c_str(),
                  MB_OK | MB_ICONSTOP);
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
               {{IDOK, Utf8ToWide(buttons.overwrite)}, {IDCANCEL, Utf8ToWide(buttons.cancel)}},
               IDCANCEL) == IDOK;
}

}  // namespace velmoran::win32
