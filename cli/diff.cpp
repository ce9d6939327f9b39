// velmoran-cli diff A B [--codepage N]: one line per difference between two scenes, UTF-8:
//   ~ header                      a header field other than rootSize and the draw distance
//   ~ draw-distance X Y           the draw distances, as draw-distance prints them
//   then per category (objects, definitions, init-scripts, other), records matched by their
//   chunks' bytes (see ops/scene_diff.h):
//   ~ CATEGORY I J NAME           a record left over in A paired with one of B of its name
//   - CATEGORY I NAME             a record of A that B does not hold
//   + CATEGORY J NAME             a record of B that A does not hold
//   ~ CATEGORY order              the matched records stand in another order in B
// NAME is escaped as `list` escapes names. Exit 0 when nothing was printed, 1 when something
// was, 2 for a usage error or trouble (a scene that cannot be read).

#include "cli/command.h"
#include "cli/names.h"
#include "ops/draw_distance.h"
#include "ops/scene_diff.h"

namespace velmoran::cli {
namespace {

class DiffPrinter : public SceneDiffVisitor {
  public:
    DiffPrinter(Context& context, NameCodePage code_page)
        : context_(context), code_page_(code_page) {}

    void OnHeaderDiffers() override { Line("~ header\n"); }
    void OnDrawDistanceDiffers(float a, float b) override {
        Line("~ draw-distance " + FormatDrawDistance(a, '.') + " " + FormatDrawDistance(b, '.') +
             "\n");
    }
    void OnChanged(Category category, size_t a_index, size_t b_index,
                   std::string_view name) override {
        Record('~', category, std::to_string(a_index) + " " + std::to_string(b_index), name);
    }
    void OnRemoved(Category category, size_t a_index, std::string_view name) override {
        Record('-', category, std::to_string(a_index), name);
    }
    void OnAdded(Category category, size_t b_index, std::string_view name) override {
        Record('+', category, std::to_string(b_index), name);
    }
    void OnReordered(Category category) override {
        Line("~ " + std::string(CategoryName(category)) + " order\n");
    }

    // Prints what is still held; whether anything was printed at all.
    bool Finish() {
        Flush();
        return printed_;
    }

  private:
    void Record(char sign, Category category, const std::string& indexes, std::string_view name) {
        text_ += sign;
        text_ += ' ';
        text_ += CategoryName(category);
        text_ += ' ';
        text_ += indexes;
        text_ += ' ';
        AppendName(text_, name, code_page_, /*escaped=*/true);
        text_ += '\n';
        Printed();
    }
    void Line(const std::string& line) {
        text_ += line;
        Printed();
    }
    void Printed() {
        printed_ = true;
        if (text_.size() >= 64 * 1024)
            Flush();
    }
    void Flush() {
        Print(context_, text_);
        text_.clear();
    }

    Context& context_;
    NameCodePage code_page_;
    std::string text_;
    bool printed_ = false;
};

}  // namespace

void AddDiffCommand(CLI::App& app, Action& action) {
    auto* command = app.add_subcommand(
        "diff", "Print the differences between two scenes (exit 0: none, 1: some, 2: trouble)");
    struct Options {
        std::string a;
        std::string b;
        NameCodePage code_page = NameCodePage::kSystemDefault;
    };
    auto o = std::make_shared<Options>();
    command->add_option("A", o->a, "Scene file")->required();
    command->add_option("B", o->b, "Scene file compared with A")->required();
    AddCodePageOption(*command, o->code_page);
    command->callback([&action, o] {
        action = [o](Context& context) {
            bool compared = false;
            bool differ = false;
            Guard(context, o->a, [&] {
                // Both are read whole before anything is printed.
                std::unique_ptr<File> a;
                std::unique_ptr<SceneKeys> a_keys;
                In(o->a, [&] {
                    a = context.env->Open(o->a, OpenMode::kReadOnly);
                    a_keys = std::make_unique<SceneKeys>(*a);
                });
                std::unique_ptr<File> b;
                std::unique_ptr<SceneKeys> b_keys;
                In(o->b, [&] {
                    b = context.env->Open(o->b, OpenMode::kReadOnly);
                    b_keys = std::make_unique<SceneKeys>(*b, *a, *a_keys);
                });
                DiffPrinter printer(context, o->code_page);
                DiffScenes(*a, *a_keys, *b, *b_keys, printer);
                differ = printer.Finish();
                FlushOutput(context);
                compared = true;
                return kExitOk;
            });
            if (!compared)
                return kExitUsage;  // trouble, as diff and cmp have it
            return differ ? kExitFailure : kExitOk;
        };
    });
}

}  // namespace velmoran::cli
