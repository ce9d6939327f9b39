// velmoran-cli recover JOURNAL --output OUT: replays an editor's recovery journal onto the
// scene it was made on and writes the result into OUT, leaving the scene as it is.

#include <memory>

#include "cli/command.h"
#include "editor/journal.h"
#include "editor/scene_document.h"
#include "editor/settings.h"

namespace velmoran::cli {

void AddRecoverCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand(
        "recover", "Replay an editor's recovery journal onto its scene and save it into --output");
    struct Options {
        std::string journal;
        std::string output;
    };
    auto o = std::make_shared<Options>();
    command->add_option("JOURNAL", o->journal, "Recovery journal the editor wrote")->required();
    AddOutputOption(*command, o->output, "Write the recovered scene here (required)")->required();
    command->callback([&action, o] {
        action = [o](Context& context) {
            std::string scene;
            const int read = Guard(context, o->journal, [&] {
                scene = ReadJournal(ReadWholeFile(*context.env, o->journal)).identity.path;
                return kExitOk;
            });
            if (read != kExitOk)
                return read;
            if (!CheckOutputIsNotScene(context, scene, o->output))
                return kExitUsage;
            return Guard(context, o->journal, [&] {
                MemorySettings settings;
                // Journals are only read here: none is written or taken over.
                Document document(context.env, settings);
                Recovery recovery;
                recovery.journal = o->journal;
                const Recovered recovered = document.Recover(recovery, {});
                In(o->output, [&] { document.SaveCopy(o->output); });
                Print(context, "recovered " + std::to_string(recovered.changes) + " changes of " +
                                   scene + " into " + o->output + "\n");
                if (recovered.unreadable > 0)
                    Print(context, std::to_string(recovered.unreadable) +
                                       " changes could not be read\n");
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
