// velmoran-cli draw-distance SCENE [VALUE] [--decimal-separator SEP] [--output OUT]: print the
// draw distance, or store VALUE and save. A VALUE that begins with "-" goes after "--".

#include <optional>

#include "cli/command.h"
#include "ops/draw_distance.h"

namespace velmoran::cli {
namespace {

// Copies the header during the walk, so that it can still be read after WalkScene has closed the
// file.
class HeaderKeeper : public SceneVisitor {
  public:
    void OnHeader(const scene2params& header, std::string_view) override { header_ = header; }
    const scene2params& header() const { return header_; }

  private:
    scene2params header_;
};

}  // namespace

void AddDrawDistanceCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("draw-distance", "Print the draw distance, or set it and save");
    struct Options {
        std::string scene;
        // Whether VALUE was given, not what it holds, chooses between printing and changing the
        // scene.
        std::optional<std::string> value;
        std::string separator = ".";
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    command->add_option("VALUE", o->value, "New draw distance");
    command->add_option("--decimal-separator", o->separator, "One character; \".\" by default")
        ->type_name("SEP")
        ->check([](const std::string& s) {
            // In CLI11 an empty string means the value is accepted. The size is counted in bytes,
            // so a character outside ASCII is refused, and an empty separator too, which lets the
            // action take separator[0] unchecked.
            return s.size() == 1 ? std::string() : std::string("must be one character");
        });
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            char separator = o->separator[0];
            if (!o->value) {
                HeaderKeeper keeper;
                // The lambda runs after a successful walk, so the keeper holds the scene's header
                // by then.
                return WalkScene(context, o->scene, keeper, [&] {
                    Print(context, FormatDrawDistance(DrawDistance(keeper.header()), separator));
                    Print(context, "\n");
                    return kExitOk;
                });
            }
            float value = 0;
            try {
                // Parsed before ChangeScene, so a bad VALUE never opens or locks the scene.
                // Catching the error here also gives the usage exit code 2; Guard would name a
                // file and return 1.
                value = ParseDrawDistance(*o->value, separator);
            } catch (const Error& e) {
                context.err << "velmoran-cli: VALUE: " << e.what() << '\n';
                return kExitUsage;
            }
            return ChangeScene(context, o->scene, o->output, [&](SceneDocument& document) {
                SetDrawDistance(document.sceneHeader, value);
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
