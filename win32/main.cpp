// velmoran.exe: the editor's Win32 window. `velmoran.exe PATH` (or a scene dropped on the
// program's icon) opens PATH at start; `velmoran.exe --help` prints the usage and
// `velmoran.exe --version` the version. More arguments or an unknown option are refused with
// the error box, exit code 2.

#include "win32/main_window.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "editor/journal.h"
#include "editor/start_arguments.h"
#include "platform/utf16.h"
#include "velmoran_version.h"
#include "win32/clipboard.h"
#include "win32/dialogs_win32.h"
#include "win32/settings_registry.h"

namespace {

// "--version" and "--help": the text on standard output, or else on the console the program
// was started from; a program of the Windows subsystem has no console of its own.
void Print(const std::string& text) {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && ::AttachConsole(ATTACH_PARENT_PROCESS))
        out = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
    DWORD written = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    std::vector<std::string> arguments;
    int argc = 0;
    if (LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
        for (int i = 1; i < argc; ++i)
            arguments.push_back(velmoran::WideToUtf8(argv[i]));
        ::LocalFree(argv);
    }
    const velmoran::StartRequest request = velmoran::ReadStartArguments(arguments);
    if (request.kind == velmoran::StartRequest::Kind::kVersion) {
        Print(std::string("velmoran ") + VELMORAN_VERSION_TEXT + "\n");
        return 0;
    }
    if (request.kind == velmoran::StartRequest::Kind::kHelp) {
        Print(velmoran::kStartHelp);
        return 0;
    }
    velmoran::win32::Win32Dialogs dialogs;
    if (request.kind == velmoran::StartRequest::Kind::kUsageError) {
        dialogs.ShowError(velmoran::kAppTitle, request.message, {});
        return 2;
    }
    try {
        velmoran::win32::RegistrySettings settings;
        velmoran::win32::MainWindow window(dialogs, velmoran::Env::Default(), 0, &settings);
        dialogs.SetOwner(
            window.hwnd(), [&window](velmoran::LayoutFont font) { return window.Font(font); },
            [&window] { return window.dpi(); });
        window.presenter().KeepJournalsIn(velmoran::RecoveryFolder());
        // Started again by Windows after a restart for an update (or a crash), without
        // arguments: the recovery journal is offered then.
        ::RegisterApplicationRestart(L"", 0);
        window.Show(showCommand);
        if (!request.scene.empty())
            window.presenter().OpenAtStart(request.scene);
        else
            window.presenter().OfferRecoveryAtStart();
        const int code = window.RunMessageLoop();
        velmoran::win32::RenderClipboardBeforeExit();  // a copied text outlives the program
        return code;
    } catch (const std::exception& error) {
        dialogs.ShowError(velmoran::kAppTitle, error.what(), {});
        return 1;
    }
}
