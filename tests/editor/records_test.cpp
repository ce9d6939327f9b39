// Records in bulk: deleting the selected records, importing records of another scene and
// exporting the selected records into a folder, each through the editor's commands over the
// fake window, checked by the window's end state and the bytes on disk.

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/presenter.h"
#include "fake_window.h"
#include "ops/exchange.h"
#include "platform/error.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"

namespace velmoran::testing {
namespace {

// Row numbers across the tests rest on these counts and this order: five objects, two definitions,
// one init script, and three UV-scrolling names, which fill the list of kOther. For example, two
// definitions of its own are why records imported into this scene land in rows 2 and 3.
SceneNames Names() {
    SceneNames names;
    names.objects = {"a", "b", "c", "d", "e"};
    names.definitions = {"bridge", "gate"};
    names.initScripts = {"start"};
    names.uvScrollings = {"water", "lava", "ice"};
    return names;
}

// An editor at work on scenes in a temporary folder. A test queues the answers to the dialogs
// first and then runs a command, because the dialogs take their answers while Run is under way.
struct Editing {
    explicit Editing(Env* env = Env::Default()) : editor(window, dialogs, env) {
        editor.WindowCreated();
    }
    // Puts the document on disk as a scene file and returns its path, ready to be given as a file
    // dialog's answer.
    std::string Write(const SceneDocument& document, const std::string& name) {
        folder.Write(name, SceneFileBytes(document));
        return folder.path(name);
    }
    // Opens the document through the open command, so the editor holds what it read from
    // scene2.bin and the caller's document stays as a reference to compare with. A failed ASSERT
    // here leaves only this function; the calling test goes on.
    void Open(const SceneDocument& document) {
        dialogs.Answer({Write(document, "scene2.bin")});
        editor.Run(Command::kOpenScene);
        ASSERT_EQ(dialogs.errors, std::vector<std::string>{});
    }
    void Show(Category category) {
        // Indexed by the category's numeric value, so the order must follow the enumerators of
        // Category. A category added or moved there needs the same change here.
        const Command commands[] = {Command::kObjects, Command::kDefinitions, Command::kInitScripts,
                                    Command::kOther};
        editor.Run(commands[static_cast<size_t>(category)]);
    }
    // The window keeps a row count and the editor supplies the texts, so this reads the list the
    // way it would be drawn. A stale count in the window shows up as missing or extra rows.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (size_t row = 0; row < window.rows; ++row)
            rows.push_back(editor.RowText(row));
        return rows;
    }
    // The records in memory written out as a scene file, unsaved changes included; the file on
    // disk is not read.
    std::string Bytes() const { return SceneFileBytes(editor.document().records()); }

    // The editor is given references to the window and the dialogs, so it is declared after them:
    // members are built in this order and destroyed in the reverse one.
    TempDir folder;
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter editor;
};

// ---- delete

TEST(EditorDelete, RemovesTheSelectedRecordsAsOneStepAndUndoPutsThemBack) {
    // The row selected afterwards is the one that followed the last removed row, moved up by the
    // number removed and held to the last row left. Removing row 1 of three gives 2 - 1 = 1.
    // Removing rows 0 and 2 gives 3 - 2 = 1, but one row is left, so it is 0.
    const struct {
        const char* what;
        std::set<size_t> selected;
        std::vector<std::string> left;
        size_t selectedAfter;  // the row after the last removed one
    } cases[] = {
        {"first", {0}, {"lava", "ice"}, 0},
        {"last", {2}, {"water", "lava"}, 1},
        {"non-adjacent", {0, 2}, {"lava"}, 0},
        {"middle", {1}, {"water", "ice"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Editing e;
        const SceneDocument document = MakeScene(Names());
        e.Open(document);
        const std::string opened = e.Bytes();
        e.Show(Category::kOther);
        // Rows are selected straight in the fake window; the command reads them from there when it
        // runs.
        e.window.selected = c.selected;
        e.editor.Run(Command::kDelete);
        EXPECT_EQ(e.dialogs.errors, std::vector<std::string>{});
        // The list stays on the category, the row after the last removed one selected.
        EXPECT_EQ(e.window.checked, Category::kOther);
        EXPECT_EQ(e.Rows(), c.left);
        EXPECT_EQ(e.window.selected, std::set<size_t>{c.selectedAfter});
        EXPECT_EQ(e.window.shownRow, c.selectedAfter);
        EXPECT_EQ(e.window.status, "Объекты: " + std::to_string(c.left.size()));
        EXPECT_EQ(e.window.undo, "Отменить: удаление");
        EXPECT_TRUE(e.editor.Modified());
        // rootSize fell by what the records' exports would hold.
        uint32_t removed = 0;
        // The sizes come from the document kept by the test, since the editor's no longer holds
        // these records. For rows 0 and 2 the sum is the length of both chunks.
        for (const size_t row : c.selected)
            removed += static_cast<uint32_t>(ChunkBytes(document, Category::kOther, row).size());
        EXPECT_EQ(e.editor.document().records().sceneHeader.rootSize,
                  document.sceneHeader.rootSize - removed);
        const std::string deleted = e.Bytes();

        e.editor.Run(Command::kUndo);
        EXPECT_EQ(e.Bytes(), opened);
        // Undo brings back the selection the delete started from, not the single row selected
        // after it.
        EXPECT_EQ(e.window.selected, c.selected);
        EXPECT_EQ(e.window.redo, "Повторить: удаление");
        EXPECT_FALSE(e.editor.Modified());
        e.editor.Run(Command::kRedo);
        // Redo has to give the same file as the first delete did, the header's rootSize included.
        EXPECT_EQ(e.Bytes(), deleted);
        EXPECT_EQ(e.window.selected, std::set<size_t>{c.selectedAfter});
    }
}

TEST(EditorDelete, AllRecordsOfACategoryAndNothingSelected) {
    Editing e;
    const SceneDocument document = MakeScene(Names());
    e.Open(document);
    const std::string opened = e.Bytes();
    // Nothing selected: nothing happens.
    e.editor.Run(Command::kDelete);
    EXPECT_EQ(e.editor.document().history().size(), 0u);
    // The list is still on the objects, where opening the scene left it, so these are the five
    // objects.
    e.window.selected = {0, 1, 2, 3, 4};
    e.editor.Run(Command::kDelete);
    // With no row left there is nothing to move the selection to, so it ends empty instead of on
    // row 0.
    EXPECT_EQ(e.window.rows, 0u);
    EXPECT_TRUE(e.window.selected.empty());
    EXPECT_EQ(e.window.status, "Объекты: 0");
    // The scene without objects opens again as it was saved.
    e.editor.Run(Command::kSave);
    ASSERT_EQ(e.dialogs.errors, std::vector<std::string>{});
    // A separate Scene reads the saved file, so the comparison covers what reached the disk.
    Scene saved;
    saved.Open(e.editor.document().path());
    EXPECT_EQ(saved.document(), e.editor.document().records());
    // The save in between keeps the history: the delete can still be undone after it.
    e.editor.Run(Command::kUndo);
    EXPECT_EQ(e.Bytes(), opened);
    EXPECT_EQ(e.window.selected, (std::set<size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(e.window.shownRow, 0u);
}

// ---- import from another scene

TEST(EditorImportFromScene, AppendsTheChosenRecordsAsTheirExportsAndImportsWould) {
    Editing e;
    const SceneDocument own = MakeScene(Names());
    e.Open(own);
    const std::string opened = e.Bytes();
    const SceneDocument other = MakeScene(6, 3, 2, 2, 11);
    const std::string otherPath = e.Write(other, "other.bin");
    const std::string otherBytes = e.folder.Read("other.bin");
    e.dialogs.Answer({otherPath});
    // The callback plays the user inside the records dialog: it works the model, and its result
    // tells whether the dialog was confirmed. The rows are given as 2, 0 on purpose, to show that
    // the order of choosing does not matter.
    e.dialogs.AnswerSceneImport([](SceneImportModel& model) {
        model.CategoryClick(Category::kDefinitions);
        model.Accept({2, 0});
        return true;
    });
    e.editor.Run(Command::kImportFromScene);
    ASSERT_EQ(e.dialogs.errors, std::vector<std::string>{});
    EXPECT_EQ(e.dialogs.sceneImportRows, 6u);  // the dialog opened on the objects

    // The same as exporting both and importing them in ascending order.
    SceneDocument expected = MakeScene(Names());
    // Record 0 goes in before record 2. Swapping these two lines would swap the appended
    // definitions and the bytes would differ.
    ImportDncBytes(ChunkBytes(other, Category::kDefinitions, 0), expected);
    ImportDncBytes(ChunkBytes(other, Category::kDefinitions, 2), expected);
    EXPECT_EQ(e.Bytes(), SceneFileBytes(expected));
    EXPECT_EQ(e.folder.Read("other.bin"), otherBytes);
    // The list shows the new records, selected.
    EXPECT_EQ(e.window.checked, Category::kDefinitions);
    // The scene had definitions 0 and 1, so the two appended ones are rows 2 and 3.
    EXPECT_EQ(e.window.selected, (std::set<size_t>{2, 3}));
    EXPECT_EQ(e.window.undo, "Отменить: импорт из сцены");
    EXPECT_EQ(e.dialogs.calls.back().name, "sceneimport");
    // Its first use starts beside the open scene.
    EXPECT_EQ(e.dialogs.calls.back().folder, FolderOf(e.editor.document().path()));

    e.editor.Run(Command::kUndo);
    EXPECT_EQ(e.Bytes(), opened);
    e.editor.Run(Command::kRedo);
    EXPECT_EQ(e.Bytes(), SceneFileBytes(expected));
    // The file dialog starts in the folder it was last used in.
    e.dialogs.Cancel();
    e.editor.Run(Command::kImportFromScene);
    EXPECT_EQ(e.dialogs.calls.back().folder, e.folder.root().string());
}

// The source may be the very file that is open. Names already present are neither skipped nor
// renamed, so five objects become ten, the copies after the originals.
TEST(EditorImportFromScene, FromItsOwnFileDuplicatesRecords) {
    Editing e;
    e.Open(MakeScene(Names()));
    e.dialogs.Answer({e.editor.document().path()});
    e.dialogs.AnswerSceneImport([](SceneImportModel& model) {
        model.Accept({0, 1, 2, 3, 4});
        return true;
    });
    e.editor.Run(Command::kImportFromScene);
    ASSERT_EQ(e.dialogs.errors, std::vector<std::string>{});
    EXPECT_EQ(e.Rows(),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "a", "b", "c", "d", "e"}));
}

TEST(EditorImportFromScene, CancelledOrUnreadableChangesNothing) {
    Editing e;
    e.Open(MakeScene(Names()));
    const std::string opened = e.Bytes();
    const std::string other = e.Write(MakeScene(2, 2, 2, 2, 3), "other.bin");
    // The file dialog cancelled, the records dialog cancelled, nothing chosen.
    e.dialogs.Cancel();
    e.editor.Run(Command::kImportFromScene);
    e.dialogs.Answer({other});
    // Rows are accepted in the model but the dialog is then cancelled: the result false wins and
    // the choice is dropped.
    e.dialogs.AnswerSceneImport([](SceneImportModel& model) {
        model.Accept({0});
        return false;
    });
    e.editor.Run(Command::kImportFromScene);
    e.dialogs.Answer({other});
    // The dialog is confirmed with no row accepted, which must not leave an empty step in the
    // history.
    e.dialogs.AnswerSceneImport([](SceneImportModel&) { return true; });
    e.editor.Run(Command::kImportFromScene);
    // Two, not three: the first run was cancelled in the file dialog and never reached the records
    // dialog.
    EXPECT_EQ(e.dialogs.sceneImports, 2);
    // A source that cannot be read: the usual error, naming the file.
    e.folder.Write("broken.bin", "\x01\x02");
    e.dialogs.Answer({e.folder.path("broken.bin")});
    e.editor.Run(Command::kImportFromScene);
    e.dialogs.Answer({e.folder.path("missing.bin")});
    e.editor.Run(Command::kImportFromScene);
    // Still two: the source is read before the records dialog opens, so a broken or missing file
    // ends in an error box instead.
    EXPECT_EQ(e.dialogs.sceneImports, 2);
    ASSERT_EQ(e.dialogs.errors.size(), 2u);
    EXPECT_EQ(e.dialogs.errors[1], "File not found\n" + e.folder.path("missing.bin"));
    EXPECT_EQ(e.Bytes(), opened);
    // Equal bytes alone would not reveal a step that changes nothing, so the history is checked as
    // well.
    EXPECT_EQ(e.editor.document().history().size(), 0u);
    EXPECT_FALSE(e.window.Visible(Panel::kLoadPanel));
    EXPECT_TRUE(e.window.listEnabled);
}

// ---- export to a folder

struct FolderExport : Editing {
    FolderExport(Env* env = Env::Default()) : Editing(env) {
        SceneNames names = Names();
        // Each name tries a rule for file names: two that differ only in case, a device name
        // reserved on Windows, a path separator, and no name at all.
        names.objects = {"Box", "box", "CON", "a/b", ""};
        document = MakeScene(names);
        Open(document);
        // A folder of its own keeps the exports apart from scene2.bin, so Files lists nothing but
        // what was exported.
        std::filesystem::create_directory(folder.root() / "out");
        out = folder.path("out");
    }
    void Export() {
        dialogs.Answer({out});
        editor.Run(Command::kExportToFolder);
    }
    std::string Read(const std::string& name) const { return folder.Read("out/" + name); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.root() / "out"))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order. The sort is by bytes: capitals come first,
        // then "_", then small letters, as in Box.dnc, _CON.dnc, a_b.dnc.
        std::sort(names.begin(), names.end());
        return names;
    }
    SceneDocument document;
    std::string out;
};

TEST(EditorExportToFolder, WritesEachSelectedRecordUnderItsName) {
    FolderExport e;
    e.window.selected = {0, 1, 2, 3, 4};
    e.Export();
    ASSERT_EQ(e.dialogs.errors, std::vector<std::string>{});
    // "box" gets a number because it differs from "Box" only in case and would overwrite it on a
    // file system that ignores case. The nameless record is called after its index, 4.
    EXPECT_EQ(e.Files(), (std::vector<std::string>{"Box.dnc", "_CON.dnc", "a_b.dnc", "box (2).dnc",
                                                   "record-4.dnc"}));
    EXPECT_EQ(e.Read("box (2).dnc"), ChunkBytes(e.document, Category::kObjects, 1));
    EXPECT_EQ(e.Read("record-4.dnc"), ChunkBytes(e.document, Category::kObjects, 4));
    EXPECT_EQ(e.window.status, "«out»: записано 5");
    EXPECT_EQ(e.dialogs.calls.back().kind, FileDialogKind::kFolder);
    // The first use starts beside the open scene.
    EXPECT_EQ(e.dialogs.calls.back().folder, FolderOf(e.editor.document().path()));
    EXPECT_TRUE(e.dialogs.questions.empty());
    // Nothing selected: no dialog.
    const size_t calls = e.dialogs.calls.size();
    // With the selection empty the command returns before the folder dialog, so the number of
    // dialog calls stays the same.
    e.window.selected.clear();
    e.editor.Run(Command::kExportToFolder);
    EXPECT_EQ(e.dialogs.calls.size(), calls);
}

TEST(EditorExportToFolder, ExistingFilesAreAskedAboutOnceForTheWholeExport) {
    const struct {
        ExistingFilesChoice answer;
        std::string box;  // Box.dnc afterwards
        bool written;     // box (2).dnc, which did not exist
        std::string status;
    } cases[] = {
        {ExistingFilesChoice::kReplace, "", true, "«out»: записано 2"},
        {ExistingFilesChoice::kSkip, "old", true, "«out»: 1, пропущено 1"},
        // An earlier export's status goes: this one wrote nothing.
        {ExistingFilesChoice::kCancel, "old", false, "Объекты: 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        FolderExport e;
        // This first export of the nameless record touches neither box file. It leaves a status
        // for the next export to replace and makes "out" the folder last used.
        e.window.selected = {4};
        e.Export();
        ASSERT_EQ(e.window.status, "«out»: записано 1");
        // One of the two names to be written now exists and the other does not, so each answer
        // shows its effect on both kinds.
        e.folder.Write("out/Box.dnc", "old");
        e.window.selected = {0, 1};
        e.dialogs.AnswerExisting(c.answer);
        e.Export();
        ASSERT_EQ(e.dialogs.questions.size(), 1u);
        EXPECT_EQ(e.dialogs.calls.back().folder, e.out);  // the folder last chosen
        EXPECT_NE(e.dialogs.questions[0].find("Box.dnc"), std::string::npos);
        // The question names the folder chosen, whole.
        EXPECT_NE(e.dialogs.questions[0].find("«" + e.out + "»"), std::string::npos);
        // Only the replace answer puts record 0 here; after a skip or a cancel the file still
        // reads "old".
        EXPECT_EQ(e.Read("Box.dnc"),
                  c.box.empty() ? ChunkBytes(e.document, Category::kObjects, 0) : c.box);
        // A skip keeps the numbering: the second record still goes to box (2).dnc although Box.dnc
        // was not written. A cancel stops the whole export, so even this file without a conflict
        // is absent.
        EXPECT_EQ(std::filesystem::exists(e.folder.root() / "out" / "box (2).dnc"), c.written);
        EXPECT_EQ(e.window.status, c.status);
    }
}

TEST(EditorExportToFolder, AFullDiskHalfWayLeavesWholeFilesOnly) {
    // Declared before the editor, which is given its address, so that it is destroyed after it.
    ErrorEnv env(Env::Default());
    FolderExport e(&env);
    e.window.selected = {0, 1, 2};
    // Armed once the scene is open, so that the count covers the export alone: the first write
    // passes and the second runs out of space.
    env.FailNth(FaultOp::kShortWrite, 2, 0);
    e.Export();
    env.Clear();
    ASSERT_EQ(e.dialogs.errors.size(), 1u);
    EXPECT_EQ(e.dialogs.errors[0].rfind("Disk full", 0), 0u) << e.dialogs.errors[0];
    // The first file is whole, the second is not there at all, the third was not begun.
    EXPECT_EQ(e.Files(), std::vector<std::string>{"Box.dnc"});
    EXPECT_EQ(e.Read("Box.dnc"), ChunkBytes(e.document, Category::kObjects, 0));
    // The status counts the file finished before the error, so the user learns of it although the
    // export as a whole failed.
    EXPECT_EQ(e.window.status, "«out»: записано 1");
}

// A long folder name gives up its middle so that the status fits in the bar, numbers whole;
// switching the language measures anew.
TEST(EditorExportToFolder, TheStatusFitsInTheBar) {
    FolderExport e;
    const std::string longName = "очень-длинное-имя-папки-с-модами-для-сцены";
    // The name is not ASCII, so it is converted from UTF-8 explicitly; a path built from a plain
    // string would be read in the system's code page on Windows.
    std::filesystem::create_directory(PathFromUtf8(e.folder.path(longName)));
    // Set before the export, because the status is cut to the room there is when it is shown.
    e.window.statusRoom = 32;
    e.window.selected = {0, 1};
    e.dialogs.Answer({e.folder.path(longName)});
    e.editor.Run(Command::kExportToFolder);
    ASSERT_EQ(e.dialogs.errors, std::vector<std::string>{});
    EXPECT_TRUE(e.window.StatusTextFits(e.window.status)) << e.window.status;
    // Its beginning and its end, "…" between them.
    EXPECT_EQ(e.window.status.rfind("«оче", 0), 0u) << e.window.status;
    EXPECT_NE(e.window.status.find("…"), std::string::npos) << e.window.status;
    EXPECT_NE(e.window.status.find("ены»: записано 2"), std::string::npos) << e.window.status;
    // The English status has other quotes and wording, so the name is fitted again for it; its
    // last letters must still be there.
    e.editor.Run(Command::kLanguageEnglish);
    EXPECT_TRUE(e.window.StatusTextFits(e.window.status)) << e.window.status;
    EXPECT_NE(e.window.status.find("ены”: 2 written"), std::string::npos) << e.window.status;
}

}  // namespace
}  // namespace velmoran::testing
