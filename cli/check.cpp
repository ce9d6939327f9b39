// velmoran-cli check SCENE: one line per inconsistency; exit 0 only when there is none.

#include "cli/command.h"
#include "scene/scene_check.h"

namespace velmoran::cli {

void AddCheckCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("check", "Report sizes that disagree and whether a save is exact");
    auto scene_path = std::make_shared<std::string>();
    command->add_option("SCENE", *scene_path, "Scene file")->required();
    command->callback([&action, scene_path] {
        action = [scene_path](Context& context) {
            return Guard(context, *scene_path, [&] {
                auto file = context.env->Open(*scene_path, OpenMode::kReadOnly);
                auto problems = CheckSceneFile(*file);
                file->Close();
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
