// The import-from-scene dialog's state: the other scene, its category, search and choice.

#include "editor/scene_import_model.h"

#include <algorithm>

namespace velmoran {

// Holds one other scene for the dialog: the constructor reads it, and the list, search and count
// then work on the records of the current category. Accept or AcceptRanges turns the selection
// into row indexes of that category, which a switch to another category discards.
SceneImportModel::SceneImportModel(Env* env, const std::string& path, NameCodePage page,
                                   Language language, const ProgressCallback& progress)
    : scene_(env), page_(page), language_(language), fold_(MakeNameFoldingTable(page)) {
    scene_.Open(path, progress, SceneLock::kSharedWhileReading);
}

bool SceneImportModel::CategoryClick(Category category, const RowRanges& selectedNow) {
    if (category == category_)
        return false;
    // Must come before category_ changes, since both the slot and RowCount() depend on the
    // category being left.
    kept_[static_cast<size_t>(category_)] = NormalizedRanges(selectedNow, RowCount());
    category_ = category;
    // These indexes belong to the category just left and would name unrelated records in the new
    // one.
    chosen_.clear();
    return true;
}

size_t SceneImportModel::RowCount() const noexcept {
    return RecordCount(scene_.document(), category_);
}

std::string SceneImportModel::RowText(size_t row) const noexcept {
    try {
        if (row >= RowCount())
            return {};
        return DecodeName(RecordName(scene_.document(), category_, row), page_);
    } catch (...) {
        // An exception leaving a noexcept function would end the program, so a failed decode or
        // allocation gives an empty row.
        return {};
    }
}

std::string SceneImportModel::CountText() const {
    return TextIn(Text::kCount, language_, {std::to_string(RowCount())});
}

std::optional<size_t> SceneImportModel::SearchChanged(std::string_view text) const {
    return FindName(scene_.document(), category_, RowCount(), text, page_, fold_);
}

void SceneImportModel::AcceptRanges(const RowRanges& selected) {
    const RowRanges ranges = NormalizedRanges(selected, RowCount());
    std::vector<size_t> chosen;
    chosen.reserve(RowsIn(ranges));
    for (const RowRange& r : ranges) {
        for (size_t row = r.first; row < r.first + r.count; ++row)
            chosen.push_back(row);
    }
    chosen_ = std::move(chosen);
}

void SceneImportModel::Accept(const std::vector<size_t>& selectedRows) {
    const size_t rows = RowCount();
    std::vector<size_t> chosen;
    chosen.reserve(selectedRows.size());
    for (const size_t row : selectedRows) {
        if (row < rows)
            chosen.push_back(row);
    }
    if (!std::is_sorted(chosen.begin(), chosen.end()))
        std::sort(chosen.begin(), chosen.end());
    // std::unique drops only adjacent duplicates, hence the sort first: with 10 rows, {5, 2, 5,
    // 90} becomes {2, 5}.
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    chosen_ = std::move(chosen);
}

}  // namespace velmoran
