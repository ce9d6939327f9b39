#include "ops/rename.h"

namespace velmoran {
namespace {

// The renaming steps for one record; `bias` is 6 for nameSize (which counts the name
// sub-chunk's tag and size) and 0 for nameLength. Sizes wrap around in 32 bits.
template <typename Record>
void Rename(Record& record, int32_t& length_field, uint32_t bias, uint32_t& root_size,
            std::string_view prefix, std::string_view postfix) {
    std::string_view stem(record.name);
    if (!stem.empty())
        stem.remove_suffix(1);
    Bytes name;
    name.reserve(prefix.size() + stem.size() + postfix.size() + 1);
    name.append(prefix).append(stem).append(postfix).push_back('\0');

    auto old_value = static_cast<uint32_t>(length_field);
    root_size -= old_value;
    record.size -= old_value;
    auto new_value = static_cast<uint32_t>(name.size()) + bias;
    length_field = static_cast<int32_t>(new_value);
    record.size += new_value;
    root_size += new_value;
    record.name = std::move(name);
}

}  // namespace

void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix) {
    uint32_t& root = document.sceneHeader.rootSize;
    switch (category) {
        case Category::kObjects: {
            auto& r = document.objects.at(index);
            return Rename(r, r.nameSize, 6, root, prefix, postfix);
        }
        case Category::kDefinitions: {
            auto& r = document.definitions.at(index);
            return Rename(r, r.nameSize, 6, root, prefix, postfix);
        }
        case Category::kInitScripts: {
            auto& r = document.initScripts.at(index);
            return Rename(r, r.nameLength, 0, root, prefix, postfix);
        }
        case Category::kOther: {
            auto& r = document.uvScrollings.at(index);
            return Rename(r, r.nameLength, 0, root, prefix, postfix);
        }
    }
}

}  // namespace velmoran
