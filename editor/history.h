#pragma once

// The history of a document's changes, for undo and redo. Each step keeps only what its change
// took away or put in: the names that renamed records do not hold now, the number of records an
// import appended (and, while it is undone, those records), the draw-distance bits the header
// does not hold now. Nothing of the document is copied; records keep looking into the bytes the
// document owns, which stay while it lives.
//
// Steps are undone from the last one backwards and redone forwards, so each finds the document
// exactly as it left it. Undoing a rename or a draw distance and redoing it are the same trade
// of the kept values with the document's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/texts.h"
#include "platform/env.h"
#include "scene/records.h"

namespace velmoran {

// One renamed record: the name and name count it does not hold now.
#pragma pack(push, 4)
struct RenamedRecord {
    size_t index = 0;
    int32_t count = 0;  // nameSize or nameLength
    Bytes name;
};
#pragma pack(pop)
static_assert(sizeof(RenamedRecord) == 24, "a million renamed records take 24 MB");

struct RenameStep {
    Category category = Category::kObjects;
    std::vector<RenamedRecord> records;  // ascending by index
};

// Records taken out of a document, one collection per kind.
struct RecordsTakenOut {
    std::vector<standobj> objects;
    std::vector<definition> definitions;
    std::vector<initscript> initScripts;
    std::vector<UVScrolling> uvScrollings;
};

struct ImportStep {
    // The category of the first appended record: the one shown after an undo or redo.
    Category category = Category::kObjects;
    // Records appended to each collection, in the order of Category.
    std::array<size_t, 4> appended{};
    // The rootSize and section mark the document does not hold now.
    uint32_t rootSize = 0;
    bool hadUvScrollingSection = false;
    // The appended records while the step is undone.
    RecordsTakenOut undone;
};

struct DrawDistanceStep {
    uint32_t bits = 0;  // the draw distance the header does not hold now
};

using Step = std::variant<RenameStep, ImportStep, DrawDistanceStep>;

// What a step is called in the undo and redo items (Text::kUndoStep, Text::kRedoStep).
Text StepName(const Step& step);

// Each change of a document, done to it, with the step that undoes it. On an error nothing
// has changed.

// Renames the records at `indices` (ascending, inside the collection) of `category` as
// RenameRecord does, after checking them all. Returns the step with the records whose name
// changed.
RenameStep RenameRecords(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix);

// Appends the records of the exchange files at `paths`, in order; `onFile` hears of each file
// before it is read. Nothing when no file appended a record. A file that fails takes out what
// the files before it appended, and its error goes on.
std::optional<ImportStep> ImportFiles(Env& env, const std::vector<std::string>& paths,
                                      SceneDocument& document,
                                      const std::function<void(const std::string&)>& onFile);

// Sets the draw distance; nothing when its bits stay as they were.
std::optional<DrawDistanceStep> ChangeDrawDistance(SceneDocument& document, float value);

// Takes the document from after the step to before it, or back.
void Undo(Step& step, SceneDocument& document);
void Redo(Step& step, SceneDocument& document);

// Where the list looks after a step was undone or redone: the step's category, the rows of its
// records (ascending; none after an import was undone) and the row to bring into view. A draw
// distance has no rows: the list stays as it is.
struct Touched {
    std::optional<Category> category;
    std::vector<size_t> rows;
    std::optional<size_t> shownRow;
};
Touched TouchedRows(const Step& step, const SceneDocument& document, bool undone);

class History {
  public:
    // Forgets every step: the document as it is now is the saved state.
    void Clear();
    // A step just done to `document`. The undone steps are dropped, and with them a saved state
    // among them. When there is no memory for it, the step is undone and the error goes on.
    void Add(Step step, SceneDocument& document);

    // The number of steps, and of those done (the others are undone).
    size_t size() const { return steps_.size(); }
    size_t done() const { return done_; }
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step that Undo or Redo would take; null when there is none.
    const Step* NextUndo() const { return CanUndo() ? &steps_[done_ - 1] : nullptr; }
    const Step* NextRedo() const { return CanRedo() ? &steps_[done_] : nullptr; }
    // Undoes or redoes the next step and returns it. There must be one.
    const Step& Undo(SceneDocument& document);
    const Step& Redo(SceneDocument& document);

    // The document as it is now has been saved.
    void MarkSaved() { saved_ = done_; }
    // The document is as it was when last saved or opened.
    bool AtSavedState() const { return saved_ == done_; }

  private:
    std::vector<Step> steps_;
    size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
    std::optional<size_t> saved_ = 0;
};

}  // namespace velmoran
