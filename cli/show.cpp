// velmoran-cli show SCENE --category C --index N [--codepage N]: one record as a JSON object:
// its category and index, the offset of its chunk in the file, the chunk's length as a save
// writes it, its name as `list` shows it (unescaped) and the record as `dump` prints it.

#include "cli/command.h"
#include "cli/json.h"
#include "cli/names.h"
#include "cli/picker.h"
#include "scene/chunks.h"

namespace velmoran::cli {

void AddShowCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("show", "Print one record as JSON");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        std::string index;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->index, "Position of the record in its category")->required();
    auto* code_page = AddCodePageOption(*command, o->code_page);
    command->callback([&action, o, code_page] {
        action = [o, text_code_page = GivenCodePage(code_page, o->code_page)](Context& context) {
            auto index = ParseIndexes(context, {o->index});
            if (!index)
                return kExitUsage;
            if (index->size() != 1) {
                context.err << "velmoran-cli: --index takes one record position here\n";
                return kExitUsage;
            }
            RecordPicker picker(o->category, *index);
            return WalkScene(context, o->scene, picker, [&] {
                if (!CheckIndexes(context, picker.count(), *index))
                    return kExitUsage;
                const SceneDocument records = picker.Records();
                JsonOutput out(context);
                SceneJson json(out, text_code_page);
                json.writer().StartObject();
                json.Key("category");
                json.String(CategoryName(o->category));
                json.Field("index", index->front());
                json.Field("offset", picker.offsets().front());
                WithCollection(records, o->category, [&](const auto& collection) {
                    const auto& record = collection.front();
                    json.Field("length", ChunkLength(record));
                    std::string name;
                    AppendName(name, record.name, o->code_page, /*escaped=*/false);
                    json.Key("name");
                    json.String(name);
                    json.Key("record");
                    json.Record(record);
                });
                json.writer().EndObject();
                out.Put('\n');
                out.Flush();
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
