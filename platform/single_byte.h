#pragma once

// Single-byte code pages as tables, and the one pair of loops that turns such text into UTF-8
// and back: for the code pages with tables of this project's own and for a single-byte system
// code page alike. Bytes below 0x80 are ASCII in all of them.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/utf8.h"

namespace velmoran {

// One single-byte code page both ways.
struct SingleByteTable {
    // From the characters of bytes 0x80 to 0xFF, 0 for a byte the code page leaves undefined.
    explicit SingleByteTable(std::span<const char16_t, 128> upper);

    std::array<std::string, 128> decoded;        // byte - 0x80 -> UTF-8, U+FFFD when undefined
    std::unordered_map<char32_t, char> encoded;  // code point -> byte, for 0x80 and above
};

// Text in the table's code page as UTF-8.
std::string DecodeSingleByte(std::string_view text, const SingleByteTable& table);

// UTF-8 text in a code page that is ASCII below 0x80: `append_other(c, out)` appends each
// character from U+0080 on. Every byte of malformed UTF-8 becomes '?'.
template <typename AppendOther>
std::string EncodeAsciiBased(std::string_view utf8, AppendOther append_other) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        if (!NextUtf8(utf8, i, c)) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            append_other(c, out);
        }
    }
    return out;
}

// UTF-8 text in the table's code page; a character it cannot hold becomes '?'.
std::string EncodeSingleByte(std::string_view utf8, const SingleByteTable& table);

}  // namespace velmoran
