// Editor benchmarks, run offscreen: opening and listing a scene with a million objects,
// refilling the list with a million names, renaming all of them and undoing and redoing that,
// deleting all of them and undoing that, importing a million objects from another scene
// through the real dialog (Ctrl+A on its list, then "Импортировать"), copying the dump of a
// 16 MB record through the real record view.
// Targets: the rename, its undo and its redo <= 1 s each; the deletion and its undo <= 1 s
// each; the other scene's dialog <= 1.5x the open; importing all <= 1 s after that; the copy
// of the dump <= 1 s.
//
//   velmoran_app_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "app/dialogs.h"
#include "app/record_view_dialog.h"
#include "app/scene_import_dialog.h"
#include "app/unit1.h"
#include "editor/bench/no_dialogs.h"
#include "scene/chunks.h"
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

// A scene of one object whose tail is 16 MB: its record view's dump.
const std::string& HugeRecordScenePath() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        velmoran::GeneratorOptions options;
        options.objects = 1;
        velmoran::SceneDocument document = velmoran::GenerateScene(options);
        velmoran::standobj& object = document.objects[0];
        const uint64_t before = velmoran::ChunkLength(object);
        static const std::string tail(16u << 20, 'x');  // the record's bytes point into it
        object.tail = velmoran::Bytes(std::string_view(tail));
        object.size += static_cast<uint32_t>(velmoran::ChunkLength(object) - before);
        velmoran::FixRootSize(document);
        const std::string file = folder.filePath(QStringLiteral("scene2.bin")).toStdString();
        std::ofstream out(file, std::ios::binary);
        const std::string bytes = velmoran::SceneToBytes(document);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }();
    return path;
}

// The real import dialog, worked as a user does: Ctrl+A on its list, then "Импортировать"
// (or "Отмена" without `importScene`). The other boxes answer as NoDialogs does.
class RealImportDialog final : public NoDialogs {
  public:
    bool RunSceneImport(velmoran::SceneImportModel& model) override {
        ++sceneImportsShown;
        const bool import = importScene;
        QTimer::singleShot(0, [import] {
            auto* dialog =
                dynamic_cast<velmoran::SceneImportDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            QTest::keyClick(static_cast<QTableView*>(dialog->Control("ImportList")), Qt::Key_A,
                            Qt::ControlModifier);
            static_cast<QPushButton*>(dialog->Control(import ? "ImportApply" : "ImportCancel"))
                ->click();
        });
        return qt_.RunSceneImport(model);
    }

  private:
    velmoran::QtDialogs qt_;
};

// The window's controls and menu items, found by their layout names.
QTableView* List(const velmoran::TForm1& window) {
    return static_cast<QTableView*>(window.Control("ListBox1"));
}
QLineEdit* Edit(const velmoran::TForm1& window, std::string_view name) {
    return static_cast<QLineEdit*>(window.Control(name));
}
QPushButton* Button(const velmoran::TForm1& window, std::string_view name) {
    return static_cast<QPushButton*>(window.Control(name));
}
QAction* Item(const velmoran::TForm1& window, std::string_view name) {
    return window.Action(name);
}

int Rows(const velmoran::TForm1& window) {
    return List(window)->model()->rowCount();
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
        Edit(window, "find")->setText(QString());
        Edit(window, "find")->setText(last);  // runs findChange, scrolls the found row into view
        List(window)->viewport()->repaint();
    }
}
BENCHMARK(BM_SearchLastOfMillion)->Unit(benchmark::kMillisecond)->Iterations(10);

// The window with the million objects open and all of them selected.
template <typename Answers = NoDialogs>
struct AllSelected {
    // With `journalled`, every change goes into a recovery journal, as the editor keeps them.
    explicit AllSelected(bool journalled = false) : window(&dialogs) {
        if (journalled)
            window.presenter().KeepJournalsIn(journals.path().toStdString());
        window.show();
        QApplication::processEvents();
        window.presenter().OpenAtStart(LargeScenePath());
        QApplication::processEvents();
    }
    void Rename() {
        List(window)->selectAll();
        Item(window, "N6")->trigger();
        Edit(window, "renpref")->setText(QStringLiteral("renamed_"));
        Button(window, "Button1")->click();
        QApplication::processEvents();
    }
    QTemporaryDir journals;
    Answers dialogs;
    velmoran::TForm1 window;
};

// The argument: 1 with the recovery journal (<= 1.1x the same without it), 0 without.
void BM_RenameAllOfMillion(benchmark::State& state) {
    AllSelected<> s(state.range(0) != 0);
    for (auto _ : state) {
        s.Rename();
        state.PauseTiming();
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenameAllOfMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoRenameAllOfMillion(benchmark::State& state) {
    AllSelected<> s;
    s.Rename();
    for (auto _ : state) {
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        Item(s.window, "Redo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    if (s.window.SelectedRows().size() != kObjects)
        state.SkipWithError("the redo did not select every object");
}
BENCHMARK(BM_UndoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedoRenameAllOfMillion(benchmark::State& state) {
    AllSelected<> s;
    s.Rename();
    for (auto _ : state) {
        state.PauseTiming();
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
        Item(s.window, "Redo1")->trigger();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_RedoRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The argument as for the rename.
void BM_DeleteAllOfMillion(benchmark::State& state) {
    AllSelected<> s(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        List(s.window)->selectAll();
        state.ResumeTiming();
        s.window.Action("Delete1")->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (Rows(s.window) != 0)
            state.SkipWithError("the list still shows objects");
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllOfMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoDeleteAllOfMillion(benchmark::State& state) {
    AllSelected<> s;
    for (auto _ : state) {
        state.PauseTiming();
        List(s.window)->selectAll();
        s.window.Action("Delete1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
    }
    if (s.window.SelectedRows().size() != kObjects)
        state.SkipWithError("the undo did not select every object");
}
BENCHMARK(BM_UndoDeleteAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The import from another scene of a million objects: its dialog's model read (the dialog
// cancelled), and then every object imported, the window showing them selected.
void BM_OtherSceneDialogMillion(benchmark::State& state) {
    AllSelected<RealImportDialog> s;
    s.dialogs.files = {LargeScenePath()};
    s.dialogs.importScene = false;
    for (auto _ : state) {
        s.window.Action("ImportScene1")->trigger();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_OtherSceneDialogMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportAllFromSceneMillion(benchmark::State& state) {
    AllSelected<RealImportDialog> s;
    s.dialogs.files = {LargeScenePath()};
    for (auto _ : state) {
        s.window.Action("ImportScene1")->trigger();
        QApplication::processEvents();
        state.PauseTiming();
        if (Rows(s.window) != static_cast<int>(2 * kObjects))
            state.SkipWithError("not every object was imported");
        Item(s.window, "Undo1")->trigger();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAllFromSceneMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Копировать дамп" in the record view of a 16 MB record: the click until the clipboard holds
// the text.
void BM_CopyDumpOf16MB(benchmark::State& state) {
    NoDialogs dialogs;
    velmoran::TForm1 window(&dialogs);
    window.show();
    window.presenter().OpenAtStart(HugeRecordScenePath());
    QApplication::processEvents();
    for (auto _ : state) {
        double seconds = 0;
        qsizetype copied = 0;
        QTimer::singleShot(0, [&seconds, &copied] {
            auto* view =
                dynamic_cast<velmoran::RecordViewDialog*>(QApplication::activeModalWidget());
            if (view == nullptr)
                return;
            const auto start = std::chrono::steady_clock::now();
            static_cast<QPushButton*>(view->Control("copy"))->click();
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            copied = QGuiApplication::clipboard()->text().size();
            static_cast<QPushButton*>(view->Control("close"))->click();
        });
        window.MoveCaret(0);
        window.Action("RecordView1")->trigger();
        state.SetIterationTime(seconds);
        if (copied < (16 << 20) * 4)
            state.SkipWithError("the dump was not copied");
    }
}
BENCHMARK(BM_CopyDumpOf16MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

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
