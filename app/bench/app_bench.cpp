// Editor benchmarks, run offscreen: opening and listing a scene with a million objects, and
// refilling the list with a million names.
//
//   velmoran_app_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/dialogs.h"
#include "app/unit1.h"
#include "scene/scene_writer.h"
#include "tools/scenegen/scene_generator.h"

namespace {

constexpr size_t kObjects = 1'000'000;

// No dialog is ever shown here; an error box would mean the benchmark measured nothing.
class NoDialogs final : public velmoran::Dialogs {
  public:
    QStringList RunFileDialog(QWidget*, const velmoran::FileDialog&) override { return {}; }
    void ShowError(QWidget*, const QString&, const QString& message) override {
        std::fprintf(stderr, "error: %s\n", message.toUtf8().constData());
        std::abort();
    }
};

// A generated scene with a million objects, written once into a temporary folder.
const QString& LargeScenePath() {
    static QTemporaryDir folder;
    static const QString path = [] {
        velmoran::GeneratorOptions options;
        options.objects = kObjects;
        options.definitions = 1000;
        options.uvScrollings = 100;
        options.initScripts = 1000;
        velmoran::SceneDocument document = velmoran::GenerateScene(options);
        const QString file = folder.filePath(QStringLiteral("scene2.bin"));
        std::ofstream out(velmoran::ToFilePath(file), std::ios::binary);
        const std::string bytes = velmoran::SceneToBytes(document);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

void BM_OpenAndList(benchmark::State& state) {
    const QString& path = LargeScenePath();
    NoDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<velmoran::TForm1>(&dialogs);
        state.ResumeTiming();
        window->OpenAtStart(path);
        benchmark::DoNotOptimize(window->ListBox1->count());
        state.PauseTiming();
        if (window->ListBox1->count() != static_cast<int>(kObjects))
            state.SkipWithError("count");
        window.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(kObjects);
}
BENCHMARK(BM_OpenAndList)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefillMillionNames(benchmark::State& state) {
    NoDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.OpenAtStart(LargeScenePath());
    for (auto _ : state) {
        velmoran::ShowObjects();
        benchmark::DoNotOptimize(window.ListBox1->count());
    }
    state.counters["names"] = static_cast<double>(window.ListBox1->count());
}
BENCHMARK(BM_RefillMillionNames)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchLastOfMillion(benchmark::State& state) {
    NoDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.OpenAtStart(LargeScenePath());
    const QString last = window.ListBox1->item(window.ListBox1->count() - 1)->text();
    for (auto _ : state) {
        window.ListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        window.find->setText(QString());
        window.find->setText(last);  // runs findChange
    }
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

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
