#pragma once

// Renaming: the new name is the prefix, the old name without its last byte, the postfix and
// a NUL. The length field (nameSize or nameLength), the record's size and rootSize follow
// the name's new length, in 32-bit arithmetic.

#include <string_view>
#include <vector>

#include "scene/records.h"

namespace velmoran {

// Throws, naming the reason, when renaming record `index` of `category` would leave a record
// that a saved scene cannot read back as it is: an object or definition whose nameSize is
// below 6 (its name was read as empty, and its size would move by more than its chunk), a
// new name too long for its signed 32-bit count, or an object's or definition's size
// passing 32 bits. Callers that rename several records check them all first.
void CheckRename(const SceneDocument& document, Category category, size_t index,
                 std::string_view prefix, std::string_view postfix);

// Throws, before anything changes, when renaming records `indexes` of `category` would make
// the scene longer than a scene file can be (CheckSceneLength); counts every record once, so
// it is called once for a whole rename. The indexes must lie inside the collection.
void CheckRenamesFit(const SceneDocument& document, Category category,
                     const std::vector<size_t>& indexes, std::string_view prefix,
                     std::string_view postfix);

// Renames record `index` of `category`, after CheckRename; on its error nothing changes.
// `prefix` and `postfix` are bytes in the name code page (see EncodeName). The index must
// lie inside the collection.
void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix);

}  // namespace velmoran
