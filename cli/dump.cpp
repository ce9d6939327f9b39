// velmoran-cli dump SCENE: the whole document as JSON (see json.h), written as the scene is
// walked.

#include <optional>

#include "cli/command.h"
#include "cli/json.h"

namespace velmoran::cli {
namespace {

// Turns the walk's callbacks into one JSON object as they arrive, without collecting records. The
// object opened in OnHeader stays open across the sections, and each section is an array opened at
// its start and closed at its end, so the output is well formed only if the callbacks come in file
// order.
class JsonDump : public SceneVisitor {
  public:
    JsonDump(JsonOutput& out, std::optional<NameCodePage> code_page)
        : out_(out), json_(out, code_page) {}

    void OnHeader(const scene2params& h, std::string_view) override {
        json_.writer().StartObject();
        json_.Header(h);
    }

    void OnSectionStart(Section section, uint64_t, std::string_view) override {
        switch (section) {
            case Section::kObjects:
                return json_.StartArray("objects");
            case Section::kDefinitions:
                return json_.StartArray("definitions");
            case Section::kUvScrollings:
                uv_written_ = true;
                return json_.StartArray("uvScrollings");
            case Section::kInitScripts:
                // A walk may report no UV scrolling section. An empty array is then written just
                // before "initScripts", so the key is present at the same place either way.
                if (!uv_written_) {
                    json_.StartArray("uvScrollings");
                    json_.writer().EndArray();
                }
                return json_.StartArray("initScripts");
        }
    }

    void OnSectionEnd(Section section, uint64_t) override {
        json_.writer().EndArray();
        // The init scripts are treated as the last section: their end also closes the object from
        // OnHeader, ends the line and flushes the output.
        if (section == Section::kInitScripts) {
            json_.writer().EndObject();
            out_.Put('\n');
            out_.Flush();
        }
    }

    void OnObject(const standobj& r, uint64_t, std::string_view) override { json_.Record(r); }
    void OnDefinition(const definition& r, uint64_t, std::string_view) override { json_.Record(r); }
    void OnUvScrolling(const UVScrolling& r, uint64_t, std::string_view) override {
        json_.Record(r);
    }
    void OnInitScript(const initscript& r, uint64_t, std::string_view) override { json_.Record(r); }

  private:
    JsonOutput& out_;
    SceneJson json_;
    bool uv_written_ = false;
};

}  // namespace

void AddDumpCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand("dump", "Print the whole scene as JSON");
    struct Options {
        std::string scene;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("SCENE", o->scene, "Scene file")->required();
    // The option itself is kept because the stored value alone cannot tell a missing --codepage
    // from one that names the default.
    auto* code_page = AddCodePageOption(*command, o->code_page);
    command->callback([&action, o, code_page] {
        // GivenCodePage is called in the callback, when parsing has filled in the options; called
        // earlier, it would find the option not given.
        action = [o, text_code_page = GivenCodePage(code_page, o->code_page)](Context& context) {
            return ReadSceneFile(
                context, o->scene,
                [&](File& file) {
                    // A first walk finds whether the scene can be read at all, so that nothing
                    // is printed for one that cannot; the second writes as it goes.
                    SceneVisitor nothing;
                    // The plain SceneVisitor serves only to let the walk run through; an error in
                    // it leaves this lambda before JsonOutput exists.
                    WalkSceneFile(file, nothing);
                    // Declared before the dump, which keeps a reference to it and so must be
                    // destroyed first.
                    JsonOutput out(context);
                    JsonDump dump(out, text_code_page);
                    WalkSceneFile(file, dump);
                },
                [] { return kExitOk; });
        };
    });
}

}  // namespace velmoran::cli
