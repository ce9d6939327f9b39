// velmoran-cli save SCENE [--output OUT]: open and save, in place or into OUT.

#include "cli/command.h"

namespace velmoran::cli {

void AddSaveCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("save", "Open a scene and save it back, or into --output");
    struct Options {
        std::string scene;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            return ChangeScene(context, o->scene, o->output,
                               [](SceneDocument&) { return kExitOk; });
        };
    });
}

}  // namespace velmoran::cli
