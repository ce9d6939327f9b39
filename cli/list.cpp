// velmoran-cli list SCENE [--category C]: each name of the category on its own line.

#include <ostream>

#include "cli/command.h"
#include "platform/codepage.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddListCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("list", "Print the names of one category, one a line");
    auto scene_path = std::make_shared<std::string>();
    auto category = std::make_shared<Category>(Category::kObjects);
    command->add_option("SCENE", *scene_path, "Scene file")->required();
    AddCategoryOption(*command, *category);
    command->callback([&action, scene_path, category] {
        action = [scene_path, category](Context& context) {
            return Guard(context, *scene_path, [&] {
                Scene scene(context.env);
                scene.Open(*scene_path);
                const auto& document = scene.document();
                size_t count = RecordCount(document, *category);
                for (size_t i = 0; i < count; ++i) {
                    context.out << DecodeName(RecordName(document, *category, i)) << '\n';
                }
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
