// The presenter, tested through a fake window and scripted dialogs: each test sends commands
// and events as the window would and checks the end state (the window's fields, the files).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "editor/presenter.h"
#include "editor/shown_text.h"
#include "editor/start_arguments.h"
#include "fake_window.h"
#include "ops/draw_distance.h"
#include "ops/record_view.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "scene/scene_reader.h"
#include "scene/scene_writer.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"
#include "support/temp_dir.h"
#include "tools/scenegen/scene_generator.h"

namespace velmoran::testing {
namespace {

// The status before any list was filled holds the label without a number. A list filled with
// nothing shows "Объекты: 0" instead, so tests can tell a window just created from one whose
// category is empty.
const std::string kNoCount = "Объекты:";

// The label stays "Объекты" for all four categories, so CountText(3) is also what three
// definitions or three init scripts show.
std::string CountText(size_t count) {
    return "Объекты: " + std::to_string(count);
}

// Tests refer to these records by row number, so the order matters: "house" stands at 0 and 3 for
// the duplicate cases, the empty name at 5, "Tree" beside "Tree2" for names that begin alike, and
// "a?" at 7. Add new names at the end of a list, or the expected rows shift.
SceneNames SearchNames() {
    SceneNames names;
    names.objects = {"house", "Tree", "дом", "house", "rock", "", "Tree2", "a?"};
    // The length 8 is given (4 letters, the NUL, 3 letters) because a string built from the bare
    // literal would stop at the NUL and hold just "gate".
    names.definitions = {"bridge", "Дерево", std::string("gate\0old", 8)};
    names.initScripts = {"start", "loop", "end"};
    names.uvScrollings = {"water", "lava"};
    return names;
}

// One test indexes this array with the enum's value plus one, modulo 4, to get a different
// category from the one under test, so the order here has to keep that true.
constexpr Category kCategories[] = {Category::kObjects, Category::kDefinitions,
                                    Category::kInitScripts, Category::kOther};

// One editor over a fake window, with scripted dialogs and a temporary folder.
struct Session {
    // The defaults give a session on the real file system with no settings store and no history
    // limit passed. Tests that need faults, memory between runs or a short history pass their own,
    // and those objects have to be declared before the session so that they outlive it.
    explicit Session(Env* env = Env::Default(), SettingsStore* settings = nullptr,
                     std::optional<size_t> historyLimit = {})
        : presenter(window, dialogs, env, settings, historyLimit) {
        // The presenter sets up the window's first state only when told that the window exists.
        // The call stands here so that each test starts from the state ExpectFreshStart describes,
        // or from what the settings store remembers.
        presenter.WindowCreated();
    }

    // Writes `document` as a scene file called `name` and returns its path.
    std::string WriteScene(const SceneDocument& document, const std::string& name = "scene2.bin") {
        folder.Write(name, SceneFileBytes(document));
        return folder.path(name);
    }
    // Types `text` as the draw distance on Panel2 and applies it.
    void TypeDrawDistance(const std::string& text) {
        // The command comes before the text because opening the panel writes the present draw
        // distance into Edit1. The other way round, the typed text would be overwritten and the
        // old value applied again.
        presenter.Run(Command::kDrawDistance);
        window.Text(Field::kEdit1) = text;
        presenter.Run(Command::kDrawDistanceApply);
    }
    // Chooses `path` in the open dialog and runs the open command.
    void Open(const std::string& path) {
        // The answer is queued first, since the presenter shows the dialog and reads its result
        // within Run. An Open without an answer would act as a cancelled dialog.
        dialogs.Answer({path});
        presenter.Run(Command::kOpenScene);
    }
    // The scene is written as "scene2.bin", so a second call in one session replaces the first
    // file on disk. The check covers the errors of the whole session: they pile up in the dialogs,
    // so a test that has already provoked one must use Open or clear the list first.
    std::string OpenNew(const SceneDocument& document) {
        const std::string path = WriteScene(document);
        Open(path);
        EXPECT_EQ(dialogs.errors, std::vector<std::string>{});
        return path;
    }
    // The category changes through the same command the button sends, so a click on the category
    // already checked refills nothing here either. After an open, Click(kObjects) is such a click,
    // because an open ends on the objects.
    void Click(Category category) {
        switch (category) {
            case Category::kObjects:
                return presenter.Run(Command::kObjects);
            case Category::kDefinitions:
                return presenter.Run(Command::kDefinitions);
            case Category::kInitScripts:
                return presenter.Run(Command::kInitScripts);
            case Category::kOther:
                return presenter.Run(Command::kOther);
        }
    }
    // The texts of the list's rows as the window paints them.
    std::vector<std::string> Rows() const {
        // The window holds just a number of rows, while each text comes from the presenter when
        // asked for. Taking the count from the window and the texts from the presenter therefore
        // checks that the two agree about the list.
        std::vector<std::string> rows;
        for (size_t row = 0; row < window.rows; ++row)
            rows.push_back(presenter.RowText(row));
        return rows;
    }
    void Search(const std::string& text) {
        // The presenter reads the search text from the window's field, so the field is set before
        // the presenter hears of the change.
        window.Text(Field::kFind) = text;
        presenter.SearchTextChanged();
    }
    // This is the live document, not a snapshot. A test that compares before and after has to copy
    // it into a SceneDocument of its own, or it would compare the document with itself.
    const SceneDocument& document() { return presenter.document().records(); }
    // What the file dialog of `command` starts with on its next use: shown and cancelled, it
    // leaves no trace among the dialogs' calls.
    FileDialogRequest PeekDialog(Command command) {
        // The cancel is scripted so that the command ends at its dialog. The dialog keeps its name
        // and folder after a cancel, so a peek does not alter what the next real use starts with.
        dialogs.Cancel();
        const size_t shown = dialogs.calls.size();
        presenter.Run(command);
        EXPECT_EQ(dialogs.calls.size(), shown + 1);
        // EXPECT_EQ lets the function go on after a failure, and ASSERT_EQ cannot be used in a
        // function that returns a value. Without this return, back() could be called on an empty
        // vector when the command showed no dialog.
        if (dialogs.calls.size() != shown + 1)
            return {};
        FileDialogRequest request = dialogs.calls.back();
        // Taking the call out again keeps later counts of dialogs.calls about the test's own
        // commands; the drop test, for one, still expects exactly one call after a peek.
        dialogs.calls.pop_back();
        return request;
    }
    std::string Read(const std::string& path) const {
        // Only the last part of the path is used, so a full path and a bare "scene2.bin" both
        // work, but the file has to lie directly in this session's folder.
        return folder.Read(std::filesystem::path(path).filename().string());
    }

    // The order of these members is the order of construction, and the reverse of destruction. The
    // presenter works on the window and the dialogs, so it comes after them and goes first; the
    // folder comes first, so it is still there when the presenter lets go of the scene's file.
    TempDir folder;
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter presenter;
};

// The fields of a window that has just been created.
void ExpectFreshStart(const FakeWindow& w, const Presenter& e) {
    EXPECT_FALSE(w.listEnabled);
    EXPECT_EQ(w.rows, 0u);
    EXPECT_EQ(e.RowCount(), 0u);
    // The category is asked of both the window and the presenter, because each keeps its own idea
    // of it and a fresh start means that neither has one.
    EXPECT_FALSE(w.checked.has_value());
    EXPECT_FALSE(e.CheckedCategory().has_value());
    EXPECT_EQ(w.status, kNoCount);
    EXPECT_EQ(w.title, "Velmoran");
    EXPECT_EQ(w.fullPath, "");
    EXPECT_EQ(w.panels, (std::array<bool, 3>{false, false, false}));
    // The bar is put back after a failed open to where it stood before. For a first open that is
    // 0, which makes this check hold there too; after an earlier successful open the same
    // restoring gives 100.
    EXPECT_EQ(w.progress, 0);
}

// ---- start-up, categories, the list

TEST(EditorStart, FormCreateDisablesTheListControlsAndNothingElse) {
    Session s;
    ExpectFreshStart(s.window, s.presenter);
    EXPECT_FALSE(s.presenter.Modified());
    // The buttons are disabled, but a click that reached the editor still works.
    s.presenter.Run(Command::kInitScripts);
    // The click fills the list from an empty collection, so the status moves on from the bare
    // label to a count of 0.
    EXPECT_EQ(s.window.status, CountText(0));
    EXPECT_EQ(s.window.checked, Category::kInitScripts);
}

// Each of the eight rounds (four categories, with and without a UV-scrolling section) gets its own
// session. The "other" category lists the UV-scrolling records, so without the section its button
// has to give an empty list and a count of 0 rather than an error.
TEST(EditorCategories, EachButtonRefillsFromItsCollection) {
    for (const bool uvSection : {true, false}) {
        for (const Category category : kCategories) {
            SCOPED_TRACE(static_cast<int>(category));
            Session s;
            SceneNames names = SearchNames();
            if (!uvSection) {
                names.uvScrollings.clear();
                names.uvSection = false;
            }
            const SceneDocument document = MakeScene(names);
            s.OpenNew(document);
            // Start from another category, so that the button goes from unchecked to checked.
            s.Click(kCategories[(static_cast<int>(category) + 1) % 4]);
            // These rows belong to the list shown before. The refill has to drop them, or a rename
            // or an export would act on records of the new category that the user never chose.
            s.window.selected = {0, 1};
            s.Click(category);
            EXPECT_EQ(s.Rows(), ExpectedNames(document, category));
            EXPECT_EQ(s.window.status, CountText(RecordCount(document, category)));
            EXPECT_TRUE(s.window.selected.empty());
            EXPECT_EQ(s.window.checked, category);
            EXPECT_EQ(s.presenter.CheckedCategory(), category);
        }
    }
}

TEST(EditorCategories, ClickOnTheCheckedButtonRefillsNothing) {
    Session s;
    s.OpenNew(MakeScene(SearchNames()));
    s.presenter.Run(Command::kDefinitions);
    // Three signs would betray a refill: the number of list resets, the selection, which a refill
    // clears, and the status, which a refill overwrites with a count. "kept" is a text the
    // presenter does not write itself.
    const int resets = s.window.resets;
    s.window.selected = {1};
    s.window.status = "kept";
    s.presenter.Run(Command::kDefinitions);
    EXPECT_EQ(s.window.resets, resets);
    EXPECT_EQ(s.window.selected, std::set<size_t>{1});
    EXPECT_EQ(s.window.status, "kept");
}

TEST(EditorCategories, MoreRecordsThanTheListHoldsFillItAndFail) {
    Session s;
    const SceneDocument document = MakeScene(SearchNames());
    s.OpenNew(document);
    const std::string status = s.window.status;
    // The limit is lowered only after the open, which needed room for eight objects. The fake list
    // now takes two of the three definitions and refuses the third.
    s.window.capacity = 2;
    s.presenter.Run(Command::kDefinitions);
    // This guards the test's own premise: with two definitions or fewer nothing would overflow,
    // and the error expected below could not come about.
    ASSERT_GT(RecordCount(document, Category::kDefinitions), 2u);
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{kUnableToInsertLine});
    EXPECT_EQ(s.window.rows, 2u);
    // The presenter's count follows what the window took, 2, and not the 3 records of the
    // collection. Otherwise the two would disagree on how many rows there are.
    EXPECT_EQ(s.presenter.RowCount(), 2u);
    EXPECT_EQ(s.window.status, status);  // the count of what the list held before
}

TEST(EditorErrors, AnyExceptionReachesTheErrorBox) {
    Session s;
    s.OpenNew(MakeScene(SearchNames()));
    // The hook fires while the list is being reset, in the middle of the command. An int is caught
    // by no handler for std::exception, so this shows that the boundary around a command catches
    // everything else too and gives it a general message.
    s.window.beforeReset = [] { throw 42; };  // no std::exception
    s.presenter.Run(Command::kDefinitions);
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{kUnknownError});
}

// A lone "-" and anything after "--" count as scene names, even "--help". The options --version,
// --help and -h stand alone, so any other argument beside them is a usage error. They take no
// value either, which is why "--help=1" is reported whole as unknown.
TEST(EditorStart, CommandLine) {
    using Kind = StartRequest::Kind;
    const struct {
        std::vector<std::string> arguments;
        Kind kind;
        std::string scene;  // the message's first line for a usage error
    } cases[] = {
        {{}, Kind::kEditor, ""},
        {{"scene2.bin"}, Kind::kEditor, "scene2.bin"},
        {{"/мод/scene2.bin"}, Kind::kEditor, "/мод/scene2.bin"},
        {{"-"}, Kind::kEditor, "-"},
        {{"--", "-scene.bin"}, Kind::kEditor, "-scene.bin"},
        {{"scene2.bin", "--"}, Kind::kEditor, "scene2.bin"},
        {{"--", "--help"}, Kind::kEditor, "--help"},
        {{"--version"}, Kind::kVersion, ""},
        {{"--help"}, Kind::kHelp, ""},
        {{"-h"}, Kind::kHelp, ""},
        {{"a.bin", "b.bin"}, Kind::kUsageError, "The editor opens one scene at most."},
        {{"--", "a.bin", "b.bin"}, Kind::kUsageError, "The editor opens one scene at most."},
        {{"--version", "a.bin"}, Kind::kUsageError, "--version takes no other argument."},
        {{"a.bin", "--help"}, Kind::kUsageError, "--help takes no other argument."},
        {{"--bogus"}, Kind::kUsageError, "Unknown option '--bogus'."},
        {{"-x", "a.bin"}, Kind::kUsageError, "Unknown option '-x'."},
        {{"--help=1"}, Kind::kUsageError, "Unknown option '--help=1'."},
    };
    for (const auto& c : cases) {
        const StartRequest request = ReadStartArguments(c.arguments);
        EXPECT_EQ(request.kind, c.kind) << c.arguments.size();
        // A usage error carries a message and no scene, and the other kinds a scene or nothing.
        // The `scene` column serves both: here it is the message's first line, with the usage line
        // after it.
        if (c.kind == Kind::kUsageError) {
            EXPECT_EQ(request.message, c.scene + "\n" + kStartUsageLine);
            EXPECT_EQ(request.scene, "");
        } else {
            EXPECT_EQ(request.scene, c.scene);
        }
    }
}

TEST(EditorList, RowsShowNamesInTheNameCodePage) {
    Session s;
    SceneDocument document = MakeScene(4, 1, 1, 1);
    // Every byte of the code page but NUL; a name with a NUL inside; a name without bytes.
    std::string all;
    // The loop starts at 1 because a NUL would end the shown name at once. The name gets all 255
    // other bytes, then its terminator.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // A rename by hand has to keep three fields in step: the record's size moves by the difference
    // in name length, and nameSize is the name's bytes plus 6, so an empty name gives 6. The
    // subtraction is unsigned on purpose: going from 7 bytes to 0 adds 2^32 - 7, which wraps round
    // to taking 7 away.
    auto rename = [&document](standobj& o, const std::string& name) {
        o.size += static_cast<uint32_t>(name.size()) - static_cast<uint32_t>(o.name.size());
        o.nameSize = static_cast<int32_t>(name.size() + 6);
        o.name = document.Keep(name);
    };
    rename(document.objects[0], all + std::string(1, '\0'));
    // The length 6 takes in the NUL in the middle and the one at the end. The row is expected to
    // show "ab", what stands before the first of them.
    rename(document.objects[1], std::string("ab\0cd\0", 6));
    rename(document.objects[2], std::string());
    // The records changed size behind the document's back, so the scene's root size has to be made
    // to match before the scene is written to a file and read again.
    FixRootSize(document);
    s.OpenNew(document);
    const std::vector<std::string> rows = s.Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], DecodeName(all, NameCodePage::kSystemDefault));
    // RowText decodes the name for display, while RowBytes gives the stored bytes up to the first
    // NUL. Comparing bytes as well catches a loss that decoding alone might hide.
    EXPECT_EQ(s.presenter.RowBytes(0), all);
    EXPECT_EQ(rows[1], "ab");
    EXPECT_EQ(rows[2], "");
    EXPECT_EQ(rows, ExpectedNames(document, Category::kObjects));
    // Rows past the end are empty, never an error: windows paint whatever they are asked.
    EXPECT_EQ(s.presenter.RowText(4), "");
    // This is the largest size_t. A bounds check that first added 1 to the row would wrap round to
    // 0 and let it through.
    EXPECT_EQ(s.presenter.RowText(static_cast<size_t>(-1)), "");
    EXPECT_EQ(s.presenter.RowBytes(1000), "");
}

// ---- between runs: recent scenes, dialogs' places, the names' code page

// A store whose every read and write fails, as an unreadable or read-only one does.
class BrokenSettings final : public SettingsStore {
  public:
    std::optional<std::string> Read(const std::string&) override { throw Error("unreadable"); }
    void Write(const std::string&, const std::string&) override { throw Error("read-only"); }
};

TEST(EditorRemembers, RecentScenesAndDialogPlacesAcrossRuns) {
    // The store stands outside the inner block, so it outlives the first session. The end of that
    // block is the end of one run, and the second session on the same store is the next.
    MemorySettings store;
    std::string first, second, missing;
    {
        Session s(Env::Default(), &store);
        EXPECT_TRUE(s.window.recent.empty());
        first = s.OpenNew(MakeScene(SearchNames()));
        second = s.WriteScene(MakeScene(3, 1, 1, 1), "other.bin");
        s.Open(second);
        ASSERT_EQ(s.window.recent.size(), 2u);
        EXPECT_EQ(s.window.recent[0].path, second);
        // The newest scene comes first, and its caption starts with its place in the menu, counted
        // from 1.
        EXPECT_EQ(s.window.recent[0].caption, "1 other.bin");
        EXPECT_EQ(s.window.recent[1].path, first);
        // A scene that does not open is not added.
        missing = s.folder.path("missing.bin");
        s.Open(missing);
        EXPECT_EQ(s.dialogs.errors.size(), 1u);
        EXPECT_EQ(s.window.recent.size(), 2u);
    }
    // The next run: the list and the open dialog's folder and last name are back.
    Session s(Env::Default(), &store);
    // The two scenes lie in the first session's folder, not in this one's. Only remembered paths
    // are compared here, and nothing opens them.
    ASSERT_EQ(s.window.recent.size(), 2u);
    EXPECT_EQ(s.window.recent[0].path, second);
    s.dialogs.Cancel();
    s.presenter.Run(Command::kOpenScene);
    ASSERT_EQ(s.dialogs.calls.size(), 1u);
    EXPECT_EQ(s.dialogs.calls[0].folder, FolderOf(second));
    // The dialog offers the name chosen last, whether or not that scene opened: "missing.bin" is
    // remembered here although the list of recent scenes does not hold it. The folder is the same
    // for both, as all three files belong to the first session.
    EXPECT_EQ(s.dialogs.calls[0].fileName, missing);
}

TEST(EditorRemembers, RecentSceneOpensAsTheOpenCommandDoes) {
    MemorySettings store;
    Session s(Env::Default(), &store);
    const std::string first = s.OpenNew(MakeScene(SearchNames()));
    const std::string second = s.WriteScene(MakeScene(3, 1, 1, 1), "other.bin");
    s.Open(second);
    // Unsaved changes are asked about first; a cancel keeps everything.
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "5";
    s.presenter.Run(Command::kDrawDistanceApply);
    s.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    // Items are numbered from 0 with the newest first, so item 1 is `first` while `second` is
    // open. Opening it moves it to the front, and the same number means `second` further down.
    s.presenter.Run(RecentSceneCommand(1));
    EXPECT_EQ(s.presenter.document().path(), second);
    // The draw distance typed above is still unsaved after the cancel, so the second try asks
    // again and needs an answer of its own.
    s.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
    s.presenter.Run(RecentSceneCommand(1));
    EXPECT_EQ(s.presenter.document().path(), first);
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    EXPECT_EQ(s.window.recent[0].path, first);
    // A scene gone from the disk shows the usual error and stays in the list.
    std::filesystem::remove(second);
    s.presenter.Run(RecentSceneCommand(1));
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_EQ(s.presenter.document().path(), first);
    ASSERT_EQ(s.window.recent.size(), 2u);
    EXPECT_EQ(s.window.recent[1].path, second);
    s.presenter.Run(RecentSceneCommand(7));  // no such item: nothing
    EXPECT_EQ(s.dialogs.errors.size(), 1u);
}

TEST(EditorRemembers, NamesAndPathsAreShownVisiblyAndShortened) {
    Session s;
#ifdef _WIN32
    // Windows allows no control characters in file names, so there the test runs with a plain name
    // that is shown as it stands.
    const std::string name = "scene2.bin";
    const std::string shown = name;
#else
    const std::string name = "a\tb\nc.bin";  // a tab would start the menu's key column
    const std::string shown = "a\\tb\\nc.bin";
#endif
    const std::string path = s.WriteScene(MakeScene(3, 1, 1, 1), name);
    s.Open(path);
    EXPECT_EQ(s.window.title, shown + " — Velmoran");
    EXPECT_EQ(s.window.fullPath, VisibleText(path));
    EXPECT_EQ(s.window.recent[0].caption, "1 " + shown);
    // The caption shows the escaped name, but the path kept for opening holds the real characters.
    // An escaped path would name a file that does not exist.
    EXPECT_EQ(s.window.recent[0].path, ResolvedScenePath(path));
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "5";
    s.presenter.Run(Command::kDrawDistanceApply);
    s.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    EXPECT_FALSE(s.presenter.CloseRequested());
    // The question about unsaved changes shows the name in its visible form as well, since a line
    // break in it would tear the sentence apart.
    EXPECT_EQ(s.dialogs.questions.back(), "Сохранить изменения в файле «" + shown + "»?");

    // An error on a long path: shortened in the box, whole in its details.
    const std::string missing = s.folder.path(std::string(150, 'm') + ".dnc");
    s.dialogs.Answer({missing});
    s.presenter.Run(Command::kImport);
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_EQ(s.dialogs.errors[0], "File not found\n" + ShownPath(missing));
    // This checks the premise of the line above: were the path short enough to be shown whole,
    // that comparison would say nothing about shortening.
    EXPECT_NE(ShownPath(missing), missing);
    EXPECT_EQ(s.dialogs.errorDetails[0], missing);
    // A short one is whole in the box, with no details.
    s.dialogs.Answer({s.folder.path("gone.dnc")});
    s.presenter.Run(Command::kImport);
    ASSERT_EQ(s.dialogs.errors.size(), 2u);
    EXPECT_EQ(s.dialogs.errors[1], "File not found\n" + s.folder.path("gone.dnc"));
    EXPECT_EQ(s.dialogs.errorDetails[1], "");
}

TEST(EditorRemembers, NameCodePageShowsSearchesAndRenamesInTheChoice) {
    MemorySettings store;
    SceneDocument document = MakeScene(2, 1, 1, 1);
    const std::string tree = "\xC4\xE5\xF0\xE5\xE2\xEE";  // "Дерево" in Windows-1251
    const std::string stored = tree + std::string(1, '\0');
    // The record's size follows the change in name length, and nameSize becomes 13: six letters,
    // the NUL and the fixed 6. Sizes that did not match the name would spoil the scene file the
    // test opens.
    document.objects[1].size += static_cast<uint32_t>(stored.size()) -
                                static_cast<uint32_t>(document.objects[1].name.size());
    document.objects[1].nameSize = static_cast<int32_t>(stored.size() + 6);
    document.objects[1].name = document.Keep(stored);
    FixRootSize(document);
    {
        Session s(Env::Default(), &store);
        EXPECT_EQ(s.window.codePage, NameCodePage::kSystemDefault);
        s.OpenNew(document);
        // The saved form is kept before the first switch. It is compared after the switches and
        // searches, to show that a code page changes how names are read and not what is stored.
        const std::string bytes = SceneFileBytes(s.document());
        s.presenter.Run(NameCodePageCommand(NameCodePage::k1252));
        EXPECT_EQ(s.window.codePage, NameCodePage::k1252);
        EXPECT_EQ(s.presenter.RowText(1), "Äåðåâî");
        // Capitals and small letters are swapped against the shown name. The search therefore has
        // to fold by Windows-1252, the code page now chosen, to find the same bytes.
        s.Search("äÅÐÅÂÎ");
        EXPECT_EQ(s.window.caret, 1u);
        s.presenter.Run(NameCodePageCommand(NameCodePage::k1251));
        EXPECT_EQ(s.presenter.RowText(1), "Дерево");
        s.Search("ДЕРЕВО");
        // The searches before this one left the caret on the same row. Clearing it makes the next
        // expectation depend on the search for the small letters alone.
        s.window.caret.reset();
        s.Search("дерево");
        EXPECT_EQ(s.window.caret, 1u);
        EXPECT_EQ(SceneFileBytes(s.document()), bytes);  // names stay bytes
        EXPECT_FALSE(s.presenter.Modified());
        // The rename encodes in the choice: "Ж" is 0xC6 in Windows-1251.
        s.window.selected = {1};
        s.presenter.Run(Command::kRename);
        s.window.Text(Field::kRenpref) = "Ж";
        s.presenter.Run(Command::kRenameApply);
        // RowBytes leaves out the closing NUL, so the prefix byte and the six old bytes are all
        // there is. Encoded in another code page, "Ж" would have come out as a different byte or
        // been refused.
        EXPECT_EQ(s.presenter.RowBytes(1), "\xC6" + tree);
        EXPECT_TRUE(s.dialogs.errors.empty());
    }
    // The next run reads names in the code page chosen last.
    Session s(Env::Default(), &store);
    EXPECT_EQ(s.presenter.document().codePage(), NameCodePage::k1251);
    EXPECT_EQ(s.window.codePage, NameCodePage::k1251);
}

TEST(EditorRemembers, LanguageChangesTheTextsAtOnceAndIsKept) {
    MemorySettings store;
    {
        Session s(Env::Default(), &store);
        EXPECT_EQ(s.window.language, Language::kRussian);
        s.OpenNew(MakeScene(3, 1, 1, 1));
        s.window.selected = {0};
        // Deleting one of three objects serves several of the texts at once: it leaves a count of
        // 2, gives the undo item a step to name, and makes the unsaved change that the question
        // needs.
        s.presenter.Run(Command::kDelete);
        const struct {
            Language language;
            const char* count;
            const char* undo;
            const char* redo;
            const char* question;
            std::vector<std::string> buttons;
            const char* recordView;  // its first properties
        } cases[] = {
            {Language::kEnglish,
             "Objects: 2",
             "Undo delete",
             "Redo",
             "Save the changes to “scene2.bin”?",
             {"Save", "Don't Save", "Cancel"},
             "Category: Objects\nIndex: 0\nOffset: "},
            {Language::kRussian,
             "Объекты: 2",
             "Отменить: удаление",
             "Повторить",
             "Сохранить изменения в файле «scene2.bin»?",
             {"Сохранить", "Не сохранять", "Отмена"},
             "Категория: Objects\nИндекс: 0\nСмещение: "},
        };
        // English comes first because the session starts in Russian. The second round then
        // switches back, so both directions are seen to replace the texts at once.
        for (const auto& c : cases) {
            s.presenter.Run(LanguageCommand(c.language));
            EXPECT_EQ(s.window.language, c.language);
            EXPECT_EQ(s.window.status, c.count);
            EXPECT_EQ(s.window.undo, c.undo);
            EXPECT_EQ(s.window.redo, c.redo);
            // No answer is scripted, and the question then counts as cancelled. The change stays
            // unsaved, so the next language finds the same question to ask.
            EXPECT_FALSE(s.presenter.CloseRequested());  // the question is cancelled
            EXPECT_EQ(s.dialogs.questions.back(), c.question);
            EXPECT_EQ(s.dialogs.buttons.back(), c.buttons);
            s.window.selected = {0};
            s.presenter.Run(Command::kRecordView);
            // Only the start is compared, because the offset that follows depends on the scene and
            // not on the language.
            EXPECT_TRUE(s.window.recordViews.back().properties.starts_with(c.recordView));
        }
        // "Save complete." reads the same in both.
        s.presenter.Run(Command::kSave);
        // A change of language rewrites the status, but it must not turn the message of the last
        // save back into a count: nothing in the document has changed since.
        s.presenter.Run(LanguageCommand(Language::kEnglish));
        EXPECT_EQ(s.window.status, "Save complete.");
        EXPECT_EQ(store.values.at("language"), "en");
        EXPECT_TRUE(s.dialogs.errors.empty());
    }
    // The next run starts in English.
    Session s(Env::Default(), &store);
    EXPECT_EQ(s.window.language, Language::kEnglish);
    // Nothing has been opened in this run, so the label stands without a number, as kNoCount does
    // in Russian.
    EXPECT_EQ(s.window.status, "Objects:");
    EXPECT_EQ(s.window.undo, "Undo");
    s.OpenNew(MakeScene(2, 1, 1, 1));
    EXPECT_EQ(s.window.status, "Objects: 2");
    // The five steps are 0, 25, 50, 75 and 100, all shown while the caption was the English one.
    EXPECT_EQ(s.window.loadingSteps, 5u);  // the open's progress under "Loading..."
}

TEST(EditorRemembers, ABrokenStoreStartsWithTheDefaultsAndShowsNoError) {
    BrokenSettings store;
    // The store fails on reading as the session starts and on writing when a scene is opened and a
    // code page chosen. Both are swallowed, because settings are a convenience and no reason to
    // disturb the user's work.
    Session s(Env::Default(), &store);
    EXPECT_TRUE(s.window.recent.empty());
    EXPECT_EQ(s.window.codePage, NameCodePage::kSystemDefault);
    const std::string path = s.OpenNew(MakeScene(SearchNames()));
    ASSERT_EQ(s.window.recent.size(), 1u);  // kept for this run
    EXPECT_EQ(s.window.recent[0].path, path);
    s.presenter.Run(NameCodePageCommand(NameCodePage::k1250));
    EXPECT_EQ(s.window.codePage, NameCodePage::k1250);
    EXPECT_TRUE(s.dialogs.errors.empty());
}

// ---- search

TEST(EditorSearch, FindsTheFirstWholeNameWithoutRegardToCapitals) {
    // A caret of nullopt means that nothing was found, and then the caret must not move at all.
    // The row numbers are those of SearchNames.
    struct Case {
        const char* what;
        Category category;
        std::string text;
        std::optional<size_t> caret;
    };
    const Case cases[] = {
        {"exact", Category::kObjects, "rock", 4},
        {"other capitals", Category::kObjects, "ROCK", 4},
        {"Cyrillic, other capitals", Category::kObjects, "ДОМ", 2},
        {"duplicates: the first", Category::kObjects, "HOUSE", 0},
        {"first letters of a name", Category::kObjects, "Tre", std::nullopt},
        {"longer than a name", Category::kObjects, "rocks", std::nullopt},
        {"another category's name", Category::kObjects, "bridge", std::nullopt},
        {"a name of the shown category", Category::kDefinitions, "дерево", 1},
        {"what a name shows before a NUL inside it", Category::kDefinitions, "GATE", 2},
        {"the bytes after that NUL are not shown", Category::kDefinitions, "gateold", std::nullopt},
        {"empty text finds the empty name", Category::kObjects, "", 5},
        {"blank is no match", Category::kObjects, " rock", std::nullopt},
        {"a character the code page lacks is no '?'", Category::kObjects, "a€", std::nullopt},
        {"a question mark", Category::kObjects, "A?", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        s.OpenNew(MakeScene(SearchNames()));
        s.Click(c.category);
        // The selection is set so that the search can be seen to leave it alone: it moves the
        // caret and scrolls to it, but a user's choice of records for an export or a rename
        // survives.
        s.window.selected = {1, 3};
        s.Search(c.text);
        EXPECT_EQ(s.window.caret, c.caret);
        EXPECT_EQ(s.window.shownRow, c.caret);
        EXPECT_EQ(s.window.selected, (std::set<size_t>{1, 3}));
    }
}

TEST(EditorSearch, FoundCaretRowDoesNotScrollAndSwitchingCategoryDoesNotSearchAgain) {
    Session s;
    s.OpenNew(MakeScene(SearchNames()));
    // The caret already stands on "rock", row 4, when the search finds it. No row is scrolled to
    // then, which would only move the list under the user's eyes.
    s.window.caret = 4;
    s.Search("Rock");
    EXPECT_FALSE(s.window.shownRow.has_value());  // already the current row: nothing moves

    // The objects hold no "bridge", so this finds nothing; the definitions do hold it. Switching
    // to them without moving the caret shows that the text in the field is not searched for again
    // until it changes.
    s.Search("bridge");
    s.presenter.Run(Command::kDefinitions);
    EXPECT_EQ(s.window.Text(Field::kFind), "bridge");
    // The caret stood on row 4 before the switch. The refill dropped it with the old rows.
    EXPECT_FALSE(s.window.caret.has_value());
    s.Search("BRIDGE");
    EXPECT_EQ(s.window.caret, 0u);
    // A failed search leaves the caret where it was.
    s.Search("nothing");
    EXPECT_EQ(s.window.caret, 0u);
}

// ---- opening

TEST(EditorOpen, CancelledDialogChangesNothing) {
    Session s;
    s.dialogs.Cancel();
    s.presenter.Run(Command::kOpenScene);
    ASSERT_EQ(s.dialogs.calls.size(), 1u);
    // The dialog's name and filter are checked once here. The name identifies which of the
    // presenter's dialogs was shown, as open, export and import each have their own.
    EXPECT_EQ(s.dialogs.calls[0].name, "sceneopen");
    EXPECT_EQ(s.dialogs.calls[0].filterLabel, "scene2.bin");
    EXPECT_EQ(s.dialogs.calls[0].filterPattern, "*.bin");
    EXPECT_EQ(s.dialogs.calls[0].kind, FileDialogKind::kOpen);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(s.PeekDialog(Command::kOpenScene).fileName.empty());
    EXPECT_TRUE(s.window.progressSteps.empty());
    ExpectFreshStart(s.window, s.presenter);

    // After an open, a cancel does not read the file again, though the dialog holds its name.
    const std::string path = s.OpenNew(MakeScene(SearchNames()));
    s.TypeDrawDistance("42");
    const SceneDocument changed = s.document();
    // The file on disk now holds another scene under the same name. If the cancelled dialog led to
    // a read, the document would change and the comparison below would show it.
    s.folder.Write("scene2.bin", SceneFileBytes(MakeScene(3, 1, 1, 1, 99)));
    // A completed open ends on the objects, so a category other than those is a second sign that
    // no open took place.
    s.presenter.Run(Command::kInitScripts);
    s.dialogs.Cancel();
    s.presenter.Run(Command::kOpenScene);
    EXPECT_EQ(s.dialogs.calls.back().fileName, path);
    EXPECT_EQ(s.dialogs.calls.back().folder, s.folder.root().string());
    EXPECT_TRUE(s.document() == changed);
    EXPECT_EQ(s.window.checked, Category::kInitScripts);
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
}

TEST(EditorOpen, ShowsProgressThenTheObjectNames) {
    Session s;
    const SceneDocument document = MakeScene(SearchNames());
    const std::string path = s.OpenNew(document);
    // The steps are the same for a scene of any size here: 0 as the panel appears, a quarter at a
    // time, and 100 at the end.
    EXPECT_EQ(s.window.progressSteps, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_EQ(s.Rows(), ExpectedNames(document, Category::kObjects));
    EXPECT_EQ(s.window.status, CountText(document.objects.size()));
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    EXPECT_EQ(s.window.fullPath, path);
    EXPECT_EQ(s.PeekDialog(Command::kOpenScene).fileName, path);
}

TEST(EditorOpen, SecondOpenReplacesTheFirst) {
    for (const Category before : {Category::kObjects, Category::kInitScripts}) {
        // Each round starts from a different category, because the second open has to bring the
        // list back to the objects from either.
        Session s;
        s.Open(s.WriteScene(MakeScene(SearchNames()), "first.bin"));
        s.Click(before);
        SceneNames names;
        names.objects = {"alpha", "beta"};
        names.definitions = {"gamma"};
        names.uvSection = false;  // the first scene had UV-scrolling records; this one has none
        const SceneDocument second = MakeScene(names, 11);
        const std::string path = s.WriteScene(second, "second.bin");
        s.Open(path);
        EXPECT_TRUE(s.dialogs.errors.empty());
        // The expected document is read from the same bytes, so both sides are what the reader
        // makes of the file.
        EXPECT_TRUE(s.document() == ReadSceneFromBytes(SceneFileBytes(second)));
        EXPECT_EQ(s.presenter.document().path(), path);
        EXPECT_EQ(s.Rows(), (std::vector<std::string>{"alpha", "beta"}));
        EXPECT_EQ(s.window.status, CountText(2));
        EXPECT_EQ(s.window.checked, Category::kObjects);
        EXPECT_EQ(s.window.title, "second.bin — Velmoran");
    }
}

TEST(EditorOpen, FailureKeepsTheDocumentAndRestoresTheWindow) {
    struct Case {
        const char* what;
        // Two of the values are markers rather than lengths: -1 writes no file at all, and -3
        // keeps all but the last three bytes. Only 40 is a count of bytes to keep.
        int cut;  // bytes of a good scene file to keep; -1 for no file at all
        std::string error;
    };
    const Case cases[] = {
        {"no such file", -1, "File not found"},
        {"shorter than its header", 40, "Read beyond end of file"},
        {"cut inside its last record", -3, "Read beyond end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        const std::string first = s.OpenNew(MakeScene(SearchNames()));
        s.presenter.Run(Command::kDefinitions);
        // The document, and the whole fake window on the next line but one, are copied before the
        // failing open. The later checks can then compare with the state before it instead of
        // repeating expected values.
        const SceneDocument held = s.document();
        const FakeWindow before = s.window;

        // The other scene has a different number of records and different contents, so even a
        // partial replacement of the open document would show.
        const std::string good = SceneFileBytes(MakeScene(5, 2, 2, 2, 3));
        if (c.cut == 40)
            s.folder.Write("bad.bin", good.substr(0, 40));
        if (c.cut == -3)
            s.folder.Write("bad.bin", good.substr(0, good.size() - 3));
        const std::string bad = s.folder.path("bad.bin");
        s.Open(bad);

        EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{c.error + "\n" + bad});
        EXPECT_EQ(s.dialogs.errorTitles, std::vector<std::string>{"Velmoran"});
        EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
        // The bar is back at 100, where the first open left it, and not at the step where the
        // reading broke off.
        EXPECT_EQ(s.window.progress, 100);
        EXPECT_TRUE(s.document() == held);
        EXPECT_EQ(s.presenter.document().path(), first);
        EXPECT_EQ(s.window.rows, before.rows);
        EXPECT_EQ(s.window.status, before.status);
        EXPECT_EQ(s.window.checked, Category::kDefinitions);
        EXPECT_TRUE(s.window.listEnabled);
        EXPECT_EQ(s.window.title, before.title);
        // The dialog keeps the name, so the user can correct it; the scene still saves into
        // its own file.
        EXPECT_EQ(s.PeekDialog(Command::kOpenScene).fileName, bad);
        // Saving is the strongest proof that the failure left the path alone: the held scene has
        // to land in its own file and not in "bad.bin", although the dialog now offers that name.
        s.presenter.Run(Command::kSave);
        EXPECT_EQ(s.dialogs.errors.size(), 1u);
        EXPECT_EQ(s.Read(first), SceneFileBytes(held));
    }
}

TEST(EditorOpen, FailedFirstOpenLooksLikeAFreshStart) {
    Session s;
    s.Open(s.folder.path("missing.bin"));
    EXPECT_EQ(s.dialogs.errors,
              std::vector<std::string>{"File not found\n" + s.folder.path("missing.bin")});
    ExpectFreshStart(s.window, s.presenter);
    EXPECT_FALSE(s.presenter.document().isOpen());
}

TEST(EditorOpen, AtStartTakesARelativePathFromTheCurrentFolder) {
    Session s;
    const SceneDocument document = MakeScene(SearchNames());
    const std::string path = s.WriteScene(document);
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(s.folder.root());
    // The current folder belongs to the whole process. It is changed for this one call and put
    // back directly after it, before anything else relies on it.
    s.presenter.OpenAtStart("scene2.bin");
    std::filesystem::current_path(before);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(s.dialogs.calls.empty());
    EXPECT_EQ(s.Rows(), ExpectedNames(document, Category::kObjects));
    EXPECT_TRUE(s.window.listEnabled);
    const std::string shown = s.PeekDialog(Command::kOpenScene).fileName;
    // The paths are compared by the file they lead to and not by spelling, since a path made from
    // the current folder may be written differently when a link lies on the way.
    EXPECT_TRUE(std::filesystem::equivalent(shown, path));
    // A relative name would lead elsewhere once the current folder changes, so the path has to be
    // made absolute at the start.
    EXPECT_TRUE(std::filesystem::path(shown).is_absolute());

    Session other;
    other.presenter.OpenAtStart(other.folder.path("none.bin"));
    EXPECT_EQ(other.dialogs.errors,
              std::vector<std::string>{"File not found\n" + other.folder.path("none.bin")});
    ExpectFreshStart(other.window, other.presenter);
}

// ---- saving

TEST(EditorSave, WritesTheDocumentAndSaysSo) {
    Session s;
    const std::string path = s.OpenNew(MakeScene(SearchNames()));
    s.TypeDrawDistance("1234.5");
    s.presenter.Run(Command::kSave);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_EQ(s.window.status, "Save complete.");
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
    // The message lasts only until the list is filled again, when the count takes its place.
    s.presenter.Run(Command::kDefinitions);
    EXPECT_EQ(s.window.status, CountText(3));
}

// "Save complete." goes once the document differs from the saved file again: the count comes
// back with any change, an undo among them.
TEST(EditorSave, SaveCompleteGoesWithTheNextChange) {
    // Each entry is a change that has to bring the count back. The first relies on the step made
    // before the save: without that there would be nothing to undo. The second types 8 because the
    // saved value is 7, and the same value again would be no change.
    const std::function<void(Session&)> changes[] = {
        [](Session& s) { s.presenter.Run(Command::kUndo); },
        [](Session& s) { s.TypeDrawDistance("8"); },
        [](Session& s) {
            s.window.selected = {0};
            s.presenter.Run(Command::kRename);
            s.window.Text(Field::kRenpref) = "n_";
            s.presenter.Run(Command::kRenameApply);
        },
    };
    for (const auto& change : changes) {
        // A session for each change, so that "Save complete." is shown afresh before it and no
        // change profits from the one before.
        Session s;
        s.OpenNew(MakeScene(SearchNames()));
        s.TypeDrawDistance("7");
        s.presenter.Run(Command::kSave);
        ASSERT_EQ(s.window.status, "Save complete.");
        change(s);
        EXPECT_TRUE(s.presenter.Modified());
        EXPECT_EQ(s.window.status, CountText(s.window.rows));
        EXPECT_EQ(s.presenter.StatusText(), s.window.status);
    }
}

TEST(EditorSave, ShowsHowFarTheWriteHasCome) {
    Session s;
    // More than one write buffer's worth, so the progress moves in steps.
    const std::string path = s.OpenNew(MakeScene(60000, 1, 1, 1, 5));
    // The size is checked because the test is worthless on a small file: 2 << 20 is 2097152 bytes,
    // and a shorter write could finish in one step.
    ASSERT_GT(s.Read(path).size(), 2u << 20);
    s.TypeDrawDistance("99");
    // The open left its own five steps here. Without this they would be taken for the save's.
    s.window.progressSteps.clear();
    s.presenter.Run(Command::kSave);
    EXPECT_TRUE(s.dialogs.errors.empty());
    const std::vector<int>& steps = s.window.progressSteps;
    // At least four entries: the 0 at the start, one step on the way, the 100 at the end, and a
    // last one that puts the bar back to its earlier place.
    ASSERT_GE(steps.size(), 4u);
    EXPECT_EQ(steps.front(), 0);
    // The last entry is left out of the order check because it belongs to the restoring after the
    // save and not to the progress itself.
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end() - 1));
    EXPECT_EQ(steps[steps.size() - 2], 100);
    EXPECT_EQ(steps.back(), 100);  // the bar as the open left it
    EXPECT_EQ(s.window.loadCaptions, (std::vector<std::string>{"Сохранение...", "Загрузка..."}));
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    EXPECT_EQ(s.window.loadCaption, "Загрузка...");
    EXPECT_EQ(s.window.status, "Save complete.");
}

// Their items and keys are greyed out until a scene is open; sent anyway, they change nothing,
// show no box and add no step.
TEST(EditorSave, CommandsThatNeedASceneDoNothingBeforeOne) {
    Session s;
    EXPECT_FALSE(s.window.sceneCommands);
    s.folder.Write("x.dnc", "");
    for (const Command command :
         {Command::kSave, Command::kImport, Command::kExport, Command::kRename,
          Command::kDrawDistance, Command::kUndo, Command::kRedo}) {
        SCOPED_TRACE(static_cast<int>(command));
        EXPECT_TRUE(NeedsScene(command));
        // An answer is waiting, so a command that wrongly showed its dialog would go on and leave
        // a trace instead of being cancelled quietly.
        s.dialogs.Answer({s.folder.path("x.dnc")});
        s.presenter.Run(command);
        // An answer that was not used would stay in the queue and be given to a later command's
        // dialog.
        s.dialogs.ForgetAnswers();
        EXPECT_TRUE(s.dialogs.calls.empty());
        EXPECT_TRUE(s.dialogs.errors.empty());
        ExpectFreshStart(s.window, s.presenter);
    }
    // Without a scene, dropped exchange files make the presenter ask for one. No answer is
    // scripted, so this is a cancel, and neither an error nor a step may follow.
    s.presenter.FilesDropped({s.folder.path("x.dnc")});
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_FALSE(s.window.canUndo);
    EXPECT_EQ(s.folder.List(), std::vector<std::string>{"x.dnc"});
    s.OpenNew(MakeScene(SearchNames()));
    EXPECT_TRUE(s.window.sceneCommands);
}

TEST(EditorSave, FailureLeavesTheWindowAsBeforeAndCanBeRepeated) {
    ErrorEnv env(Env::Default());
    Session s(&env);
    const std::string path = s.OpenNew(MakeScene(SearchNames()));
    const std::string original = s.Read(path);
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "7";
    s.presenter.Run(Command::kDrawDistanceApply);
    // The save's last move is to put the finished file in the place of the old one. Failing that
    // move leaves the original untouched on disk, which the read further down confirms.
    env.FailNth(FaultOp::kReplace, 1, kAccessDenied);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{"File access denied\n" + path});
    EXPECT_TRUE(s.window.listEnabled);
    // The count of the eight objects is back in the status, which held nothing from a save before.
    EXPECT_EQ(s.window.status, CountText(8));
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    EXPECT_EQ(s.window.loadCaption, "Загрузка...");
    EXPECT_EQ(s.window.progress, 100);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    EXPECT_EQ(s.Read(path), original);
    // With a panel waiting for input, the list controls stay off after a failed save.
    s.presenter.Run(Command::kRename);
    // Each call arms one failure, counted from that moment, so the next replacement fails again.
    env.FailNth(FaultOp::kReplace, 1, kAccessDenied);
    s.presenter.Run(Command::kSave);
    EXPECT_FALSE(s.window.listEnabled);
    EXPECT_TRUE(s.window.Visible(Panel::kPanel1));

    env.Clear();
    s.presenter.Run(Command::kSave);
    // Two errors for the two saves that failed, and none for this one.
    EXPECT_EQ(s.dialogs.errors.size(), 2u);
    EXPECT_EQ(s.window.status, "Save complete.");
    // Panel1 still waits: the list controls stay off and the focus is in the panel.
    EXPECT_FALSE(s.window.listEnabled);
    EXPECT_EQ(s.window.focus, "renpref");
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
}

// ---- panels

TEST(EditorPanels, FocusGoesIntoEachPanelAndBackToTheListOnceNoneWaits) {
    Session s;
    s.OpenNew(MakeScene(SearchNames()));
    EXPECT_EQ(s.window.focus, "ListBox1");
    s.presenter.Run(Command::kRename);
    EXPECT_FALSE(s.window.listEnabled);
    EXPECT_EQ(s.window.focus, "renpref");
    // The whole text is selected so that typing replaces the prefix used last instead of adding to
    // it.
    EXPECT_TRUE(s.window.wholeTextSelected);
    s.presenter.Run(Command::kDrawDistance);
    EXPECT_TRUE(s.window.Visible(Panel::kPanel1));
    EXPECT_TRUE(s.window.Visible(Panel::kPanel2));
    EXPECT_EQ(s.window.focus, "Edit1");
    // Closing one panel while the other still waits leaves the list controls off and puts the
    // focus into the waiting one.
    s.presenter.Run(Command::kRenameCancel);
    EXPECT_FALSE(s.window.Visible(Panel::kPanel1));
    EXPECT_TRUE(s.window.Visible(Panel::kPanel2));
    EXPECT_FALSE(s.window.listEnabled);
    EXPECT_EQ(s.window.focus, "Edit1");
    // This text is a valid draw distance, so applying it would show up as a step and a modified
    // scene. The cancel has to throw it away.
    s.window.Text(Field::kEdit1) = "77";
    s.presenter.Run(Command::kDrawDistanceCancel);  // Esc: no change
    EXPECT_FALSE(s.window.Visible(Panel::kPanel2));
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.window.focus, "ListBox1");
    EXPECT_FALSE(s.presenter.Modified());
    EXPECT_FALSE(s.window.canUndo);
    EXPECT_TRUE(s.dialogs.errors.empty());
}

TEST(EditorPanels, RenameCancelKeepsThePrefix) {
    Session s;
    s.OpenNew(MakeScene(SearchNames()));
    s.presenter.Run(Command::kRename);
    EXPECT_TRUE(s.window.Visible(Panel::kPanel1));
    s.window.Text(Field::kRenpref) = "pre_";
    s.presenter.Run(Command::kRenameCancel);
    EXPECT_FALSE(s.window.Visible(Panel::kPanel1));
    EXPECT_TRUE(s.window.listEnabled);
    s.presenter.Run(Command::kRename);
    EXPECT_EQ(s.window.Text(Field::kRenpref), "pre_");
    EXPECT_FALSE(s.presenter.Modified());
}

// ---- export and import

SceneNames OpsNames() {
    // Each category has at least three records, so the export can choose the first, the second and
    // the last as three different rows. None of the names is empty or has a NUL inside, which
    // keeps the expected names and sizes simple.
    SceneNames names;
    names.objects = {"house", "дом", "rock", "tree", "house"};
    names.definitions = {"bridge", "Дерево", "gate"};
    names.initScripts = {"start", "loop", "end"};
    names.uvScrollings = {"water", "lava", "sky"};
    return names;
}

TEST(EditorExport, OneDialogPerSelectedRecordInListOrder) {
    for (const Category category : kCategories) {
        SCOPED_TRACE(static_cast<int>(category));
        Session s;
        const SceneDocument document = MakeScene(OpsNames());
        s.OpenNew(document);
        // The open has used a dialog already. Its call is dropped so that the indices below count
        // the export's dialogs alone.
        s.dialogs.calls.clear();
        s.Click(category);
        const size_t last = s.window.rows - 1;
        // The selection is a sorted set, so the rows come out as 0, 1, last, whatever order they
        // are written in. The answers below go to them in that order.
        s.window.selected = {last, 0, 1};
        const std::vector<std::string> chosen = {s.folder.path("a"), s.folder.path("b"),
                                                 s.folder.path("c")};
        for (const std::string& path : chosen)
            s.dialogs.Answer({path});
        s.presenter.Run(Command::kExport);

        EXPECT_TRUE(s.dialogs.errors.empty());
        // The presenter asked for no more dialogs than there were answers, so no record was
        // offered twice.
        EXPECT_EQ(s.dialogs.unanswered, 0);
        const size_t positions[] = {0, 1, last};
        const std::vector<std::string> names = ExpectedNames(document, category);
        ASSERT_EQ(s.dialogs.calls.size(), 3u);
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(s.dialogs.calls[k].name, "SaveDialog1");
            EXPECT_EQ(s.dialogs.calls[k].kind, FileDialogKind::kSave);
            // The dialog proposes the record's name, while the file is written where the user
            // chose, with ".dnc" added to it.
            EXPECT_EQ(s.dialogs.calls[k].fileName, names[positions[k]]);
            EXPECT_EQ(s.Read(chosen[k] + ".dnc"), ChunkBytes(document, category, positions[k]));
        }
        // Each dialog after the first starts in the folder last used.
        EXPECT_EQ(s.dialogs.calls[0].folder, "");
        EXPECT_EQ(s.dialogs.calls[2].folder, s.folder.root().string());
        EXPECT_TRUE(s.document() == ReadSceneFromBytes(SceneFileBytes(document)));
        EXPECT_EQ(s.window.selected.size(), 3u);
        EXPECT_EQ(s.window.checked, category);
        EXPECT_FALSE(s.presenter.Modified());
    }
}

// A file dialog's state between uses: a cancel keeps the name and folder of the last confirmed
// use and leaves no files behind.
TEST(EditorFileDialog, CancelLeavesNoFilesAndKeepsTheLastChoice) {
    ScriptedDialogs dialogs;
    FileDialog opendnc("opendnc", FileDialogKind::kOpenMany, "dnc files", "*.dnc");
    dialogs.Answer({"/mods/a.dnc", "/mods/b.dnc"});
    ASSERT_TRUE(opendnc.Execute(dialogs));
    // All chosen files are in Files, but FileName keeps only the first of them, and Folder is that
    // one's folder.
    EXPECT_EQ(opendnc.Files, (std::vector<std::string>{"/mods/a.dnc", "/mods/b.dnc"}));
    dialogs.Cancel();
    EXPECT_FALSE(opendnc.Execute(dialogs));
    // The files have to go on a cancel: a caller that looked at them without checking the result
    // would otherwise import the last choice again.
    EXPECT_TRUE(opendnc.Files.empty());
    EXPECT_EQ(opendnc.FileName, "/mods/a.dnc");
    EXPECT_EQ(opendnc.Folder, "/mods");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].fileName, "/mods/a.dnc");
    EXPECT_EQ(dialogs.calls[1].folder, "/mods");
}

TEST(EditorExport, CancelSkipsARecordAndDncIsAlwaysAppended) {
    MemorySettings store;
    Session s(Env::Default(), &store);
    const SceneDocument document = MakeScene(OpsNames());
    s.OpenNew(document);
    s.dialogs.calls.clear();
    // The old file has 5000 bytes of other content. The comparison with the record's bytes below
    // shows that it is replaced as a whole, with nothing of the longer file left at its end.
    s.folder.Write("x.dnc.dnc", std::string(5000, 'z'));  // replaced without a question
    s.window.selected = {0, 1, 3};
    // The extension is added even when the chosen name has it already, so "x.dnc" becomes
    // "x.dnc.dnc".
    s.dialogs.Answer({s.folder.path("x.dnc")});
    // The cancel in the middle concerns only the second selected record, row 1. The export goes on
    // to row 3 and uses the third answer for it.
    s.dialogs.Cancel();
    s.dialogs.Answer({s.folder.path("third")});
    s.presenter.Run(Command::kExport);
    EXPECT_TRUE(s.dialogs.errors.empty());
    ASSERT_EQ(s.dialogs.calls.size(), 3u);
    EXPECT_EQ(s.dialogs.calls[1].fileName, "дом");
    EXPECT_EQ(s.folder.Read("x.dnc.dnc"), ChunkBytes(document, Category::kObjects, 0));
    EXPECT_EQ(s.folder.Read("third.dnc"), ChunkBytes(document, Category::kObjects, 3));
    EXPECT_EQ(s.folder.List(), (std::vector<std::string>{"scene2.bin", "third.dnc", "x.dnc.dnc"}));
    // The name last chosen is the one remembered.
    EXPECT_EQ(store.values["dialogs/SaveDialog1/fileName"], s.folder.path("third"));
}

TEST(EditorExport, NothingToExport) {
    Session s;
    s.presenter.Run(Command::kExport);  // an empty list
    s.OpenNew(MakeScene(OpsNames()));
    s.dialogs.calls.clear();
    s.presenter.Run(Command::kExport);  // nothing selected
    s.presenter.Run(Command::kInitScripts);
    s.window.selected = {3};  // a row the list does not have
    s.presenter.Run(Command::kExport);
    EXPECT_TRUE(s.dialogs.calls.empty());
    EXPECT_TRUE(s.dialogs.errors.empty());
}

TEST(EditorExport, FailureEndsTheExportAndNamesTheFile) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    s.dialogs.calls.clear();
    s.window.selected = {0, 1};
    // The folder does not exist, so creating the file fails after the dialog was confirmed.
    const std::string bad = s.folder.path("no/such/folder/a");
    s.dialogs.Answer({bad});
    s.dialogs.Answer({s.folder.path("b")});
    s.presenter.Run(Command::kExport);
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    // Only the second line of the error is checked: the first depends on what the system says
    // about a missing folder. The path in it carries the added ".dnc", as that is the file that
    // could not be written.
    EXPECT_NE(s.dialogs.errors[0].find("\n" + bad + ".dnc"), std::string::npos);
    // The second answer stays unused. The first failure ends the command, so the second record's
    // dialog is not shown.
    EXPECT_EQ(s.dialogs.calls.size(), 1u);
    EXPECT_EQ(s.folder.List(), std::vector<std::string>{"scene2.bin"});
}

TEST(EditorImport, EndsOnTheObjectsWithTheFilesInTheirOrder) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    s.dialogs.calls.clear();
    const SceneDocument source = MakeScene(3, 2, 2, 2, 5);
    // The files are of three kinds, and none is a definition, though the definitions are shown
    // during the import. What a record becomes is read from the file and does not depend on the
    // checked category.
    s.folder.Write("1.dnc", ChunkBytes(source, Category::kOther, 1));
    s.folder.Write("2.dnc", ChunkBytes(source, Category::kObjects, 2));
    s.folder.Write("3.dnc", ChunkBytes(source, Category::kInitScripts, 0));
    const std::vector<std::string> files = {s.folder.path("1.dnc"), s.folder.path("2.dnc"),
                                            s.folder.path("3.dnc")};
    s.presenter.Run(Command::kDefinitions);
    const SceneDocument before = s.document();
    s.dialogs.Answer(files);
    s.presenter.Run(Command::kImport);

    EXPECT_TRUE(s.dialogs.errors.empty());
    ASSERT_EQ(s.dialogs.calls.size(), 1u);
    EXPECT_EQ(s.dialogs.calls[0].name, "opendnc");
    EXPECT_EQ(s.dialogs.calls[0].kind, FileDialogKind::kOpenMany);
    EXPECT_EQ(s.dialogs.calls[0].filterLabel, "dnc files");
    const SceneDocument& now = s.document();
    EXPECT_TRUE(now.uvScrollings.back() == source.uvScrollings[1]);
    EXPECT_TRUE(now.initScripts.back() == source.initScripts[0]);
    // Only one of the three files holds an object, so the objects grow by one.
    ASSERT_EQ(now.objects.size(), before.objects.size() + 1);
    EXPECT_EQ(now.objects.back().name, source.objects[2].name);
    EXPECT_EQ(std::string(now.objects.back().tail), std::string(source.objects[2].tail));
    size_t added = 0;
    for (const std::string& file : files)
        added += s.Read(file).size();
    // An exchange file is exactly one record's bytes, so the scene's root size grows by the sum of
    // the files' lengths.
    EXPECT_EQ(now.sceneHeader.rootSize, before.sceneHeader.rootSize + added);
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_EQ(s.Rows(), ExpectedNames(now, Category::kObjects));
    EXPECT_EQ(s.window.status, CountText(now.objects.size()));
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
}

// A file that is no exchange file fails the import with its path on the error's second line;
// nothing of the files chosen with it is imported, and there is no step to undo.
TEST(EditorImport, FileOfAnotherKindFailsTheWholeImport) {
    Session s;
    const std::string scene = s.OpenNew(MakeScene(OpsNames()));
    const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
    s.folder.Write("good.dnc", ChunkBytes(source, Category::kObjects, 0));
    s.folder.Write("zeros.dnc", "");
    // The empty file is extended to 2 GiB, 2147483648 bytes that read as zeros. It is below the
    // size limit, so it has to be refused for what it begins with.
    std::filesystem::resize_file(s.folder.path("zeros.dnc"), uint64_t{2} << 30);  // sparse
    s.folder.Write("huge.dnc", ChunkBytes(source, Category::kObjects, 1));
    // This file begins as a proper record but is 5 GiB long, 5368709120 bytes against the
    // 4294967295 allowed. Only its size can be the reason to refuse it.
    std::filesystem::resize_file(s.folder.path("huge.dnc"), uint64_t{5} << 30);
    const std::string good = s.folder.path("good.dnc");
    const std::string zeros = s.folder.path("zeros.dnc");
    const std::string huge = s.folder.path("huge.dnc");
    const std::string too_large =
        "Too large for a scene: an exchange file holds at most 4294967295 bytes";
    // The good file stands once before and once after the bad one, so it is seen that neither
    // position lets it in. The cases share one session, so each has to leave the document as the
    // next one expects it.
    const struct {
        std::vector<std::string> files;
        std::string error;
    } cases[] = {
        {{scene}, "Not an exchange file\n" + scene},
        {{good, scene}, "Not an exchange file\n" + scene},
        {{scene, good}, "Not an exchange file\n" + scene},
        {{good, zeros}, "Not an exchange file\n" + zeros},
        {{good, huge}, too_large + "\n" + huge},
    };
    s.presenter.Run(Command::kDefinitions);
    const SceneDocument before = s.document();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // The errors of the case before are dropped, since the session is the same and the list
        // would hold both.
        s.dialogs.errors.clear();
        s.dialogs.Answer(c.files);
        s.presenter.Run(Command::kImport);
        EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(s.document() == before);
        EXPECT_EQ(s.window.checked, Category::kDefinitions);
        EXPECT_FALSE(s.presenter.Modified());
        EXPECT_FALSE(s.window.canUndo);
        EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    }
    s.dialogs.errors.clear();
    s.dialogs.Cancel();
    s.presenter.Run(Command::kImport);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(s.document() == before);
    EXPECT_EQ(s.window.checked, Category::kDefinitions);
    EXPECT_FALSE(s.presenter.Modified());
}

// A large exchange file shows its reading on the loading panel, which goes again after it.
TEST(EditorImport, LargeFileShowsItsProgress) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    // An object's tail runs to the end of its file, and its size is the file's length.
    const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
    // 9 << 20 appends 9437184 bytes to the record, enough for its reading to be reported in steps.
    // They count as part of the object's tail.
    std::string chunk = ChunkBytes(source, Category::kObjects, 0) + std::string(9 << 20, 'T');
    // The record's size is stored in four bytes from offset 2, lowest byte first. Byte i takes
    // bits 8i to 8i + 7 of the new length, so a length of 0x00900064 would be written as 64 00 90
    // 00. With the old size left in, the record would not match its file.
    for (int i = 0; i < 4; ++i)
        chunk[2 + i] = static_cast<char>((chunk.size() >> (8 * i)) & 0xFF);
    s.folder.Write("big.dnc", chunk);
    s.window.progressSteps.clear();
    const int before = s.window.progress;
    s.dialogs.Answer({s.folder.path("big.dnc")});
    s.presenter.Run(Command::kImport);
    EXPECT_TRUE(s.dialogs.errors.empty());
    ASSERT_GE(s.window.progressSteps.size(), 2u);
    // The entry before the last is the finished reading. The last one puts the bar back where it
    // was before the import.
    EXPECT_EQ(s.window.progressSteps[s.window.progressSteps.size() - 2], 100);
    EXPECT_EQ(s.window.progress, before);
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    EXPECT_EQ(s.document().objects.back().name, source.objects[0].name);
}

TEST(EditorImport, FailureImportsNothingAndNamesTheFailedFile) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
    s.folder.Write("good.dnc", ChunkBytes(source, Category::kDefinitions, 0));
    // One byte is less than even the start of a record needs, so reading it runs past the end of
    // the file.
    s.folder.Write("short.dnc", std::string(1, '\x10'));
    s.folder.Write("later.dnc", ChunkBytes(source, Category::kDefinitions, 1));
    s.presenter.Run(Command::kInitScripts);
    const SceneDocument before = s.document();
    // The failing file stands in the middle: the one before it has been read well, and the one
    // after it would be good too. Neither may end up in the scene.
    s.dialogs.Answer(
        {s.folder.path("good.dnc"), s.folder.path("short.dnc"), s.folder.path("later.dnc")});
    s.presenter.Run(Command::kImport);
    EXPECT_EQ(s.dialogs.errors,
              std::vector<std::string>{"Read beyond end of file\n" + s.folder.path("short.dnc")});
    // The files before the failed one are taken out again: the document, the history and the
    // list are as before the command.
    EXPECT_TRUE(s.document() == before);
    EXPECT_EQ(s.window.checked, Category::kInitScripts);
    EXPECT_FALSE(s.presenter.Modified());
    EXPECT_FALSE(s.window.canUndo);

    // A typed name of a missing file comes back from the dialog and fails on opening.
    s.dialogs.Answer({s.folder.path("typed.dnc")});
    s.presenter.Run(Command::kImport);
    EXPECT_EQ(s.dialogs.errors.back(), "File not found\n" + s.folder.path("typed.dnc"));
}

// ---- rename

TEST(EditorRename, SelectedRecordsOfTheCheckedCategory) {
    struct Case {
        Category category;
        std::string prefix;
        std::string postfix;
    };
    const Case cases[] = {
        {Category::kObjects, "p_", "_s"},    {Category::kDefinitions, "жк", ""},
        {Category::kInitScripts, "", ".v2"}, {Category::kOther, "", ""},
        {Category::kObjects, "€", "Ж"},  // the euro sign is 0x88 in Windows-1251
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix + "|" + c.postfix);
        Session s;
        const SceneDocument document = MakeScene(OpsNames());
        s.OpenNew(document);
        s.Click(c.category);
        // Rows 0 and 1 are selected, so the loop below expects a new name for i < 2 and the old
        // one for the rest, which shows that nothing beside the selection is touched.
        s.window.selected = {1, 0};
        s.presenter.Run(Command::kRename);
        s.window.Text(Field::kRenpref) = c.prefix;
        s.window.Text(Field::kRenpostf) = c.postfix;
        s.presenter.Run(Command::kRenameApply);
        EXPECT_TRUE(s.dialogs.errors.empty());

        const SceneDocument& now = s.document();
        // The expected bytes come from the same code page as the document's, so the growth is
        // counted in stored bytes and not in the UTF-8 bytes of the typed text.
        const std::string pre = EncodeName(c.prefix, NameCodePage::kSystemDefault);
        const std::string post = EncodeName(c.postfix, NameCodePage::kSystemDefault);
        int64_t growth = 0;
        for (size_t i = 0; i < RecordCount(document, c.category); ++i) {
            const std::string old(RecordName(document, c.category, i));
            std::string expected = old;
            if (i < 2) {
                // The stored name ends with a NUL, which has to stay last: it is cut off, the
                // postfix put in its place, and a new one added. "house" with "p_" and "_s" goes
                // from 6 bytes to "p_house_s" with its NUL, 10 bytes, a growth of 4.
                expected = pre + old.substr(0, old.size() - 1) + post + std::string(1, '\0');
                growth += static_cast<int64_t>(expected.size()) - static_cast<int64_t>(old.size());
            }
            EXPECT_EQ(std::string(RecordName(now, c.category, i)), expected);
        }
        // Both sides are signed 64-bit numbers, so that the sum of the differences cannot wrap as
        // the unsigned root size would.
        EXPECT_EQ(static_cast<int64_t>(now.sceneHeader.rootSize),
                  static_cast<int64_t>(document.sceneHeader.rootSize) + growth);
        // A rename ends on the objects whichever category was renamed, and the selection goes with
        // the old list.
        EXPECT_EQ(s.window.checked, Category::kObjects);
        EXPECT_EQ(s.Rows(), ExpectedNames(now, Category::kObjects));
        EXPECT_TRUE(s.window.selected.empty());
        EXPECT_FALSE(s.window.Visible(Panel::kPanel1));
        EXPECT_TRUE(s.window.listEnabled);
        // The case with no prefix and no postfix leaves the names as they are, so its growth is 0
        // and the scene must not count as changed.
        EXPECT_EQ(s.presenter.Modified(), growth != 0);
    }
}

// Text the name code page cannot hold is never written as something else: the rename is
// refused with the error box, nothing is renamed, and the panel stays for the text to be
// corrected.
TEST(EditorRename, TextTheCodePageCannotHoldIsRefused) {
    // Two of the texts are valid UTF-8 but hold a character that the code page lacks, one as a
    // prefix and one as a postfix. The other two are not valid UTF-8: a byte 0xFF, which UTF-8
    // does not use, and the encoded half of a surrogate pair. "ok" before the bad byte shows that
    // a good beginning is not used on its own.
    const std::pair<std::string, std::string> cases[] = {
        {"\xF0\x9F\x98\x80", ""}, {"", "\xE4\xB8\xAD"}, {"ok\xFF", ""}, {"\xED\xA0\x80", ""}};
    for (const auto& [prefix, postfix] : cases) {
        SCOPED_TRACE(prefix + "|" + postfix);
        Session s;
        const SceneDocument document = MakeScene(OpsNames());
        s.OpenNew(document);
        s.window.selected = {0};
        s.presenter.Run(Command::kRename);
        s.window.Text(Field::kRenpref) = prefix;
        s.window.Text(Field::kRenpostf) = postfix;
        s.presenter.Run(Command::kRenameApply);
        ASSERT_EQ(s.dialogs.errors.size(), 1u);
        // Either message will do, as the cases fail for two different reasons.
        EXPECT_TRUE(s.dialogs.errors[0].find("cannot hold the character") != std::string::npos ||
                    s.dialogs.errors[0].find("not valid UTF-8") != std::string::npos)
            << s.dialogs.errors[0];
        EXPECT_TRUE(s.document() == ReadSceneFromBytes(SceneFileBytes(document)));
        EXPECT_TRUE(s.window.Visible(Panel::kPanel1));
        EXPECT_FALSE(s.window.listEnabled);
        EXPECT_FALSE(s.presenter.Modified());
        // Corrected, the same panel renames.
        s.window.Text(Field::kRenpref) = "n_";
        s.window.Text(Field::kRenpostf) = "";
        s.presenter.Run(Command::kRenameApply);
        EXPECT_EQ(s.Rows()[0], "n_" + DecodeName(RecordName(document, Category::kObjects, 0),
                                                 NameCodePage::kSystemDefault));
        EXPECT_FALSE(s.window.Visible(Panel::kPanel1));
    }
}

TEST(EditorRename, NothingSelectedOrBeforeOpenRenamesNothing) {
    Session s;
    s.presenter.Run(Command::kRename);
    s.window.Text(Field::kRenpref) = "x";
    s.presenter.Run(Command::kRenameApply);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_EQ(s.window.rows, 0u);
    // Applying the rename fills the list from the empty collection, so the status shows a 0 and
    // the objects are checked although no scene is open.
    EXPECT_EQ(s.window.status, CountText(0));
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_TRUE(s.window.listEnabled);

    const SceneDocument document = MakeScene(OpsNames());
    s.OpenNew(document);
    s.presenter.Run(Command::kInitScripts);  // three init scripts
    s.window.selected = {3};                 // a row the list does not have
    s.presenter.Run(Command::kRename);
    s.presenter.Run(Command::kRenameApply);
    // The panel is opened again because the first apply closed it, although its only selected row
    // did not exist.
    s.presenter.Run(Command::kRename);
    s.window.selected.clear();
    s.presenter.Run(Command::kRenameApply);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(s.document() == ReadSceneFromBytes(SceneFileBytes(document)));
    EXPECT_EQ(s.window.Text(Field::kRenpref), "x");
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
}

TEST(EditorRename, ManyRecordsCostTheWindowAFixedNumberOfCalls) {
    // A thousand selected records, renamed, then imported files: each command tells the window
    // its title and its list once, not once per record.
    Session s;
    const SceneDocument document = MakeScene(1000, 1, 1, 1);
    s.OpenNew(document);
    for (size_t row = 0; row < 1000; ++row)
        s.window.selected.insert(row);
    // The counters are read after the open, so that its own reset and title are not counted.
    const int resets = s.window.resets;
    const int titles = s.window.titles;
    s.presenter.Run(Command::kRename);
    s.window.Text(Field::kRenpref) = "p_";
    s.presenter.Run(Command::kRenameApply);
    EXPECT_EQ(s.window.resets, resets + 1);
    // The mark of the first change is the one title the rename needs. The import sets the title
    // once more, although the mark is there already.
    EXPECT_EQ(s.window.titles, titles + 1);
    std::vector<std::string> files;
    for (size_t i = 0; i < 20; ++i) {
        const std::string name = std::to_string(i) + ".dnc";
        s.folder.Write(name, ChunkBytes(document, Category::kObjects, i));
        files.push_back(s.folder.path(name));
    }
    s.dialogs.Answer(files);
    s.presenter.Run(Command::kImport);
    EXPECT_EQ(s.window.resets, resets + 2);
    EXPECT_EQ(s.window.titles, titles + 2);
    // The 1000 objects of the scene and the 20 imported ones.
    EXPECT_EQ(s.window.rows, 1020u);
    EXPECT_TRUE(s.dialogs.errors.empty());
}

// ---- draw distance

TEST(EditorDrawDistance, ShownInEdit1) {
    // The stored float is shown with 15 significant digits. The float nearest to 0.1 is
    // 0.100000001490116119..., which gives "0.100000001490116", and the one nearest to 1e20 gives
    // "1.00000002004088E20". A negative zero loses its sign.
    const std::pair<float, std::string> cases[] = {
        {500.0f, "500"},
        {0.1f, "0.100000001490116"},
        {-0.0f, "0"},
        {1e20f, "1.00000002004088E20"},
    };
    for (const auto& [value, text] : cases) {
        Session s;
        SceneDocument document = MakeScene(OpsNames());
        SetDrawDistance(document.sceneHeader, value);
        s.OpenNew(document);
        // A text left in the field must not survive: the command writes the scene's value over it.
        s.window.Text(Field::kEdit1) = "typed";
        s.presenter.Run(Command::kDrawDistance);
        EXPECT_TRUE(s.window.Visible(Panel::kPanel2));
        EXPECT_FALSE(s.window.listEnabled);
        EXPECT_EQ(s.window.Text(Field::kEdit1), text);
    }
}

TEST(EditorDrawDistance, StoredAndSaved) {
    Session s;
    s.presenter.Run(Command::kDrawDistance);  // before any open the header is all zero
    EXPECT_EQ(s.window.Text(Field::kEdit1), "0");
    const std::string path = s.OpenNew(MakeScene(OpsNames()));
    s.presenter.Run(Command::kDrawDistance);
    // Blanks around the number are ignored and an exponent is accepted: 12.5e1 is 125.
    s.window.Text(Field::kEdit1) = "  12.5e1 ";
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_EQ(DrawDistance(s.document().sceneHeader), 125.0f);
    EXPECT_FALSE(s.window.Visible(Panel::kPanel2));
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    // The same value again is no change.
    s.presenter.Run(Command::kDrawDistance);
    // The panel shows the value just saved and applies it untouched, so the title has to stay
    // without its mark.
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
}

TEST(EditorDrawDistance, InvalidTextLeavesPanel2UpForCorrection) {
    // The message quotes the text as typed, blanks included. "12,5" is refused because the
    // separator is "." unless it has been set otherwise. 1e39 is a proper number but lies above
    // the largest float, about 3.4e38, so it gets a message of its own.
    const std::pair<std::string, std::string> cases[] = {
        {" abc ", "' abc ' is not a valid floating point value"},
        {"12,5", "'12,5' is not a valid floating point value"},
        {"", "'' is not a valid floating point value"},
        {"пять", "'пять' is not a valid floating point value"},
        {"1e39", "Floating point overflow"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        Session s;
        s.OpenNew(MakeScene(OpsNames()));
        const float before = DrawDistance(s.document().sceneHeader);
        s.presenter.Run(Command::kDrawDistance);
        s.window.Text(Field::kEdit1) = text;
        s.presenter.Run(Command::kDrawDistanceApply);
        EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{error});
        EXPECT_TRUE(s.window.Visible(Panel::kPanel2));
        EXPECT_FALSE(s.window.listEnabled);
        EXPECT_EQ(s.window.Text(Field::kEdit1), text);
        EXPECT_EQ(DrawDistance(s.document().sceneHeader), before);
        // The panel is still up, so the correction goes straight into the field. Sending the draw
        // distance command again would first put the old value back.
        s.window.Text(Field::kEdit1) = "7";
        s.presenter.Run(Command::kDrawDistanceApply);
        EXPECT_EQ(s.dialogs.errors.size(), 1u);
        EXPECT_EQ(DrawDistance(s.document().sceneHeader), 7.0f);
        EXPECT_FALSE(s.window.Visible(Panel::kPanel2));
        EXPECT_TRUE(s.window.listEnabled);
    }
}

TEST(EditorDrawDistance, TheLocalesSeparator) {
    // Only a separator of one plain character is taken over. An empty text, two characters, or a
    // character of several bytes in UTF-8 fall back to the point.
    const std::pair<std::string, char> separators[] = {
        {",", ','}, {".", '.'}, {"", '.'}, {"٫", '.'}, {",,", '.'}};
    for (const auto& [given, used] : separators) {
        Session s;
        s.presenter.SetDecimalSeparator(given);
        EXPECT_EQ(s.presenter.DecimalSeparator(), used) << given;
    }
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    s.presenter.SetDecimalSeparator(",");
    // The separator counts in both directions: the comma is read here and shown again in the field
    // on the next command.
    s.TypeDrawDistance("-250,75");
    s.presenter.Run(Command::kDrawDistance);
    EXPECT_EQ(s.window.Text(Field::kEdit1), "-250,75");
    s.window.Text(Field::kEdit1) = "12,5";
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_EQ(DrawDistance(s.document().sceneHeader), 12.5f);
    s.presenter.Run(Command::kDrawDistance);
    // With a comma set, the point is no longer accepted beside it, so the same text means one
    // thing or nothing.
    s.window.Text(Field::kEdit1) = "12.5";
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_EQ(s.dialogs.errors,
              std::vector<std::string>{"'12.5' is not a valid floating point value"});
}

// ---- keeping the user's work

// Opens a scene and changes its draw distance to 777 through the menu and the panel.
std::string OpenAndChange(Session& s) {
    const std::string path = s.OpenNew(MakeScene(OpsNames()));
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "777";
    s.presenter.Run(Command::kDrawDistanceApply);
    // The helper checks the mark itself, so the tests that build on it can take an unsaved change
    // for granted.
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    return path;
}

TEST(EditorUnsaved, CloseAsksOnlyWithChangesAndDoesWhatTheAnswerSays) {
    {
        Session s;
        EXPECT_TRUE(s.presenter.CloseRequested());
        s.OpenNew(MakeScene(OpsNames()));
        EXPECT_TRUE(s.presenter.CloseRequested());
        EXPECT_TRUE(s.dialogs.questions.empty());
    }
    struct Case {
        // The fourth case is the one that protects the user's work: the answer is to save, the
        // save fails, and the window must then stay open with the changes still in it.
        UnsavedChoice choice;
        bool failSave;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {UnsavedChoice::kCancel, false, false, false},
        {UnsavedChoice::kDiscard, false, true, false},
        {UnsavedChoice::kSave, false, true, true},
        {UnsavedChoice::kSave, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.choice));
        ErrorEnv env(Env::Default());
        Session s(&env);
        const std::string path = OpenAndChange(s);
        const std::string original = s.Read(path);
        // The failure is armed only after the scene was opened and changed, so the next
        // replacement is the one made by the save on closing.
        if (c.failSave)
            env.FailNth(FaultOp::kReplace, 1, kAccessDenied);
        s.dialogs.AnswerUnsaved(c.choice);
        EXPECT_EQ(s.presenter.CloseRequested(), c.closes);
        EXPECT_EQ(s.dialogs.questions,
                  std::vector<std::string>{"Сохранить изменения в файле «scene2.bin»?"});
        EXPECT_EQ(s.dialogs.errors.size(), c.failSave ? 1u : 0u);
        if (c.saved) {
            EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
            EXPECT_EQ(DrawDistance(ReadSceneFromBytes(s.Read(path)).sceneHeader), 777.0f);
        } else {
            EXPECT_EQ(s.Read(path), original);
        }
        // Discarding lets the window close but does not pretend that the document was saved: it
        // still counts as modified. Only a save that succeeded clears that.
        EXPECT_EQ(s.presenter.Modified(), !c.saved);
    }
}

TEST(EditorUnsaved, OpeningAnotherSceneAsksFirst) {
    const UnsavedChoice choices[] = {UnsavedChoice::kCancel, UnsavedChoice::kDiscard,
                                     UnsavedChoice::kSave};
    for (const UnsavedChoice choice : choices) {
        SCOPED_TRACE(static_cast<int>(choice));
        Session s;
        const std::string path = OpenAndChange(s);
        const std::string original = s.Read(path);
        const std::string other = s.WriteScene(MakeScene(2, 1, 1, 1, 9), "other.bin");
        s.dialogs.AnswerUnsaved(choice);
        s.Open(other);
        EXPECT_EQ(s.dialogs.questions.size(), 1u);
        EXPECT_TRUE(s.dialogs.errors.empty());
        const bool opened = choice != UnsavedChoice::kCancel;
        EXPECT_EQ(s.presenter.document().path(), opened ? other : path);
        EXPECT_EQ(s.window.title, opened ? "other.bin — Velmoran" : "*scene2.bin — Velmoran");
        // The first scene's file changes in the one case where the answer was to save. Cancelled
        // or discarded, it has to hold its original bytes.
        EXPECT_EQ(s.Read(path) == original, choice != UnsavedChoice::kSave);
    }
}

TEST(EditorUnsaved, SaveAsksBeforeOverwritingAFileChangedOnDisk) {
    Session s;
    const std::string path = OpenAndChange(s);
    const std::string theirs = SceneFileBytes(MakeScene(2, 1, 1, 1, 9));
    // The write goes past the editor, as another program's would, while the scene is open and
    // changed.
    s.folder.Write("scene2.bin", theirs);
    s.dialogs.AnswerOverwrite(false);
    s.presenter.Run(Command::kSave);
    ASSERT_EQ(s.dialogs.questions.size(), 1u);
    EXPECT_EQ(s.dialogs.questions[0],
              "Файл «scene2.bin» изменён на диске после открытия. Перезаписать его?");
    EXPECT_EQ(s.dialogs.confirmButtons, std::vector<std::string>{"Перезаписать"});
    // The refusal leaves the other program's version on disk and the user's changes in the editor,
    // so neither is lost by saying no.
    EXPECT_EQ(s.Read(path), theirs);
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.window.status, CountText(5));
    EXPECT_TRUE(s.presenter.Modified());
    s.dialogs.AnswerOverwrite(true);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
    EXPECT_FALSE(s.presenter.Modified());
    EXPECT_TRUE(s.dialogs.errors.empty());
    // After its own save the file is the editor's again: no question.
    s.presenter.Run(Command::kSave);
    // The two questions are those of the first two saves. The third asks nothing, because the
    // editor takes note of the file as it wrote it.
    EXPECT_EQ(s.dialogs.questions.size(), 2u);
}

// A program that takes no lock changes the file again while the question waits: the editor
// looks once more after the answer and asks again before replacing that change.
TEST(EditorUnsaved, SaveAsksAgainWhenTheFileChangedWhileItAsked) {
    for (bool second_answer : {false, true}) {
        SCOPED_TRACE(second_answer ? "overwrite twice" : "keep theirs the second time");
        Session s;
        const std::string path = OpenAndChange(s);
        s.folder.Write("scene2.bin", SceneFileBytes(MakeScene(2, 1, 1, 1, 9)));
        const std::string later = SceneFileBytes(MakeScene(3, 1, 1, 1, 7));
        s.dialogs.duringOverwriteQuestion = [&] {
            // The question being shown is already in the list, so the size is 1 during the first
            // one. Without this condition the file would change under each question, and the
            // second answer could no longer settle the matter.
            if (s.dialogs.questions.size() == 1)
                s.folder.Write("scene2.bin", later);
        };
        // This answer covers only the version that was on disk when it was asked. The file has
        // changed since, so the second answer decides which content stays.
        s.dialogs.AnswerOverwrite(true);
        s.dialogs.AnswerOverwrite(second_answer);
        s.presenter.Run(Command::kSave);
        EXPECT_EQ(s.dialogs.questions.size(), 2u);
        EXPECT_EQ(s.Read(path), second_answer ? SceneFileBytes(s.document()) : later);
        EXPECT_EQ(s.presenter.Modified(), !second_answer);
        EXPECT_TRUE(s.dialogs.errors.empty());
    }
}

// ---- saving beside other programs: the scene's lock

// Another program (the tool, another editor) holds the scene's lock: the save waits on the
// loading panel, taking no other command meanwhile, then looks at the file and asks.
TEST(EditorSaveLock, SaveWaitsForTheLockThenAsksAboutTheirChange) {
    Session s;
    const std::string path = OpenAndChange(s);
    // A second handle on the same file plays the other program. Its exclusive lock makes the
    // editor's attempt fail until the handle goes.
    auto holder = Env::Default()->Open(path, OpenMode::kReadOnly);
    holder->Lock(LockMode::kExclusive);
    const std::string theirs = SceneFileBytes(MakeScene(2, 1, 1, 1, 9));
    s.window.duringWait = [&](int wait) {
        // Commands that arrive meanwhile do nothing; the window stays open.
        s.presenter.Run(Command::kRename);
        EXPECT_FALSE(s.presenter.CloseRequested());
        // They write before they let go, so the editor gets the lock only with their change in
        // place, and has to find it when it looks at the file.
        if (wait == 3) {  // they save and let go
            s.folder.Write("scene2.bin", theirs);
            // Destroying the file object gives the lock back with it.
            holder.reset();
        }
    };
    s.dialogs.AnswerOverwrite(false);
    s.presenter.Run(Command::kSave);
    // Two waits pass with the lock held, and it is given back during the third, so the next
    // attempt succeeds and there is no fourth.
    EXPECT_EQ(s.window.waits, 3);
    EXPECT_TRUE(s.window.waitedWithPanel);
    EXPECT_NE(s.window.waitNote.find("«scene2.bin» занят другой программой"), std::string::npos);
    ASSERT_EQ(s.dialogs.questions.size(), 1u);
    EXPECT_NE(s.dialogs.questions[0].find("изменён на диске"), std::string::npos);
    EXPECT_EQ(s.Read(path), theirs);
    EXPECT_TRUE(s.presenter.Modified());
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    // The rename sent during the wait must not have been put off until afterwards either, so its
    // panel is still closed.
    EXPECT_FALSE(s.window.Visible(Panel::kPanel1));
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_TRUE(s.dialogs.errors.empty());
    // The save let the lock go: another program gets it at once.
    EXPECT_TRUE(Env::Default()->Open(path, OpenMode::kReadOnly)->TryLock(LockMode::kExclusive));
}

TEST(EditorSaveLock, GivingUpTheWaitWritesNothingAndKeepsTheChanges) {
    Session s;
    const std::string path = OpenAndChange(s);
    const std::string before = s.Read(path);
    auto holder = Env::Default()->Open(path, OpenMode::kReadOnly);
    holder->Lock(LockMode::kExclusive);
    // The fake window gives up at the second wait, as a user would who does not want to wait any
    // longer.
    s.window.giveUpAt = 2;
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.window.waits, 2);
    EXPECT_EQ(s.Read(path), before);
    EXPECT_TRUE(s.presenter.Modified());
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    EXPECT_TRUE(s.dialogs.questions.empty());
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
    EXPECT_TRUE(s.window.listEnabled);
    EXPECT_EQ(s.window.focus, "ListBox1");  // back from the way to give up
    // Once they let go, the save goes through without a wait.
    holder.reset();
    s.presenter.Run(Command::kSave);
    // The count is still that of the first save, so this one got the lock at its first attempt.
    EXPECT_EQ(s.window.waits, 2);
    EXPECT_EQ(s.window.status, "Save complete.");
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
}

// A lock that cannot be taken, a file gone from disk, and a failed save: none claims a save.
TEST(EditorSaveLock, FailuresAroundTheSaveClaimNoSave) {
    ErrorEnv env(Env::Default());
    Session s(&env);
    const std::string path = OpenAndChange(s);
    // A first save that succeeds puts its message into the status. The failures below have
    // something to claim wrongly only because of it.
    s.presenter.Run(Command::kSave);
    ASSERT_EQ(s.window.status, "Save complete.");
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "778";
    s.presenter.Run(Command::kDrawDistanceApply);
    const std::string saved = s.Read(path);

    // The lock itself reports a device error here, which is not the same as being held by another
    // program: there is nothing to wait for, so the save ends with an error box.
    env.FailNth(FaultOp::kLock, 1, kDeviceError);
    s.presenter.Run(Command::kSave);
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_EQ(s.dialogs.errors[0], "I/O error 1117\n" + path);
    EXPECT_EQ(s.window.status, CountText(5));  // no longer the earlier save's "Save complete."
    EXPECT_EQ(s.Read(path), saved);
    EXPECT_TRUE(s.presenter.Modified());

    env.FailNth(FaultOp::kReplace, 1, kDiskFull);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.dialogs.errors.size(), 2u);
    EXPECT_EQ(s.window.status, CountText(5));
    // The disk is full at the moment of replacing, and the earlier save's bytes are still there in
    // full.
    EXPECT_EQ(s.Read(path), saved);
    env.Clear();

#ifndef _WIN32
    // A scene removed from disk is asked about as such; saving makes it anew. (Windows keeps
    // the name of a removed file while the editor holds it open.)
    std::filesystem::remove(path);
    s.dialogs.AnswerOverwrite(false);
    s.presenter.Run(Command::kSave);
    ASSERT_EQ(s.dialogs.questions.size(), 1u);
    EXPECT_EQ(s.dialogs.questions[0],
              "Файл «scene2.bin» удалён с диска после открытия. Сохранить его заново?");
    EXPECT_EQ(s.dialogs.confirmButtons, std::vector<std::string>{"Сохранить"});
    // Declining must not create the file either. It comes back only after the second question is
    // answered with yes.
    EXPECT_FALSE(std::filesystem::exists(path));
    s.dialogs.AnswerOverwrite(true);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.Read(path), SceneFileBytes(s.document()));
    EXPECT_EQ(s.window.status, "Save complete.");
    EXPECT_FALSE(s.presenter.Modified());
#endif
}

#ifdef VELMORAN_CLI
// The editor's save and the tool's import on one scene at nearly the same moment, in two
// processes, many times over with the timing shifted each round: neither change is lost
// silently. Either the editor saved first and the import came after it, or the import came
// first and the editor, seeing it, asked before overwriting (here: no). The rounds
// (VELMORAN_LOCK_ROUNDS, default 6) can be raised for a stress run, with a scene of
// VELMORAN_LOCK_OBJECTS objects (a save that takes a while) and the two starts spread over
// VELMORAN_LOCK_SPREAD_MS (default 30).
TEST(EditorSaveLock, EditorSaveAndToolImportAtOnceLoseNeitherChange) {
    // atoi gives 0 for a text that is no number. For the objects that means the small standard
    // scene, and for the rounds that none is run.
    const auto setting = [](const char* name, int otherwise) {
        const char* text = std::getenv(name);
        return text ? std::atoi(text) : otherwise;
    };
    const int rounds = setting("VELMORAN_LOCK_ROUNDS", 6);
    const int objectCount = setting("VELMORAN_LOCK_OBJECTS", 0);
    // At least 1 keeps the remainder below from dividing by 0. The factor turns milliseconds into
    // the microseconds that usleep takes, so the default of 30 gives 30000.
    const int spread = std::max(setting("VELMORAN_LOCK_SPREAD_MS", 30), 1) * 1000;
    const SceneDocument scene =
        objectCount > 0 ? MakeScene(objectCount, 1, 1, 1, 9) : MakeScene(OpsNames());
    const std::string sceneBytes = SceneFileBytes(scene);
    const SceneDocument source = MakeScene(1, 1, 1, 1, 5);
    // The seed is fixed, so the delays are the same in each run. What order the two processes then
    // come in still depends on the machine.
    std::mt19937 random(12345);
    int editorFirst = 0;
    int toolFirst = 0;
    int editorWaited = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        Session s;
        s.folder.Write("o1.dnc", ChunkBytes(source, Category::kObjects, 0));
        s.folder.Write("scene2.bin", sceneBytes);
        const std::string path = s.folder.path("scene2.bin");
        s.Open(path);
        // Counted before the tool starts, as this number plus one is what the disk has to hold at
        // the end.
        const size_t objects = RecordCount(s.document(), Category::kObjects);
        s.presenter.Run(Command::kDrawDistance);
        s.window.Text(Field::kEdit1) = "1234";
        s.presenter.Run(Command::kDrawDistanceApply);
        // The fake window does not wait by itself. Without the pause the save would try for the
        // lock over and over while the tool is still at work.
        s.window.duringWait = [](int) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // The answer is needed only if the tool was first. When the editor was, it stays unused.
        s.dialogs.AnswerOverwrite(false);

        // Each side gets its own delay from 0 up to just under the spread, so that sometimes one
        // and sometimes the other begins first.
        const int toolDelay = static_cast<int>(random() % spread);
        const int editorDelay = static_cast<int>(random() % spread);
        // execv wants pointers to characters it might change, so the arguments are strings of
        // their own and not literals. They are built before the fork, which leaves the child only
        // a few system calls to make.
        std::string cli = VELMORAN_CLI;
        std::string command = "import";
        std::string dnc = s.folder.path("o1.dnc");
        std::string scenePath = path;
        char* argv[] = {cli.data(), command.data(), scenePath.data(), dnc.data(), nullptr};
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The tool's normal output goes to the null device, so it does not mix with the
            // test's. Its error output is left as it is.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            usleep(static_cast<useconds_t>(toolDelay));
            execv(argv[0], argv);
            // This is reached only if the tool could not be started. _exit ends the child without
            // running the test program's cleanup a second time, and 127 makes the status check in
            // the parent fail.
            _exit(127);
        }
        usleep(static_cast<useconds_t>(editorDelay));
        s.presenter.Run(Command::kSave);
        int status = 0;
        // The tool has to be finished before the file is read. Otherwise a round in which the
        // editor saved first might be judged before the import arrived.
        waitpid(child, &status, 0);
        // The exit code has a meaning only for a process that ended by itself and not through a
        // signal, so this is checked first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(s.dialogs.errors.empty());

        if (s.window.waits > 0)
            ++editorWaited;
        const SceneDocument onDisk = ReadSceneFromBytes(s.Read(path));
        // The import is always there: the editor never overwrote it unasked.
        EXPECT_EQ(RecordCount(onDisk, Category::kObjects), objects + 1);
        // The status tells the order. "Save complete." means that the editor replaced the file
        // before the import; anything else means that it found the import there and was told not
        // to overwrite it.
        if (s.window.status == "Save complete.") {
            ++editorFirst;
            EXPECT_TRUE(s.dialogs.questions.empty());
            // The tool read the scene after the editor had saved it, so its result has to hold the
            // editor's draw distance beside the imported object.
            EXPECT_EQ(DrawDistance(onDisk.sceneHeader), 1234.0f);
            EXPECT_FALSE(s.presenter.Modified());
        } else {
            ++toolFirst;
            EXPECT_EQ(s.dialogs.questions.size(), 1u);
            EXPECT_TRUE(s.presenter.Modified());  // the editor's change is still there to save
        }
    }
    // How often each order came up is printed and not checked, since it depends on timing. The
    // first two numbers add up to the rounds, and a run in which one of them is 0 has tried only
    // one side.
    std::printf("editor saved first: %d, the tool imported first: %d, the editor waited: %d\n",
                editorFirst, toolFirst, editorWaited);
}
#endif

TEST(EditorUnsaved, TitleFollowsEveryKindOfChange) {
    Session s;
    EXPECT_EQ(s.window.title, "Velmoran");
    // Changes before any open make no "*": there is no scene to save them into.
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "5";
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_EQ(s.window.title, "Velmoran");
    EXPECT_FALSE(s.presenter.Modified());

    const SceneDocument source = MakeScene(1, 1, 1, 1, 5);
    s.folder.Write("one.dnc", ChunkBytes(source, Category::kDefinitions, 0));
    s.OpenNew(MakeScene(OpsNames()));
    s.dialogs.Answer({s.folder.path("one.dnc")});
    s.presenter.Run(Command::kImport);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    // The rename needs a selected row, and the import has refilled the list since the scene was
    // opened.
    s.window.selected = {0};
    s.presenter.Run(Command::kRename);
    s.window.Text(Field::kRenpref) = "n_";
    s.presenter.Run(Command::kRenameApply);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    EXPECT_EQ(s.window.fullPath, s.folder.path("scene2.bin"));
}

TEST(EditorDrop, SceneOpensAfterAskingAndExchangeFilesImportInOrder) {
    Session s;
    const std::string path = OpenAndChange(s);
    const std::string other = s.WriteScene(MakeScene(2, 1, 1, 1, 9), "other.bin");
    s.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    s.presenter.FilesDropped({other});
    EXPECT_EQ(s.presenter.document().path(), path);
    s.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
    s.presenter.FilesDropped({other});
    EXPECT_EQ(s.presenter.document().path(), other);
    // A dropped scene counts like one chosen in the dialog, which therefore offers it next time.
    EXPECT_EQ(s.PeekDialog(Command::kOpenScene).fileName, other);
    EXPECT_EQ(s.dialogs.questions.size(), 2u);

    const SceneDocument source = MakeScene(3, 1, 1, 1, 5);
    s.folder.Write("b.dnc", ChunkBytes(source, Category::kObjects, 2));
    // The extension is recognised in capitals too. The files are dropped as b, a, and the records
    // have to arrive in that order and not sorted by name.
    s.folder.Write("a.DNC", ChunkBytes(source, Category::kObjects, 0));
    const size_t objects = s.document().objects.size();
    s.presenter.FilesDropped({s.folder.path("b.dnc"), s.folder.path("a.DNC")});
    ASSERT_EQ(s.document().objects.size(), objects + 2);
    EXPECT_TRUE(s.document().objects[objects] == source.objects[2]);
    EXPECT_TRUE(s.document().objects[objects + 1] == source.objects[0]);
    EXPECT_EQ(s.window.rows, objects + 2);

    // A scene and exchange files at once: which was meant cannot be told, so nothing happens.
    s.presenter.FilesDropped({s.folder.path("b.dnc"), path});
    EXPECT_EQ(s.document().objects.size(), objects + 2);
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_TRUE(s.dialogs.calls.size() == 1u);  // only the first open used the dialog
}

TEST(EditorDrop, ExchangeFilesWithoutASceneAskForTheSceneFirst) {
    // Dropped on the empty window or given at start (a double-click on a ".dnc"): the scene
    // dialog comes first, a cancel imports nothing, a chosen scene takes the records.
    for (const bool atStart : {false, true}) {
        for (const bool chooseScene : {false, true}) {
            SCOPED_TRACE(std::string(atStart ? "at start" : "dropped") +
                         (chooseScene ? ", scene chosen" : ", cancelled"));
            Session s;
            const SceneDocument scene = MakeScene(2, 1, 1, 1, 3);
            const std::string path = s.WriteScene(scene);
            const SceneDocument source = MakeScene(3, 1, 1, 1, 5);
            s.folder.Write("a.dnc", ChunkBytes(source, Category::kObjects, 1));
            // In the other rounds no answer is waiting, so the scene dialog is cancelled.
            if (chooseScene)
                s.dialogs.Answer({path});
            if (atStart)
                s.presenter.OpenAtStart(s.folder.path("a.dnc"));
            else
                s.presenter.FilesDropped({s.folder.path("a.dnc")});
            EXPECT_TRUE(s.dialogs.errors.empty());
            ASSERT_EQ(s.dialogs.calls.size(), 1u);
            EXPECT_EQ(s.dialogs.calls[0].name, "sceneopen");
            // The dialog starts beside the exchange file, where the scene it belongs to is likely
            // to lie.
            EXPECT_EQ(s.dialogs.calls[0].folder, s.folder.root());
            // The title says which file's records the scene chosen receives.
            EXPECT_EQ(s.dialogs.calls[0].title, "Сцена, в которую импортировать «a.dnc»");
            EXPECT_EQ(s.Read(path), SceneFileBytes(scene));  // imported, not saved
            if (!chooseScene) {
                ExpectFreshStart(s.window, s.presenter);
                continue;
            }
            EXPECT_EQ(s.presenter.document().path(), path);
            ASSERT_EQ(s.document().objects.size(), scene.objects.size() + 1);
            EXPECT_TRUE(s.document().objects.back() == source.objects[1]);
            EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
            // The import made on the way in is an ordinary step: it can be undone, and the scene
            // file stays as it was until it is saved.
            EXPECT_TRUE(s.window.canUndo);
        }
    }
}

TEST(EditorKeys, ShortcutsReachTheirCommands) {
    Session s;
    const std::string path = s.WriteScene(MakeScene(OpsNames()));
    s.dialogs.Answer({path});
    s.presenter.Run(Command::kOpenScene);
    EXPECT_EQ(s.presenter.document().path(), path);
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "9";
    s.presenter.Run(Command::kDrawDistanceApply);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.window.status, "Save complete.");
    EXPECT_EQ(DrawDistance(ReadSceneFromBytes(s.Read(path)).sceneHeader), 9.0f);
    s.presenter.Run(Command::kFind);
    EXPECT_EQ(s.window.focus, "find");
}

// ---- undo and redo

// Opens a scene without a UV-scrolling section and changes it in every way, one step each: an
// import of three files (one of them a UV-scrolling record, which gives the scene its section),
// a rename of two definitions, a draw distance and a rename of all objects. Returns the saved
// bytes before the first step and after each.
std::vector<std::string> OpenAndChangeInEveryWay(Session& s) {
    SceneNames names = OpsNames();
    names.uvScrollings.clear();
    // Without the section, the import of a UV-scrolling record has to create it, and the undo has
    // to take it away again. Clearing the names alone would not say that the section is missing.
    names.uvSection = false;
    s.OpenNew(MakeScene(names));
    const SceneDocument source = MakeScene(3, 2, 2, 2, 5);
    s.folder.Write("1.dnc", ChunkBytes(source, Category::kObjects, 2));
    s.folder.Write("2.dnc", ChunkBytes(source, Category::kOther, 1));
    s.folder.Write("3.dnc", ChunkBytes(source, Category::kObjects, 0));
    // The entry at index k is the document after k steps, so four steps give five entries. Tests
    // that compare positions in the history rely on this numbering.
    std::vector<std::string> states = {SceneFileBytes(s.document())};
    s.dialogs.Answer({s.folder.path("1.dnc"), s.folder.path("2.dnc"), s.folder.path("3.dnc")});
    s.presenter.Run(Command::kImport);
    states.push_back(SceneFileBytes(s.document()));
    s.presenter.Run(Command::kDefinitions);
    // Rows 0 and 2 leave a gap, so an undo that treated the renamed records as one run would be
    // found out.
    s.window.selected = {0, 2};
    s.presenter.Run(Command::kRename);
    s.window.Text(Field::kRenpref) = "new_";
    s.presenter.Run(Command::kRenameApply);
    states.push_back(SceneFileBytes(s.document()));
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "123.5";
    s.presenter.Run(Command::kDrawDistanceApply);
    states.push_back(SceneFileBytes(s.document()));
    s.window.selected.clear();
    // The rename before has brought the list back to the objects, so these rows are all the
    // objects, the two imported ones among them.
    for (size_t row = 0; row < s.window.rows; ++row)
        s.window.selected.insert(row);
    s.presenter.Run(Command::kRename);
    // The panel keeps the prefix used last, "new_", so it has to be emptied or the objects would
    // get it too.
    s.window.Text(Field::kRenpref) = "";
    s.window.Text(Field::kRenpostf) = "_v2";
    s.presenter.Run(Command::kRenameApply);
    states.push_back(SceneFileBytes(s.document()));
    EXPECT_EQ(s.dialogs.errors, std::vector<std::string>{});
    return states;
}

TEST(EditorUndo, EveryStepGoesBackAndForthToTheExactBytes) {
    Session s;
    const std::vector<std::string> states = OpenAndChangeInEveryWay(s);
    const std::string path = s.folder.path("scene2.bin");
    const std::string opened = s.Read(path);
    // The bytes made from the document are the same as the file's. The comparisons below can
    // therefore be read as comparisons with what a save would write.
    ASSERT_EQ(states.front(), opened);
    // The name at index k belongs to the step that leads from state k to state k + 1, which is why
    // the loop looks at step - 1 for both undo and redo.
    const char* const names[] = {"импорт", "переименование", "дальность прорисовки",
                                 "переименование"};
    for (size_t step = states.size() - 1; step > 0; --step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(s.window.undo, std::string("Отменить: ") + names[step - 1]);
        EXPECT_TRUE(s.window.canUndo);
        s.presenter.Run(Command::kUndo);
        EXPECT_EQ(SceneFileBytes(s.document()), states[step - 1]);
        EXPECT_EQ(s.window.redo, std::string("Повторить: ") + names[step - 1]);
        EXPECT_TRUE(s.window.canRedo);
        // Only the state as opened matches the file, and that is reached at step 1.
        EXPECT_EQ(s.window.title, step == 1 ? "scene2.bin — Velmoran" : "*scene2.bin — Velmoran");
    }
    EXPECT_EQ(s.window.undo, "Отменить");
    EXPECT_FALSE(s.window.canUndo);
    s.presenter.Run(Command::kUndo);  // nothing left: nothing happens
    // The section came with the imported record and has to go with it. An empty one left behind
    // would make the saved file differ from the one opened.
    EXPECT_FALSE(s.document().hadUvScrollingSection);
    // The save in the middle of the history must not end it: all four steps can still be redone
    // from here.
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.Read(path), opened);

    for (size_t step = 1; step < states.size(); ++step) {
        s.presenter.Run(Command::kRedo);
        EXPECT_EQ(SceneFileBytes(s.document()), states[step]);
        EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    }
    EXPECT_EQ(s.window.redo, "Повторить");
    EXPECT_FALSE(s.window.canRedo);
    s.presenter.Run(Command::kSave);
    EXPECT_EQ(s.Read(path), states.back());
    EXPECT_TRUE(s.dialogs.errors.empty());
}

TEST(EditorUndo, TheListShowsTheStepsCategoryWithItsRecordsSelected) {
    Session s;
    OpenAndChangeInEveryWay(s);
    const int resets = s.window.resets;
    s.presenter.Run(Command::kUndo);  // the rename of all objects
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_EQ(s.Rows(), ExpectedNames(s.document(), Category::kObjects));
    // The undone rename touched all the objects, so all of them are selected, and the list is
    // scrolled to the first.
    EXPECT_EQ(s.window.selected.size(), s.window.rows);
    EXPECT_EQ(s.window.shownRow, 0u);
    s.presenter.Run(Command::kUndo);  // the draw distance: the list stays
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_EQ(s.window.selected.size(), s.window.rows);
    s.presenter.Run(Command::kUndo);  // the rename of definitions 0 and 2
    EXPECT_EQ(s.window.checked, Category::kDefinitions);
    EXPECT_EQ(s.presenter.CheckedCategory(), Category::kDefinitions);
    EXPECT_EQ(s.Rows(), ExpectedNames(s.document(), Category::kDefinitions));
    EXPECT_EQ(s.window.selected, (std::set<size_t>{0, 2}));
    EXPECT_EQ(s.window.shownRow, 0u);
    EXPECT_EQ(s.window.status, CountText(3));
    s.presenter.Run(Command::kUndo);  // the import: its first record was an object
    EXPECT_EQ(s.window.checked, Category::kObjects);
    EXPECT_EQ(s.window.status, CountText(5));
    EXPECT_TRUE(s.window.selected.empty());
    // The import's records are gone after its undo, so there is nothing to select. The two stood
    // at rows 5 and 6, and the list is scrolled to row 4, the nearest one left.
    EXPECT_EQ(s.window.shownRow, 4u);
    s.presenter.Run(Command::kRedo);
    EXPECT_EQ(s.window.selected, (std::set<size_t>{5, 6}));
    EXPECT_EQ(s.window.shownRow, 5u);
    EXPECT_EQ(s.window.status, CountText(7));
    // One list reset per command and one selection, however many records a step touched.
    EXPECT_EQ(s.window.resets, resets + 4);
    EXPECT_EQ(s.window.selections, 3);
    // The search box and the category clicks act on what is shown now.
    s.presenter.Run(Command::kObjects);  // already checked: nothing
    EXPECT_EQ(s.window.selected.size(), 2u);
}

TEST(EditorUndo, TheSavedStateFollowsTheHistory) {
    Session s;
    const std::vector<std::string> states = OpenAndChangeInEveryWay(s);
    s.presenter.Run(Command::kUndo);
    s.presenter.Run(Command::kUndo);
    // Two of the four steps are undone, so the file now holds states[2], and the saved state lies
    // in the middle of the history.
    s.presenter.Run(Command::kSave);  // saved after two steps
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    EXPECT_FALSE(s.presenter.Modified());
    s.presenter.Run(Command::kUndo);  // undo past the save
    EXPECT_TRUE(s.presenter.Modified());
    s.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    EXPECT_FALSE(s.presenter.CloseRequested());
    s.presenter.Run(Command::kRedo);
    EXPECT_FALSE(s.presenter.Modified());
    EXPECT_TRUE(s.presenter.CloseRequested());
    EXPECT_EQ(s.dialogs.questions.size(), 1u);
    s.presenter.Run(Command::kRedo);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");

    // A new step after undoing past the save leaves the saved state behind for good.
    s.presenter.Run(Command::kUndo);
    s.presenter.Run(Command::kUndo);
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "5";
    // The two undos led to states[1], and this new step cuts off the steps that could be redone.
    // The way to the saved states[2] was one of them.
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_FALSE(s.window.canRedo);
    s.presenter.Run(Command::kUndo);
    EXPECT_EQ(SceneFileBytes(s.document()), states[1]);
    // The document is back at states[1], but no undo or redo leads to the file's content any more,
    // so the mark stays.
    EXPECT_TRUE(s.presenter.Modified());

    // Opening a scene starts an empty history.
    s.dialogs.AnswerUnsaved(UnsavedChoice::kDiscard);
    s.Open(s.folder.path("scene2.bin"));
    EXPECT_FALSE(s.window.canUndo);
    EXPECT_FALSE(s.window.canRedo);
    EXPECT_EQ(s.window.undo, "Отменить");
    // The file still has what was saved after two steps. The later changes were discarded.
    EXPECT_EQ(SceneFileBytes(s.document()), states[2]);
}

TEST(EditorUndo, ADroppedStepsMemoryGoesAndTheMarkStaysTrue) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    // The store holds the bytes that the document's records refer to. It is taken after the open,
    // as it is this scene's memory that is measured.
    const ByteStore& store = *s.document().store;
    // An object with a long tail, imported and taken back: the step holds it until a new
    // change cuts it off.
    SceneDocument source = MakeScene(1, 0, 0, 0);
    standobj& big = source.objects[0];
    big.tail = source.Keep(std::string(100000, 'x'));
    // The size written in the record has to be the sum of its parts: the framing, the sub-block if
    // there is one, the name with its fixed part, and the new tail. Otherwise the import would not
    // accept the file.
    big.size = static_cast<uint32_t>(kFramingSize + (big.hasSubBlock() ? kSubBlockSize : 0) +
                                     static_cast<size_t>(big.nameSize) + big.tail.size());
    s.folder.Write("big.dnc", ChunkBytes(source, Category::kObjects, 0));
    const size_t before = store.KeptBytes();
    s.dialogs.Answer({s.folder.path("big.dnc")});
    s.presenter.Run(Command::kImport);
    ASSERT_EQ(s.dialogs.errors, std::vector<std::string>{});
    s.presenter.Run(Command::kUndo);
    // The record is out of the scene, but the step still needs it for a redo, so its 100000 bytes
    // have to be kept.
    EXPECT_GE(store.KeptBytes(), before + 100000);
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "77";
    s.presenter.Run(Command::kDrawDistanceApply);
    EXPECT_LE(store.KeptBytes(), before + 256 * 1024);
    EXPECT_FALSE(s.window.canRedo);
}

TEST(EditorUndo, WithRoomForOneStepTheMarkStaysOnceTheSavedStateIsOutOfReach) {
    // A save's state stays reachable while the step that leads from it is kept, and the
    // title's mark says "changed" for good once that step goes.
    Session s(Env::Default(), nullptr, size_t{1});
    // The history holds one step. The save comes after "a_". The step "b_" pushes "a_" out but
    // starts at the saved state, so its undo gets back there and the mark goes. The step "c_"
    // pushes "b_" out, so its undo ends at the state after "b_", from where nothing leads to the
    // saved one.
    s.OpenNew(MakeScene(OpsNames()));
    const auto rename = [&](const char* prefix) {
        // A rename clears the selection, so the row has to be chosen again for each.
        s.window.selected = {0};
        s.presenter.Run(Command::kRename);
        s.window.Text(Field::kRenpref) = prefix;
        s.presenter.Run(Command::kRenameApply);
    };
    rename("a_");
    s.presenter.Run(Command::kSave);
    rename("b_");
    s.presenter.Run(Command::kUndo);
    EXPECT_EQ(s.window.title, "scene2.bin — Velmoran");
    s.presenter.Run(Command::kRedo);
    rename("c_");
    s.presenter.Run(Command::kUndo);
    EXPECT_FALSE(s.window.canUndo);
    EXPECT_EQ(s.window.title, "*scene2.bin — Velmoran");
    // The file has the name with "a_" in front, while the document has "b_" before that as well,
    // so the mark tells the truth.
    EXPECT_NE(s.Read(s.presenter.document().path()), SceneFileBytes(s.document()));
    s.dialogs.AnswerUnsaved(UnsavedChoice::kCancel);
    EXPECT_FALSE(s.presenter.CloseRequested());
    EXPECT_EQ(s.dialogs.questions.size(), 1u);
}

TEST(EditorUndo, FailedOrEmptyCommandsAddNoStep) {
    Session s;
    s.OpenNew(MakeScene(OpsNames()));
    // A prefix the code page cannot hold is refused before any record is renamed.
    const SceneDocument opened = s.document();
    s.window.selected = {0, 3};
    s.presenter.Run(Command::kRename);
    s.window.Text(Field::kRenpref) = "x日";
    s.presenter.Run(Command::kRenameApply);
    ASSERT_EQ(s.dialogs.errors.size(), 1u);
    EXPECT_TRUE(s.window.Visible(Panel::kPanel1));
    // A rename that changes no name (no prefix, no postfix, names ending with NUL).
    s.window.Text(Field::kRenpref) = "";
    s.window.selected = {0};
    s.presenter.Run(Command::kRenameApply);
    // A draw distance that is no number, then the same value again.
    s.presenter.Run(Command::kDrawDistance);
    s.window.Text(Field::kEdit1) = "abc";
    s.presenter.Run(Command::kDrawDistanceApply);
    // The text is made by the formatting that the panel uses, and its 15 digits are enough to read
    // back the same float, so applying it is no change.
    s.window.Text(Field::kEdit1) = FormatDrawDistance(DrawDistance(opened.sceneHeader), '.');
    s.presenter.Run(Command::kDrawDistanceApply);
    // An import of a file of no known kind and of a missing file.
    s.folder.Write("odd.dnc", "\x01\x02\x03");
    s.dialogs.Answer({s.folder.path("odd.dnc")});
    s.presenter.Run(Command::kImport);
    s.dialogs.Answer({s.folder.path("missing.dnc")});
    s.presenter.Run(Command::kImport);
    // The four are the refused prefix, the draw distance "abc" and the two imports. The empty
    // rename and the repeated value succeed without a word and without a step.
    EXPECT_EQ(s.dialogs.errors.size(), 4u);  // each import says why it failed
    EXPECT_TRUE(s.document() == opened);
    EXPECT_FALSE(s.window.canUndo);
    EXPECT_FALSE(s.presenter.Modified());
}

TEST(EditorKeys, UndoAndRedoKeys) {
    Session s;
    OpenAndChange(s);
    s.presenter.Run(Command::kUndo);
    EXPECT_FALSE(s.presenter.Modified());
    s.presenter.Run(Command::kRedo);
    EXPECT_TRUE(s.presenter.Modified());
}

// ---- the error boundary

class NoMemoryEnv final : public Env {
  public:
    // Whatever opens or creates a file throws std::bad_alloc, as a failed allocation in the middle
    // of the work would. The remaining calls return plain values, so that nothing else can be the
    // cause of the error.
    std::unique_ptr<File> Open(const std::string&, OpenMode) override { throw std::bad_alloc(); }
    std::unique_ptr<File> Create(const std::string&) override { throw std::bad_alloc(); }
    std::unique_ptr<File> CreateTemporaryBeside(const std::string&) override {
        throw std::bad_alloc();
    }
    std::unique_ptr<File> CreateBackupBeside(const std::string&) override {
        throw std::bad_alloc();
    }
    std::unique_ptr<File> CreateBackupInUserFolder(const std::string&) override {
        throw std::bad_alloc();
    }
    std::string FindBackup(const std::string&) override { return {}; }
    bool ReplaceFile(const std::string&, const std::string&) override { return true; }
    void RemoveFile(const std::string&) override {}
    std::string ResolveLinks(const std::string& path) override { return path; }
};

TEST(EditorErrors, AllocationFailureIsOutOfMemory) {
    NoMemoryEnv env;
    Session s(&env);
    // The scene is written through the test's folder and not through the failing environment, so
    // the file exists and only the presenter's reading fails.
    const std::string path = s.WriteScene(MakeScene(OpsNames()));
    s.Open(path);
    // The same failure comes in by a second way. A command and a drop each have to end at the
    // error box, and neither message carries a path.
    s.presenter.FilesDropped({path});
    EXPECT_EQ(s.dialogs.errors, (std::vector<std::string>{"Out of memory", "Out of memory"}));
    EXPECT_EQ(s.dialogs.errorTitles, (std::vector<std::string>{"Velmoran", "Velmoran"}));
    ExpectFreshStart(s.window, s.presenter);
}

TEST(EditorDialogs, FolderAndNameHelpers) {
    // The folder of a file in the root is "/" and not an empty text, which stands for a name
    // without any folder.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/a/b/scene2.bin", "/a/b", "scene2.bin"},
        {"/scene2.bin", "/", "scene2.bin"},
        {"scene2.bin", "", "scene2.bin"},
        {"", "", ""},
    };
    for (const auto& [path, folder, name] : cases) {
        EXPECT_EQ(FolderOf(path), folder) << path;
        EXPECT_EQ(NameOf(path), name) << path;
    }
    // A folder by its last part, a trailing separator or not; a root by itself.
    const std::pair<std::string, std::string> folders[] = {
        {"/mods/cars", "cars"}, {"/mods/cars/", "cars"}, {"/mods//", "mods"}, {"/", "/"}, {"", ""},
    };
    for (const auto& [folder, name] : folders)
        EXPECT_EQ(FolderName(folder), name) << folder;
}

}  // namespace
}  // namespace velmoran::testing

namespace velmoran::testing {
namespace {

TEST(EditorScreen, WindowLiesWhollyOnTheAvailableArea) {
    // With this frame the right edge is at 732 and the bottom edge at 890, and a case moves the
    // window only on the side where it would stick out.
    const ScreenRect frame{432, 200, 300, 690};  // the layout's place and a window's frame
    struct Case {
        const char* what;
        ScreenRect available;
        ScreenRect placed;
    };
    // On an area 728 high the top moves to 728 - 690 = 38, and on one 640 wide the left edge moves
    // to 640 - 300 = 340. A screen that begins at 1920 pulls the window from 432 to there. Where
    // the window is larger than the area its top left corner wins, so the title bar stays within
    // reach.
    const Case cases[] = {
        {"large screen: the layout's place", {0, 0, 1920, 1080}, {432, 200, 300, 690}},
        {"1024 x 768 with a panel below", {0, 0, 1024, 728}, {432, 38, 300, 690}},
        {"narrow screen", {0, 0, 640, 1080}, {340, 200, 300, 690}},
        {"second screen to the right", {1920, 0, 1280, 1024}, {1920, 200, 300, 690}},
        {"smaller than the window: its top-left", {0, 30, 280, 600}, {0, 30, 300, 690}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceOnScreen(frame, c.available), c.placed) << c.what;
}

// The layout is scaled down to a monitor's work area at any DPI from 96 to 192 and any work
// area from 800x600 up: the largest DPI at which the client area and the frame fit.
TEST(EditorWindowPlace, ScaledDownToFitTheWorkArea) {
    // Adding half of 96 before the division rounds to the nearest pixel: 6 pixels at 120 dpi are
    // 7.5, computed as (720 + 48) / 96 = 8.
    const auto scaled = [](int pixels, int dpi) { return (pixels * dpi + 48) / 96; };
    const struct {
        int dpi;
        ScreenRect work;
        int expected;  // the layout's DPI
    } cases[] = {
        {96, {0, 0, 1024, 768}, 96},    {120, {0, 0, 1024, 768}, 108},
        {144, {0, 0, 1024, 768}, 106},  {192, {0, 0, 1024, 768}, 103},
        {96, {0, 0, 1920, 1080}, 96},   {120, {0, 0, 1920, 1080}, 120},
        {144, {0, 0, 1920, 1080}, 144}, {192, {0, 0, 1920, 1080}, 151},
        {192, {0, 0, 800, 600}, 77},    {144, {0, 40, 800, 560}, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi on " + std::to_string(c.work.width) + "x" +
                     std::to_string(c.work.height));
        // A frame as Windows draws it at the monitor's DPI: thin borders, a title bar and a
        // menu bar of one line.
        const int frameWidth = scaled(6, c.dpi);
        const int frameHeight = scaled(6 + 23 + 20, c.dpi);
        const int dpi = FittingDpi(c.dpi, c.work, frameWidth, frameHeight);
        EXPECT_EQ(dpi, c.expected);
        EXPECT_LE(scaled(kClientWidth, dpi) + frameWidth, c.work.width);
        EXPECT_LE(scaled(kClientHeight, dpi) + frameHeight, c.work.height);
        // If the layout was scaled down, one more DPI must not fit. In these cases it is the
        // height that runs out first, so that alone is checked.
        if (dpi < c.dpi) {
            EXPECT_GT(scaled(kClientHeight, dpi + 1) + frameHeight, c.work.height);
        }
    }
    // Nothing fits: the smallest layout, at the top left of the work area.
    EXPECT_EQ(FittingDpi(144, {0, 0, 100, 100}, 10, 10), kSmallestLayoutDpi);
}

}  // namespace
}  // namespace velmoran::testing

namespace velmoran::testing {
namespace {

// ---- the record view and the compare

// The properties' line of `label`, or "(none)".
std::string PropertyLine(const std::string& properties, const std::string& label) {
    const size_t at = properties.find(label + ": ");
    if (at == std::string::npos)
        return "(none)";
    // For the last line there is no line break to find. npos - at is then a very large count,
    // which substr cuts down to the rest of the text.
    return properties.substr(at, properties.find('\n', at) - at);
}

// The view shows the row with the focus mark, else the first selected row, of the category
// shown; nothing without either. The document does not change.
TEST(EditorRecordView, ShowsTheRowWithTheFocusMarkElseTheFirstSelected) {
    Session s;
    // Both calls are made before the first check, which then shows that neither an empty window
    // nor a list without a chosen row brings up a view.
    s.presenter.Run(Command::kRecordView);  // before any open
    s.OpenNew(MakeScene(SearchNames()));
    s.presenter.Run(Command::kRecordView);  // no row chosen
    EXPECT_TRUE(s.window.recordViews.empty());

    struct Case {
        Category category;
        std::set<size_t> selected;
        std::optional<size_t> caret;
        std::string title;
        std::string index;
    };
    // In the second case row 2 is selected and the caret stands on row 4, and the caret wins. A
    // record without a name gets the category and its index as the title, so that the view still
    // says what it shows.
    const Case cases[] = {
        {Category::kObjects, {2, 4}, std::nullopt, "дом", "Индекс: 2"},
        {Category::kObjects, {2}, 4, "rock", "Индекс: 4"},
        {Category::kObjects, {}, 5, "Objects 5", "Индекс: 5"},  // an empty name
        {Category::kDefinitions, {1}, std::nullopt, "Дерево", "Индекс: 1"},
        {Category::kOther, {}, 1, "lava", "Индекс: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        s.Click(c.category);
        s.window.selected = c.selected;
        // Both are set for each case, since a click on the category already checked would leave
        // those of the case before in place.
        s.window.caret = c.caret;
        s.window.recordViews.clear();
        s.presenter.Run(Command::kRecordView);
        ASSERT_EQ(s.window.recordViews.size(), 1u);
        const auto& view = s.window.recordViews[0];
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(PropertyLine(view.properties, "Индекс"), c.index);
        const size_t row = c.caret ? *c.caret : *c.selected.begin();
        const uint64_t length = ChunkBytes(s.document(), c.category, row).size();
        EXPECT_EQ(PropertyLine(view.properties, "Длина"), "Длина: " + std::to_string(length));
        // The view shows 16 bytes a row, and the last row may be shorter: 32 bytes take 2 rows, 33
        // take 3.
        EXPECT_EQ(view.rows, (length + 15) / 16);
    }
    EXPECT_FALSE(s.presenter.Modified());
    // Looking at a record is no step, so the history has to stay empty as well.
    EXPECT_EQ(s.presenter.document().history().size(), 0u);
}

// A record imported since the last save has no place in the file; the save gives it one.
TEST(EditorRecordView, OffsetAsLastReadOrSaved) {
    Session s;
    const SceneDocument source = MakeScene(2, 0, 0, 0, 3);
    s.folder.Write("obj.dnc", ChunkBytes(source, Category::kObjects, 1));
    const SceneDocument scene = MakeScene(SearchNames());
    s.OpenNew(scene);
    s.dialogs.Answer({s.folder.path("obj.dnc")});
    s.presenter.Run(Command::kImport);
    // An import adds its records at the end, so the new object's index is the number of objects
    // before it.
    const size_t imported = scene.objects.size();
    auto offset_of = [&](size_t row) {
        s.window.caret = row;
        s.window.recordViews.clear();
        s.presenter.Run(Command::kRecordView);
        return PropertyLine(s.window.recordViews.at(0).properties, "Смещение");
    };
    EXPECT_EQ(offset_of(imported), "Смещение: не сохранена");
    const std::string first = offset_of(0);
    EXPECT_NE(first, "Смещение: не сохранена");
    s.presenter.Run(Command::kSave);
    // The first object lies before the imported one in the file, so the save does not move it.
    EXPECT_EQ(offset_of(0), first);
    const std::string file = s.Read("scene2.bin");
    const std::string chunk = ChunkBytes(s.document(), Category::kObjects, imported);
    // The place is worked out from the end of the file: the imported object is the last of its
    // section, and after it come only the definitions, the UV-scrolling records if they are
    // written, and the init scripts.
    const size_t at =
        file.size() - SectionLength(s.document().initScripts) -
        (WritesUvScrollingSection(s.document()) ? SectionLength(s.document().uvScrollings) : 0) -
        SectionLength(s.document().definitions) - chunk.size();
    // The bytes at the computed place are checked first, so a mistake in that sum is not taken for
    // a wrong offset in the view.
    ASSERT_EQ(file.substr(at, chunk.size()), chunk);
    char expected[64];
    std::snprintf(expected, sizeof expected, "Смещение: 0x%08zX (%zu)", at, at);
    EXPECT_EQ(offset_of(imported), expected);
}

// The other scene: the objects without the first, with the third renamed, the rest moved
// about. The compare selects what it does not hold, byte for byte, in the category shown.
TEST(EditorCompare, SelectsTheRecordsTheOtherSceneDoesNotHold) {
    Session s;
    const SceneDocument scene = MakeScene(SearchNames());
    const std::string path = s.OpenNew(scene);
    SceneDocument other = scene;
    // Row 2 gets another name and row 0 is taken out, so these two are what the other scene lacks.
    // Row 3 is also called "house" like row 0 but is found, because whole records are compared and
    // not names.
    SetName(other.objects[2], "дом2");
    other.objects.erase(other.objects.begin());
    // The swap puts two records into other places, which must not make a difference: a record
    // counts as held wherever it stands.
    std::swap(other.objects[0], other.objects[3]);
    other.definitions.push_back(other.definitions[0]);
    s.folder.Write("other.bin", SceneFileBytes(other));
    s.folder.Write("broken.bin", "not a scene");
    const std::string otherPath = s.folder.path("other.bin");

    struct Case {
        Category category;
        std::string file;
        std::vector<size_t> selected;
    };
    const Case cases[] = {
        {Category::kObjects, otherPath, {0, 2}},
        {Category::kDefinitions, otherPath, {}},  // B holds one more: nothing is missing
        {Category::kObjects, path, {}},           // the scene's own file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        s.Click(c.category);
        // The caret is cleared and row 1 selected so that both results can be told apart: a
        // compare that finds something replaces them, and one that finds nothing leaves them.
        s.window.caret.reset();
        s.window.selected = {1};
        s.dialogs.Answer({c.file});
        const size_t steps = s.window.progressSteps.size();
        s.presenter.Run(Command::kCompare);
        // The loading panel's bar went through the reading, and the panel is gone.
        EXPECT_GT(s.window.progressSteps.size(), steps + 2);
        EXPECT_FALSE(s.window.Visible(Panel::kLoadPanel));
        // With nothing missing, the user's selection stays.
        EXPECT_EQ(s.window.SelectedRows(),
                  c.selected.empty() ? std::vector<size_t>{1} : c.selected);
        EXPECT_EQ(s.window.caret,
                  c.selected.empty() ? std::nullopt : std::optional<size_t>(c.selected[0]));
        EXPECT_EQ(s.window.status, "Нет в другой сцене: " + std::to_string(c.selected.size()));
        // The compare's dialog remembers a folder of its own, as the other dialogs do.
        EXPECT_EQ(s.PeekDialog(Command::kCompare).folder, FolderOf(c.file));
    }
    EXPECT_TRUE(s.dialogs.errors.empty());
    EXPECT_FALSE(s.presenter.Modified());
    EXPECT_EQ(s.document(), scene);
    EXPECT_EQ(s.Read("other.bin"), SceneFileBytes(other));

    // A record held twice is matched twice: each record takes the first of the other scene's
    // records with its bytes that no earlier one took.
    SceneDocument twice = scene;
    // The open scene now holds the same record at rows 0 and 2, with two different ones at 1 and
    // 3.
    twice.objects = {scene.objects[1], scene.objects[0], scene.objects[1], scene.objects[4]};
    const std::string twicePath = s.WriteScene(twice, "twice.bin");
    s.Open(twicePath);
    // In the first case row 0 takes the only copy, so row 2 is left without one. In the third the
    // two copies match rows 0 and 2, and the records at rows 1 and 3 are not there at all.
    const std::pair<std::vector<size_t>, std::vector<size_t>> matches[] = {
        {{4, 1, 0}, {2}},        // reordered, the second copy missing
        {{1, 1, 0, 4}, {}},      // every record, copies and all
        {{1, 2, 2, 1}, {1, 3}},  // two copies, and other records
    };
    for (const auto& [held, missing] : matches) {
        SceneDocument copies = scene;
        copies.objects.clear();
        for (size_t index : held)
            copies.objects.push_back(scene.objects[index]);
        s.folder.Write("copies.bin", SceneFileBytes(copies));
        s.dialogs.Answer({s.folder.path("copies.bin")});
        // With nothing missing the selection stays at row 0, which is not a row that the other two
        // cases report on its own.
        s.window.selected = {0};
        s.presenter.Run(Command::kCompare);
        EXPECT_EQ(s.window.SelectedRows(), missing.empty() ? std::vector<size_t>{0} : missing);
    }

    // A cancel, or a file that is no scene, changes nothing; the error names the file.
    s.window.selected = {1};
    const std::string status = s.window.status;
    s.dialogs.Cancel();
    s.presenter.Run(Command::kCompare);
    s.dialogs.Answer({s.folder.path("broken.bin")});
    s.presenter.Run(Command::kCompare);
    // An init script of the other scene with a tag no record has: the error is the other
    // scene's, not the open one's.
    std::string damaged = SceneFileBytes(scene);
    // The damage goes to the exact place of the first init script in the file, so the reader gets
    // through the sections before it and fails at this record.
    const uint64_t at = SavedChunkOffset(scene, Category::kInitScripts, 0);
    // The tag is stored with its low byte first: F4 followed by EE reads as 0xEEF4, the number
    // that the error has to name.
    damaged[at] = '\xF4';
    damaged[at + 1] = '\xEE';
    s.folder.Write("damaged.bin", damaged);
    s.dialogs.Answer({s.folder.path("damaged.bin")});
    s.presenter.Run(Command::kCompare);
    ASSERT_EQ(s.dialogs.errors.size(), 2u);
    for (const auto& [error, file] : {std::pair{s.dialogs.errors[0], "broken.bin"},
                                      std::pair{s.dialogs.errors[1], "damaged.bin"}}) {
        // The error has to name the file chosen for the compare. A user would otherwise look for
        // the damage in the scene that is open.
        EXPECT_NE(error.find("\n" + s.folder.path(file)), std::string::npos) << error;
    }
    EXPECT_NE(s.dialogs.errors[1].find("0xEEF4"), std::string::npos) << s.dialogs.errors[1];
    // The selection and the status are those set before the three attempts, so a failed compare
    // leaves no half result behind.
    EXPECT_EQ(s.window.SelectedRows(), std::vector<size_t>{1});
    EXPECT_EQ(s.window.status, status);
    // The reading showed on the loading panel, which is gone again.
    EXPECT_FALSE(s.window.panels[static_cast<size_t>(Panel::kLoadPanel)]);
}

}  // namespace
}  // namespace velmoran::testing
