#pragma once

// Small letters of the capitals that the single-byte name code pages hold (Latin, Greek,
// Cyrillic), for comparisons that disregard capitals.

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace velmoran {

// The small letter of a capital; any other character is its own.
constexpr char32_t SmallLetter(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    if (c == 0x130)
        return 'i';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x481) ||
        (c >= 0x490 && c <= 0x4BF))
        return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? c + 1 : c;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x1A0 || c == 0x1AF)
        return c + 1;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 63;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    return c;
}

// UTF-8 text with every capital as its small letter; malformed bytes stay as they are.
inline std::string SmallLetters(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        size_t at = i;
        char32_t c = 0;
        if (NextUtf8(utf8, i, c)) {
            AppendUtf8(out, SmallLetter(c));
        } else {
            out.append(utf8.substr(at, i - at));
        }
    }
    return out;
}

}  // namespace velmoran
