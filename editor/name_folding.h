#pragma once

// Case-insensitive comparison of names as bytes: for each byte of a name code page, the byte
// of its small letter. The search folds both sides through it and compares byte by byte, so a
// table is made once for the code page in use and made again when the code page changes.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran {

using NameFoldingTable = std::array<unsigned char, 256>;

// For each byte, the byte of its small letter where `page` holds one, else the byte itself.
// Letters are those the single-byte code pages hold: Latin, Greek, Cyrillic.
NameFoldingTable MakeNameFoldingTable(NameCodePage page);

// The first of the first `rows` records of `category` whose name equals `text` (UTF-8) in full,
// in any capitals: its bytes before the first NUL, folded through `fold`, are the text's bytes
// in `page`, folded alike. A part of a name matches nothing, and neither does a text with a
// character the code page cannot hold or a NUL.
std::optional<size_t> FindName(const SceneDocument& document, Category category, size_t rows,
                               std::string_view text, NameCodePage page,
                               const NameFoldingTable& fold);

}  // namespace velmoran
