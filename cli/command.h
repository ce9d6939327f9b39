#pragma once

// The command-line tool: one file per subcommand, each adding itself to the CLI11 app with
// an action that returns the exit code. Arguments are all parsed and checked before the
// scene is opened. Reading commands (list, dump, check, export, draw-distance without VALUE)
// read the scene file through ReadSceneFile, opened read-only, without building the document;
// changing commands get the document from ChangeScene, which opens the scene and saves the
// result.

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/env.h"
#include "platform/error.h"
#include "scene/file_lock.h"
#include "scene/records.h"
#include "scene/scene.h"
#include "scene/scene_reader.h"

namespace velmoran::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Context {
    Env* env;
    std::ostream& out;
    std::ostream& err;
};

using Action = std::function<int(Context&)>;

// Adds one subcommand to `app` and sets `action` to run when it is chosen. Each command has
// one, defined in its own file; the tool's list of them is in command.cpp.
using AddCommand = void (*)(CLI::App& app, Action& action);

// "--category objects|definitions|init-scripts|other" on a subcommand.
CLI::Option* AddCategoryOption(CLI::App& command, Category& category);

// "--codepage 1250|1251|1252|1253|1254|1257": the code page in which names are read and text
// for them is written; the system default when not given.
CLI::Option* AddCodePageOption(CLI::App& command, NameCodePage& code_page);
// What `option` (made by AddCodePageOption) stored in `code_page`, or nothing when it was not
// given.
std::optional<NameCodePage> GivenCodePage(const CLI::Option* option, NameCodePage code_page);

// "--output OUT": write the result there and leave the scene file untouched. An empty OUT is
// a usage error.
CLI::Option* AddOutputOption(
    CLI::App& command, std::string& output,
    const std::string& description = "Write the result here, leaving SCENE untouched");

// The record positions given to --index (each a comma-separated list) as numbers; a usage
// message on err and nothing when one is empty, not a number or given twice.
std::optional<std::vector<size_t>> ParseIndexes(Context& context,
                                                const std::vector<std::string>& given);

// True when every position lies inside a category of `count` records; otherwise says which
// does not on err.
bool CheckIndexes(Context& context, size_t count, const std::vector<size_t>& indexes);

// Both paths name one existing file, also through hard or symbolic links.
bool SameFile(Env& env, const std::string& a, const std::string& b);

// A usage message on err and false when `output` names the scene file itself, also through a
// link; nothing may be written there.
bool CheckOutputIsNotScene(Context& context, const std::string& scene, const std::string& output);

// Runs `body` with errors that name `file`: a velmoran::Error becomes
// "velmoran-cli: FILE: message" on err and exit 1; so does an allocation failure, as
// "Out of memory". A FileError, met on another file, names its own.
int Guard(Context& context, const std::string& file, const std::function<int()>& body);

// Runs `body`, turning its errors into FileError(file).
void In(const std::string& file, const std::function<void()>& body);

// Says once on err that a lock has been waited for a while: "waiting for FILE: another
// program is saving it…".
LockWaitNotice WaitNotice(Context& context);

// Opens the scene read-only, hands the file to `read` and closes it; then runs `after`, which
// prints or writes what was read. Errors name the scene, and the copy that an interrupted save
// left of it.
int ReadSceneFile(Context& context, const std::string& scene,
                  const std::function<void(File&)>& read, const std::function<int()>& after);

// ReadSceneFile that walks the scene with `visitor` through one reused buffer. Nothing is
// printed when the scene cannot be read.
int WalkScene(Context& context, const std::string& scene, SceneVisitor& visitor,
              const std::function<int()>& after);

// Opens the scene for changing, hands its document to `change`, and saves it in place or into
// `output` (when not empty) if `change` returns kExitOk; otherwise nothing is saved. The scene
// file's exclusive lock is held from the open to the end of the save, so that changing commands
// run on one scene at once apply one after the other.
int ChangeScene(Context& context, const std::string& scene, const std::string& output,
                const std::function<int(SceneDocument&)>& change);

// ChangeScene for a command that builds no document: `read` reads what it needs of the scene
// file, opened and locked as ChangeScene opens it, and `change` sets the content to be saved,
// which is saved as ChangeScene saves the document when it returns kExitOk.
int ChangeSceneContent(Context& context, const std::string& scene, const std::string& output,
                       const std::function<void(File&)>& read,
                       const std::function<int(SceneContent&)>& change);

// Writes to standard output and fails at once (FileError "standard output") when it could not.
void Print(Context& context, std::string_view text);
void FlushOutput(Context& context);

// The whole tool; returns the exit code.
int Run(int argc, const char* const* argv, Context& context);

}  // namespace velmoran::cli
