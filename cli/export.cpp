// velmoran-cli export SCENE --category C --index N --output FILE [--codepage N]: the record's
// chunk, exactly. The code page is the one of whatever the messages show of names; the chunk
// is written as it is in any code page.

#include "cli/command.h"
#include "ops/exchange.h"

namespace velmoran::cli {
namespace {

// Keeps a copy of one record's chunk and counts the records of its category.
class RecordPicker : public SceneVisitor {
  public:
    RecordPicker(Category category, size_t index) : category_(category), index_(index) {}

    void OnObject(const standobj&, uint64_t, std::string_view chunk) override {
        Take(Category::kObjects, chunk);
    }
    void OnDefinition(const definition&, uint64_t, std::string_view chunk) override {
        Take(Category::kDefinitions, chunk);
    }
    void OnUvScrolling(const UVScrolling&, uint64_t, std::string_view chunk) override {
        Take(Category::kOther, chunk);
    }
    void OnInitScript(const initscript&, uint64_t, std::string_view chunk) override {
        Take(Category::kInitScripts, chunk);
    }

    size_t count() const { return count_; }
    const std::string& chunk() const { return chunk_; }

  private:
    void Take(Category category, std::string_view chunk) {
        if (category != category_)
            return;
        if (count_++ == index_)
            chunk_.assign(chunk);
    }

    Category category_;
    size_t index_;
    size_t count_ = 0;
    std::string chunk_;
};

}  // namespace

void AddExportCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("export", "Write one record into an exchange file (.dnc)");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        std::string index;
        std::string output;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category)->required();
    command->add_option("--index", o->index, "Position of the record in its category")->required();
    AddOutputOption(*command, o->output, "Exchange file to write (replaced if it exists)")
        ->required();
    AddCodePageOption(*command, o->code_page);
    command->callback([&action, o] {
        action = [o](Context& context) {
            SetNameCodePage(o->code_page);
            auto index = ParseIndexes(context, {o->index});
            if (!index || !CheckOutputIsNotScene(context, o->scene, o->output))
                return kExitUsage;
            RecordPicker picker(o->category, index->front());
            return WalkScene(context, o->scene, picker, [&] {
                if (!CheckIndexes(context, picker.count(), *index))
                    return kExitUsage;
                // The chunk read back as an exchange file is the record, which the export
                // writes the way the editor does.
                SceneDocument record;
                ImportDncBytes(picker.chunk(), record);
                In(o->output, [&] {
                    ExportRecord(*context.env, o->output, record, o->category, 0,
                                 WaitNotice(context));
                });
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
