#include "ops/exchange.h"

#include "platform/error.h"

namespace velmoran {

void ExportRecord(Env&, const std::string&, const SceneDocument&, Category, size_t) {
    throw Error("not yet");
}

std::optional<Category> ImportDncFile(Env&, const std::string&, SceneDocument&) {
    throw Error("not yet");
}

std::optional<Category> ImportDncBytes(const std::string&, SceneDocument&) {
    throw Error("not yet");
}

}  // namespace velmoran
