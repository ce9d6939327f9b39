#include "ops/rename.h"

namespace velmoran {

void RenameRecord(SceneDocument&, Category, size_t, std::string_view, std::string_view) {}

}  // namespace velmoran
