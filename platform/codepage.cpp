// What both name code page implementations share: the exact encoding of typed text.

#include <cstdio>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/utf8.h"

namespace velmoran {

std::string EncodeNameExactly(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t at = i;
        char32_t c = 0;
        char number[16];
        if (!NextUtf8(utf8, i, c)) {
            std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned char>(utf8[at]));
            throw Error("The text is not valid UTF-8: byte " + std::string(number) +
                        " at position " + std::to_string(at));
        }
        const std::string character(utf8.substr(at, i - at));
        // A character is held when its bytes in the code page read back as the character.
        const std::string bytes = EncodeName(character);
        if (c == 0 || DecodeName(bytes) != character) {
            std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(c));
            const std::string shown =
                c < 0x20 || c == 0x7F ? std::string() : "\"" + character + "\" ";
            throw Error("The name code page " + NameCodePageName() + " cannot hold the character " +
                        shown + "(" + number + ")");
        }
        out += bytes;
    }
    return out;
}

}  // namespace velmoran
