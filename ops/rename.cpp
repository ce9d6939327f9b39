// Renaming records: what keeps a saved scene readable, checked first, then the name, its count,
// the record's size and rootSize changed together.

#include "ops/rename.h"

#include <cstdint>
#include <string>

#include "platform/error.h"
#include "scene/scene_writer.h"

namespace velmoran {
namespace {

// The largest count a signed 32-bit name count holds.
constexpr uint64_t kMaxCount = 0x7FFFFFFF;

[[noreturn]] void Refuse(const std::string& why) {
    throw Error("Cannot rename: " + why + "; the scene would not open again");
}

// What a rename may do to a record so that a saved scene still reads back the same: the
// count must hold the new name, and for objects and definitions, whose `size` marks where
// the reader ends the chunk (their nameSize also counts the name's own six bytes), the old
// nameSize must have counted those six bytes (a smaller one was read as an empty name, and
// the size would then move by more than the chunk does) and the new size must fit its 32
// bits.
template <typename Record>
void Check(const Record& record, std::string_view prefix, std::string_view postfix) {
    constexpr bool size_marks_end = Record::kNameCountBias != 0;
    constexpr uint64_t bias = Record::kNameCountBias;
    std::string_view stem = record.name;
    uint64_t new_length = prefix.size() + (stem.empty() ? 0 : stem.size() - 1) + postfix.size() + 1;
    int32_t count = record.nameCount();
    if (size_marks_end && count < Record::kNameCountBias)
        Refuse("the record's nameSize is " + std::to_string(count) + ", less than 6");
    if (new_length + bias > kMaxCount)
        Refuse("the new name is " + std::to_string(new_length) +
               " bytes long, too long for its count");
    if (size_marks_end) {
        int64_t new_size = int64_t{record.size} - count + static_cast<int64_t>(new_length + bias);
        if (new_size < 0 || new_size > int64_t{UINT32_MAX})
            Refuse("the record's size would pass 4294967295");
    }
}

// The renaming steps for one record. The name's count field (nameSize, which also counts the
// name sub-chunk's tag and size, or nameLength) follows the new name; sizes wrap around in
// 32 bits.
template <typename Record>
void Rename(SceneDocument& document, Record& record, std::string_view prefix,
            std::string_view postfix) {
    std::string_view stem = record.name;
    // The same bytes again (no prefix, no postfix, a final NUL) need no copy: the count, the
    // size and rootSize stay as they are.
    if (prefix.empty() && postfix.empty() && !stem.empty() && stem.back() == '\0')
        return;
    if (!stem.empty())
        stem.remove_suffix(1);
    // Joined straight into the document's bytes, before anything changes.
    const std::string_view kept = document.Keep({prefix, stem, postfix, std::string_view("\0", 1)});

    uint32_t& root_size = document.sceneHeader.rootSize;
    int32_t& count = record.nameCount();
    auto old_value = static_cast<uint32_t>(count);
    root_size -= old_value;
    record.size -= old_value;
    auto new_value = static_cast<uint32_t>(kept.size()) + Record::kNameCountBias;
    count = static_cast<int32_t>(new_value);
    record.size += new_value;
    root_size += new_value;
    record.name = kept;
}

}  // namespace

void CheckRename(const SceneDocument& document, Category category, size_t index,
                 std::string_view prefix, std::string_view postfix) {
    WithCollection(document, category,
                   [&](const auto& records) { Check(records.at(index), prefix, postfix); });
}

void CheckRenamesFit(const SceneDocument& document, Category category,
                     const std::vector<size_t>& indexes, std::string_view prefix,
                     std::string_view postfix) {
    int64_t growth = 0;
    WithCollection(document, category, [&](const auto& records) {
        for (const size_t index : indexes) {
            std::string_view stem = records.at(index).name;
            if (prefix.empty() && postfix.empty() && !stem.empty() && stem.back() == '\0')
                continue;  // the same bytes again
            const uint64_t new_length =
                prefix.size() + (stem.empty() ? 0 : stem.size() - 1) + postfix.size() + 1;
            growth += static_cast<int64_t>(new_length) - static_cast<int64_t>(stem.size());
        }
    });
    const int64_t length = static_cast<int64_t>(SceneByteLength(document)) + growth;
    CheckSceneLength(length < 0 ? 0 : static_cast<uint64_t>(length));
}

void RenameRecord(SceneDocument& document, Category category, size_t index, std::string_view prefix,
                  std::string_view postfix) {
    CheckRename(document, category, index, prefix, postfix);
    WithCollection(document, category,
                   [&](auto& records) { Rename(document, records.at(index), prefix, postfix); });
}

}  // namespace velmoran
