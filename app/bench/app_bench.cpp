// Editor benchmarks, run offscreen: opening and listing a scene with a million objects, and
// refilling the list with a million names.
//
//   velmoran_app_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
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
        window->editor().OpenAtStart(path);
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
    window.editor().OpenAtStart(LargeScenePath());
    QApplication::processEvents();
    for (auto _ : state) {
        window.editor().ShowObjects();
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
    window.editor().OpenAtStart(LargeScenePath());
    QApplication::processEvents();
    const QString last =
        QString::fromStdString(window.editor().RowText(window.editor().RowCount() - 1));
    for (auto _ : state) {
        window.MoveCaret(0);
        window.find->setText(QString());
        window.find->setText(last);  // runs findChange, scrolls the found row into view
        window.ListBox1->viewport()->repaint();
    }
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond)->Iterations(10);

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
