// The apply-mod dialog's model: the merge worked out once, the sides chosen row by row.

#include "editor/mod_merge_model.h"

#include "ops/draw_distance.h"

namespace velmoran {
namespace {

// The category buttons' captions, the same in both languages.
std::string_view CategoryCaption(Category category) {
    constexpr std::string_view kCaptions[] = {"Objects", "Definitions", "Init Scripts", "Other"};
    // The captions stand in the order of Category's values, counted from 0; a category added or
    // moved there needs the same change here, as nothing checks the index.
    return kCaptions[static_cast<size_t>(category)];
}

}  // namespace

ModMergeModel::ModMergeModel(std::unique_ptr<File> mod, SceneKeys& mod_keys, File& base,
                             SceneKeys& base_keys, const SceneDocument& scene, NameCodePage page,
                             Language language)
    : mod_(std::move(mod)), page_(page), language_(language) {
    // Reads through mod_, since the parameter was moved from in the initializer list and is null
    // by now.
    plan_ = PlanMerge(scene, base, base_keys, *mod_, mod_keys);
    // One side per conflict, in the plan's order, so the same row number indexes both vectors. The
    // plan is not changed after this, which keeps their sizes equal.
    sides_.assign(plan_.conflicts.size(), MergeSide::kMine);
}

std::string ModMergeModel::ChangesText(Category category) const {
    const ModChanges& changes = plan_.modChanges[static_cast<size_t>(category)];
    return TextIn(Text::kModChanges, language_,
                  {CategoryCaption(category), std::to_string(changes.changed),
                   std::to_string(changes.added), std::to_string(changes.removed)});
}

std::string ModMergeModel::ConflictText(size_t row) const {
    if (row >= plan_.conflicts.size())
        return {};
    const MergeConflict& conflict = plan_.conflicts[row];
    const std::string name = DecodeName(conflict.name, page_);
    // Shared by the four kinds that concern a single record: their texts take the category's
    // caption, then the decoded name.
    auto record = [&](Text text) {
        return TextIn(text, language_, {CategoryCaption(conflict.category), name});
    };
    switch (conflict.kind) {
        case MergeConflictKind::kHeader:
            return std::string(TextIn(Text::kHeaderConflict, language_));
        case MergeConflictKind::kDrawDistance:
            // Both distances are written with a point, whatever decimal separator the draw
            // distance field uses.
            return TextIn(
                Text::kDrawDistanceConflict, language_,
                {FormatDrawDistance(conflict.mine, '.'), FormatDrawDistance(conflict.others, '.')});
        case MergeConflictKind::kChangedInBoth:
            return record(Text::kChangedInBoth);
        case MergeConflictKind::kChangedHereDeletedThere:
            return record(Text::kChangedHereDeletedThere);
        case MergeConflictKind::kDeletedHereChangedThere:
            return record(Text::kDeletedHereChangedThere);
        case MergeConflictKind::kAddedInBoth:
            return record(Text::kAddedInBoth);
    }
    // Reached only if the kind is none of the values above; the row's text is then empty.
    return {};
}

void ModMergeModel::SetSide(size_t row, MergeSide side) {
    // With three conflicts, rows 0 to 2 are set and row 3 changes nothing.
    if (row < sides_.size())
        sides_[row] = side;
}

}  // namespace velmoran
