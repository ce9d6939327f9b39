// Editor benchmarks without a toolkit: refilling the list with a million names, searching for
// the last of them, and the editor's open of a large scene beside the document open alone.
//
//   velmoran_editor_bench [--benchmark_filter=...]
//
// Targets: refill <= 20 ms, search for the last of a million names <= 50 ms; the editor's
// open <= 1.2x the document open (Scene::Open, as the command-line tool does it).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "editor/bench/no_dialogs.h"
#include "editor/editor.h"
#include "editor/window.h"
#include "platform/codepage.h"
#include "scene/scene.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::bench {
namespace {

constexpr size_t kNames = 1'000'000;

// A window that shows nothing: what the editor costs alone.
class NullWindow final : public Window {
  public:
    void ResetList(size_t count) override { rows = count; }
    std::vector<size_t> SelectedRows() const override { return {}; }
    std::optional<size_t> CaretRow() const override { return caret; }
    void MoveCaret(size_t row) override { caret = row; }
    void CheckCategory(Category) override {}
    void EnableListControls(bool) override {}
    void ShowPanel(Panel, bool) override {}
    void SetProgress(int) override {}
    std::string FieldText(Field) const override { return find; }
    void SetFieldText(Field, const std::string&) override {}
    void SetStatusText(const std::string&) override {}
    void SetTitle(const std::string&, const std::string&) override {}
    void FocusSearch() override {}
    bool WaitOnLoadPanel(const std::string&, int) override { return false; }

    size_t rows = 0;
    std::optional<size_t> caret;
    std::string find;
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
    Editor editor(window, dialogs);
    editor.OpenAtStart(MillionNames());
    for (auto _ : state) {
        editor.ShowObjects();
        benchmark::DoNotOptimize(window.rows);
    }
    state.counters["names"] = static_cast<double>(window.rows);
}
BENCHMARK(BM_RefillMillionNames)->Unit(benchmark::kMillisecond);

void BM_SearchLastOfMillion(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;
    Editor editor(window, dialogs);
    editor.OpenAtStart(MillionNames());
    window.find = DecodeName(editor.RowBytes(editor.RowCount() - 1));
    for (auto _ : state) {
        window.caret = 0;
        editor.findChange();
    }
    if (window.caret != editor.RowCount() - 1 &&
        editor.RowBytes(*window.caret) != editor.RowBytes(editor.RowCount() - 1))
        state.SkipWithError("the search found another row");
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond);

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
        Editor editor(window, dialogs);
        editor.OpenAtStart(LargeScene());
        benchmark::DoNotOptimize(window.rows);
    }
}
BENCHMARK(BM_EditorOpenLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmoran::bench

BENCHMARK_MAIN();
