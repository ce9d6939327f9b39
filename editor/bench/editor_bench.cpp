// Presenter benchmarks without a toolkit: refilling the list with a million names, searching for
// the last of them, the editor's open of a large scene beside the document open alone, renaming
// a million objects, undoing and redoing that, and importing 1,000 exchange files at once.
//
//   velmoran_editor_bench [--benchmark_filter=...]
//
// Targets: refill <= 20 ms, search for the last of a million names <= 50 ms; the editor's
// open <= 1.2x the document open (Scene::Open, as the command-line tool does it); rename of a
// million objects <= 1 s, its undo and its redo <= 1 s each, with extra memory <= the new
// names' bytes + 40 MB; an import of 1,000 files <= 1 s beside reading them.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "editor/bench/no_dialogs.h"
#include "editor/presenter.h"
#include "editor/window.h"
#include "ops/exchange.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::bench {
namespace {

constexpr size_t kNames = 1'000'000;

// A window that shows nothing: what the editor costs alone.
class NullWindow final : public Window {
  public:
    void SetRecentScenes(const std::vector<RecentSceneItem>&) override {}
    void SetNameCodePageChoice(NameCodePage) override {}
    void SetLanguage(Language) override {}
    size_t ListCapacity() const override { return static_cast<size_t>(INT32_MAX); }
    void ResetList(size_t count) override { rows = count; }
    std::vector<size_t> SelectedRows() const override { return selection; }
    std::optional<size_t> CaretRow() const override { return caret; }
    void MoveCaret(size_t row) override { caret = row; }
    void CheckCategory(Category) override {}
    void EnableListControls(bool) override {}
    void ShowPanel(Panel, bool) override {}
    void SetProgress(int) override {}
    void SetLoadPanel(const LoadPanelLook&, const std::string&) override {}
    std::string FieldText(Field field) const override {
        return field == Field::kFind ? find : field == Field::kRenpref ? prefix : "";
    }
    void SetFieldText(Field, const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void SetTitle(const std::string&, const std::string&) override {}
    void SelectRows(const std::vector<size_t>& chosen) override { selected = chosen.size(); }
    void FocusField(Field) override {}
    void FocusList() override {}
    void SetHistoryItems(const std::string&, bool, const std::string&, bool) override {}
    bool WaitForUser(int) override { return false; }

    size_t rows = 0;
    std::vector<size_t> selection;  // what the user selected
    size_t selected = 0;            // how many rows the editor selected
    std::optional<size_t> caret;
    std::string find;
    std::string prefix;
};

// A scene file in a temporary folder, removed at exit.
class SceneFile {
  public:
    SceneFile(const GeneratorOptions& options, const std::string& name) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("velmoran-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / name).string();
        const SceneDocument document = GenerateScene(options);
        const std::string bytes = SceneToBytes(document);
        std::ofstream(path_, std::ios::binary).write(bytes.data(), bytes.size());
    }
    ~SceneFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path folder_;
    std::string path_;
};

// A million objects, the last one named "needle" (no other is).
const std::string& MillionNames() {
    static const SceneFile file = [] {
        GeneratorOptions options;
        options.objects = kNames;
        options.definitions = 10;
        options.uvScrollings = 10;
        options.initScripts = 10;
        options.maxTail = 8;
        return SceneFile(options, "million.bin");
    }();
    return file.path();
}

void BM_RefillMillionNames(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;
    Presenter presenter(window, dialogs);
    presenter.OpenAtStart(MillionNames());
    for (auto _ : state) {
        // Another category and back: the object names are shown anew.
        presenter.Run(Command::kDefinitions);
        presenter.Run(Command::kObjects);
        benchmark::DoNotOptimize(window.rows);
    }
    state.counters["names"] = static_cast<double>(window.rows);
}
BENCHMARK(BM_RefillMillionNames)->Unit(benchmark::kMillisecond);

void BM_SearchLastOfMillion(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;
    Presenter presenter(window, dialogs);
    presenter.OpenAtStart(MillionNames());
    window.find =
        DecodeName(presenter.RowBytes(presenter.RowCount() - 1), NameCodePage::kSystemDefault);
    for (auto _ : state) {
        window.caret = 0;
        presenter.SearchTextChanged();
    }
    if (window.caret != presenter.RowCount() - 1 &&
        presenter.RowBytes(*window.caret) != presenter.RowBytes(presenter.RowCount() - 1))
        state.SkipWithError("the search found another row");
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond);

// The editor with the million names open and every object selected.
struct MillionSelected {
    MillionSelected() : presenter(window, dialogs) {
        presenter.OpenAtStart(MillionNames());
        window.selection.resize(window.rows);
        for (size_t row = 0; row < window.rows; ++row)
            window.selection[row] = row;
    }
    // Renames every object with a prefix: one step.
    void Rename() {
        presenter.Run(Command::kRename);
        window.prefix = "renamed_";
        presenter.Run(Command::kRenameApply);
    }
    NullWindow window;
    NoDialogs dialogs;
    Presenter presenter;
};

size_t HeapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

void BM_RenameAllOfMillion(benchmark::State& state) {
    MillionSelected s;
    bool first = true;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        s.Rename();
        state.PauseTiming();
        if (first) {
            // What the first rename took beyond what was in use: the new names and the step.
            first = false;
            size_t names = 0;
            for (const standobj& object : s.presenter.document().records().objects)
                names += object.name.size();
            state.counters["extra_MB"] = static_cast<double>(HeapInUse() - before) / 1e6;
            state.counters["names_MB"] = static_cast<double>(names) / 1e6;
        }
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
    }
    if (s.window.selected != s.window.rows)
        state.SkipWithError("the undo did not select every object");
}
BENCHMARK(BM_RenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoRenameAllOfMillion(benchmark::State& state) {
    MillionSelected s;
    s.Rename();
    for (auto _ : state) {
        s.presenter.Run(Command::kUndo);
        state.PauseTiming();
        s.presenter.Run(Command::kRedo);
        state.ResumeTiming();
    }
    if (s.presenter.Modified() != true || s.window.selected != s.window.rows)
        state.SkipWithError("undo and redo did not come back to the rename");
}
BENCHMARK(BM_UndoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RedoRenameAllOfMillion(benchmark::State& state) {
    MillionSelected s;
    s.Rename();
    for (auto _ : state) {
        state.PauseTiming();
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
        s.presenter.Run(Command::kRedo);
    }
}
BENCHMARK(BM_RedoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

// 1,000 exchange files of objects in a folder of their own.
const std::vector<std::string>& ThousandExchangeFiles() {
    static const std::vector<std::string> paths = [] {
        static const SceneFile scene(
            [] {
                GeneratorOptions options;
                options.objects = 1000;
                options.definitions = 1;
                options.uvScrollings = 1;
                options.initScripts = 1;
                options.maxTail = 64;
                return options;
            }(),
            "source.bin");
        Scene source;
        source.Open(scene.path());
        const std::filesystem::path folder = std::filesystem::path(scene.path()).parent_path();
        std::vector<std::string> files;
        for (size_t i = 0; i < source.document().objects.size(); ++i) {
            const std::string path = (folder / (std::to_string(i) + ".dnc")).string();
            ExportRecord(*Env::Default(), path, source.document(), Category::kObjects, i);
            files.push_back(path);
        }
        return files;
    }();
    return paths;
}

void BM_ImportThousandFiles(benchmark::State& state) {
    const std::vector<std::string>& files = ThousandExchangeFiles();
    MillionSelected s;
    for (auto _ : state) {
        s.presenter.FilesDropped(files);
        state.PauseTiming();
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading the same 1,000 files alone, for the import's figure beside it.
void BM_ReadThousandFiles(benchmark::State& state) {
    const std::vector<std::string>& files = ThousandExchangeFiles();
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& file : files)
            bytes += ReadWholeFile(*Env::Default(), file).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_ReadThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

// About 256 MB: 837,000 objects with tails of up to 600 bytes.
const std::string& LargeScene() {
    static const SceneFile file = [] {
        GeneratorOptions options;
        options.objects = 837'000;
        options.definitions = 1000;
        options.uvScrollings = 100;
        options.initScripts = 1000;
        options.maxTail = 600;
        return SceneFile(options, "scene2.bin");
    }();
    return file.path();
}

void BM_DocumentOpenLarge(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        scene.Open(LargeScene());
        benchmark::DoNotOptimize(scene.document().objects.size());
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(LargeScene())) / 1e6;
}
BENCHMARK(BM_DocumentOpenLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditorOpenLarge(benchmark::State& state) {
    for (auto _ : state) {
        NullWindow window;
        NoDialogs dialogs;
        Presenter presenter(window, dialogs);
        presenter.OpenAtStart(LargeScene());
        benchmark::DoNotOptimize(window.rows);
    }
}
BENCHMARK(BM_EditorOpenLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmoran::bench

BENCHMARK_MAIN();
