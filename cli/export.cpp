// velmoran-cli export SCENE --category C --index N --output FILE [--codepage N]: the record's
// chunk, exactly.
// velmoran-cli export SCENE --category C --index N[,N...] --output-dir DIR [--force]: each
// record into DIR as "<name>.dnc" (names made fit for a file name, see
// ops/export_folder.h); an existing file is an error before anything is written, unless
// --force replaces it; a link, a folder or a pipe at a name is always one. Each file is
// written whole or not at all, through a temporary file that an interruption removes.
// The code page is the one in which names are read for file names and messages; the chunks
// are written as they are in any code page.

#include "cli/command.h"
#include "cli/picker.h"
#include "ops/exchange.h"
#include "ops/export_folder.h"

namespace velmoran::cli {
namespace {

struct Options {
    std::string scene;
    Category category = Category::kObjects;
    std::vector<std::string> indexes;
    std::string output;
    std::string output_dir;
    bool force = false;
    NameCodePage code_page = NameCodePage::kSystemDefault;
};

int ExportToFolder(Context& context, const Options& o, const RecordPicker& picker) {
    const SceneDocument records = picker.Records();
    std::vector<NamedRecord> named;
    for (size_t k = 0; k < picker.indexes().size(); ++k) {
        named.push_back(
            {picker.indexes()[k], DecodeName(RecordName(records, o.category, k), o.code_page)});
    }
    std::vector<std::string> paths;
    for (const auto& name : ExportFileNames(named))
        paths.push_back(PathInFolder(o.output_dir, name));
    // Every name is looked at before the first file is written: a link, a folder or a pipe
    // at one is refused, --force or not, and so is a file there without --force.
    std::vector<bool> exists(paths.size());
    for (size_t k = 0; k < paths.size(); ++k) {
        const std::string& path = paths[k];
        if (!CheckOutputIsNotScene(context, o.scene, path))
            return kExitUsage;
        In(path, [&] { exists[k] = CheckWriteTarget(*context.env, path, Replacing::kPlainFile); });
        if (exists[k] && !o.force)
            throw FileError(path, Error("the file exists (--force replaces it); nothing written"));
    }
    // A name that was free is never replaced: a file there by now may be one this export
    // wrote under a name the file system holds equal.
    for (size_t k = 0; k < paths.size(); ++k) {
        In(paths[k], [&] {
            WriteFileWhole(*context.env, paths[k], RecordChunk(records, o.category, k),
                           exists[k] ? Replacing::kPlainFile : Replacing::kNothing,
                           /*flush=*/false, WaitNotice(context));
        });
    }
    return kExitOk;
}

}  // namespace

void AddExportCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand(
        "export",
        "Write records into exchange files (.dnc): one into a file, or any into a folder");
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command
        ->add_option("--index", o->indexes,
                     "Positions of the records in their category (one with --output)")
        ->required();
    auto* output =
        AddOutputOption(*command, o->output, "Exchange file to write (replaced if it exists)");
    auto* output_dir =
        command
            ->add_option("--output-dir", o->output_dir,
                         "Folder to write each record into, as <name>.dnc")
            ->check(CLI::Validator(
                [](const std::string& value) {
                    return value.empty() ? std::string("must not be empty") : std::string();
                },
                "DIR", "not empty"));
    output->excludes(output_dir);
    command->add_flag("--force", o->force, "With --output-dir: replace files that exist");
    AddCodePageOption(*command, o->code_page);
    command->callback([&action, o, output, output_dir] {
        if (output->count() == 0 && output_dir->count() == 0)
            throw CLI::RequiredError("--output or --output-dir");
        action = [o](Context& context) {
            auto indexes = ParseIndexes(context, o->indexes);
            if (!indexes)
                return kExitUsage;
            if (!o->output.empty()) {
                if (indexes->size() != 1) {
                    context.err << "velmoran-cli: --output takes one --index; for several, "
                                   "use --output-dir\n";
                    return kExitUsage;
                }
                if (!CheckOutputIsNotScene(context, o->scene, o->output))
                    return kExitUsage;
            }
            RecordPicker picker(o->category, *indexes);
            return WalkScene(context, o->scene, picker, [&] {
                if (!CheckIndexes(context, picker.count(), *indexes))
                    return kExitUsage;
                if (!o->output_dir.empty())
                    return ExportToFolder(context, *o, picker);
                // The chunk read back as an exchange file is the record, which the export
                // writes the way the editor does.
                const SceneDocument records = picker.Records();
                In(o->output, [&] {
                    ExportRecord(*context.env, o->output, records, o->category, 0,
                                 WaitNotice(context));
                });
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
