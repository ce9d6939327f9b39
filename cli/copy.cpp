// velmoran-cli copy SOURCE SCENE --category C --index N[,N...] [--output OUT]: append records
// of SOURCE to SCENE in ascending index order, as exporting each and importing them all
// would, then save. SOURCE is only read; it may be SCENE itself.

#include "cli/command.h"
#include "ops/exchange.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddCopyCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("copy", "Append records of another scene (or of this one) and save");
    struct Options {
        std::string source;
        std::string scene;
        Category category = Category::kObjects;
        std::vector<std::string> indexes;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SOURCE", o->source, "Scene file the records come from (only read)")
        ->required();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->indexes, "Positions of the records in SOURCE, e.g. 0,3,4")
        ->required();
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            auto indexes = ParseIndexes(context, o->indexes);
            if (!indexes || !CheckOutputIsNotScene(context, o->scene, o->output))
                return kExitUsage;
            // The source is read whole and let go before the scene is locked, so that two
            // copies in opposite directions cannot wait for each other, nor a copy from the
            // scene itself for its own lock.
            SceneDocument source;
            int read = Guard(context, o->source, [&] {
                Scene opened(context.env);
                opened.Open(o->source, {}, SceneLock::kSharedWhileReading);
                source = std::move(opened.document());
                return kExitOk;
            });
            if (read != kExitOk)
                return read;
            if (!CheckIndexes(context, RecordCount(source, o->category), *indexes))
                return kExitUsage;
            return ChangeScene(context, o->scene, o->output, [&](SceneDocument& document) {
                CopyRecords(source, o->category, *indexes, document);
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
