// velmoran-cli delete SCENE --category C --index N[,N...] [--output OUT]: remove the records,
// then save. rootSize falls by each removed chunk's length.

#include "ops/delete.h"
#include "cli/command.h"

namespace velmoran::cli {

void AddDeleteCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("delete", "Remove records and save");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        std::vector<std::string> indexes;
        std::string output;
    };
    // Shared, because CLI11 fills the options in after this function has returned; the callback
    // and then the action keep them alive.
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->indexes, "Positions of the records, e.g. 0,3,4")->required();
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            auto indexes = ParseIndexes(context, o->indexes);
            if (!indexes)
                return kExitUsage;
            return ChangeScene(context, o->scene, o->output, [&](SceneDocument& document) {
                // The record count is known only once the document is open, so the range check
                // runs in here. kExitUsage makes ChangeScene save nothing, so a single bad
                // position leaves the whole scene as it was.
                if (!CheckIndexes(context, RecordCount(document, o->category), *indexes))
                    return kExitUsage;
                // By now ParseIndexes has turned away repeated positions and CheckIndexes those
                // past the end.
                RemoveRecords(document, o->category, *indexes);
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
