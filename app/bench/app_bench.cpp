// Editor benchmarks, run offscreen: opening and listing a scene with a million objects,
// refilling the list with a million names, renaming all of them and undoing and redoing that.
// Targets: the rename, its undo and its redo <= 1 s each.
//
//   velmoran_app_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/unit1.h"
#include "editor/bench/no_dialogs.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace {

using velmoran::bench::NoDialogs;

constexpr size_t kObjects = 1'000'000;

// A generated scene with a million objects, written once into a temporary folder.
const std::string& LargeScenePath() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        velmoran::GeneratorOptions options;
        options.objects = kObjects;
        options.definitions = 1000;
        options.uvScrollings = 100;
        options.initScripts = 1000;
        velmoran::SceneDocument document = velmoran::GenerateScene(options);
        const std::string file = folder.filePath(QStringLiteral("scene2.bin")).toStdString();
        std::ofstream out(file, std::ios::binary);
        const std::string bytes = velmoran::SceneToBytes(document);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

int Rows(const velmoran::TForm1& window) {
    return window.ListBox1->model()->rowCount();
}

void BM_OpenAndList(benchmark::State& state) {
    const std::string& path = LargeScenePath();
    NoDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<velmoran::TForm1>(&dialogs);
        state.ResumeTiming();
        window->presenter().OpenAtStart(path);
        benchmark::DoNotOptimize(Rows(*window));
        state.PauseTiming();
        if (Rows(*window) != static_cast<int>(kObjects))
            state.SkipWithError("count");
        window.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(kObjects);
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The refill as the window sees it: the model is reset and the shown rows painted.
void BM_RefillMillionNames(benchmark::State& state) {
    NoDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.show();
    QApplication::processEvents();
    window.presenter().OpenAtStart(LargeScenePath());
    QApplication::processEvents();
    for (auto _ : state) {
        // Another category and back: the object names are shown anew.
        window.presenter().Run(velmoran::Command::kDefinitions);
        window.presenter().Run(velmoran::Command::kObjects);
        QApplication::processEvents();  // the view lays out and paints the shown rows
    }
    state.counters["names"] = static_cast<double>(Rows(window));
}
BENCHMARK(BM_RefillMillionNames)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchLastOfMillion(benchmark::State& state) {
    NoDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.show();
    QApplication::processEvents();
    window.presenter().OpenAtStart(LargeScenePath());
    QApplication::processEvents();
    const QString last =
        QString::fromStdString(window.presenter().RowText(window.presenter().RowCount() - 1));
    for (auto _ : state) {
        window.MoveCaret(0);
        window.find->setText(QString());
        window.find->setText(last);  // runs findChange, scrolls the found row into view
        window.ListBox1->viewport()->repaint();
    }
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond)->Iterations(10);

// The window with the million objects open and all of them selected.
struct AllSelected {
    AllSelected() : window(&dialogs) {
        window.show();
        QApplication::processEvents();
        window.presenter().OpenAtStart(LargeScenePath());
        QApplication::processEvents();
    }
    void Rename() {
        window.ListBox1->selectAll();
        window.N6->trigger();
        window.renpref->setText(QStringLiteral("renamed_"));
        window.Button1->click();
        QApplication::processEvents();
    }
    NoDialogs dialogs;
    velmoran::TForm1 window;
};

void BM_RenameAllOfMillion(benchmark::State& state) {
    AllSelected s;
    for (auto _ : state) {
        s.Rename();
        state.PauseTiming();
        s.window.Undo1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoRenameAllOfMillion(benchmark::State& state) {
    AllSelected s;
    s.Rename();
    for (auto _ : state) {
        s.window.Undo1->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        s.window.Redo1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (s.window.SelectedRows().size() != kObjects)
        state.SkipWithError("the redo did not select every object");
}
BENCHMARK(BM_UndoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedoRenameAllOfMillion(benchmark::State& state) {
    AllSelected s;
    s.Rename();
    for (auto _ : state) {
        state.PauseTiming();
        s.window.Undo1->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
        s.window.Redo1->trigger();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
