#include "ops/rename.h"

#include <string>

namespace velmoran {
namespace {

// The renaming steps for one record. The name's count field (nameSize, which also counts the
// name sub-chunk's tag and size, or nameLength) follows the new name; sizes wrap around in
// 32 bits.
template <typename Record>
void Rename(SceneDocument& document, Record& record, std::string_view prefix,
            std::string_view postfix) {
    std::string_view stem = record.name;
    if (!stem.empty())
        stem.remove_suffix(1);
    std::string name;
    name.reserve(prefix.size() + stem.size() + postfix.size() + 1);
    name.append(prefix).append(stem).append(postfix).push_back('\0');

    std::string_view kept = document.Keep(name);  // before anything changes

    uint32_t& root_size = document.sceneHeader.rootSize;
    int32_t& count = record.nameCount();
    auto old_value = static_cast<uint32_t>(count);
    root_size -= old_value;
    record.size -= old_value;
    auto new_value = static_cast<uint32_t>(name.size()) + Record::kNameCountBias;
    count = static_cast<int32_t>(new_value);
    record.size += new_value;
    root_size += new_value;
    record.name = kept;
}

}  // namespace

void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix) {
    WithCollection(document, category,
                   [&](auto& records) { Rename(document, records.at(index), prefix, postfix); });
}

}  // namespace velmoran
