// The Win32 window with a million objects: opening and listing, refilling the list, searching
// for the last name, renaming every object and undoing and redoing that. Prints the figures;
// run under Wine inside an X display:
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

#include "editor/scene_import_model.h"
#include "platform/utf16.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"
#include "win32/main_window.h"

namespace {

using velmoran::win32::MainWindow;

constexpr size_t kObjects = 1'000'000;

class NoDialogs final : public velmoran::Dialogs {
  public:
    // The file dialogs answer `files` (nothing: cancelled).
    std::vector<std::string> RunFileDialog(const velmoran::FileDialogRequest&) override {
        return files;
    }
    void ShowError(const std::string&, const std::string& message, const std::string&) override {
        std::fprintf(stderr, "error: %s\n", message.c_str());
    }
    velmoran::UnsavedChoice AskUnsaved(const std::string&, const std::string&,
                                       const velmoran::UnsavedButtons&) override {
        return velmoran::UnsavedChoice::kDiscard;
    }
    bool AskOverwrite(const std::string&, const std::string&,
                      const velmoran::OverwriteButtons&) override {
        return true;
    }
    velmoran::ExistingFilesChoice AskExistingFiles(const std::string&, const std::string&,
                                                   const velmoran::ExistingFilesButtons&) override {
        return velmoran::ExistingFilesChoice::kReplace;
    }
    // Every record of the category shown is imported, unless `importScene` is false.
    bool RunSceneImport(velmoran::SceneImportModel& model) override {
        if (!importScene)
            return false;
        std::vector<size_t> rows(model.RowCount());
        for (size_t row = 0; row < rows.size(); ++row)
            rows[row] = row;
        model.Accept(rows);
        return true;
    }

    std::vector<std::string> files;
    bool importScene = true;
};

// Milliseconds of each of `runs` runs of `body`: the fastest and the median. `between` runs
// after each, untimed.
void Measure(const char* what, int runs, const std::function<void()>& body,
             const std::function<void()>& between = {}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        body();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (between)
            between();
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-40s fastest %8.2f ms, median %8.2f ms (%d runs)\n", what, ms.front(),
                ms[ms.size() / 2], runs);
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
    NoDialogs dialogs;
    MainWindow window(dialogs);
    window.Show(SW_SHOW);
    HWND list = window.control(velmoran::win32::kListBox1);
    HWND find = window.control(velmoran::win32::kFind);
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
    Measure(
        "rename a million objects", 3,
        [&] {
            window.presenter().Run(velmoran::Command::kRename);
            window.SetFieldText(velmoran::Field::kRenpref, "renamed_");
            window.presenter().Run(velmoran::Command::kRenameApply);
            paint();
        },
        undo);  // back to the scene as opened for the next run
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
    if (::SendMessageW(list, LB_GETSELCOUNT, 0, 0) != static_cast<LRESULT>(kObjects)) {
        std::fprintf(stderr, "the undo did not select every object\n");
        return 1;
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
    std::filesystem::remove(path);
    return 0;
}
