// The Win32 window with a million objects: opening and listing, refilling the list, searching
// for the last name, renaming every object and undoing and redoing that, importing a million
// objects through the real import dialog (Ctrl+A on its list, then "Импортировать"); and the
// copy of a 16 MB record's dump through the real record view. Prints the figures; run under
// Wine inside an X display:
//
//   cmake --build build-windows --target velmoran-bench-win32
//   wine build-windows/bin/velmoran-bench-win32.exe [folder for the generated scene]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "editor/bench/no_dialogs.h"
#include "editor/record_view_model.h"
#include "platform/utf16.h"
#include "scene/chunks.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"
#include "win32/clipboard.h"
#include "win32/dialogs_win32.h"
#include "win32/main_window.h"
#include "win32/record_view_window.h"
#include "win32/scene_import_dialog.h"

namespace {

using velmoran::win32::MainWindow;

constexpr size_t kObjects = 1'000'000;

using velmoran::bench::NoDialogs;

// The real import dialog, worked as a user does once it shows: Ctrl+A on its list, then
// "Импортировать" (or "Отмена" without `importScene`). The other boxes answer as NoDialogs.
class RealImportDialog final : public NoDialogs {
  public:
    explicit RealImportDialog(MainWindow*& window) : window_(window) {}

    bool RunSceneImport(velmoran::SceneImportModel& model) override {
        ++sceneImportsShown;
        velmoran::win32::Win32Dialogs real;
        MainWindow* window = window_;
        real.SetOwner(
            window->hwnd(), [window](velmoran::LayoutFont font) { return window->Font(font); },
            [window] { return window->dpi(); });
        import_ = importScene;
        ::SetTimer(nullptr, 0, 0, Answer);
        const bool imported = real.RunSceneImport(model);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        return imported;
    }

  private:
    // Runs in the dialog's message loop.
    static void CALLBACK Answer(HWND, UINT, UINT_PTR timer, DWORD) {
        // Found by its title, as the window shows it in Russian.
        HWND dialog = velmoran::win32::FindShownWindow(
            velmoran::kSceneImportTitle.In(velmoran::Language::kRussian));
        if (dialog == nullptr)
            return;
        ::KillTimer(nullptr, timer);
        HWND list = ::GetDlgItem(dialog, velmoran::win32::SceneImportId("ImportList"));
        // Ctrl+A, as the keyboard sends it, with Ctrl held while the dialog takes it.
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        ::PostMessageW(list, WM_KEYDOWN, 'A', 0);
        ::PostMessageW(dialog, WM_COMMAND, import_ ? IDOK : IDCANCEL, 0);
    }

    MainWindow*& window_;
    static inline bool import_ = true;
};

// The process's CPU time so far (user and kernel, all its threads), in milliseconds: what a
// figure costs the program itself on a machine that other work shares.
double CpuMilliseconds() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10'000.0;
}

// Milliseconds of each of `runs` runs of `body`: the fastest and the median, of the wall clock
// and of the process's CPU time. `between` runs after each, untimed.
void Measure(const char* what, int runs, const std::function<void()>& body,
             const std::function<void()>& between = {}) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = CpuMilliseconds();
        auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        cpu.push_back(CpuMilliseconds() - cpuStart);
        if (between)
            between();
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-40s fastest %8.2f ms, median %8.2f ms (CPU %7.1f, %7.1f ms) (%d runs)\n", what,
                ms.front(), ms[ms.size() / 2], cpu.front(), cpu[cpu.size() / 2], runs);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    std::string path = (folder / "velmoran-bench-scene2.bin").string();
    {
        velmoran::GeneratorOptions options;
        options.objects = kObjects;
        options.definitions = 1000;
        options.uvScrollings = 100;
        options.initScripts = 1000;
        std::string bytes = velmoran::SceneToBytes(velmoran::GenerateScene(options));
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    MainWindow* shown = nullptr;
    RealImportDialog dialogs(shown);
    MainWindow window(dialogs);
    shown = &window;
    window.Show(SW_SHOW);
    HWND list = velmoran::win32::ControlIn(window.hwnd(), "ListBox1");
    HWND find = velmoran::win32::ControlIn(window.hwnd(), "find");
    Measure("open and list a million objects", 1, [&] {
        window.presenter().OpenAtStart(path);
        ::UpdateWindow(list);
    });
    if (::SendMessageW(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(kObjects)) {
        std::fprintf(stderr, "the list does not hold a million rows\n");
        return 1;
    }
    Measure("refill the list with a million names", 10, [&] {
        // Another category and back: the object names are shown anew.
        window.presenter().Run(velmoran::Command::kDefinitions);
        window.presenter().Run(velmoran::Command::kObjects);
        ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
    std::wstring last = velmoran::Utf8ToWide(window.presenter().RowText(kObjects - 1));
    Measure("search for the last of a million names", 10, [&] {
        window.MoveCaret(0);
        window.SetFieldText(velmoran::Field::kFind, "");  // quietly: no search
        ::SetWindowTextW(find, last.c_str());  // runs findChange, scrolls the row into view
        ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
    // The same without the window's part: the editor's own search over the names.
    std::string lastUtf8 = velmoran::WideToUtf8(last);
    Measure("search, the editor's part alone", 10, [&] {
        window.MoveCaret(0);
        window.SetFieldText(velmoran::Field::kFind, lastUtf8);
        window.presenter().SearchTextChanged();
    });
    if (::SendMessageW(list, LB_GETCARETINDEX, 0, 0) != static_cast<LRESULT>(kObjects - 1)) {
        std::fprintf(stderr, "the search did not find the last name\n");
        return 1;
    }
    // Every object selected, renamed with a prefix in the panel, then undone and redone; the
    // window paints after each.
    const auto selectAll = [&] {
        ::SendMessageW(list, LB_SELITEMRANGEEX, 0, static_cast<LPARAM>(kObjects - 1));
    };
    const auto paint = [&] {
        ::RedrawWindow(window.hwnd(), nullptr, nullptr,
                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    const auto undo = [&] {
        window.presenter().Run(velmoran::Command::kUndo);
        paint();
    };
    const auto redo = [&] {
        window.presenter().Run(velmoran::Command::kRedo);
        paint();
    };
    // The user's selection is not timed; each undo selects the renamed rows again.
    selectAll();
    const auto rename = [&] {
        window.presenter().Run(velmoran::Command::kRename);
        window.SetFieldText(velmoran::Field::kRenpref, "renamed_");
        window.presenter().Run(velmoran::Command::kRenameApply);
        paint();
    };
    Measure("rename a million objects", 3, rename, undo);  // back to the scene as opened
    redo();
    Measure("undo that rename", 3, undo, redo);
    undo();
    Measure("redo that rename", 3, redo, undo);
    if (::SendMessageW(list, LB_GETSELCOUNT, 0, 0) != static_cast<LRESULT>(kObjects)) {
        std::fprintf(stderr, "the redo did not select every object\n");
        return 1;
    }
    // Every object deleted, the list painted; then the undo, which selects them all again.
    undo();
    selectAll();
    const auto remove = [&] {
        window.presenter().Run(velmoran::Command::kDelete);
        paint();
    };
    Measure("delete a million objects", 3, remove, undo);
    remove();
    Measure("undo that deletion", 3, undo, remove);
    undo();  // each run was followed by the deletion again
    if (::SendMessageW(list, LB_GETSELCOUNT, 0, 0) != static_cast<LRESULT>(kObjects)) {
        std::fprintf(stderr, "the undo did not select every object\n");
        return 1;
    }
    {
        // The same rename and deletion with every change kept in a recovery journal, as the
        // editor keeps them (the scene opened again with a journal folder): each <= 1.1x the
        // runs above. The journal goes when the scene is opened again without one.
        const std::filesystem::path journals = folder / "velmoran-bench-journals";
        std::filesystem::create_directories(journals);
        window.presenter().KeepJournalsIn(journals.string());
        window.presenter().OpenAtStart(path);
        selectAll();
        Measure("rename a million objects, journalled", 3, rename, undo);
        Measure("delete a million objects, journalled", 3, remove, undo);
        window.presenter().KeepJournalsIn({});
        window.presenter().OpenAtStart(path);
        std::error_code ignored;
        std::filesystem::remove_all(journals, ignored);
        selectAll();
    }
    // The import from another scene: its dialog's model read (the dialog cancelled), beside the
    // window's own open of the same scene above; then every object of it imported.
    dialogs.files = {path};
    dialogs.importScene = false;
    Measure("read the other scene for its dialog", 3,
            [&] { window.presenter().Run(velmoran::Command::kImportFromScene); });
    dialogs.importScene = true;
    Measure(
        "import a million objects from it", 3,
        [&] {
            window.presenter().Run(velmoran::Command::kImportFromScene);
            paint();
        },
        undo);
    if (::SendMessageW(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(kObjects)) {
        std::fprintf(stderr, "the undo of the import did not leave a million rows\n");
        return 1;
    }
    window.presenter().Run(velmoran::Command::kImportFromScene);
    if (::SendMessageW(list, LB_GETCOUNT, 0, 0) != static_cast<LRESULT>(2 * kObjects)) {
        std::fprintf(stderr, "the dialog did not import every object\n");
        return 1;
    }
    std::filesystem::remove(path);

    // "Копировать дамп" in the record view of a record of 16 MB.
    velmoran::GeneratorOptions options;
    options.objects = 1;
    velmoran::SceneDocument huge = velmoran::GenerateScene(options);
    velmoran::standobj& object = huge.objects[0];
    const uint64_t before = velmoran::ChunkLength(object);
    const std::string tail(16u << 20, 'x');  // the record's bytes point into it
    object.tail = velmoran::Bytes(std::string_view(tail));
    object.size += static_cast<uint32_t>(velmoran::ChunkLength(object) - before);
    velmoran::FixRootSize(huge);
    const velmoran::RecordViewModel model(huge, velmoran::Category::kObjects, 0,
                                          velmoran::NameCodePage::k1251);
    velmoran::win32::RecordViewWindow view(model, window.hwnd(), window.dpi());
    HWND copy = ::GetDlgItem(view.hwnd(), velmoran::win32::RecordViewId("copy"));
    Measure("copy the dump of a 16 MB record", 3, [&] { ::SendMessageW(copy, BM_CLICK, 0, 0); });
    Measure("its text, made alone (UTF-8)", 3, [&] { (void)model.DumpText().size(); });
    Measure("its text for the clipboard, made alone", 3,
            [&] { ::GlobalFree(velmoran::win32::ClipboardText(model.DumpText())); });
    // The text is made when it is first pasted: here, as another program would ask for it.
    Measure("paste it: the text made and read", 3, [&] {
        ::SendMessageW(copy, BM_CLICK, 0, 0);
        if (!::OpenClipboard(nullptr))
            return;
        if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
            if (text == nullptr || text[0] != L'0')
                std::fprintf(stderr, "the pasted dump is not the dump\n");
            ::GlobalUnlock(data);
        } else {
            std::fprintf(stderr, "no text to paste\n");
        }
        ::CloseClipboard();
    });
    return 0;
}
