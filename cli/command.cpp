#include "cli/command.h"

#include <iostream>
#include <map>

#include "platform/error.h"

#ifndef VELMORAN_VERSION
#define VELMORAN_VERSION "0"
#endif

namespace velmoran::cli {

CLI::Option* AddCategoryOption(CLI::App& command, Category& category) {
    static const std::map<std::string, Category> kCategories = {
        {"objects", Category::kObjects},
        {"definitions", Category::kDefinitions},
        {"init-scripts", Category::kInitScripts},
        {"other", Category::kOther},
    };
    return command
        .add_option("--category", category, "objects, definitions, init-scripts or other")
        ->transform(CLI::CheckedTransformer(kCategories));
}

CLI::Option* AddOutputOption(CLI::App& command, std::string& output) {
    return command.add_option("--output", output, "Write the result here, leaving SCENE untouched");
}

bool CheckIndexes(Context& context, const SceneDocument& document, Category category,
                  const std::vector<size_t>& indexes) {
    size_t count = RecordCount(document, category);
    for (size_t index : indexes) {
        if (index >= count) {
            context.err << "velmoran-cli: --index " << index
                        << " is outside the category, which has " << count << " records\n";
            return false;
        }
    }
    return true;
}

int OpenScene(Context& context, Scene& scene, const std::string& path) {
    return Guard(context, path, [&] {
        scene.Open(path);
        return kExitOk;
    });
}

int SaveScene(Context& context, Scene& scene, const std::string& output) {
    const std::string& target = output.empty() ? scene.path() : output;
    return Guard(context, target, [&] {
        if (output.empty()) {
            scene.Save();
        } else {
            scene.SaveCopy(output);
        }
        return kExitOk;
    });
}

int Guard(Context& context, const std::string& file, const std::function<int()>& body) {
    try {
        return body();
    } catch (const Error& e) {
        context.err << "velmoran-cli: " << file << ": " << e.what() << '\n';
    } catch (const std::bad_alloc&) {
        context.err << "velmoran-cli: " << file << ": " << kOutOfMemory << '\n';
    }
    return kExitFailure;
}

int Run(int argc, const char* const* argv, Context& context) {
    CLI::App app{
        "Reads, checks and changes Velmoran scene files (scene2.bin) from the command line",
        "velmoran-cli"};
    app.set_version_flag("--version", std::string("velmoran-cli ") + VELMORAN_VERSION);
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // "/path" is a file on every platform
    Action action;
    AddListCommand(app, action);
    AddDumpCommand(app, action);
    AddSaveCommand(app, action);
    AddCheckCommand(app, action);
    AddExportCommand(app, action);
    AddImportCommand(app, action);
    AddRenameCommand(app, action);
    AddDrawDistanceCommand(app, action);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        context.out << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp& e) {
        context.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        context.out << app.version() << '\n';
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        context.err << "velmoran-cli: " << e.what() << '\n'
                    << "Run with --help for more information.\n";
        return kExitUsage;
    }
    return action ? action(context) : kExitUsage;
}

}  // namespace velmoran::cli
