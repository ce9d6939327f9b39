// velmoran-cli import SCENE DNC... [--output OUT]: append each exchange file's record, in
// order, then save; when one fails, nothing is saved.

#include "cli/command.h"
#include "ops/exchange.h"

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
            return ChangeScene(context, o->scene, o->output, [&](SceneDocument& document) {
                // A file that fails (one that is no exchange file among them) ends the command
                // before anything is written: all of them or none. So does a scene that would
                // grow past what a scene file holds, before any file is read.
                CheckImportFits(*context.env, o->files, document);
                for (const auto& file : o->files)
                    In(file, [&] { ImportDncFile(*context.env, file, document); });
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
