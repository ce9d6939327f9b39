// velmoran-cli rename SCENE --category C --index N[,N...] [--prefix P] [--postfix S]
// [--codepage N] [--output OUT]: put P before and S after the names of the records, then save.
// P and S are written in the name code page exactly, or refused.

#include <tuple>

#include "cli/command.h"
#include "ops/rename.h"
#include "platform/codepage.h"

namespace velmoran::cli {

void AddRenameCommand(CLI::App& app, Action& action) {
    auto* command =
        app.add_subcommand("rename", "Put a prefix and a postfix around names and save");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        std::vector<std::string> indexes;
        std::string prefix;
        std::string postfix;
        NameCodePage code_page = NameCodePage::kSystemDefault;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->indexes, "Positions of the records, e.g. 0,3,4")->required();
    command->add_option("--prefix", o->prefix, "Text put before each name");
    command->add_option("--postfix", o->postfix, "Text put after each name");
    AddCodePageOption(*command, o->code_page);
    AddOutputOption(*command, o->output);
    command->callback([&action, o] {
        action = [o](Context& context) {
            auto indexes = ParseIndexes(context, o->indexes);
            if (!indexes)
                return kExitUsage;
            // Names are bytes in the name code page; so are the texts put around them, exactly
            // as given.
            std::string prefix;
            std::string postfix;
            for (auto [option, text, bytes] : {std::tuple{"--prefix", &o->prefix, &prefix},
                                               std::tuple{"--postfix", &o->postfix, &postfix}}) {
                try {
                    *bytes = EncodeNameExactly(*text, o->code_page);
                } catch (const Error& e) {
                    context.err << "velmoran-cli: " << option << ": " << e.what() << '\n';
                    return kExitUsage;
                }
            }
            return ChangeScene(context, o->scene, o->output, [&](SceneDocument& document) {
                if (!CheckIndexes(context, RecordCount(document, o->category), *indexes))
                    return kExitUsage;
                CheckRenamesFit(document, o->category, *indexes, prefix, postfix);
                for (size_t index : *indexes)
                    RenameRecord(document, o->category, index, prefix, postfix);
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
