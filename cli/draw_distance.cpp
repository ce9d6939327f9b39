// velmoran-cli draw-distance SCENE [VALUE] [--decimal-separator SEP] [--output OUT]: print the
// draw distance, or store VALUE and save. A VALUE that begins with "-" goes after "--".

#include <optional>
#include <ostream>

#include "cli/command.h"
#include "ops/draw_distance.h"
#include "scene/scene.h"

namespace velmoran::cli {

void AddDrawDistanceCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("draw-distance", "Print the draw distance, or set it and save");
    struct Options {
        std::string scene;
        std::optional<std::string> value;
        std::string separator = ".";
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    command->add_option("VALUE", o->value, "New draw distance");
    command->add_option("--decimal-separator", o->separator, "One character; \".\" by default")
        ->check([](const std::string& s) {
            return s.size() == 1 ? std::string() : std::string("must be one character");
        });
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            Scene scene(context.env);
            int opened = Guard(context, o->scene, [&] {
                scene.Open(o->scene);
                auto& header = scene.document().sceneHeader;
                char separator = o->separator[0];
                if (!o->value) {
                    context.out << FormatDrawDistance(DrawDistance(header), separator) << '\n';
                } else {
                    SetDrawDistance(header, ParseDrawDistance(*o->value, separator));
                }
                return kExitOk;
            });
            if (opened != kExitOk || !o->value)
                return opened;
            return SaveScene(context, scene, o->output);
        };
    });
}

}  // namespace velmoran::cli
