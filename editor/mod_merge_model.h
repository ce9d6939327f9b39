#pragma once

// The apply-mod dialog without a toolkit: the mod's scene and the original it was made from,
// each read under a shared lock held while the dialog is open and never written, their merge
// into the open scene worked out (ops/merge.h), what the mod changes per category, and its
// conflicts in a virtual list, each with the side it is decided for (the open scene's until
// chosen otherwise).

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "editor/texts.h"
#include "ops/merge.h"
#include "ops/scene_diff.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// What applying a mod did, for the status bar.
struct AppliedMergeCounts {
    size_t changes = 0;
    size_t conflictsMine = 0;
    size_t conflictsOthers = 0;
};

class ModMergeModel {
  public:
    // Works out the merge into `scene` of the mod in `mod` and the original in `base`, whose
    // keys were collected as a comparison collects them (SceneKeys(base), then
    // SceneKeys(mod, base, base_keys)); the model keeps the mod's file, read again when the
    // merge is applied. Names are shown in `page`, texts in `language`.
    ModMergeModel(std::unique_ptr<File> mod, SceneKeys& mod_keys, File& base, SceneKeys& base_keys,
                  const SceneDocument& scene, NameCodePage page,
                  Language language = Language::kRussian);
    ModMergeModel(const ModMergeModel&) = delete;
    ModMergeModel& operator=(const ModMergeModel&) = delete;

    // What the mod changes in each category: "Объекты: изменено 3, добавлено 2, удалено 1".
    std::string ChangesText(Category category) const;

    // The conflicts: one row each, UTF-8; empty for a row out of range.
    size_t ConflictCount() const { return plan_.conflicts.size(); }
    std::string ConflictText(size_t row) const;
    // The side a conflict is decided for; rows out of range are passed over.
    MergeSide side(size_t row) const {
        return row < sides_.size() ? sides_[row] : MergeSide::kMine;
    }
    void SetSide(size_t row, MergeSide side);
    const std::vector<MergeSide>& sides() const { return sides_; }

    const MergePlan& plan() const { return plan_; }
    File& mod() { return *mod_; }

  private:
    std::unique_ptr<File> mod_;
    MergePlan plan_;
    std::vector<MergeSide> sides_;
    NameCodePage page_;
    Language language_;
};

}  // namespace velmoran
