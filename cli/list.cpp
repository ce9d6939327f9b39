// velmoran-cli list SCENE [--category C] [--codepage N] [-z]: each name of the category on its own
// line, with the backslash and control characters escaped (\\, \n, \t, \r, \xHH), so that line i is
// always record i. With -z/--null the names are printed as they are, each ended by a NUL.

#include "cli/command.h"
#include "cli/names.h"
#include "platform/codepage.h"

namespace velmoran::cli {
namespace {

// Gathers the names of one category as they will be printed; printed only once the whole
// scene has been read.
class NameList : public SceneVisitor {
  public:
    NameList(Category category, NameCodePage code_page, bool nul_separated)
        : category_(category), code_page_(code_page), nul_separated_(nul_separated) {}

    void OnObject(const standobj& r, uint64_t, std::string_view) override { Add(r); }
    void OnDefinition(const definition& r, uint64_t, std::string_view) override { Add(r); }
    void OnUvScrolling(const UVScrolling& r, uint64_t, std::string_view) override { Add(r); }
    void OnInitScript(const initscript& r, uint64_t, std::string_view) override { Add(r); }

    const std::string& text() const { return text_; }

  private:
    template <typename Record>
    void Add(const Record& record) {
        if (CategoryOf<Record>() != category_)
            return;
        AppendName(text_, record.name, code_page_, !nul_separated_);
        text_ += nul_separated_ ? '\0' : '\n';
    }

    Category category_;
    NameCodePage code_page_;
    bool nul_separated_;
    std::string text_;
};

}  // namespace

void AddListCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("list", "Print the names of one category, one a line");
    struct Options {
        std::string scene;
        Category category = Category::kObjects;
        NameCodePage code_page = NameCodePage::kSystemDefault;
        bool null = false;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    AddCategoryOption(*command, o->category);
    AddCodePageOption(*command, o->code_page);
    command->add_flag("-z,--null", o->null, "Print the names unescaped, each ended by a NUL");
    command->callback([&action, o] {
        action = [o](Context& context) {
            NameList names(o->category, o->code_page, o->null);
            return WalkScene(context, o->scene, names, [&] {
                Print(context, names.text());
                return kExitOk;
            });
        };
    });
}

}  // namespace velmoran::cli
