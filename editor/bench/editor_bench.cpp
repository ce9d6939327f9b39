// Presenter benchmarks without a toolkit: refilling the list with a million names, searching for
// the last of them, the editor's open of a large scene beside the document open alone, renaming
// a million objects, undoing and redoing that, importing 1,000 exchange files at once, deleting
// a million objects and undoing that, the import from another scene of a million records, the
// record view of a 16 MB record and the compare of a scene of a million records with another.
//
//   velmoran_editor_bench [--benchmark_filter=...]
//
// Targets: refill <= 20 ms, search for the last of a million names <= 50 ms; the editor's
// open <= 1.2x the document open (Scene::Open, as the command-line tool does it); rename of a
// million objects <= 1 s, its undo and its redo <= 1 s each, with extra memory <= the new
// names' bytes + 40 MB; an import of 1,000 files <= 1 s beside reading them; deleting a million
// objects <= 1 s and its undo <= 1 s, the step's memory <= the removed records + 16 bytes each;
// the other scene's dialog <= 1.5x the document open of that scene, importing all of its
// records <= 1 s after that; the record view of a 16 MB record shown <= 0.2 s; the compare of a
// million-record scene <= 1.5x the editor's open of it; applying a mod of a million objects
// (a few thousand changed, added and removed) <= 2 s and its undo <= 1 s, in the document and
// through the editor from "Применить" to the list refilled; renaming and deleting
// a million objects with the recovery journal <= 1.1x without it, the journal of each step
// <= 4 KB, and the replay of a journal of 1,000 mixed changes <= 2x their making (the first
// undo past a save, which journals the whole history, is measured beside them); the resident
// memory after 20 cycles of renaming all of a million objects and undoing it <= the first
// cycle's + 10 %; the heap after 8 cycles of importing a million objects from another scene and
// deleting them <= the third cycle's + 10 %.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "editor/bench/no_dialogs.h"
#include "editor/presenter.h"
#include "editor/record_view_model.h"
#include "editor/scene_document.h"
#include "editor/settings.h"
#include "editor/window.h"
#include "ops/exchange.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "scene/chunks.h"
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
    void CheckNameCodePage(NameCodePage) override {}
    void ShowRecordView(const RecordViewModel&) override {}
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
    bool StatusTextFits(const std::string&) const override { return true; }
    void SetTitle(const std::string&, const std::string&) override {}
    void SelectRows(const std::vector<size_t>& chosen) override { selected = chosen.size(); }
    void FocusField(Field) override {}
    void FocusList() override {}
    void EnableSceneCommands(bool) override {}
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
    // The generated scene, changed by `change` where one is given.
    SceneFile(const GeneratorOptions& options, const std::string& name,
              const std::function<void(SceneDocument&)>& change = {}) {
        folder_ = std::filesystem::temp_directory_path() /
                  ("velmoran-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / name).string();
        SceneDocument document = GenerateScene(options);
        if (change)
            change(document);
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
    // With `journals`, every change goes into a recovery journal there.
    explicit MillionSelected(const std::string& journals = {}) : presenter(window, dialogs) {
        if (!journals.empty())
            presenter.KeepJournalsIn(journals);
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

void BM_DeleteAllOfMillion(benchmark::State& state) {
    MillionSelected s;
    bool first = true;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        s.presenter.Run(Command::kDelete);
        state.PauseTiming();
        if (first) {
            // The step keeps the removed records and their places.
            first = false;
            state.counters["step_MB"] = static_cast<double>(HeapInUse() - before) / 1e6;
            state.counters["allowed_MB"] =
                static_cast<double>(kNames * (sizeof(standobj) + 16)) / 1e6;
        }
        if (s.window.rows != 0)
            state.SkipWithError("the list still shows objects");
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
    }
    if (s.window.rows != kNames || s.window.selected != kNames)
        state.SkipWithError("the undo did not put back and select every object");
}
BENCHMARK(BM_DeleteAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoDeleteAllOfMillion(benchmark::State& state) {
    MillionSelected s;
    for (auto _ : state) {
        state.PauseTiming();
        s.presenter.Run(Command::kDelete);
        state.ResumeTiming();
        s.presenter.Run(Command::kUndo);
    }
    if (s.window.rows != kNames || s.window.selected != kNames)
        state.SkipWithError("the undo did not put back and select every object");
}
BENCHMARK(BM_UndoDeleteAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// A folder for recovery journals, removed at the end.
struct JournalFolder {
    JournalFolder()
        : path((std::filesystem::temp_directory_path() /
                ("velmoran-bench-journals-" + std::to_string(std::random_device{}())))
                   .string()) {}
    ~JournalFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The journal's bytes once the first step is in it: the scene's identity and the step.
double JournalKB(const Presenter& presenter) {
    const std::string journal = presenter.document().journalPath();
    return journal.empty() ? -1.0 : static_cast<double>(std::filesystem::file_size(journal)) / 1e3;
}

// Renaming and deleting all of a million objects with every change journalled: each <= 1.1x
// the same without the journal (BM_RenameAllOfMillion, BM_DeleteAllOfMillion), the journal
// of each step <= 4 KB.
void BM_RenameAllOfMillionJournalled(benchmark::State& state) {
    JournalFolder journals;
    MillionSelected s(journals.path);
    bool first = true;
    for (auto _ : state) {
        s.Rename();
        state.PauseTiming();
        if (first) {
            first = false;
            state.counters["journal_KB"] = JournalKB(s.presenter);
        }
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RenameAllOfMillionJournalled)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteAllOfMillionJournalled(benchmark::State& state) {
    JournalFolder journals;
    MillionSelected s(journals.path);
    bool first = true;
    for (auto _ : state) {
        s.presenter.Run(Command::kDelete);
        state.PauseTiming();
        if (first) {
            first = false;
            state.counters["journal_KB"] = JournalKB(s.presenter);
        }
        if (s.window.rows != 0)
            state.SkipWithError("the list still shows objects");
        s.presenter.Run(Command::kUndo);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteAllOfMillionJournalled)->Unit(benchmark::kMillisecond)->Iterations(3);

struct NoWaits final : SaveWatcher {
    bool WaitForLock() override { return false; }
    bool MayOverwrite(DiskState) override { return true; }
    void Progress(int) override {}
};

// The first undo after a save of a step made before it: the whole history goes into the
// journal first, here the rename of all of a million objects with its million old names.
// Beside it, that undo without a save before it (BM_UndoRenameAllOfMillion).
void BM_UndoPastSaveOfRenameAllOfMillion(benchmark::State& state) {
    JournalFolder journals;
    std::filesystem::create_directories(journals.path);
    const std::string scene = journals.path + "/scene2.bin";
    std::filesystem::copy_file(MillionNames(), scene);
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.KeepJournalsIn(journals.path + "/recovery");
    document.Open(scene, {});
    std::vector<size_t> all(kNames);
    for (size_t row = 0; row < kNames; ++row)
        all[row] = row;
    document.Rename(Category::kObjects, all, "renamed_", "");
    for (auto _ : state) {
        state.PauseTiming();
        NoWaits watcher;
        if (!document.Save(watcher)) {
            state.SkipWithError("the save failed");
            break;
        }
        state.ResumeTiming();
        document.Undo();
        state.PauseTiming();
        state.counters["journal_MB"] =
            static_cast<double>(std::filesystem::file_size(document.journalPath())) / 1e6;
        if (!document.JournalHoldsEveryChange())
            state.SkipWithError("the undo is not in the journal");
        document.Redo();
        state.ResumeTiming();
    }
    document.CloseJournal();
}
BENCHMARK(BM_UndoPastSaveOfRenameAllOfMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 mixed changes to the million-record scene (renames and deletions of a few records,
// draw distances, undos and redos), journalled as made; then the journal replayed onto the
// scene in another document: replay_ms <= 2x made_ms. The time shown is the replay's.
void BM_ReplayThousandChangesOfMillion(benchmark::State& state) {
    JournalFolder journals;
    MemorySettings settings;
    for (auto _ : state) {
        std::string made;
        double madeSeconds = 0;
        {
            Document document(Env::Default(), settings);
            document.KeepJournalsIn(journals.path);
            document.Open(MillionNames(), {});
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < 1000; ++i) {
                const size_t row = i * 7919 % (kNames - 1000);
                switch (i % 6) {
                    case 0:
                        document.Rename(Category::kObjects, {row, row + 1}, "r", "");
                        break;
                    case 1:
                        document.Delete(Category::kObjects, {row});
                        break;
                    case 2:
                        document.SetDrawDistance(static_cast<float>(i));
                        break;
                    case 3:
                        document.Undo();
                        break;
                    case 4:
                        document.Redo();
                        break;
                    case 5:
                        document.Rename(Category::kDefinitions, {i % 10}, "", "d");
                        break;
                }
            }
            madeSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            made = SceneToBytes(document.records());
        }  // dropped as a crash drops it: the journal stays
        Document document(Env::Default(), settings);
        document.KeepJournalsIn(journals.path);
        document.Open(MillionNames(), {});
        const std::optional<Recovery> recovery = document.FindRecovery();
        if (!recovery) {
            state.SkipWithError("no journal found");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const Recovered recovered = document.Recover(*recovery, {});
        const double replaySeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(replaySeconds);
        state.counters["made_ms"] = madeSeconds * 1e3;
        state.counters["replay_ms"] = replaySeconds * 1e3;
        state.counters["changes"] = static_cast<double>(recovered.changes);
        if (SceneToBytes(document.records()) != made)
            state.SkipWithError("the replay did not give the scene as it was made");
        document.CloseJournal();
    }
}
BENCHMARK(BM_ReplayThousandChangesOfMillion)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The other scene's dialog up to its first paint: the scene read (read-only, under a shared
// lock) and the rows counted; beside it the document open alone, as the tool does it.
void BM_OtherSceneDialogMillion(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;
    Presenter presenter(window, dialogs);
    presenter.OpenAtStart(MillionNames());
    dialogs.files = {MillionNames()};
    dialogs.importScene = false;
    for (auto _ : state)
        presenter.Run(Command::kImportFromScene);
    if (dialogs.sceneImportsShown != static_cast<size_t>(state.iterations()))
        state.SkipWithError("the dialog was not shown each time");
    if (presenter.document().history().size() != 0)
        state.SkipWithError("the cancelled dialog imported records");
}
BENCHMARK(BM_OtherSceneDialogMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DocumentOpenMillion(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        scene.Open(MillionNames());
        benchmark::DoNotOptimize(scene.document().objects.size());
    }
}
BENCHMARK(BM_DocumentOpenMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// Importing every record of the other scene once its dialog is shown: the records appended
// as their exports and imports would be, as one step.
void BM_ImportAllFromSceneMillion(benchmark::State& state) {
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(MillionNames(), {});
    std::unique_ptr<SceneImportModel> other =
        document.OpenOtherScene(MillionNames(), Language::kRussian, {});
    std::vector<size_t> all(other->RowCount());
    for (size_t row = 0; row < all.size(); ++row)
        all[row] = row;
    other->Accept(all);
    for (auto _ : state) {
        document.ImportFrom(*other);
        state.PauseTiming();
        if (document.records().objects.size() != 2 * kNames)
            state.SkipWithError("not every record was imported");
        document.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportAllFromSceneMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The million objects as a mod changes them: `changed` objects with another last tail byte,
// `removed` gone and `added` copies under new names at the end, each every `step`-th object
// from `first` on.
void ModOfMillion(SceneDocument& d, size_t first, size_t step) {
    constexpr size_t kChanged = 3000, kRemoved = 2000, kAdded = 2000;
    for (size_t n = 0, at = first; n < kChanged; ++n, at += step) {
        standobj& object = d.objects[at % d.objects.size()];
        std::string tail(object.tail.view());
        if (tail.empty())
            continue;
        tail.back() = static_cast<char>(tail.back() ^ 0x55);
        object.tail = d.Keep(tail);
    }
    for (size_t n = 0; n < kAdded; ++n) {
        standobj object = d.objects[(first + n * step) % d.objects.size()];
        const std::string name = "mod" + std::to_string(first) + "_" + std::to_string(n);
        object.size = static_cast<uint32_t>(object.size - object.name.size() + name.size() + 1);
        object.nameSize = static_cast<int32_t>(name.size() + 1 + standobj::kNameCountBias);
        object.name = d.Keep({name, std::string_view("\0", 1)});
        d.objects.push_back(object);
    }
    std::vector<standobj> kept;
    kept.reserve(d.objects.size());
    for (size_t i = 0; i < d.objects.size(); ++i) {
        if (i >= kRemoved * step || i % step != (first + step / 2) % step)
            kept.push_back(d.objects[i]);
    }
    d.objects = std::move(kept);
    FixRootSize(d);
}

GeneratorOptions MillionOptions() {
    GeneratorOptions options;
    options.objects = kNames;
    options.definitions = 10;
    options.uvScrollings = 10;
    options.initScripts = 10;
    options.maxTail = 8;
    return options;
}

// The open scene and the mod: two mods of MillionNames() that change different records, but
// for a few that both change or one changes and the other removes.
const std::string& MillionMine() {
    static const SceneFile file(MillionOptions(), "mine.bin",
                                [](SceneDocument& d) { ModOfMillion(d, 0, 97); });
    return file.path();
}
const std::string& MillionMod() {
    static const SceneFile file(MillionOptions(), "mod.bin",
                                [](SceneDocument& d) { ModOfMillion(d, 31, 89); });
    return file.path();
}

// The apply-mod dialog's reading of the mod and its original, and "Применить" with every
// conflict decided for the mod; then its undo.
void BM_ApplyModMillion(benchmark::State& state) {
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(MillionMine(), {});
    const std::string& mod_path = MillionMod();  // made before the clock starts
    const std::string& original = MillionNames();
    const auto opening = std::chrono::steady_clock::now();
    std::unique_ptr<ModMergeModel> mod = document.OpenMod(mod_path, original, Language::kRussian);
    state.counters["dialog_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
            .count();
    for (size_t row = 0; row < mod->ConflictCount(); ++row)
        mod->SetSide(row, MergeSide::kOthers);
    state.counters["conflicts"] = static_cast<double>(mod->ConflictCount());
    for (auto _ : state) {
        if (!document.ApplyMod(*mod, Category::kObjects))
            state.SkipWithError("nothing applied");
        state.PauseTiming();
        document.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyModMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoApplyModMillion(benchmark::State& state) {
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(MillionMine(), {});
    std::unique_ptr<ModMergeModel> mod =
        document.OpenMod(MillionMod(), MillionNames(), Language::kRussian);
    for (auto _ : state) {
        state.PauseTiming();
        document.ApplyMod(*mod, Category::kObjects);
        state.ResumeTiming();
        document.Undo();
    }
}
BENCHMARK(BM_UndoApplyModMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Применить" through the editor: from the press (the dialog's reading of the mod and its
// original done, every conflict decided for the mod) to the list refilled with the mod's
// records selected; then the undo through the editor, the list refilled again.
void BM_ApplyModInEditorMillion(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;
    Presenter presenter(window, dialogs);
    presenter.OpenAtStart(MillionMine());
    const std::string mod = MillionMod();
    const std::string original = MillionNames();
    std::chrono::steady_clock::time_point pressed;
    dialogs.modMerge = [&](ModMergeDialog& dialog) {
        dialog.SetModPath(mod);
        dialog.SetOriginalPath(original);
        if (!dialog.Read() || dialog.model() == nullptr)
            return false;
        for (size_t row = 0; row < dialog.model()->ConflictCount(); ++row)
            dialog.model()->SetSide(row, MergeSide::kOthers);
        pressed = std::chrono::steady_clock::now();
        return true;
    };
    double undo_ms = 0;
    for (auto _ : state) {
        presenter.Run(Command::kApplyMod);
        const auto listed = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(listed - pressed).count());
        if (presenter.document().history().size() != 1 || window.selected == 0)
            state.SkipWithError("the mod was not applied with its records selected");
        const auto undoing = std::chrono::steady_clock::now();
        presenter.Run(Command::kUndo);
        undo_ms = std::max(undo_ms, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - undoing)
                                        .count());
        if (presenter.Modified())
            state.SkipWithError("the undo left the scene changed");
    }
    state.counters["undo_ms"] = undo_ms;
}
BENCHMARK(BM_ApplyModInEditorMillion)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The resident memory of this process, from /proc.
size_t ResidentBytes() {
    size_t pages = 0;
    size_t resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// Twenty times: select all, rename with "P_", undo. Each new rename cuts the undone one off,
// whose names go: the resident memory after the last cycle stays within 10 % of the first's.
void BM_RenameUndoCyclesMemory(benchmark::State& state) {
    MillionSelected s;
    constexpr int kCycles = 20;
    size_t first = 0;
    size_t last = 0;
    size_t peak = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            s.presenter.Run(Command::kRename);
            s.window.prefix = "P_";
            s.presenter.Run(Command::kRenameApply);
            s.presenter.Run(Command::kUndo);
            last = ResidentBytes();
            peak = std::max(peak, last);
            if (cycle == 0)
                first = last;
        }
    }
    state.counters["first_cycle_MB"] = static_cast<double>(first) / 1e6;
    state.counters["last_cycle_MB"] = static_cast<double>(last) / 1e6;
    state.counters["largest_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["last_to_first"] =
        first ? static_cast<double>(last) / static_cast<double>(first) : 0;
    if (s.presenter.document().history().size() != 1 || s.presenter.Modified())
        state.SkipWithError("the cycles did not leave one undone rename");
    else if (last > first + first / 10)
        state.SkipWithError("the history's memory grows from cycle to cycle");
}
BENCHMARK(BM_RenameUndoCyclesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Eight times: import all of a million objects from another scene and delete them again. The
// history drops its oldest steps past its limit, and with a dropped deletion the names and
// records it held: the heap after the last cycle stays within 10 % of the third's, when the
// history is full.
void BM_ImportDeleteCyclesMemory(benchmark::State& state) {
    MemorySettings settings;
    Document document(Env::Default(), settings);
    document.Open(MillionNames(), {});
    std::unique_ptr<SceneImportModel> other =
        document.OpenOtherScene(MillionNames(), Language::kRussian, {});
    std::vector<size_t> all(other->RowCount());
    for (size_t row = 0; row < all.size(); ++row)
        all[row] = row;
    other->Accept(all);
    std::vector<size_t> imported(all.size());
    for (size_t row = 0; row < imported.size(); ++row)
        imported[row] = kNames + row;
    constexpr int kCycles = 8;
    std::vector<size_t> heap;
    size_t peakResident = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            if (!document.ImportFrom(*other) || !document.Delete(Category::kObjects, imported))
                state.SkipWithError("a cycle changed nothing");
            heap.push_back(HeapInUse());
            peakResident = std::max(peakResident, ResidentBytes());
        }
    }
    const size_t third = heap.size() > 2 ? heap[2] : 0;
    const size_t last = heap.empty() ? 0 : heap.back();
    state.counters["third_cycle_heap_MB"] = static_cast<double>(third) / 1e6;
    state.counters["last_cycle_heap_MB"] = static_cast<double>(last) / 1e6;
    state.counters["largest_resident_MB"] = static_cast<double>(peakResident) / 1e6;
    state.counters["history_MB"] = static_cast<double>(document.history().memory()) / 1e6;
    state.counters["history_limit_MB"] = static_cast<double>(document.history().limit()) / 1e6;
    state.counters["store_MB"] = static_cast<double>(document.records().store->KeptBytes()) / 1e6;
    state.counters["steps"] = static_cast<double>(document.history().size());
    if (document.records().objects.size() != kNames)
        state.SkipWithError("the cycles did not leave the scene's own objects");
    else if (last > third + third / 10)
        state.SkipWithError("the history's memory grows from cycle to cycle");
}
BENCHMARK(BM_ImportDeleteCyclesMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// A scene of 1,000,000 records, and the same without every 1,000th object.
GeneratorOptions MillionRecords() {
    GeneratorOptions options;
    options.objects = 997'000;
    options.definitions = 1000;
    options.uvScrollings = 1000;
    options.initScripts = 1000;
    options.maxTail = 250;
    return options;
}
const std::string& MillionRecordScene() {
    static const SceneFile file(MillionRecords(), "scene2.bin");
    return file.path();
}
const std::string& MillionRecordSceneThinned() {
    static const SceneFile file(MillionRecords(), "other.bin", [](SceneDocument& document) {
        std::vector<standobj> kept;
        for (size_t i = 0; i < document.objects.size(); ++i) {
            if (i % 1000 != 0)
                kept.push_back(document.objects[i]);
        }
        document.objects = std::move(kept);
        FixRootSize(document);
    });
    return file.path();
}

// The editor's open of the million-record scene, and its compare with the other one.
void BM_EditorOpenMillionRecords(benchmark::State& state) {
    MillionRecordSceneThinned();  // made before the timing, as the compare's is
    for (auto _ : state) {
        NullWindow window;
        NoDialogs dialogs;
        Presenter presenter(window, dialogs);
        presenter.OpenAtStart(MillionRecordScene());
        benchmark::DoNotOptimize(window.rows);
    }
    state.counters["MB"] =
        static_cast<double>(std::filesystem::file_size(MillionRecordScene())) / 1e6;
}
BENCHMARK(BM_EditorOpenMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditorCompareMillionRecords(benchmark::State& state) {
    NullWindow window;
    NoDialogs dialogs;  // the compare's file dialog answers the other scene
    dialogs.files = {MillionRecordSceneThinned()};
    Presenter presenter(window, dialogs);
    presenter.OpenAtStart(MillionRecordScene());
    for (auto _ : state) {
        presenter.Run(Command::kCompare);
        benchmark::DoNotOptimize(window.selected);
    }
    state.counters["selected"] = static_cast<double>(window.selected);
}
BENCHMARK(BM_EditorCompareMillionRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

// A scene of one object named "big" whose tail is `tail` (the record's bytes point into it).
SceneDocument OneObjectScene(const std::string& tail) {
    SceneDocument document;
    standobj record;
    record.tag = kObjectTag;
    record.nameTag = 0x0010;
    record.name = std::string_view("big\0", 4);
    record.nameSize = 10;
    record.tail = std::string_view(tail);
    record.size = static_cast<uint32_t>(ChunkLength(record));
    document.objects.push_back(record);
    return document;
}

// The record view of an object of 16 MB: its model made and a window's first rows of the dump
// formatted, as a window shows it.
void BM_RecordViewOf16MBRecord(benchmark::State& state) {
    const std::string tail(16 << 20, 'x');
    const SceneDocument document = OneObjectScene(tail);
    for (auto _ : state) {
        RecordViewModel view(document, Category::kObjects, 0, NameCodePage::k1251);
        for (size_t row = 0; row < 50; ++row)
            benchmark::DoNotOptimize(view.RowText(row));
    }
}
BENCHMARK(BM_RecordViewOf16MBRecord)->Unit(benchmark::kMillisecond);

// The text "Копировать дамп" copies, of an object of 16 MB of every byte value (Cyrillic
// letters take two bytes each in the text column).
void BM_DumpTextOf16MBRecord(benchmark::State& state) {
    std::string tail(16 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : tail)
        c = static_cast<char>(random());
    const SceneDocument document = OneObjectScene(tail);
    const RecordViewModel view(document, Category::kObjects, 0, NameCodePage::k1251);
    size_t length = 0;
    for (auto _ : state) {
        const std::string text = view.DumpText();
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = static_cast<double>(length) / (1 << 20);
}
BENCHMARK(BM_DumpTextOf16MBRecord)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran::bench

BENCHMARK_MAIN();
