// The tool's help texts, walked from the CLI11 app: a synopsis per subcommand made from its
// positionals and options, their descriptions in aligned columns, and the lists every command
// shares (categories, code pages, exit status, examples).

#include "cli/help.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "cli/command.h"

namespace velmoran::cli {
namespace {

const char kTool[] = "velmoran-cli";
const char kHelpCommand[] = "help";

struct CodePageWords {
    NameCodePage page;
    const char* script;
};
constexpr CodePageWords kCodePageWords[] = {
    {NameCodePage::k1250, "Central European"}, {NameCodePage::k1251, "Cyrillic"},
    {NameCodePage::k1252, "Western"},          {NameCodePage::k1253, "Greek"},
    {NameCodePage::k1254, "Turkish"},          {NameCodePage::k1257, "Baltic"},
};

// The name of an option's value: the one given with type_name() when it is not one of CLI11's
// own type names, else the long name in capitals ("--prefix" takes PREFIX).
std::string ValueName(const CLI::Option& option) {
    std::string type = option.get_type_name();
    type = type.substr(0, type.find(':'));
    static const char* const kGeneric[] = {"TEXT", "INT", "UINT", "FLOAT", "BOOLEAN", "ENUM", ""};
    if (std::find(std::begin(kGeneric), std::end(kGeneric), type) == std::end(kGeneric))
        return type;
    std::string name =
        option.get_lnames().empty() ? option.get_snames().at(0) : option.get_lnames().at(0);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

bool IsFlag(const CLI::Option& option) {
    return option.get_expected_max() == 0;
}

// "-z" or "--category CATEGORY": how the option is written in a synopsis.
std::string Usage(const CLI::Option& option) {
    if (option.get_positional() && !option.nonpositional()) {
        std::string name = option.get_name(true);
        return option.get_expected_max() > 1 ? name + "..." : name;
    }
    std::string name = !option.get_snames().empty() && IsFlag(option)
                           ? "-" + option.get_snames().front()
                           : "--" + option.get_lnames().front();
    return IsFlag(option) ? name : name + " " + ValueName(option);
}

// "-z, --null" or "--category CATEGORY": how the option is listed.
std::string Names(const CLI::Option& option) {
    if (option.get_positional() && !option.nonpositional())
        return Usage(option);
    std::string names;
    for (const auto& s : option.get_snames())
        names += "-" + s + ", ";
    for (const auto& l : option.get_lnames())
        names += "--" + l + ", ";
    names.resize(names.size() - 2);
    return IsFlag(option) ? names : names + " " + ValueName(option);
}

// The command's own options and positionals, in the order they were added, without --help.
std::vector<const CLI::Option*> OwnOptions(const CLI::App& command) {
    return command.get_options([&](const CLI::Option* option) {
        return option != command.get_help_ptr() && option != command.get_version_ptr();
    });
}

std::string Synopsis(const CLI::App& command) {
    std::string line = std::string(kTool) + " " + command.get_name();
    const std::vector<const CLI::Option*> options = OwnOptions(command);
    for (size_t n = 0; n < options.size(); ++n) {
        const CLI::Option* option = options[n];
        line += " ";
        // Two flags that exclude each other, one after the other: "[--ours | --theirs]".
        if (n + 1 < options.size() && IsFlag(*option) && IsFlag(*options[n + 1]) &&
            options[n + 1]->get_excludes().count(const_cast<CLI::Option*>(option)) != 0) {
            line += "[" + Usage(*option) + " | " + Usage(*options[++n]) + "]";
            continue;
        }
        line += option->get_required() ? Usage(*option) : "[" + Usage(*option) + "]";
    }
    return line;
}

constexpr size_t kLineWidth = 80;

// `text` broken at spaces into lines of at most kLineWidth characters, the first starting at
// column `first`, the others indented to column `column`.
std::string Wrap(std::string_view text, size_t first, size_t column) {
    std::string wrapped;
    size_t at = first;
    while (!text.empty()) {
        size_t room = kLineWidth > at ? kLineWidth - at : 0;
        size_t cut = text.size();
        if (text.size() > room) {
            cut = text.rfind(' ', room);
            if (cut == std::string_view::npos || cut == 0)
                cut = std::min(text.find(' '), text.size());
        }
        wrapped += text.substr(0, cut);
        text.remove_prefix(std::min(cut + 1, text.size()));
        if (!text.empty()) {
            wrapped += "\n" + std::string(column, ' ');
            at = column;
        }
    }
    return wrapped;
}

// Rows of two columns, the second aligned after the widest first one and wrapped to that
// column (help2man needs at least two spaces between them and continuations in that column).
void Table(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& rows,
           size_t indent = 2) {
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    const size_t column = indent + width + 2;
    for (const auto& row : rows) {
        out << std::string(indent, ' ') << row.first;
        if (!row.second.empty())
            out << std::string(width - row.first.size() + 2, ' ')
                << Wrap(row.second, column, column);
        out << '\n';
    }
}

// The command's options, then `more`.
void OptionTable(std::ostream& out, const CLI::App& command, size_t indent,
                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::Option* option : OwnOptions(command))
        rows.emplace_back(Names(*option), option->get_description());
    rows.insert(rows.end(), more.begin(), more.end());
    Table(out, rows, indent);
}

std::vector<const CLI::App*> Commands(const CLI::App& app) {
    return app.get_subcommands(
        [](const CLI::App* command) { return command->get_name() != kHelpCommand; });
}

void CategoriesAndCodePages(std::ostream& out) {
    out << "\nCategories (--category):\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& c : kCategoryWords)
        rows.emplace_back(c.word, c.about);
    Table(out, rows);
    out << "\nCode pages (--codepage):\n";
    rows.clear();
    for (const auto& c : kCodePageWords)
        rows.emplace_back(std::to_string(NameCodePageNumber(c.page)),
                          NameCodePageName(c.page) + ", " + c.script);
    Table(out, rows);
    out << "  "
        << Wrap("Without --codepage names are read in the system's code page (" +
                    NameCodePageName(NameCodePage::kSystemDefault) + " here).",
                2, 2)
        << '\n';
}

class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        return app->get_parent() == nullptr ? ToolHelp(*app) : CommandHelp(*app);
    }
};

}  // namespace

std::string CodePageChoices() {
    std::string text;
    for (size_t i = 0; i < std::size(kCodePageWords); ++i) {
        if (i > 0)
            text += i + 1 == std::size(kCodePageWords) ? " or " : ", ";
        text += std::to_string(NameCodePageNumber(kCodePageWords[i].page));
    }
    return text;
}

const CLI::App* FindCommand(const CLI::App& app, std::string_view word) {
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        if (command->get_name() == word)
            return command;
    }
    return nullptr;
}

std::string ToolHelp(const CLI::App& app) {
    std::ostringstream out;
    out << "Usage: " << kTool << " COMMAND SCENE [OPTION]...\n"
        << "  or:  " << kTool << " help [COMMAND]\n"
        << "  or:  " << kTool << " --help | --version\n"
        << Wrap(app.get_description() +
                    ". Arguments are all checked before the scene is opened. A changing command "
                    "saves in place, or with --output into another file and leaves SCENE "
                    "untouched.",
                0, 0)
        << '\n'
        << "\nOptions:\n";
    Table(out, {{"-h, --help", "Print this help and exit"},
                {"--version", "Print the version and exit"}});
    out << "\nCommands:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CLI::App* command : Commands(app))
        rows.emplace_back(command->get_name(), command->get_description());
    rows.emplace_back(kHelpCommand, "Print the help of the tool or of one command");
    Table(out, rows);
    // Each command under a heading of its own (a subsection of the manual page).
    for (const CLI::App* command : Commands(app)) {
        out << '\n' << command->get_name() << ":\n  " << Wrap(Synopsis(*command), 2, 4) << "\n\n";
        OptionTable(out, *command, 2);
    }
    CategoriesAndCodePages(out);
    out << "\nExit status:\n";
    Table(out, {{"0", "success"},
                {"1", "failure; the error's text ends the last line on standard error"},
                {"2", "usage error; nothing was opened or written"}});
    // One a paragraph, so that the manual page keeps them apart.
    out << "\nExamples:";
    for (const char* example : {
             "list scene2.bin --category definitions",
             "list scene2.bin --codepage 1252",
             "export scene2.bin --category objects --index 3 --output tree.dnc",
             "import other/scene2.bin tree.dnc --output merged.bin",
             "rename scene2.bin --category objects --index 0,3 --prefix new_",
             "draw-distance scene2.bin 250.5",
             "merge scene2.bin original.bin mod.bin --output both.bin",
             "recover 5f3a9c0e21d4b786-1.journal --output recovered.bin",
             "help rename",
         })
        out << "\n  " << kTool << ' ' << example << '\n';
    return out.str();
}

std::string CommandHelp(const CLI::App& command) {
    std::ostringstream out;
    out << "Usage: " << Wrap(Synopsis(command), 7, 9) << '\n'
        << command.get_description() << ".\n\nOptions:\n";
    OptionTable(out, command, 2, {{"-h, --help", "Print this help and exit"}});
    bool category = command.get_option_no_throw("--category") != nullptr;
    bool code_page = command.get_option_no_throw("--codepage") != nullptr;
    if (category || code_page)
        CategoriesAndCodePages(out);
    // A command whose exit status means more says so in its description.
    if (command.get_description().find("(exit 0") == std::string::npos)
        out << "\nExit status: 0 success, 1 failure, 2 usage error.\n";
    return out.str();
}

void SetUpHelp(CLI::App& app) {
    auto formatter = std::make_shared<HelpFormatter>();
    app.formatter(formatter);
    for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; }))
        command->formatter(formatter);
    auto* help = app.add_subcommand(kHelpCommand, "Print the help of the tool or of one command");
    help->formatter(formatter);
    help->add_option("COMMAND")->description("The command to explain");
}

int RunHelpCommand(CLI::App& app, Context& context) {
    const auto chosen = app.get_subcommands(
        [](const CLI::App* command) { return command->get_name() == kHelpCommand; });
    if (chosen.empty() || !chosen.front()->parsed())
        return -1;
    const CLI::App* help = chosen.front();
    const auto& given = help->get_option("COMMAND")->results();
    if (given.empty()) {
        context.out << ToolHelp(app);
        return kExitOk;
    }
    const CLI::App* command = FindCommand(app, given.front());
    if (command == nullptr) {
        context.err << kTool << ": unknown command '" << given.front() << "'\n"
                    << "Run '" << kTool << " --help' for the list of commands.\n";
        return kExitUsage;
    }
    context.out << CommandHelp(*command);
    return kExitOk;
}

}  // namespace velmoran::cli
