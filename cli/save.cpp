// velmoran-cli save SCENE [--output OUT]: open and save, in place or into OUT.

#include "cli/command.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddSaveCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("save", "Open a scene and save it back, or into --output");
    auto scene_path = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    command->add_option("SCENE", *scene_path, "Scene file")->required();
    AddOutputOption(*command, *output);
    command->callback([&action, scene_path, output] {
        action = [scene_path, output](Context& context) {
            Scene scene(context.env);
            int opened = OpenScene(context, scene, *scene_path);
            return opened != kExitOk ? opened : SaveScene(context, scene, *output);
        };
    });
}

}  // namespace velmoran::cli
