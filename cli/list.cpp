// velmoran-cli list SCENE [--category C] [--codepage N] [-z]: each name of the category on its own
// line, with the backslash and control characters escaped (\\, \n, \t, \r, \xHH), so that line i is
// always record i. With -z/--null the names are printed as they are, each ended by a NUL.

#include <algorithm>

#include "cli/command.h"
#include "platform/codepage.h"

namespace velmoran::cli {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
}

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
        std::string_view text = NameText(record.name);
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; })) {
            text_ += text;  // plain ASCII: the same in UTF-8 and with nothing to escape
            text_ += nul_separated_ ? '\0' : '\n';
            return;
        }
        std::string name = DecodeName(record.name, code_page_);
        if (nul_separated_) {
            text_ += name;
            text_ += '\0';
        } else {
            AppendEscaped(text_, name);
            text_ += '\n';
        }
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
