#pragma once

// Renaming: the new name is the prefix, the old name without its last byte, the postfix and
// a NUL. The length field (nameSize or nameLength), the record's size and rootSize follow
// the name's new length, in 32-bit arithmetic.

#include <string_view>

#include "scene/records.h"

namespace velmoran {

// Renames record `index` of `category`. `prefix` and `postfix` are bytes in the name code
// page (see EncodeName). The index must lie inside the collection.
void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix);

}  // namespace velmoran
