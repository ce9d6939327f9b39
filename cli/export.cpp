// velmoran-cli export SCENE --category C --index N --output FILE: the record's chunk, exactly.

#include "cli/command.h"
#include "ops/exchange.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddExportCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("export", "Write one record into an exchange file (.dnc)");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        size_t index = 0;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->index, "Position of the record in its category")->required();
    command->add_option("--output", o->output, "Exchange file to write (replaced if it exists)")
        ->required();
    command->callback([&action, o] {
        action = [o](Context& context) {
            return Guard(context, o->scene, [&] {
                Scene scene(context.env);
                scene.Open(o->scene);
                if (!CheckIndexes(context, scene.document(), o->category, {o->index})) {
                    return kExitUsage;
                }
                ExportRecord(*context.env, o->output, scene.document(), o->category, o->index);
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
