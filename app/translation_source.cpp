// velmoran_translation_source FILE: writes the English translation of the window's and the
// import dialog's captions in the toolkit's translation source format (.ts), made from the
// layout tables' two caption columns, so that the Qt windows and the tables cannot disagree.
// The build turns it into the .qm file the window loads. Each caption is told apart by its
// control's or item's name.

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "app/translation_context.h"
#include "editor/layout.h"

namespace {

std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void Message(std::ofstream& out, std::string_view name, std::string_view russian,
             std::string_view english) {
    out << "    <message>\n"
        << "        <source>" << Escaped(russian) << "</source>\n"
        << "        <comment>" << Escaped(name) << "</comment>\n"
        << "        <translation>" << Escaped(english) << "</translation>\n"
        << "    </message>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: velmoran_translation_source FILE.ts\n", stderr);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        << "<!DOCTYPE TS>\n"
        << "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"ru\">\n"
        << "<context>\n"
        << "    <name>" << velmoran::kTranslationContext << "</name>\n";
    const auto controls = [&out](const auto& table) {
        for (const velmoran::ControlLayout& entry : table) {
            if (!entry.text.empty())
                Message(out, entry.name, entry.text, TextIn(entry, velmoran::Language::kEnglish));
        }
    };
    controls(velmoran::kControls);
    controls(velmoran::kSceneImportControls);
    Message(out, velmoran::kSceneImportTitleName, velmoran::kSceneImportTitle.russian,
            velmoran::kSceneImportTitle.In(velmoran::Language::kEnglish));
    for (const velmoran::MenuLayout& entry : velmoran::kMenu) {
        if (!entry.caption.empty())
            Message(out, entry.name, entry.caption, CaptionIn(entry, velmoran::Language::kEnglish));
    }
    out << "</context>\n</TS>\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "velmoran_translation_source: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
