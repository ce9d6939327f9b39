#pragma once

// The name code page. Names are stored as single-byte text; the document never re-encodes
// them. These routines turn them into UTF-8 for display and turn typed UTF-8 text back into
// the code page. Windows-1251 here; the system ANSI code page on Windows.

#include <string>
#include <string_view>

namespace velmoran {

// The bytes before the first NUL, as UTF-8. A byte the code page leaves undefined becomes
// U+FFFD.
std::string DecodeName(std::string_view bytes);

// UTF-8 text in the code page. A character the code page cannot hold becomes '?', and so
// does every byte of malformed UTF-8.
std::string EncodeName(std::string_view utf8);

// UTF-8 text in the code page, exactly as typed: a text with a character the code page
// cannot hold (a NUL among them) or with bytes that are no UTF-8 throws an Error that names
// the character and the code page; nothing is ever replaced.
std::string EncodeNameExactly(std::string_view utf8);

// The name code page as users know it, e.g. "Windows-1251".
std::string NameCodePageName();

// The bytes before the first NUL, undecoded.
inline std::string_view NameText(std::string_view bytes) {
    auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace velmoran
