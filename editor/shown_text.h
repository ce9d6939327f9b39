#pragma once

// How file names and paths are shown in titles, menus, questions and error boxes: control
// characters made visible, and long ones shortened in the middle. The file itself is always
// reached through its path as it is; only what is shown changes.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmoran {

// `text` (UTF-8) with each character that would not show as itself made visible: "\t", "\n"
// and "\r"; the other C0 controls and DEL as "\xHH"; the C1 controls and the line and
// paragraph separators as "\u0085"; a byte that is not part of well-formed UTF-8 as "\xHH".
// Everything else, backslashes too (Windows paths are full of them), stays as it is.
std::string VisibleText(std::string_view text);

// `text` made visible, at most `limit` characters long: a longer one keeps its beginning and
// its end with "…" for the middle. A made-visible character ("\t") is kept or left out whole.
std::string ShortenedText(std::string_view text, size_t limit);

// The longest file name shown in a title, a question or a recent scene's item, and the
// longest path shown in an error box or as a recent scene's folder, in characters.
inline constexpr size_t kShownNameLength = 64;
inline constexpr size_t kShownPathLength = 96;

// A file name or a path as it is shown: visible, and shortened to the lengths above.
std::string ShownName(std::string_view name);
std::string ShownPath(std::string_view path);

}  // namespace velmoran
