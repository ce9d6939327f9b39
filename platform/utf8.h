#pragma once

// UTF-8 for the name code page implementations: both turn code points into UTF-8 and read
// typed UTF-8 text one code point at a time; and bytes that are no UTF-8 shown visibly.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads the code point at `i` into `c` and moves `i` past it. A byte that starts no
// well-formed sequence (also an overlong one or one for a surrogate) is passed over alone
// and gives false.
inline bool NextUtf8(std::string_view text, size_t& i, char32_t& c) {
    auto lead = static_cast<unsigned char>(text[i]);
    int extra = lead < 0x80           ? 0
                : (lead >> 5) == 0x6  ? 1
                : (lead >> 4) == 0xE  ? 2
                : (lead >> 3) == 0x1E ? 3
                                      : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return false;
    }
    c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto cont = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    // A longer form than the character needs (C0 80 for NUL), a surrogate or a number past
    // U+10FFFF is no character either.
    constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++i;
        return false;
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// `bytes` as UTF-8 text to show: well-formed sequences as they are, and every byte that
// starts none (a path's bytes in another encoding) as "\xHH", so that it stays visible and
// tells one such name from another.
inline std::string ShowInvalidUtf8(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        char32_t c = 0;
        if (NextUtf8(bytes, i, c)) {
            shown.append(bytes.substr(start, i - start));
        } else {
            const auto byte = static_cast<unsigned char>(bytes[start]);
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        }
    }
    return shown;
}

}  // namespace velmoran
