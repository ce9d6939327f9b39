#pragma once

// The record view's model: one record of the open scene, read-only, as a window of its own
// shows it. Its title, its properties (category and index, where its chunk lies in the file as
// last read or saved and how long it is, tag and size, the name as text and as bytes, the
// fields of its kind) and the hex dump of its chunk, whose rows are made only when painted, so
// that a record of any length opens at once. Texts are UTF-8.

#include <cstddef>
#include <string>
#include <vector>

#include "editor/texts.h"
#include "ops/record_view.h"
#include "platform/codepage.h"
#include "scene/records.h"

namespace velmoran {

// One line of the properties: a label and its value.
struct RecordProperty {
    std::string label;
    std::string value;
};

// At most this many bytes of a name are shown among the properties; the dump shows all.
inline constexpr size_t kShownNameBytes = 256;

class RecordViewModel {
  public:
    // Record `index` of `category` in `document` (inside the collection), its name and the
    // dump's characters in `page`, its labels in `language`. The model holds copies: the
    // document may change or go.
    RecordViewModel(const SceneDocument& document, Category category, size_t index,
                    NameCodePage page, Language language = Language::kRussian);

    // The window's title: the record's name as the list shows it; for an empty name, the
    // category's caption and the index.
    const std::string& Title() const { return title_; }
    const std::vector<RecordProperty>& Properties() const { return properties_; }
    // The properties as text, one "label: value" a line, each ended by "\n".
    std::string PropertiesText() const;

    // The hex dump: the number of rows and the text of row i (empty out of range). Safe to
    // call at any time (noexcept: rows are painted inside the toolkit's loops).
    size_t RowCount() const noexcept { return view_.rowCount(); }
    std::string RowText(size_t row) const noexcept;
    // The whole dump as text, one row a line, for the clipboard.
    std::string DumpText() const { return view_.DumpText(); }

    const RecordView& view() const { return view_; }
    // The language of the labels, in which the window shows its buttons too.
    Language language() const { return language_; }

  private:
    RecordView view_;
    Language language_;
    std::string title_;
    std::vector<RecordProperty> properties_;
};

}  // namespace velmoran
