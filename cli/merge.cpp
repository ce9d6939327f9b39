// velmoran-cli merge SCENE BASE OTHER [--output OUT] [--ours | --theirs] [--codepage N]: carry
// the changes OTHER made to BASE, the original it was made from, into SCENE (see ops/merge.h),
// then save. Conflicts are printed on stdout, one a line, UTF-8:
//   ! header                          a header field other than rootSize and the draw distance
//   ! draw-distance MINE OTHERS       the draw distances, as draw-distance prints them
//   ! CATEGORY NAME: changed in both  (or: changed here, deleted there; deleted here, changed
//                                     there; added in both)
// NAME is escaped as `list` escapes names. Exit 0 when merged and saved (no conflict, or each
// decided by --ours or --theirs), 1 when conflicts are left (nothing written), 2 for a usage
// error or trouble (an input that cannot be read, a save that fails): SCENE is left as it was.
// BASE and OTHER are only read, each under a shared lock while the merge reads it.

#include "ops/merge.h"
#include "cli/command.h"
#include "cli/names.h"
#include "ops/draw_distance.h"
#include "ops/scene_diff.h"

namespace velmoran::cli {
namespace {

std::string ConflictLine(const MergeConflict& conflict, NameCodePage code_page) {
    std::string line = "! ";
    const char* what = "";
    switch (conflict.kind) {
        case MergeConflictKind::kHeader:
            return line + "header\n";
        case MergeConflictKind::kDrawDistance:
            return line + "draw-distance " + FormatDrawDistance(conflict.mine, '.') + " " +
                   FormatDrawDistance(conflict.others, '.') + "\n";
        case MergeConflictKind::kChangedInBoth:
            what = "changed in both";
            break;
        case MergeConflictKind::kChangedHereDeletedThere:
            what = "changed here, deleted there";
            break;
        case MergeConflictKind::kDeletedHereChangedThere:
            what = "deleted here, changed there";
            break;
        case MergeConflictKind::kAddedInBoth:
            what = "added in both";
            break;
    }
    line += CategoryName(conflict.category);
    line += ' ';
    AppendName(line, conflict.name, code_page, /*escaped=*/true);
    line += ": ";
    line += what;
    line += '\n';
    return line;
}

void PrintConflicts(Context& context, const std::vector<MergeConflict>& conflicts,
                    NameCodePage code_page) {
    std::string text;
    for (const MergeConflict& conflict : conflicts) {
        text += ConflictLine(conflict, code_page);
        if (text.size() >= 64 * 1024) {
            Print(context, text);
            text.clear();
        }
    }
    Print(context, text);
    FlushOutput(context);
}

}  // namespace

void AddMergeCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand(
        "merge", "Bring OTHER's changes to BASE into SCENE (exit 0 saved, 1 conflicts, 2 trouble)");
    struct Options {
        std::string scene;
        std::string base;
        std::string other;
        std::string output;
        bool ours = false;
        bool theirs = false;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file the changes are carried into")->required();
    command->add_option("BASE", o->base, "The original OTHER was made from (only read)")
        ->required();
    command->add_option("OTHER", o->other, "Scene file whose changes are carried (only read)")
        ->required();
    AddOutputOption(*command, o->output);
    auto* ours = command->add_flag("--ours", o->ours, "Keep SCENE's side of every conflict");
    command->add_flag("--theirs", o->theirs, "Take OTHER's side of every conflict")->excludes(ours);
    AddCodePageOption(*command, o->code_page);
    command->callback([&action, o] {
        action = [o](Context& context) {
            bool conflicts_left = false;
            const bool in_place = o->output.empty();
            // BASE and OTHER are read under a shared lock, but for one that is the scene file
            // itself, whose exclusive lock the save in place holds already.
            auto open = [&](const std::string& path) {
                if (in_place && SameFile(*context.env, path, o->scene))
                    return context.env->Open(path, OpenMode::kReadOnly);
                return LockFileAt(*context.env, path, LockMode::kShared, WaitNotice(context));
            };
            // SCENE is held as its file's bytes, and the result written from them: no
            // document is built.
            std::unique_ptr<HeldScene> scene;
            MergePlan plan;
            const int code = ChangeSceneContent(
                context, o->scene, o->output,
                [&](File& file) { scene = std::make_unique<HeldScene>(file); },
                [&](SceneContent& content) {
                    std::unique_ptr<File> base;
                    std::unique_ptr<SceneKeys> base_keys;
                    In(o->base, [&] {
                        base = open(o->base);
                        // A mod's original holds about as many records as SCENE.
                        base_keys = std::make_unique<SceneKeys>(*base, scene->counts());
                    });
                    std::unique_ptr<File> other;
                    std::unique_ptr<SceneKeys> other_keys;
                    In(o->other, [&] {
                        other = open(o->other);
                        other_keys = std::make_unique<SceneKeys>(*other, *base, *base_keys);
                    });
                    In(o->other,
                       [&] { plan = PlanMerge(*scene, *base, *base_keys, *other, *other_keys); });
                    base.reset();
                    PrintConflicts(context, plan.conflicts, o->code_page);
                    if (!plan.conflicts.empty() && !o->ours && !o->theirs) {
                        conflicts_left = true;
                        return kExitFailure;
                    }
                    const MergeSide side = o->theirs ? MergeSide::kOthers : MergeSide::kMine;
                    // What comes from OTHER is read now, so that it is let go before the save,
                    // which may be into it.
                    content = MergedContent(*scene, plan, *other,
                                            std::vector<MergeSide>(plan.conflicts.size(), side));
                    other.reset();
                    return kExitOk;
                });
            if (code == kExitOk)
                return kExitOk;
            return conflicts_left ? kExitFailure : kExitUsage;  // trouble, as diff has it
        };
    });
}

}  // namespace velmoran::cli
