#pragma once

// The name code page. Names are stored as single-byte text; the document never re-encodes
// them. These routines turn them into UTF-8 for display and turn typed UTF-8 text back into
// the code page.
//
// The code page is a choice: one of the Windows code pages below, whose tables are this
// project's own and the same on every platform, or the system default: the system's ANSI
// code page on Windows, Windows-1251 elsewhere. Each routine takes the code page to use: the
// program keeps no code page of its own, each caller passes the one its user chose.

#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

enum class NameCodePage { kSystemDefault, k1250, k1251, k1252, k1253, k1254, k1257 };

// Every choice, the system default first, then by number.
inline constexpr NameCodePage kNameCodePages[] = {
    NameCodePage::kSystemDefault, NameCodePage::k1250, NameCodePage::k1251, NameCodePage::k1252,
    NameCodePage::k1253,          NameCodePage::k1254, NameCodePage::k1257,
};

// The Windows number of a code page (1250 for k1250), 0 for the system default; and back,
// nothing for a number that is no choice here. Settings and the command line name code
// pages by these numbers.
int NameCodePageNumber(NameCodePage page);
std::optional<NameCodePage> NameCodePageFromNumber(int number);

// The bytes before the first NUL, as UTF-8. A byte the code page leaves undefined becomes
// U+FFFD.
std::string DecodeName(std::string_view bytes, NameCodePage page);

// UTF-8 text in the code page. A character the code page cannot hold becomes '?', and so
// does every byte of malformed UTF-8.
std::string EncodeName(std::string_view utf8, NameCodePage page);

// UTF-8 text in the code page, exactly as typed: a text with a character the code page
// cannot hold (a NUL among them) or with bytes that are no UTF-8 throws an Error that names
// the character and the code page; nothing is ever replaced.
std::string EncodeNameExactly(std::string_view utf8, NameCodePage page);

// The code page as users know it, e.g. "Windows-1251"; for the system default, the code page
// that it stands for here.
std::string NameCodePageName(NameCodePage page);

// The bytes before the first NUL, undecoded.
inline std::string_view NameText(std::string_view bytes) {
    auto nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace velmoran
