#pragma once

// The system's own name code page, behind NameCodePage::kSystemDefault. Where it is one of
// the code pages with a table here, the table is used, so that the system default reads
// names exactly as choosing that code page does; only another system code page goes
// through the system's own conversions (Windows).

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace velmoran::system_code_page {

// The code page with a table that the system default stands for, or kSystemDefault when it
// is none of them; then the three routines below convert.
NameCodePage Table();

// As DecodeName, EncodeName and NameCodePageName, in the system's code page.
std::string Decode(std::string_view text);
std::string Encode(std::string_view utf8);
std::string Name();

}  // namespace velmoran::system_code_page
