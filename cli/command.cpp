// What the subcommands share: their common options, record positions, errors that name
// their file, reading and changing a scene, checked output, and the tool's entry (Run).

#include "cli/command.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "cli/help.h"
#include "cli/output.h"
#include "scene/scene.h"

#ifndef VELMORAN_VERSION
// Used when the build defines no version: `--version` then prints "velmoran-cli 0".
#define VELMORAN_VERSION "0"
#endif

namespace velmoran::cli {

namespace {
// Stands where a file name would in error messages, so a failed print reads "velmoran-cli:
// standard output: ...".
const char kStandardOutput[] = "standard output";
}

namespace {

// A transform that takes one of `words` and gives the number of its value, for CLI11 to read
// into the enum; anything else is a usage error that lists the choices.
template <typename Value>
CLI::Validator Choice(std::vector<std::pair<std::string, Value>> words, std::string choices) {
    // The list and the text are moved into the lambda because CLI11 runs it during parsing, long
    // after this function has returned.
    return CLI::Validator(
        [words = std::move(words), choices = std::move(choices)](std::string& given) {
            for (const auto& [word, value] : words) {
                if (word == given) {
                    // CLI11 converts the rewritten text, not the word typed, so the enum's number
                    // has to replace it here. An empty return means the value was accepted, any
                    // other text is the error.
                    given = std::to_string(static_cast<int>(value));
                    return std::string();
                }
            }
            return "'" + given + "' is not one of " + choices;
        },
        "");
}

}  // namespace

CLI::Option* AddCategoryOption(CLI::App& command, Category& category) {
    std::vector<std::pair<std::string, Category>> words;
    std::string choices;
    // `c` has to be a reference: its address is compared with that of the last array element to
    // place " or ". Words a, b and c give "a, b or c": nothing before the first, a comma before b,
    // " or " before c.
    for (const auto& c : kCategoryWords) {
        words.emplace_back(c.word, c.category);
        choices += choices.empty() ? "" : &c == std::end(kCategoryWords) - 1 ? " or " : ", ";
        choices += c.word;
    }
    return command.add_option("--category", category, "The category: " + choices)
        ->type_name("CATEGORY")
        ->transform(Choice(std::move(words), choices));
}

CLI::Option* AddCodePageOption(CLI::App& command, NameCodePage& code_page) {
    std::vector<std::pair<std::string, NameCodePage>> words;
    for (NameCodePage page : kNameCodePages) {
        if (page != NameCodePage::kSystemDefault)
            words.emplace_back(std::to_string(NameCodePageNumber(page)), page);
    }
    return command
        .add_option("--codepage", code_page,
                    "Code page of the names (default: " +
                        NameCodePageName(NameCodePage::kSystemDefault) + ")")
        ->type_name("CODEPAGE")
        ->transform(Choice(std::move(words), CodePageChoices()));
}

// Tells an option left out from one given, which the value of `code_page` alone can't show. Call
// it only after parsing, since count() is 0 until then.
std::optional<NameCodePage> GivenCodePage(const CLI::Option* option, NameCodePage code_page) {
    if (option->count() == 0)
        return std::nullopt;
    return code_page;
}

CLI::Option* AddOutputOption(CLI::App& command, std::string& output,
                             const std::string& description) {
    return command.add_option("--output", output, description)
        ->type_name("OUT")
        ->check(CLI::Validator(
            [](const std::string& value) {
                // An empty output means "save over the scene itself" to ChangeScene and
                // ChangeSceneContent, so `--output ""` has to be refused here or it would
                // overwrite the scene.
                return value.empty() ? std::string("must not be empty") : std::string();
            },
            "", "not empty"));
}

// Each given string may itself be a list: {"3,1", "7"} gives {3, 1, 7}, in the order given. On a
// bad or repeated position the message is already printed and the result is nullopt.
std::optional<std::vector<size_t>> ParseIndexes(Context& context,
                                                const std::vector<std::string>& given) {
    std::vector<std::string> parts;
    for (const auto& list : given) {
        size_t from = 0;
        for (size_t comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1)
            parts.push_back(list.substr(from, comma - from));
        // What follows the last comma, or the whole string when it has none. "4," therefore yields
        // "4" and an empty part, which the loop below refuses.
        parts.push_back(list.substr(from));
    }
    std::vector<size_t> indexes;
    for (const auto& text : parts) {
        size_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character that is not a digit, so the end has to be
        // compared too: "12x" parses as 12 but stops early. A minus sign and a number too large
        // for size_t come back as errors.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            context.err << "velmoran-cli: --index " << (text.empty() ? "\"\"" : text)
                        << " is not a record position (a number from 0)\n";
            return std::nullopt;
        }
        indexes.push_back(value);
    }
    // A record named twice would be changed twice.
    std::vector<size_t> sorted = indexes;
    // Only the copy is sorted, so the caller keeps its order. Numbers are compared, not texts:
    // "7,07" counts as a repeat.
    std::sort(sorted.begin(), sorted.end());
    if (auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end()) {
        context.err << "velmoran-cli: --index " << *twice << " is given twice\n";
        return std::nullopt;
    }
    return indexes;
}

// Apart from ParseIndexes because the count is known only once the scene has been read. With 5
// records, 4 passes and 5 is refused; an empty category refuses every position.
bool CheckIndexes(Context& context, size_t count, const std::vector<size_t>& indexes) {
    for (size_t index : indexes) {
        if (index >= count) {
            context.err << "velmoran-cli: --index " << index
                        << " is outside the category, which has " << count << " records\n";
            return false;
        }
    }
    return true;
}

// Compares device and file id instead of the paths, so two spellings of one path or two hard links
// to one file are seen as the same.
bool SameFile(Env& env, const std::string& a, const std::string& b) {
    try {
        FileStamp first = env.Stamp(a);
        FileStamp second = env.Stamp(b);
        return first.device == second.device && first.fileId == second.fileId;
    } catch (const Error&) {
        // For CheckOutputIsNotScene this means "go on": an output that is yet to be created can't
        // be the scene.
        return false;  // one of them does not exist (or cannot be looked at)
    }
}

// The tool's commands, in the order the help lists them; each AddCommand is in its own file.
void AddListCommand(CLI::App& app, Action& action);
void AddDumpCommand(CLI::App& app, Action& action);
void AddSaveCommand(CLI::App& app, Action& action);
void AddCheckCommand(CLI::App& app, Action& action);
void AddExportCommand(CLI::App& app, Action& action);
void AddImportCommand(CLI::App& app, Action& action);
void AddRenameCommand(CLI::App& app, Action& action);
void AddDrawDistanceCommand(CLI::App& app, Action& action);
void AddDeleteCommand(CLI::App& app, Action& action);
void AddCopyCommand(CLI::App& app, Action& action);
void AddShowCommand(CLI::App& app, Action& action);
void AddDiffCommand(CLI::App& app, Action& action);
void AddMergeCommand(CLI::App& app, Action& action);
void AddRecoverCommand(CLI::App& app, Action& action);
// Run registers the commands by walking this table, so a new command needs an entry here as well
// as its declaration above.
constexpr AddCommand kCommands[] = {
    AddListCommand,   AddDumpCommand,   AddSaveCommand,         AddCheckCommand,   AddExportCommand,
    AddImportCommand, AddRenameCommand, AddDrawDistanceCommand, AddDeleteCommand,  AddCopyCommand,
    AddShowCommand,   AddDiffCommand,   AddMergeCommand,        AddRecoverCommand,
};

// True means the caller may go on, which includes an empty output, the save in place. The changing
// functions call this before they open or lock anything.
bool CheckOutputIsNotScene(Context& context, const std::string& scene, const std::string& output) {
    if (output.empty() || !SameFile(*context.env, scene, output))
        return true;
    context.err << "velmoran-cli: --output " << output
                << " is the scene file itself; nothing written\n";
    return false;
}

// Turns errors into one message and kExitFailure; otherwise the body's own exit code is returned.
// `file` is only the fallback name: a FileError carries its own, so its handler has to come first.
int Guard(Context& context, const std::string& file, const std::function<int()>& body) {
    try {
        return body();
    } catch (const FileError& e) {
        context.err << "velmoran-cli: " << e.file() << ": " << e.what() << '\n';
    } catch (const Error& e) {
        context.err << "velmoran-cli: " << file << ": " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        context.err << "velmoran-cli: " << file << ": " << kOutOfMemory << '\n';
    }
    return kExitFailure;
}

// Ties errors from the body to `file`, for a Guard further out to print. An error that already
// names a file passes unchanged, so with nested calls the innermost name wins.
void In(const std::string& file, const std::function<void()>& body) {
    try {
        body();
    } catch (const FileError&) {
        throw;
    } catch (const Error& e) {
        throw FileError(file, e);
    } catch (const std::bad_alloc&) {
        throw FileError(file, Error(kOutOfMemory));
    }
}

// The returned function keeps a reference to `context`, which must outlive the Scene it is given
// to.
LockWaitNotice WaitNotice(Context& context) {
    return [&context](const std::string& path) {
        context.err << "velmoran-cli: waiting for " << path
                    << ": another program is saving it\u2026\n";
        // The message is of use only while the wait lasts, so it must not sit in a buffer.
        context.err.flush();
    };
}

// `read` runs while the file is open and `after` once it is closed, so results are gathered in the
// first and printed in the second. If `read` throws, `after` doesn't run.
int ReadSceneFile(Context& context, const std::string& scene,
                  const std::function<void(File&)>& read, const std::function<int()>& after) {
    return Guard(context, scene, [&] {
        try {
            auto file = context.env->Open(scene, OpenMode::kReadOnly);
            read(*file);
            file->Close();
        } catch (const Error& e) {
            throw NameLeftBackup(*context.env, scene, e);
        }
        // Outside the inner try, so that an error in printing the results is not taken for a
        // damaged scene and passed to NameLeftBackup.
        return after();
    });
}

// The visitor collects during the walk; `after` runs only when the walk has reached its end
// without an error.
int WalkScene(Context& context, const std::string& scene, SceneVisitor& visitor,
              const std::function<int()>& after) {
    return ReadSceneFile(
        context, scene, [&](File& file) { WalkSceneFile(file, visitor); }, after);
}

namespace {

// Held until the save is done: a second changing command waits for it, so both land. A scene
// that is only the source of another file is only read, whole.
SceneLock LockFor(const std::string& output) {
    return output.empty() ? SceneLock::kExclusive : SceneLock::kSharedWhileReading;
}

}  // namespace

// Opens, changes, then saves in place or to `output`. `change` works on the document in memory,
// and any code from it other than kExitOk is returned with nothing saved.
int ChangeScene(Context& context, const std::string& scene, const std::string& output,
                const std::function<int(SceneDocument&)>& change) {
    if (!CheckOutputIsNotScene(context, scene, output))
        return kExitUsage;
    Scene opened(context.env);
    // Set before Open, which takes the lock and may have to wait for it.
    opened.SetLockWaitNotice(WaitNotice(context));
    return Guard(context, scene, [&] {
        opened.Open(scene, {}, LockFor(output));
        if (int code = change(opened.document()); code != kExitOk)
            return code;
        // Guard knows only the scene's name, so a failed write to another file has to be given
        // that file's name here.
        In(output.empty() ? scene : output, [&] {
            if (output.empty()) {
                opened.Save();
            } else {
                opened.SaveCopy(output);
            }
        });
        return kExitOk;
    });
}

// The counterpart of ChangeScene for commands that need no document. `read` gets the file during
// opening, then `change` fills an empty SceneContent that is saved; whatever the second needs from
// the first must be kept by the caller.
int ChangeSceneContent(Context& context, const std::string& scene, const std::string& output,
                       const std::function<void(File&)>& read,
                       const std::function<int(SceneContent&)>& change) {
    if (!CheckOutputIsNotScene(context, scene, output))
        return kExitUsage;
    Scene opened(context.env);
    opened.SetLockWaitNotice(WaitNotice(context));
    return Guard(context, scene, [&] {
        opened.OpenWithoutDocument(scene, LockFor(output), read);
        SceneContent content;
        if (int code = change(content); code != kExitOk)
            return code;
        In(output.empty() ? scene : output, [&] {
            if (output.empty()) {
                opened.Save(content);
            } else {
                opened.SaveCopy(output, content);
            }
        });
        return kExitOk;
    });
}

// A failed write is taken up at once instead of at the end of Run, so that a long listing need not
// run on after its output is gone.
void Print(Context& context, std::string_view text) {
    context.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!context.out.good())
        In(kStandardOutput, [&] { FlushChecked(context.out); });
}

// Text may still sit in the stream's buffer after each Print succeeded, so a full disk can show up
// only here.
void FlushOutput(Context& context) {
    In(kStandardOutput, [&] { FlushChecked(context.out); });
}

// Parsing only chooses: the callback of the given command stores its work in `action`, which runs
// after the parse. Returns the process exit code.
int Run(int argc, const char* const* argv, Context& context) {
    CLI::App app{
        "Reads, checks and changes Velmoran scene files (scene2.bin) from the command line",
        "velmoran-cli"};
    app.set_version_flag("--version", std::string("velmoran-cli ") + VELMORAN_VERSION);
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // "/path" is a file on every platform
    Action action;
    // Each command keeps a reference to this one `action`, so it has to live until parsing is
    // over.
    for (const AddCommand add : kCommands)
        add(app, action);
    SetUpHelp(app);
    // The first argument is the command, or one of the tool's own options.
    const std::string first = argc > 1 ? argv[1] : "";
    const bool own_option = first == "--help" || first == "-h" || first == "--version";
    // Checked ahead of the parse so that a mistyped command gets a message of its own: "lst" is
    // reported as an unknown command.
    if (!own_option && FindCommand(app, first) == nullptr) {
        if (argc < 2)
            context.err << "velmoran-cli: a command is required\n";
        else if (first.rfind('-', 0) == 0)
            context.err << "velmoran-cli: unknown option '" << first << "'\n";
        else
            context.err << "velmoran-cli: unknown command '" << first << "'\n";
        context.err << "Run 'velmoran-cli --help' for the list of commands.\n";
        return kExitUsage;
    }
    int code = kExitUsage;
    try {
        app.parse(argc, argv);
        code = RunHelpCommand(app, context);
        // A negative code means that the help command did not handle the call, so the stored
        // action is run.
        if (code < 0)
            code = action ? action(context) : kExitUsage;
    } catch (const CLI::CallForHelp&) {
        // CLI11 derives its help and version exceptions from ParseError, so these handlers must
        // stay ahead of that one.
        context.out << app.help();
        code = kExitOk;
    } catch (const CLI::CallForVersion&) {
        context.out << app.version() << '\n';
        code = kExitOk;
    } catch (const CLI::ParseError& e) {
        // The hint fits what was typed: `check` without its SCENE points to 'velmoran-cli help
        // check', a misused `--version` to 'velmoran-cli --help'.
        context.err << "velmoran-cli: " << e.what() << '\n'
                    << "Run 'velmoran-cli " << (own_option ? "--help" : "help " + first)
                    << "' for its usage.\n";
        return kExitUsage;
    }
    // Everything printed must have reached standard output.
    int flushed = Guard(context, kStandardOutput, [&] {
        FlushOutput(context);
        return kExitOk;
    });
    // A failed flush turns success into failure but doesn't replace a code the command already
    // failed with; its message has been printed either way.
    return code == kExitOk ? flushed : code;
}

}  // namespace velmoran::cli
