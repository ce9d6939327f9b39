#pragma once

// The command-line tool: one file per subcommand, each adding itself to the CLI11 app with
// an action that returns the exit code.

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene.h"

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

// Each adds one subcommand to `app` and sets `action` to run when it is chosen.
void AddListCommand(CLI::App& app, Action& action);
void AddDumpCommand(CLI::App& app, Action& action);
void AddSaveCommand(CLI::App& app, Action& action);
void AddCheckCommand(CLI::App& app, Action& action);
void AddExportCommand(CLI::App& app, Action& action);
void AddImportCommand(CLI::App& app, Action& action);
void AddRenameCommand(CLI::App& app, Action& action);
void AddDrawDistanceCommand(CLI::App& app, Action& action);

// "--category objects|definitions|init-scripts|other" on a subcommand.
CLI::Option* AddCategoryOption(CLI::App& command, Category& category);

// "--output OUT": write the result there and leave the scene file untouched.
CLI::Option* AddOutputOption(CLI::App& command, std::string& output);

// True when every index lies inside the category's collection; otherwise says which does
// not on err.
bool CheckIndexes(Context& context, const SceneDocument& document, Category category,
                  const std::vector<size_t>& indexes);

// Opens the scene; exit code as Guard gives it.
int OpenScene(Context& context, Scene& scene, const std::string& path);

// Saves in place, or into `output` when it is not empty; exit code as Guard gives it.
int SaveScene(Context& context, Scene& scene, const std::string& output);

// Runs `body`; a velmoran::Error becomes "velmoran-cli: FILE: message" on err and exit 1.
int Guard(Context& context, const std::string& file, const std::function<int()>& body);

// The whole tool; returns the exit code.
int Run(int argc, const char* const* argv, Context& context);

}  // namespace velmoran::cli
