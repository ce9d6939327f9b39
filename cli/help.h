#pragma once

// The tool's help, made from the subcommands and options as they are added to the CLI11 app:
// `velmoran-cli --help` (also the source of the manual page), `velmoran-cli CMD --help` and
// `velmoran-cli help [CMD]`. A new subcommand appears in all of them without a line here.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran::cli {

struct Context;

// The words --category takes, in the order they are listed.
struct CategoryWord {
    const char* word;
    Category category;
    const char* about;
};
inline constexpr CategoryWord kCategoryWords[] = {
    {"objects", Category::kObjects, "objects (standobj records)"},
    {"definitions", Category::kDefinitions, "definitions"},
    {"init-scripts", Category::kInitScripts, "init scripts"},
    {"other", Category::kOther, "UV-scrolling records"},
};

// "1250, 1251, ... or 1257": the numbers --codepage takes.
std::string CodePageChoices();

// The subcommand named `word`, or null.
const CLI::App* FindCommand(const CLI::App& app, std::string_view word);

// Installs the help on `app` and on every subcommand added so far, and adds the "help"
// subcommand (see RunHelpCommand).
void SetUpHelp(CLI::App& app);

// The help of the whole tool, or of one subcommand.
std::string ToolHelp(const CLI::App& app);
std::string CommandHelp(const CLI::App& command);

// Handles `velmoran-cli help [CMD]` when it was chosen: prints the help and returns the exit
// code; -1 when the help command was not chosen.
int RunHelpCommand(CLI::App& app, Context& context);

}  // namespace velmoran::cli
