// velmoran.exe: the editor's Win32 window. `velmoran.exe PATH` (or a scene dropped on the
// program's icon) opens PATH at start.

#include "win32/main_window.h"

#include <shellapi.h>

#include "platform/utf16.h"
#include "win32/dialogs_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    velmoran::win32::Win32Dialogs dialogs;
    try {
        velmoran::win32::MainWindow window(dialogs);
        dialogs.SetOwner(window.hwnd());
        window.Show(showCommand);
        int argc = 0;
        if (LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
            if (argc > 1)
                window.editor().OpenAtStart(velmoran::WideToUtf8(argv[1]));
            ::LocalFree(argv);
        }
        return window.RunMessageLoop();
    } catch (const std::exception& error) {
        dialogs.ShowError(velmoran::kAppTitle, error.what());
        return 1;
    }
}
