#pragma once

// Records picked from a scene while it is walked, held after the walk.

#include <algorithm>
#include <string>
#include <vector>

#include "ops/exchange.h"
#include "scene/scene_reader.h"

namespace velmoran::cli {

// Keeps the chunks of records `indexes` (any order) of one category with their offsets, and
// counts the category's records.
class RecordPicker : public ChunkVisitor {
  public:
    RecordPicker(Category category, std::vector<size_t> indexes)
        : category_(category), wanted_(std::move(indexes)) {
        std::sort(wanted_.begin(), wanted_.end());
    }

    // Records of the category in the scene.
    size_t count() const { return count_; }
    // The picked records' positions, ascending, and where their chunks start.
    const std::vector<size_t>& indexes() const { return wanted_; }
    const std::vector<uint64_t>& offsets() const { return offsets_; }

    // The picked records, read back as exchange files, in ascending index order: record k of
    // the category is the k-th picked one.
    SceneDocument Records() const {
        SceneDocument records;
        for (const auto& chunk : chunks_)
            ImportDncBytes(chunk, records);
        return records;
    }

    void OnChunk(Category category, uint64_t offset, std::string_view chunk) override {
        if (category != category_)
            return;
        if (chunks_.size() < wanted_.size() && wanted_[chunks_.size()] == count_) {
            chunks_.emplace_back(chunk);
            offsets_.push_back(offset);
        }
        ++count_;
    }

  private:
    Category category_;
    std::vector<size_t> wanted_;
    size_t count_ = 0;
    std::vector<std::string> chunks_;
    std::vector<uint64_t> offsets_;
};

}  // namespace velmoran::cli
