#pragma once

// UTF-16 and UTF-8: Windows hands over command lines, file names and edit-box text as UTF-16;
// the rest of the program holds text as UTF-8. Both directions put U+FFFD where the input is
// malformed (a surrogate without its partner, a byte that starts no UTF-8 sequence).

#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace velmoran {

inline std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementCharacter;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// A code point up to U+10FFFF that is no surrogate, as one UTF-16 unit or a surrogate pair.
inline void AppendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

inline std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t c = 0;
        if (!NextUtf8(text, i, c) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = kReplacementCharacter;
        AppendUtf16(out, c);
    }
    return out;
}

#ifdef _WIN32
// Windows' wchar_t is UTF-16.
inline std::string WideToUtf8(std::wstring_view text) {
    return Utf16ToUtf8({reinterpret_cast<const char16_t*>(text.data()), text.size()});
}
inline std::wstring Utf8ToWide(std::string_view text) {
    std::u16string wide = Utf8ToUtf16(text);
    return {reinterpret_cast<const wchar_t*>(wide.data()), wide.size()};
}
#endif

}  // namespace velmoran
