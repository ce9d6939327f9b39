#include "ops/rename.h"

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace velmoran {
namespace {

// The largest count a signed 32-bit name count holds.
constexpr uint64_t kMaxCount = 0x7FFFFFFF;

[[noreturn]] void Refuse(const std::string& why) {
    throw Error("Cannot rename: " + why + "; the scene would not open again");
}

// The new name: prefix, the old name without its last byte, postfix and a NUL.
Bytes NewName(const Bytes& old_name, std::string_view prefix, std::string_view postfix) {
    std::string_view stem(old_name);
    if (!stem.empty())
        stem.remove_suffix(1);
    Bytes name;
    name.reserve(prefix.size() + stem.size() + postfix.size() + 1);
    name.append(prefix).append(stem).append(postfix).push_back('\0');
    return name;
}

// What a rename may do to a record so that a saved scene still reads back the same: the
// count must hold the new name, and for objects and definitions, whose `size` marks where
// the reader ends the chunk, the old nameSize must have counted the name's own six bytes (a
// smaller one was read as an empty name, and the size would then move by more than the
// chunk does) and the new size must fit its 32 bits.
template <typename Record>
void Check(const Record& record, int32_t length_field, uint32_t bias, bool size_marks_end,
           std::string_view prefix, std::string_view postfix) {
    std::string_view stem(record.name);
    uint64_t new_length = prefix.size() + (stem.empty() ? 0 : stem.size() - 1) + postfix.size() + 1;
    if (size_marks_end && length_field < static_cast<int32_t>(bias))
        Refuse("the record's nameSize is " + std::to_string(length_field) + ", less than 6");
    if (new_length + bias > kMaxCount)
        Refuse("the new name is " + std::to_string(new_length) +
               " bytes long, too long for its count");
    if (size_marks_end) {
        int64_t new_size =
            int64_t{record.size} - length_field + static_cast<int64_t>(new_length + bias);
        if (new_size < 0 || new_size > int64_t{UINT32_MAX})
            Refuse("the record's size would pass 4294967295");
    }
}

// The renaming steps for one record; `bias` is 6 for nameSize (which counts the name
// sub-chunk's tag and size) and 0 for nameLength. Sizes wrap around in 32 bits.
template <typename Record>
void Rename(Record& record, int32_t& length_field, uint32_t bias, uint32_t& root_size,
            std::string_view prefix, std::string_view postfix) {
    Bytes name = NewName(record.name, prefix, postfix);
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

void CheckRename(const SceneDocument& document, Category category, size_t index,
                 std::string_view prefix, std::string_view postfix) {
    switch (category) {
        case Category::kObjects: {
            const auto& r = document.objects.at(index);
            return Check(r, r.nameSize, 6, true, prefix, postfix);
        }
        case Category::kDefinitions: {
            const auto& r = document.definitions.at(index);
            return Check(r, r.nameSize, 6, true, prefix, postfix);
        }
        case Category::kInitScripts: {
            const auto& r = document.initScripts.at(index);
            return Check(r, r.nameLength, 0, false, prefix, postfix);
        }
        case Category::kOther: {
            const auto& r = document.uvScrollings.at(index);
            return Check(r, r.nameLength, 0, false, prefix, postfix);
        }
    }
}

void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix) {
    CheckRename(document, category, index, prefix, postfix);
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
