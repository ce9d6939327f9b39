// velmoran-cli save SCENE [--output OUT]: open and save, in place or into OUT.

#include "cli/command.h"

namespace velmoran::cli {

void AddSaveCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("save", "Open a scene and save it back, or into --output");
    auto scene_path = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    command->add_option("SCENE", *scene_path, "Scene file")->required();
    AddOutputOption(*command, *output);
    command->callback([&action, scene_path, output] {
        action = [scene_path, output](Context& context) {
            return ChangeScene(context, *scene_path, *output,
                               [](SceneDocument&) { return kExitOk; });
        };
    });
}

}  // namespace velmoran::cli
