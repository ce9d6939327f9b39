// Random editing sessions: the events read from the bytes, played on an editor over the fake
// window, and the checks after each.

#include "random_session.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "editor/history.h"
#include "editor/journal.h"
#include "editor/name_folding.h"
#include "editor/presenter.h"
#include "editor/recent_scenes.h"
#include "editor/settings.h"
#include "editor/start_arguments.h"
#include "fake_window.h"
#include "platform/error.h"
#include "platform/memory_env.h"
#include "scene/scene_reader.h"
#include "support/error_env.h"
#include "support/scene_fixtures.h"

namespace velmoran::testing {
namespace {

const std::string kFolder = "/scenes/";

// What the open dialog may answer: two scenes (one without a UV-scrolling section), a file
// that is gone and a file that is no scene.
const char* const kScenes[] = {"scene2.bin", "plain.bin", "gone.bin", "obj.dnc"};
// What the import dialog may answer: one record of each kind, a file of no known kind, one
// that ends too early and one that is gone.
const char* const kExchangeFiles[] = {"obj.dnc", "def.dnc",   "init.dnc", "uv.dnc",
                                      "odd.dnc", "short.dnc", "gone.dnc"};
const char* const kRenameTexts[] = {"", "p_", "жк", "_v2", "€", "x"};
const char* const kDistanceTexts[] = {"5", "1.5", "1,5", "abc", "1e40", "", "-3.25", "0"};
const FaultOp kSaveFaults[] = {FaultOp::kWrite, FaultOp::kShortWrite, FaultOp::kSync,
                               FaultOp::kReplace, FaultOp::kCreateTemporary};

// What another program may leave in the settings under the keys the window uses.
const char* const kSettingsKeys[] = {"recentScenes/count", "recentScenes/1", "recentScenes/2",
                                     "recentScenes/9", "codePage"};
const char* const kSettingsValues[] = {"",
                                       "-1",
                                       "x",
                                       "99999999999",
                                       "3",
                                       "0",
                                       "1251",
                                       "1258",
                                       "/scenes/../scenes/scene2.bin",
                                       "//scenes//plain.bin",
                                       "/elsewhere/scene2.bin",
                                       "/scenes/",
                                       "/a"};
const char* const kStartPaths[] = {"/scenes/scene2.bin", "/scenes/gone.bin", "scene2.bin", ""};
// The editor's command lines: a scene, an exchange file to import into a scene asked for, help
// and version alone or with more, two scenes, unknown options, "--" before a name with a dash.
const std::vector<std::string> kStartArguments[] = {
    {"/scenes/plain.bin"},
    {"/scenes/obj.dnc"},
    {"/scenes/init.dnc"},
    {"/scenes/gone.dnc"},
    {"--", "/scenes/scene2.bin"},
    {"--", "-x.bin"},
    {"-"},
    {},
    {"--help"},
    {"-h", "/scenes/scene2.bin"},
    {"--version", "--"},
    {"/scenes/scene2.bin", "/scenes/plain.bin"},
    {"--bogus"},
    {"/scenes/odd.dnc", "--", "--help"},
};
// Faults armed for whatever the next events do with files: the locks, the backup copy a save
// in place makes beside the scene or in the user's folder, and the calls around them.
const FaultOp kArmedFaults[] = {
    FaultOp::kLock,          FaultOp::kBusyLock, FaultOp::kCreateBackup, FaultOp::kCreateUserBackup,
    FaultOp::kRefuseReplace, FaultOp::kOpen,     FaultOp::kRead,         FaultOp::kTruncate,
    FaultOp::kReserve};
const char* const kSeparators[] = {",", ".", "", ",,", "\xD9\xAB"};

// The journals' folder: the journal files are in memory with the scenes, but the folder is made
// on the disk and looked into there, where it stays empty.
std::string JournalFolder() {
    static const std::string folder =
        (std::filesystem::temp_directory_path() / "velmoran-session-journals").string();
    return folder;
}

// A settings store that fails the next reads or writes it is told to.
class FlakySettings final : public MemorySettings {
  public:
    std::optional<std::string> Read(const std::string& key) override {
        if (failReads > 0) {
            --failReads;
            ++failures;
            throw std::runtime_error("the settings cannot be read");
        }
        return MemorySettings::Read(key);
    }
    void Write(const std::string& key, const std::string& value) override {
        if (failWrites > 0) {
            --failWrites;
            ++failures;
            throw std::runtime_error("the settings cannot be written");
        }
        MemorySettings::Write(key, value);
    }

    int failReads = 0;
    int failWrites = 0;
    int failures = 0;
};

// What is wrong with a recent-scenes list, or an empty string.
std::string RecentProblem(const RecentScenes& recent) {
    const std::vector<std::string>& paths = recent.paths();
    if (paths.size() > RecentScenes::kMaxCount)
        return "more than eight recent scenes";
    for (size_t i = 0; i < paths.size(); ++i) {
        for (size_t j = i + 1; j < paths.size(); ++j) {
            if (SameScenePath(paths[i], paths[j]))
                return "a scene is twice in the recent scenes: " + paths[i];
        }
    }
    const std::vector<RecentSceneItem> items = RecentSceneMenu(recent.paths());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].path != paths[i] ||
            items[i].caption.rfind(std::to_string(i + 1) + " ", 0) != 0)
            return "recent scene item " + std::to_string(i + 1) + " is " + items[i].caption;
        for (size_t j = 0; j < i; ++j) {
            if (items[j].caption.substr(2) == items[i].caption.substr(2))
                return "two recent scenes look alike: " + items[i].caption;
        }
    }
    return {};
}

// What is wrong with a code page's folding table, or an empty string.
std::string FoldingProblem(const NameFoldingTable& fold) {
    for (int c = 'A'; c <= 'Z'; ++c) {
        if (fold[static_cast<size_t>(c)] != c + 0x20 ||
            fold[static_cast<size_t>(c + 0x20)] != c + 0x20)
            return "the folding table misses a Latin letter";
    }
    for (size_t byte = 0; byte < fold.size(); ++byte) {
        if (fold[fold[byte]] != fold[byte])
            return "folding byte " + std::to_string(byte) + " twice changes it again";
    }
    return {};
}

SceneNames WithUv() {
    SceneNames names;
    names.objects = {"house", "дом", "rock", "tree", "house"};
    names.definitions = {"bridge", "Дерево", "gate"};
    names.initScripts = {"start", "loop", "end"};
    names.uvScrollings = {"water", "lava", "sky"};
    return names;
}

SceneNames WithoutUv() {
    SceneNames names;
    names.objects = {"a", "b"};
    names.definitions = {"d"};
    names.initScripts = {};
    names.uvSection = false;
    return names;
}

// Reads the input front to back; past its end every byte is zero.
class Input {
  public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    unsigned Byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
    template <typename T, size_t N>
    const T& Pick(const T (&options)[N]) {
        return options[Byte() % N];
    }

  private:
    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace

struct RandomSession::State {
    State() {
        files.Put(kFolder + "scene2.bin", SceneFileBytes(MakeScene(WithUv())));
        files.Put(kFolder + "plain.bin", SceneFileBytes(MakeScene(WithoutUv())));
        const SceneDocument source = MakeScene(2, 2, 2, 2, 5);
        files.Put(kFolder + "obj.dnc", ChunkBytes(source, Category::kObjects, 1));
        files.Put(kFolder + "def.dnc", ChunkBytes(source, Category::kDefinitions, 0));
        files.Put(kFolder + "init.dnc", ChunkBytes(source, Category::kInitScripts, 1));
        files.Put(kFolder + "uv.dnc", ChunkBytes(source, Category::kOther, 0));
        files.Put(kFolder + "odd.dnc", std::string("\x01\x02\x03\x04", 4));
        files.Put(kFolder + "short.dnc", std::string(1, '\x10'));
        presenter.KeepJournalsIn(JournalFolder());
        presenter.WindowCreated();
    }

    // One event read from the input; returns false when the window was closed.
    bool Play(Input& in);
    // What broke after the last event, or an empty string.
    std::string Check(const std::string& documentBefore, size_t stepsBefore, size_t doneBefore,
                      size_t errorsBefore) const;
    std::string DocumentBytes() const { return SceneFileBytes(presenter.document().records()); }
    std::string FileBytes() const {
        return presenter.document().isOpen() && files.Exists(presenter.document().path())
                   ? files.Get(presenter.document().path())
                   : std::string();
    }
    // The open scene file's stamp: it changes with every write, also of the same bytes.
    std::optional<velmoran::FileStamp> FileStamp() {
        if (!presenter.document().isOpen() || !files.Exists(presenter.document().path()))
            return std::nullopt;
        return files.Stamp(presenter.document().path());
    }
    void Note(const std::string& what) { log += std::to_string(events) + ": " + what + "\n"; }
    // What is wrong with the open scene's journal replayed by another document, as after a
    // crash: it must give the document as it is now, or an empty string.
    std::string RecoveryProblem();

    MemoryEnv files;
    ErrorEnv env{&files};
    FakeWindow window;
    ScriptedDialogs dialogs;
    Presenter presenter{window, dialogs, &env};
    std::string openedBytes;  // the scene as it was opened
    std::string savedBytes;   // the scene as it was last opened or saved
    bool everEnabled = false;
    bool changedOnDisk = false;  // by the last event, from outside
    bool armed = false;          // faults wait in `env` for the next calls
    bool openedAnyway = false;   // by the last event, also where an error box followed
    int events = 0;
    std::string log;
    // What the window keeps between runs: the recent scenes and the name code page.
    FlakySettings settings;
    RecentScenes recent;
    bool recentKept = true;  // the store holds `recent` as it is, unless it failed since
    int failuresAtSave = 0;
    std::string problem;         // what the last event found wrong by itself
    std::string checkedJournal;  // the journal's bytes when it was last replayed
};

std::string RandomSession::State::RecoveryProblem() {
    const Document& document = presenter.document();
    const std::string path = document.journalPath();
    if (path.empty() || !document.JournalHoldsEveryChange() || !files.Exists(path))
        return {};
    const std::string bytes = files.Get(path);
    if (bytes == checkedJournal)
        return {};
    checkedJournal = bytes;
    MemorySettings scratch;
    Document replay(&files, scratch);
    Recovery recovery;
    recovery.journal = path;
    Recovered recovered;
    try {
        recovered = replay.Recover(recovery, {});
    } catch (const Error& e) {
        // Only a scene that is no longer the one the journal was made on is not replayed.
        if (LookAtScene(files, ReadJournal(bytes).identity) == SceneOnDisk::kSame)
            return std::string("the journal of the scene on disk does not replay: ") + e.what();
        return {};
    }
    if (recovered.unreadable != 0)
        return "changes of the journal could not be replayed";
    if (SceneFileBytes(replay.records()) != DocumentBytes())
        return "the journal replays to another scene than the window shows";
    // The history before the last save is not in the journal (until an undo reaches it).
    if (replay.Modified() != presenter.Modified())
        return "the journal replays to a scene marked otherwise than the window's";
    return {};
}

bool RandomSession::State::Play(Input& in) {
    // The events added last take the top bytes, so that recorded sessions keep their meaning.
    const unsigned byte = in.Byte();
    const unsigned op = byte < 231 ? byte % 33 : byte < 255 ? 33 + byte % 3 : 36;
    const bool panel1 = window.Visible(Panel::kPanel1);
    const bool panel2 = window.Visible(Panel::kPanel2);
    const bool list = window.listEnabled;
    const auto answerUnsaved = [&] {
        const UnsavedChoice choices[] = {UnsavedChoice::kSave, UnsavedChoice::kDiscard,
                                         UnsavedChoice::kCancel};
        dialogs.AnswerUnsaved(in.Pick(choices));
    };
    switch (op) {
        case 0: {  // "Открыть scene2.bin", from the menu or by Ctrl+O
            const unsigned which = in.Byte() % 5;
            if (which == 4) {
                dialogs.Cancel();
                Note("open: cancel");
            } else {
                dialogs.Answer({kFolder + kScenes[which]});
                Note(std::string("open ") + kScenes[which]);
            }
            answerUnsaved();
            if (in.Byte() % 2)
                presenter.Run(Command::kOpenScene);
            else
                presenter.Run(Command::kOpenScene);
            break;
        }
        case 1: {  // "Сохранить изменения", perhaps with a fault of the file layer
            const unsigned fault = in.Byte() % 8;
            if (!armed)
                env.Clear();  // calls counted from here
            if (fault < std::size(kSaveFaults))
                env.AlsoFailNth(kSaveFaults[fault], 1, kAccessDenied);  // besides those armed
            // Another program holds the scene's lock for a few looks; the user may give up
            // waiting.
            const unsigned busy = in.Byte() % 8;
            for (unsigned look = 1; busy < 4 && look <= busy + 1; ++look)
                env.AlsoFailNth(FaultOp::kBusyLock, static_cast<int>(look), 0);
            if (busy == 3)  // and the look after fails
                env.AlsoFailNth(FaultOp::kLock, 5, kDeviceError);
            window.waits = 0;
            window.giveUpAt = static_cast<int>(in.Byte() % 3);
            dialogs.AnswerOverwrite(in.Byte() % 2);
            Note("save, fault " + std::to_string(fault) + ", lock busy " +
                 std::to_string(busy < 4 ? busy + 1 : 0) + ", give up at " +
                 std::to_string(window.giveUpAt));
            if (in.Byte() % 2)
                presenter.Run(Command::kSave);
            else
                presenter.Run(Command::kSave);
            env.Clear();
            armed = false;
            window.giveUpAt = 0;
            break;
        }
        case 2:    // "Импорт dnc"
        case 3: {  // files dropped on the window
            std::vector<std::string> chosen;
            const unsigned count = in.Byte() % 4;
            std::string names;
            for (unsigned i = 0; i < count; ++i) {
                chosen.push_back(kFolder + in.Pick(kExchangeFiles));
                names += " " + chosen.back().substr(kFolder.size());
            }
            if (op == 2) {
                dialogs.Answer(chosen);
                Note("import" + names);
                presenter.Run(Command::kImport);
            } else {
                if (in.Byte() % 4 == 0)
                    chosen = {kFolder + in.Pick(kScenes)};
                answerUnsaved();
                Note("drop" + names);
                presenter.FilesDropped(chosen);
            }
            break;
        }
        case 4: {  // "Экспорт dnc": a name or a cancel for each of the first rows
            for (int i = 0; i < 3; ++i) {
                if (in.Byte() % 3 == 0)
                    dialogs.Cancel();
                else
                    dialogs.Answer({kFolder + "out" + std::to_string(i)});
            }
            Note("export");
            presenter.Run(Command::kExport);
            break;
        }
        case 5:
            Note("N6 rename panel");
            presenter.Run(Command::kRename);
            break;
        case 6:  // typing into renpref or renpostf
            if (panel1) {
                const bool postfix = in.Byte() % 2;
                const std::string text = in.Pick(kRenameTexts);
                window.Text(postfix ? Field::kRenpostf : Field::kRenpref) = text;
                window.focus = postfix ? "renpostf" : "renpref";
                Note(std::string(postfix ? "postfix " : "prefix ") + text);
            }
            break;
        case 7:  // "Переименовать", or Enter on Panel1
            if (panel1) {
                Note("Button1");
                presenter.Run(Command::kRenameApply);
            }
            break;
        case 8:  // "Отмена", or Esc on Panel1
            if (panel1) {
                Note("Button2");
                presenter.Run(Command::kRenameCancel);
            }
            break;
        case 9:
            Note("N7 draw distance panel");
            presenter.Run(Command::kDrawDistance);
            break;
        case 10:
            if (panel2) {
                const std::string text = in.Pick(kDistanceTexts);
                window.Text(Field::kEdit1) = text;
                window.focus = "Edit1";
                Note("Edit1 " + text);
            }
            break;
        case 11:  // "Ok", or Enter on Panel2
            if (panel2) {
                Note("Button3");
                presenter.Run(Command::kDrawDistanceApply);
            }
            break;
        case 12:  // Esc on Panel2
            if (panel2) {
                Note("Esc on Panel2");
                presenter.Run(Command::kDrawDistanceCancel);
            }
            break;
        case 13:  // a click on a category button
            if (list) {
                const unsigned button = in.Byte() % 4;
                window.focus = "RadioButton" + std::to_string(button + 1);
                Note("category " + std::to_string(button + 1));
                switch (button) {
                    case 0:
                        presenter.Run(Command::kObjects);
                        break;
                    case 1:
                        presenter.Run(Command::kDefinitions);
                        break;
                    case 2:
                        presenter.Run(Command::kInitScripts);
                        break;
                    default:
                        presenter.Run(Command::kOther);
                        break;
                }
            }
            break;
        case 14:  // a selection in the list
            if (list) {
                const unsigned mode = in.Byte() % 4;
                const size_t rows = window.rows;
                window.selected.clear();
                for (size_t row = 0; row < rows; ++row) {
                    if (mode == 0 || (mode == 1 && row == in.Byte() % rows) ||
                        (mode == 2 && in.Byte() % 2))
                        window.selected.insert(row);
                }
                window.focus = "ListBox1";
                Note("select " + std::to_string(window.selected.size()) + " rows");
            }
            break;
        case 15:  // typing into the search box
            if (list) {
                const unsigned row = in.Byte();
                // A row's name, or text that no name holds (a character that no code page
                // here has).
                window.Text(Field::kFind) = window.rows == 0 ? "x"
                                            : row % 16 == 15 ? "日"
                                                             : presenter.RowText(row % window.rows);
                window.focus = "find";
                Note("find " + window.Text(Field::kFind));
                presenter.SearchTextChanged();
            }
            break;
        case 16:    // undo, from the menu or by Ctrl+Z
        case 17: {  // redo, from the menu or by Ctrl+Y
            const bool key = in.Byte() % 2;
            const bool inEdit = window.focus == "find" || window.focus == "Edit1" ||
                                window.focus == "renpref" || window.focus == "renpostf";
            Note(std::string(op == 16 ? "undo" : "redo") + (key ? " key" : " menu"));
            if (!key)
                op == 16 ? presenter.Run(Command::kUndo) : presenter.Run(Command::kRedo);
            else if (!inEdit || op == 17)  // an edit box keeps Ctrl+Z for its own text
                presenter.Run(op == 16 ? Command::kUndo : Command::kRedo);
            break;
        }
        case 18: {  // the user closes the window (now and then: it ends the session)
            if (in.Byte() % 8 != 0)
                break;
            answerUnsaved();
            Note("close");
            if (presenter.CloseRequested())
                return false;
            break;
        }
        case 19:  // another program writes into the open scene file
            if (presenter.document().isOpen() && files.Exists(presenter.document().path())) {
                const std::string bytes = files.Get(kFolder + "plain.bin");
                if (in.Byte() % 2 == 0) {
                    Note("changed on disk, in place");
                    const std::unique_ptr<File> file =
                        files.Open(presenter.document().path(), OpenMode::kReadWrite);
                    file->Truncate(0);
                    file->Write(bytes.data(), bytes.size());
                    file->Close();
                } else {
                    Note("changed on disk, a new file in its place");
                    files.Put(presenter.document().path(), bytes);
                }
                changedOnDisk = true;
            }
            break;
        case 20:
            Note("Ctrl+F");
            presenter.Run(Command::kFind);
            break;
        case 21:  // the settings store fails for a while
            settings.failReads = static_cast<int>(in.Byte() % 4);
            settings.failWrites = static_cast<int>(in.Byte() % 4);
            Note("settings fail " + std::to_string(settings.failReads) + " reads, " +
                 std::to_string(settings.failWrites) + " writes");
            break;
        case 22: {  // the program starts again: the recent scenes come from the store
            const bool whole = recentKept && settings.failures == failuresAtSave;
            const std::vector<std::string> before = recent.paths();
            const int failuresBefore = settings.failures;
            recent = RecentScenes::Load(settings);
            Note("recent scenes loaded: " + std::to_string(recent.paths().size()));
            if (whole && settings.failures == failuresBefore && recent.paths() != before)
                problem = "the recent scenes kept in the settings came back otherwise";
            recentKept = recentKept && recent.paths() == before;
            break;
        }
        case 23: {  // another program writes into the settings
            const std::string key = in.Pick(kSettingsKeys);
            const std::string value = in.Pick(kSettingsValues);
            settings.values[key] = value;
            Note("settings " + key + " = " + value);
            recentKept = false;
            break;
        }
        case 24: {  // a recent scene from the menu
            const std::vector<RecentSceneItem> items = RecentSceneMenu(recent.paths());
            if (items.empty())
                break;
            const RecentSceneItem& item = items[in.Byte() % items.size()];
            answerUnsaved();
            Note("recent " + item.caption);
            presenter.FilesDropped({item.path});
            break;
        }
        case 27: {  // a recent scene from the editor's own items at the end of "Файл"
            const size_t count = presenter.document().recentScenes().paths().size();
            const size_t index = in.Byte() % (count + 1);  // one past the end: no such item
            answerUnsaved();
            Note("editor's recent scene " + std::to_string(index));
            presenter.Run(RecentSceneCommand(index < 8 ? index : 7));
            if (window.recent.size() != presenter.document().recentScenes().paths().size())
                problem = "the window shows other recent scenes than the editor keeps";
            break;
        }
        case 25: {  // the name code page is chosen
            const NameCodePage page = in.Pick(kNameCodePages);
            const bool written = WriteNameCodePage(settings, "codePage", page);
            Note("code page " + std::to_string(NameCodePageNumber(page)));
            if (written && settings.failReads == 0 &&
                ReadNameCodePage(settings, "codePage") != page)
                problem = "the code page kept in the settings came back otherwise";
            if (problem.empty())
                problem = FoldingProblem(MakeNameFoldingTable(page));
            // The editor's own choice: the window checks it and the names read in it.
            presenter.Run(NameCodePageCommand(page));
            if (window.codePage != page || presenter.document().codePage() != page)
                problem = "the chosen code page is not the one in force";
            break;
        }
        case 26: {  // the window opens on a screen, or the locale changes
            if (in.Byte() % 2) {
                const std::string separator = in.Pick(kSeparators);
                presenter.SetDecimalSeparator(separator);
                Note("decimal separator " + separator);
                const char got = presenter.DecimalSeparator();
                if (got != (separator == "," ? ',' : '.'))
                    problem = "the decimal separator is " + std::string(1, got);
                break;
            }
            const auto coordinate = [&] { return static_cast<int>(in.Byte()) * 8 - 1024; };
            const auto length = [&] { return static_cast<int>(in.Byte()) * 8; };
            const ScreenRect wanted{coordinate(), coordinate(), length(), length()};
            const ScreenRect screen{coordinate(), coordinate(), length(), length()};
            const ScreenRect placed = PlaceOnScreen(wanted, screen);
            Note("window placed");
            const auto fits = [](int at, int size, int start, int room) {
                return size > room ? at == start : at >= start && at + size <= start + room;
            };
            if (placed.width != wanted.width || placed.height != wanted.height ||
                !fits(placed.left, placed.width, screen.left, screen.width) ||
                !fits(placed.top, placed.height, screen.top, screen.height) ||
                (fits(wanted.left, wanted.width, screen.left, screen.width) &&
                 fits(wanted.top, wanted.height, screen.top, screen.height) && placed != wanted))
                problem = "a window frame is placed off the screen or moved without need";
            break;
        }
        case 28:  // "Удалить", from the menu or by Del on the list
            Note("delete");
            presenter.Run(Command::kDelete);
            break;
        case 29: {  // "Импорт из сцены...": a scene (or a cancel), then the dialog
            const unsigned which = in.Byte() % 5;
            if (which == 4) {
                dialogs.Cancel();
                Note("import from scene: cancel");
            } else {
                dialogs.Answer({kFolder + kScenes[which]});
                Note(std::string("import from ") + kScenes[which]);
            }
            const unsigned category = in.Byte() % 4;
            const unsigned first = in.Byte() % 4;
            const unsigned count = in.Byte() % 4;
            const bool import = in.Byte() % 4 != 0;
            dialogs.AnswerSceneImport([=, this](SceneImportModel& model) {
                model.CategoryClick(static_cast<Category>(category));
                // The dialog's list and its search, as a window shows them.
                if (model.CountText().empty())
                    problem = "the import dialog shows no count";
                for (size_t row = 0; row < model.RowCount(); ++row) {
                    // A name as it can be typed: plain ASCII (a byte that the code page does not
                    // hold shows otherwise than it is written).
                    const std::string text = model.RowText(row);
                    if (text.empty() || std::any_of(text.begin(), text.end(),
                                                    [](char c) { return c < 0x20 || c > 0x7E; }))
                        continue;
                    const std::optional<size_t> found = model.SearchChanged(text);
                    if (!found || *found > row)
                        problem = "the import dialog's search does not find a name it lists";
                }
                if (!model.RowText(model.RowCount()).empty())
                    problem = "the import dialog has a row past its end";
                std::vector<size_t> rows;
                for (unsigned i = 0; i < count; ++i)
                    rows.push_back(first + 2 * i);  // also rows past the end
                model.Accept(rows);
                return import;
            });
            presenter.Run(Command::kImportFromScene);
            dialogs.ForgetAnswers();
            break;
        }
        case 30: {  // "Экспорт dnc в папку...": the folder (or a cancel), an answer about clashes
            if (in.Byte() % 4 == 0)
                dialogs.Cancel();
            else
                dialogs.Answer({kFolder.substr(0, kFolder.size() - 1)});
            const ExistingFilesChoice answers[] = {ExistingFilesChoice::kReplace,
                                                   ExistingFilesChoice::kSkip,
                                                   ExistingFilesChoice::kCancel};
            dialogs.AnswerExisting(in.Pick(answers));
            // A file that cannot take the temporary file's place is written in place, whose
            // reservation may fail too.
            const unsigned fault = in.Byte() % 6;
            if (fault < 2)
                env.FailNth(fault == 0 ? FaultOp::kShortWrite : FaultOp::kCreateTemporary,
                            static_cast<int>(in.Byte() % 3) + 1, kAccessDenied);
            else if (fault < 4)
                env.FailNth(FaultOp::kRefuseReplace, static_cast<int>(in.Byte() % 3) + 1,
                            kAccessDenied);
            if (fault == 3)
                env.AlsoFailNth(FaultOp::kReserve, 1, kDeviceError);
            Note("export to folder, fault " + std::to_string(fault));
            presenter.Run(Command::kExportToFolder);
            env.Clear();
            armed = false;
            dialogs.ForgetAnswers();
            break;
        }
        case 31: {  // "Сравнить со сценой...": a scene, a file that is none or gone, a cancel
            const unsigned which = in.Byte() % 5;
            std::string path;
            if (which == 4) {
                dialogs.Cancel();
                Note("compare: cancel");
            } else {
                path = kFolder + kScenes[which];
                dialogs.Answer({path});
                Note(std::string("compare with ") + kScenes[which]);
            }
            const std::string before = DocumentBytes();
            const size_t errors = dialogs.errors.size();
            const std::vector<size_t> selectedBefore = window.SelectedRows();
            presenter.Run(Command::kCompare);
            if (DocumentBytes() != before)
                problem = "the compare changed the scene";
            const std::optional<Category> shown = presenter.CheckedCategory();
            if (path.empty() || !shown || !presenter.document().isOpen() ||
                dialogs.errors.size() != errors)
                break;
            // Each record, in order, takes the first record of the other scene with its bytes
            // that no earlier one took; the others are selected.
            const SceneDocument& document = presenter.document().records();
            const SceneDocument other = ReadSceneFromBytes(files.Get(path));
            std::vector<std::string> held;
            for (size_t j = 0; j < RecordCount(other, *shown); ++j)
                held.push_back(ChunkBytes(other, *shown, j));
            std::vector<size_t> missing;
            for (size_t i = 0; i < std::min(RecordCount(document, *shown), window.rows); ++i) {
                auto found = std::find(held.begin(), held.end(), ChunkBytes(document, *shown, i));
                if (found == held.end())
                    missing.push_back(i);
                else
                    found->clear();  // taken (no chunk is empty)
            }
            // Nothing missing: the selection stays as the user left it.
            const std::vector<size_t>& selected = missing.empty() ? selectedBefore : missing;
            if (window.SelectedRows() != selected ||
                window.status != "Нет в другой сцене: " + std::to_string(missing.size()))
                problem = "the compare selected other records than the other scene lacks";
            break;
        }
        case 32:  // the program starts with a scene named on its command line
            if (!presenter.document().isOpen()) {
                const std::string path = in.Pick(kStartPaths);
                Note("start with " + path);
                presenter.OpenAtStart(path);
            }
            break;
        case 33: {  // "Свойства записи...", Alt+Enter, a double-click: the record view
            const unsigned caret = in.Byte() % 4;
            if (caret == 0)
                window.caret.reset();
            else
                window.caret =
                    window.rows == 0 ? 0 : (caret == 3 ? window.rows : in.Byte() % window.rows);
            const size_t shownBefore = window.recordViews.size();
            Note("record view, caret " + (window.caret ? std::to_string(*window.caret) : "none"));
            presenter.Run(Command::kRecordView);
            std::optional<size_t> row = window.caret;
            if (!row && !window.selected.empty())
                row = *window.selected.begin();
            const std::optional<Category> shown = presenter.CheckedCategory();
            const bool expected = row && shown && *row < window.rows &&
                                  *row < RecordCount(presenter.document().records(), *shown);
            if (window.recordViews.size() != shownBefore + (expected ? 1 : 0)) {
                problem = "the record view was shown for no record, or not for one";
                break;
            }
            if (!expected)
                break;
            const FakeWindow::ShownRecordView& view = window.recordViews.back();
            const std::string chunk = ChunkBytes(presenter.document().records(), *shown, *row);
            if (view.rows != (chunk.size() + 15) / 16 || view.title.empty() ||
                view.firstRow.rfind("00000000  ", 0) != 0 || view.properties.empty())
                problem = "the record view does not show the record's chunk";
            break;
        }
        case 34: {  // the program starts with a command line
            const std::vector<std::string>& arguments = in.Pick(kStartArguments);
            std::string line;
            for (const std::string& argument : arguments)
                line += " " + argument;
            const StartRequest request = ReadStartArguments(arguments);
            Note("command line" + line);
            if (request.kind == StartRequest::Kind::kUsageError) {
                if (!request.message.ends_with(kStartUsageLine))
                    problem = "a usage error does not end with the usage";
                break;
            }
            if (request.kind != StartRequest::Kind::kEditor || request.scene.empty() ||
                presenter.document().isOpen())
                break;
            // An exchange file asks for the scene to import it into.
            const unsigned which = in.Byte() % 5;
            if (which == 4)
                dialogs.Cancel();
            else
                dialogs.Answer({kFolder + kScenes[which]});
            presenter.OpenAtStart(request.scene);
            // The scene opened, even when the exchange file then failed to import.
            openedAnyway = presenter.document().isOpen();
            break;
        }
        case 36: {  // "Применить мод...": the mod and its original (or an empty field), the
                    // conflicts' sides, then "Применить" or "Отмена"
            const unsigned mod = in.Byte() % 5;
            const unsigned original = in.Byte() % 5;
            const unsigned sides = in.Byte();
            const unsigned how = in.Byte();
            const bool apply = how % 4 != 0;
            // The paths typed into the fields, or set as a browse sets them.
            const bool typed = (how >> 2) & 1;
            Note(std::string("apply mod ") + (mod < 4 ? kScenes[mod] : "-") + " from " +
                 (original < 4 ? kScenes[original] : "-") + (apply ? "" : ": cancel"));
            const std::string before = DocumentBytes();
            bool read = false;
            dialogs.AnswerModMerge([&, mod, original, sides, apply, typed](ModMergeDialog& dialog) {
                const std::string modPath = mod < 4 ? kFolder + kScenes[mod] : "";
                const std::string originalPath = original < 4 ? kFolder + kScenes[original] : "";
                if (typed) {
                    dialog.FieldsEdited(modPath, originalPath);
                    read = dialog.model() != nullptr;
                } else {
                    if (mod < 4)
                        dialog.SetModPath(modPath);
                    if (original < 4)
                        dialog.SetOriginalPath(originalPath);
                    read = dialog.Read();
                }
                if (ModMergeModel* model = dialog.model()) {
                    for (const Category c : {Category::kObjects, Category::kDefinitions,
                                             Category::kInitScripts, Category::kOther}) {
                        if (model->ChangesText(c).empty())
                            problem = "the apply-mod dialog says nothing of a category's changes";
                    }
                    for (size_t row = 0; row < model->ConflictCount(); ++row) {
                        model->SetSide(
                            row, (sides >> (row % 8)) & 1 ? MergeSide::kOthers : MergeSide::kMine);
                        if (model->ConflictText(row).empty() || dialog.ConflictRow(row).empty())
                            problem = "a conflict of the apply-mod dialog has no text";
                    }
                    if (!model->ConflictText(model->ConflictCount()).empty())
                        problem = "the apply-mod dialog has a text past its conflicts";
                }
                if (typed && apply)
                    return dialog.ApplyPressed(modPath, originalPath);
                return apply;
            });
            presenter.Run(Command::kApplyMod);
            dialogs.ForgetAnswers();
            if ((!apply || !read) && DocumentBytes() != before)
                problem = "an apply-mod that was cancelled or not read changed the scene";
            break;
        }
        default: {  // faults armed for the next events: locks, backups and the calls around them
            env.Clear();
            const int faults = 1 + static_cast<int>(in.Byte() % 2);
            std::string armedText;
            for (int i = 0; i < faults; ++i) {
                const FaultOp fault = in.Pick(kArmedFaults);
                env.AlsoFailNth(fault, 1 + static_cast<int>(in.Byte() % 3),
                                in.Byte() % 2 ? kAccessDenied : kDeviceError);
                armedText += " " + std::to_string(static_cast<int>(fault));
            }
            Note("faults armed:" + armedText);
            armed = true;
            break;
        }
    }
    return true;
}

std::string RandomSession::State::Check(const std::string& documentBefore, size_t stepsBefore,
                                        size_t doneBefore, size_t errorsBefore) const {
    if (!problem.empty())
        return problem;
    if (std::string recentProblem = RecentProblem(recent); !recentProblem.empty())
        return recentProblem;
    if (window.status != presenter.StatusText())
        return "the status bar does not show the editor's status";
    if (window.sceneCommands != presenter.document().isOpen())
        return "the commands that need a scene are not on exactly while one is open";
    if (window.status == "Save complete." && presenter.Modified())
        return "the status claims a save that no longer describes the document";
    const SceneDocument& document = presenter.document().records();
    // The list shows the checked category's names.
    if (const std::optional<Category> checked = presenter.CheckedCategory()) {
        std::vector<std::string> rows;
        for (size_t row = 0; row < window.rows; ++row)
            rows.push_back(presenter.RowText(row));
        if (window.checked != checked ||
            rows != ExpectedNames(document, *checked, presenter.document().codePage()))
            return "the list does not show the checked category's names";
    } else if (window.rows != 0) {
        return "the list shows rows while no category is checked";
    }
    const std::string bytes = DocumentBytes();
    if (presenter.document().isOpen()) {
        // Undoing the whole history gives the scene as it was opened.
        History history = presenter.document().history();
        SceneDocument copy = document;
        while (history.CanUndo())
            history.Undo(copy);
        if (SceneFileBytes(copy) != openedBytes)
            return "undoing the whole history does not give the opened scene";
        // "*" whenever the document differs from what was last saved or opened.
        const bool marked = window.title.front() == '*';
        if (marked != presenter.Modified() ||
            marked == presenter.document().history().AtSavedState())
            return "the title's mark does not follow the history";
        if (!marked && bytes != savedBytes)
            return "no mark in the title, but the document differs from the saved scene";
    }
    // The list controls are on exactly when no panel waits.
    const bool waits = window.Visible(Panel::kPanel1) || window.Visible(Panel::kPanel2);
    if (window.Visible(Panel::kLoadPanel))
        return "the loading panel is still shown";
    if (waits == window.listEnabled && (waits || everEnabled))
        return waits ? "the list controls are on while a panel waits"
                     : "the list controls are off while no panel waits";
    // The focus is never lost, and only on a control that can take it.
    const std::string& focus = window.focus;
    const bool listControl =
        focus == "ListBox1" || focus == "find" || focus.rfind("RadioButton", 0) == 0;
    if ((listControl && !window.listEnabled) ||
        ((focus == "renpref" || focus == "renpostf") && !window.Visible(Panel::kPanel1)) ||
        (focus == "Edit1" && !window.Visible(Panel::kPanel2)))
        return "the focus is on " + focus + ", which cannot take it";
    if (focus.empty() && (window.listEnabled || waits))
        return "the focus is lost";
    // A command that failed changed neither the document nor the history (a scene opened to
    // import into stays open when the import fails).
    if (dialogs.errors.size() > errorsBefore && !openedAnyway &&
        (bytes != documentBefore || presenter.document().history().size() != stepsBefore ||
         presenter.document().history().done() != doneBefore))
        return "a failed command (" + dialogs.errors.back() + ") changed the document or history";
    return {};
}

RandomSession::RandomSession() : state_(std::make_unique<State>()) {}

RandomSession::~RandomSession() = default;

int RandomSession::events() const {
    return state_->events;
}

std::string RandomSession::Run(std::string_view input) {
    State& s = *state_;
    Input in(input);
    while (!in.empty()) {
        const std::string documentBefore = s.DocumentBytes();
        const std::optional<FileStamp> fileBefore = s.FileStamp();
        const size_t stepsBefore = s.presenter.document().history().size();
        const size_t doneBefore = s.presenter.document().history().done();
        const size_t errorsBefore = s.dialogs.errors.size();
        const size_t opensBefore = s.window.loadingSteps;
        ++s.events;
        s.changedOnDisk = false;
        s.openedAnyway = false;
        s.problem.clear();
        const bool open = s.Play(in);
        s.dialogs.ForgetAnswers();  // answers no dialog asked for are no later dialog's
        // A scene opened when the loading progress moved without an error box; a save wrote
        // the file.
        if ((s.dialogs.errors.size() == errorsBefore && s.window.loadingSteps != opensBefore) ||
            s.openedAnyway) {
            s.openedBytes = s.savedBytes = s.FileBytes();
            // The window keeps the scene among the recent ones.
            s.recent.Add(s.presenter.document().path());
            const int failuresBefore = s.settings.failures;
            s.recentKept = s.recent.Save(s.settings) && s.settings.failures == failuresBefore;
            s.failuresAtSave = s.settings.failures;
        } else if (!s.changedOnDisk && s.FileStamp() != fileBefore) {
            s.savedBytes = s.FileBytes();
        }
        std::string broken = s.Check(documentBefore, stepsBefore, doneBefore, errorsBefore);
        if (broken.empty())
            broken = s.RecoveryProblem();
        s.everEnabled = s.everEnabled || s.window.listEnabled;
        if (!broken.empty())
            return broken + "\nafter the events:\n" + s.log;
        if (!open)
            break;
    }
    return {};
}

}  // namespace velmoran::testing
