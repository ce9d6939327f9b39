#pragma once

// Names as the tool prints them.

#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran::cli {

// Appends the name in `bytes` (the bytes before the first NUL) as UTF-8 in `page`; with
// `escaped`, a backslash and control characters are escaped (\\, \n, \t, \r, \xHH), so that
// the name takes one line.
void AppendName(std::string& out, std::string_view bytes, NameCodePage page, bool escaped);

// The category as --category names it: objects, definitions, init-scripts or other.
std::string_view CategoryName(Category category);

}  // namespace velmoran::cli
