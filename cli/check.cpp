// velmoran-cli check SCENE: one line per inconsistency; exit 0 only when there is none.

#include "cli/command.h"
#include "scene/scene.h"
#include "scene/scene_check.h"

namespace velmoran::cli {

void AddCheckCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("check", "Report sizes that disagree and whether a save is exact");
    struct Options {
        std::string scene;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    command->callback([&action, o] {
        action = [o](Context& context) {
            std::vector<std::string> problems;
            return ReadSceneFile(
                context, o->scene,
                [&](File& file) {
                    problems = CheckSceneFile(file);
                    // What the problems may come from, and where the scene before it is.
                    if (!problems.empty()) {
                        const Error named =
                            NameLeftBackup(*context.env, o->scene, Error(problems.back()));
                        problems.back() = named.message();
                    }
                },
                [&] {
                    for (const auto& line : problems) {
                        Print(context, line);
                        Print(context, "\n");
                    }
                    return problems.empty() ? kExitOk : kExitFailure;
                });
        };
    });
}

}  // namespace velmoran::cli
