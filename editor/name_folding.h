#pragma once

// Case-insensitive comparison of names as bytes: for each byte of a name code page, the byte
// of its small letter. The search folds both sides through it and compares byte by byte, so a
// table is made once for the code page in use and made again when the code page changes.

#include <array>

#include "platform/codepage.h"

namespace velmoran {

using NameFoldingTable = std::array<unsigned char, 256>;

// For each byte, the byte of its small letter where `page` holds one, else the byte itself.
// Letters are those the single-byte code pages hold: Latin, Greek, Cyrillic.
NameFoldingTable MakeNameFoldingTable(NameCodePage page);

}  // namespace velmoran
