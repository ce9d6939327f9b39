// Names as the tool prints them: decoded, and escaped to keep to one line.

#include "cli/names.h"

#include <algorithm>

namespace velmoran::cli {
namespace {

// Works on UTF-8 bytes: those from 0x80 up pass through unchanged, so multi-byte letters stay
// whole. Doubling the backslash keeps a backslash followed by n distinct from an escaped newline.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        // Where char is signed, a byte such as 0xD0 is negative and would pass for a control
        // character below 0x20.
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
                    // High digit first: 0x1B gives \x1B.
                    out += kHex[byte >> 4];
                    out += kHex[byte & 15];
                } else {
                    out += c;
                }
        }
    }
}

}  // namespace

void AppendName(std::string& out, std::string_view bytes, NameCodePage page, bool escaped) {
    std::string_view text = NameText(bytes);
    // An empty name passes too and appends nothing. A backslash fails the test because it may need
    // doubling.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; })) {
        out += text;  // plain ASCII: the same in UTF-8 and with nothing to escape
        return;
    }
    // Decoding precedes escaping because in UTF-8 a byte below 0x80 is always a whole ASCII
    // character.
    std::string name = DecodeName(bytes, page);
    if (escaped) {
        AppendEscaped(out, name);
    } else {
        out += name;
    }
}

std::string_view CategoryName(Category category) {
    switch (category) {
        case Category::kObjects:
            return "objects";
        case Category::kDefinitions:
            return "definitions";
        case Category::kInitScripts:
            return "init-scripts";
        case Category::kOther:
            break;
    }
    return "other";
}

}  // namespace velmoran::cli
