// velmoran-cli import SCENE DNC... [--output OUT]: append each exchange file's record, in
// order, then save.

#include <ostream>

#include "cli/command.h"
#include "ops/exchange.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddImportCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("import", "Append the records of exchange files and save");
    struct Options {
        std::string scene;
        std::vector<std::string> files;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    command->add_option("DNC", o->files, "Exchange files, imported in this order")->required();
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            Scene scene(context.env);
            if (int opened = OpenScene(context, scene, o->scene); opened != kExitOk) {
                return opened;
            }
            for (const auto& file : o->files) {
                int imported = Guard(context, file, [&] {
                    if (!ImportDncFile(*context.env, file, scene.document())) {
                        context.err << "velmoran-cli: " << file
                                    << ": not an exchange file (unknown first tag), skipped\n";
                    }
                    return kExitOk;
                });
                if (imported != kExitOk)
                    return imported;  // nothing is saved
            }
            return SaveScene(context, scene, o->output);
        };
    });
}

}  // namespace velmoran::cli
