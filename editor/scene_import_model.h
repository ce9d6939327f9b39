#pragma once

// The import-from-scene dialog without a toolkit: another scene, opened read-only under a
// shared lock that is held while it is read and never written, its records listed one
// category at a time in a virtual multi-select list, a search box that brings a name into
// view, and the rows chosen when "Импортировать" is pressed. A window shows it (its controls
// from kSceneImportControls), forwards the dialog's events to it and paints the list from
// RowCount and RowText.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/name_folding.h"
#include "editor/row_ranges.h"
#include "editor/texts.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene.h"

namespace velmoran {

class SceneImportModel {
  public:
    // Reads the scene at `path` read-only; a scene that cannot be read throws as an open
    // does. Names are shown and searched in `page`; the dialog speaks `language`. The list
    // starts on the objects.
    SceneImportModel(Env* env, const std::string& path, NameCodePage page,
                     Language language = Language::kRussian, const ProgressCallback& progress = {});
    SceneImportModel(const SceneImportModel&) = delete;
    SceneImportModel& operator=(const SceneImportModel&) = delete;

    const std::string& path() const { return scene_.path(); }
    const SceneDocument& document() const { return scene_.document(); }
    // The language of the dialog's captions (TextIn of kSceneImportControls, kSceneImportTitle).
    Language language() const { return language_; }

    // The category shown. A click on its button when it is shown already does nothing and
    // returns false; otherwise the rows selected in the category left (`selectedNow`) are kept
    // for it, the list shows the new category from its first row, and the window resets its
    // list to RowCount and selects Selection(): what was selected there when it was left.
    Category category() const { return category_; }
    bool CategoryClick(Category category, const RowRanges& selectedNow = {});
    const RowRanges& Selection() const { return kept_[static_cast<size_t>(category_)]; }

    // The virtual list: one row per record of the category shown. RowText is UTF-8, empty
    // for a row out of range; safe at any time.
    size_t RowCount() const noexcept;
    std::string RowText(size_t row) const noexcept;
    // "Объекты: 24": how many rows the list has, in language().
    std::string CountText() const;

    // The search text changed: the first row whose name is the text in full, in any
    // capitals, to be brought into view without changing the selection; nothing when no
    // name matches.
    std::optional<size_t> SearchChanged(std::string_view text) const;

    // "Импортировать": the rows selected then (any order, duplicates and rows out of range
    // are dropped). The records to import are `chosen()` of `category()`, ascending.
    void Accept(const std::vector<size_t>& selectedRows);
    void AcceptRanges(const RowRanges& selected);
    const std::vector<size_t>& chosen() const { return chosen_; }

  private:
    Scene scene_;
    NameCodePage page_;
    Language language_;
    NameFoldingTable fold_;
    Category category_ = Category::kObjects;
    std::array<RowRanges, 4> kept_;  // each category's selection when it was left
    std::vector<size_t> chosen_;
};

}  // namespace velmoran
