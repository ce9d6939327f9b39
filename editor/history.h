#pragma once

// The history of a document's changes, for undo and redo. Each step keeps only what its change
// took away or put in: the names that renamed records do not hold now, the number of records an
// import appended (and, while it is undone, those records), the records a deletion took out
// (and, while it is undone, only their places), the draw-distance bits the header does not hold
// now. Nothing of the document is copied; records keep looking into the bytes the document
// owns, which stay while it lives.
//
// Steps are undone from the last one backwards and redone forwards, so each finds the document
// exactly as it left it. Undoing a rename or a draw distance and redoing it are the same trade
// of the kept values with the document's.
//
// Every name and record a step keeps is its alone (the document's views and the steps' views
// never look at the same kept piece twice), so a step that is dropped gives what it keeps back
// to the document's store. The history keeps every step while what they keep stays under a
// limit, and then drops the oldest first.
//
// Adding a kind of step: write a class beside the others with everything the kind does
// (StepClass below lists it: its kind, its name, undo, redo, what it keeps counted against the
// limit, the release of what it keeps, the rows it touched), add it to StepKind and to Step,
// and add a function that makes the change and returns the step (as RenameRecords or
// DeleteRecords do) and a Document member that adds it to the history. The recovery journal
// writes a step's values when it needs the whole history (editor/journal_steps.cpp): the kind
// needs its Put and its case in GetStep there. Each operation on a
// Step is one std::visit that calls the class's member, so a class that misses one of them
// does not compile, and a switch over StepKind without a default names the new kind wherever
// it needs a case. A kind made of several changes (records appended, replaced in place and
// deleted in several categories, header fields set) keeps the pieces below as members
// (AppendedRecords, RemovedRecords, a RenamedRecord list, kept header values) and does and
// undoes them in order, the undo in reverse.
//
// Each step is made by one Document member (Import, Rename, SetDrawDistance, Delete,
// ImportFrom) from the arguments of the command; Kind() names the kind of a step, so that a
// record of the changes can keep each as its kind and those arguments.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "editor/texts.h"
#include "ops/delete.h"
#include "ops/merge.h"
#include "platform/env.h"
#include "scene/file_io.h"
#include "scene/records.h"

namespace velmoran {

// The kinds of step, one for each class of Step.
enum class StepKind {
    kRename,
    kImport,       // records of exchange files appended
    kSceneImport,  // records of another scene appended
    kDrawDistance,
    kDelete,
    kMerge,  // a mod's changes merged in
};

// Where the list looks after a step was done, undone or redone: the step's category, the rows
// of its records (ascending; none after an import was undone) and the row to bring into view.
// Once records are deleted, the row after the last of them (or the new last row) is selected
// and in view. A draw distance has no rows: the list stays as it is.
struct Touched {
    std::optional<Category> category;
    std::vector<size_t> rows;
    std::optional<size_t> shownRow;
};

// One renamed record: the name and name count it does not hold now.
#pragma pack(push, 4)
struct RenamedRecord {
    size_t index = 0;
    int32_t count = 0;  // nameSize or nameLength
    Bytes name;
};
#pragma pack(pop)
static_assert(sizeof(RenamedRecord) == 24, "a million renamed records take 24 MB");

// Records renamed in one category.
struct RenameStep {
    static constexpr StepKind kKind = StepKind::kRename;

    Category category = Category::kObjects;
    std::vector<RenamedRecord> records;  // ascending by index

    Text Name() const { return Text::kRenameStep; }
    void Undo(SceneDocument& document);
    void Redo(SceneDocument& document);
    // Each record: its 24 bytes, its old name and its new name.
    size_t KeptBytes(const SceneDocument& document) const;
    void Release(SceneDocument& document);
    Touched TouchedRows(const SceneDocument& document, bool undone) const;
};

// Records taken out of a document, one collection per kind.
struct RecordsTakenOut {
    std::vector<standobj> objects;
    std::vector<definition> definitions;
    std::vector<initscript> initScripts;
    std::vector<UVScrolling> uvScrollings;
};

// Records appended at the ends of the collections, with the header values they changed.
struct AppendedRecords {
    // The category of the first appended record: the one shown after an undo or redo.
    Category category = Category::kObjects;
    // Records appended to each collection, in the order of Category.
    std::array<size_t, 4> appended{};
    // The rootSize and section mark the document does not hold now.
    uint32_t rootSize = 0;
    bool hadUvScrollingSection = false;
    // The appended records while the step is undone.
    RecordsTakenOut undone;

    void Undo(SceneDocument& document);
    void Redo(SceneDocument& document);
    // The appended records with their bytes.
    size_t KeptBytes(const SceneDocument& document) const;
    void Release(SceneDocument& document);
    Touched TouchedRows(const SceneDocument& document, bool undone) const;
};

// Records of exchange files appended.
struct ImportStep : AppendedRecords {
    static constexpr StepKind kKind = StepKind::kImport;
    Text Name() const { return Text::kImportStep; }
};

// Records of another scene appended.
struct SceneImportStep : AppendedRecords {
    static constexpr StepKind kKind = StepKind::kSceneImport;
    Text Name() const { return Text::kImportSceneStep; }
};

struct DrawDistanceStep {
    static constexpr StepKind kKind = StepKind::kDrawDistance;

    uint32_t bits = 0;  // the draw distance the header does not hold now

    Text Name() const { return Text::kDrawDistanceStep; }
    void Undo(SceneDocument& document);
    void Redo(SceneDocument& document) { Undo(document); }
    size_t KeptBytes(const SceneDocument&) const { return 0; }
    void Release(SceneDocument&) {}
    Touched TouchedRows(const SceneDocument&, bool) const { return {}; }
};

// Records deleted from one category. While the step is undone the records are back in the
// document and the step keeps only their places.
struct DeleteStep {
    static constexpr StepKind kKind = StepKind::kDelete;

    RemovedRecords removed;

    Text Name() const { return Text::kDeleteStep; }
    void Undo(SceneDocument& document);
    void Redo(SceneDocument& document);
    // The removed records with their bytes, and 8 bytes for each place.
    size_t KeptBytes(const SceneDocument& document) const;
    // Gives back the names and records the step holds (none while it is undone).
    void Release(SceneDocument& document);
    Touched TouchedRows(const SceneDocument& document, bool undone) const;
};

// A mod's changes merged in: records replaced in place, appended and deleted in any category,
// and header fields. While it is done the step alone holds the records replaced and deleted
// (and a title replaced); while it is undone, the records the merge brought in.
struct MergeStep {
    static constexpr StepKind kKind = StepKind::kMerge;

    AppliedMerge merge;
    // The category whose records from the mod are selected after the step is done or redone.
    Category category = Category::kObjects;
    bool undone = false;

    Text Name() const { return Text::kMergeStep; }
    void Undo(SceneDocument& document);
    void Redo(SceneDocument& document);
    // The records of every list of the merge with their bytes.
    size_t KeptBytes(const SceneDocument& document) const;
    void Release(SceneDocument& document);
    Touched TouchedRows(const SceneDocument& document, bool undone) const;
};

// What every kind of step has.
template <typename S>
concept StepClass = requires(S& step, const S& held, SceneDocument& document,
                             const SceneDocument& shown, bool undone) {
    { S::kKind } -> std::convertible_to<StepKind>;
    { held.Name() } -> std::same_as<Text>;
    { step.Undo(document) } -> std::same_as<void>;
    { step.Redo(document) } -> std::same_as<void>;
    { held.KeptBytes(shown) } -> std::same_as<size_t>;
    { step.Release(document) } -> std::same_as<void>;
    { held.TouchedRows(shown, undone) } -> std::same_as<Touched>;
};

using Step =
    std::variant<RenameStep, ImportStep, SceneImportStep, DrawDistanceStep, DeleteStep, MergeStep>;

template <typename... Kinds>
constexpr bool AreStepClasses(const std::variant<Kinds...>*) {
    return (StepClass<Kinds> && ...);
}
static_assert(AreStepClasses(static_cast<const Step*>(nullptr)));

// The operations on a step, each the member of its class.
StepKind Kind(const Step& step);
// What a step is called in the undo and redo items (Text::kUndoStep, Text::kRedoStep).
Text StepName(const Step& step);
// Takes the document from after the step to before it, or back.
void Undo(Step& step, SceneDocument& document);
void Redo(Step& step, SceneDocument& document);
// What a step just done to `document` keeps, counted against the history's limit.
size_t KeptBytes(const Step& step, const SceneDocument& document);
// Gives what `step` keeps in the document's store back: the step is dropped for good.
void Release(Step& step, SceneDocument& document);
Touched TouchedRows(const Step& step, const SceneDocument& document, bool undone);

// Each change of a document, done to it, with the step that undoes it. On an error nothing
// has changed.

// Renames the records at `indices` (ascending, inside the collection) of `category` as
// RenameRecord does, after checking them all. Returns the step with the records whose name
// changed.
RenameStep RenameRecords(SceneDocument& document, Category category,
                         const std::vector<size_t>& indices, std::string_view prefix,
                         std::string_view postfix);

// Appends the records of the exchange files at `paths`, in order; `onFile` hears of each file
// before it is read, `progress` how far the reading of a large one has come. Nothing when no
// file was given. A file that fails (one that is no exchange file among them) takes out what
// the files before it appended, and its error goes on: all of them or none.
std::optional<ImportStep> ImportFiles(Env& env, const std::vector<std::string>& paths,
                                      SceneDocument& document,
                                      const std::function<void(const std::string&)>& onFile,
                                      const ProgressCallback& progress = {});

// Sets the draw distance; nothing when its bits stay as they were.
std::optional<DrawDistanceStep> ChangeDrawDistance(SceneDocument& document, float value);

// Deletes the records at `indices` of `category` (inside the collection, each once) and
// returns the step. On an error nothing has changed.
DeleteStep DeleteRecords(SceneDocument& document, Category category, std::vector<size_t> indices);

// Appends the records at `indices` of `category` of `source` to `document`, in ascending
// order, as exporting and importing each would, and returns the step; nothing when no record
// was appended. `source` may be `document` itself. On an error nothing has changed.
std::optional<SceneImportStep> CopyRecordsFrom(const SceneDocument& source, Category category,
                                               std::vector<size_t> indices,
                                               SceneDocument& document);

// The most memory a history keeps its steps in for a scene of `sceneBytes`: the larger of
// 256 MB and the scene's size.
inline constexpr uint64_t kHistoryMinimumLimit = uint64_t{256} << 20;
size_t HistoryLimit(uint64_t sceneBytes);

class History {
  public:
    // Forgets every step without giving back what they keep (the document they were made on
    // is gone): the document as it is now is the saved state. From now on steps are kept
    // while the memory they keep stays under `limit` bytes.
    void Clear(size_t limit = kHistoryMinimumLimit);
    // A step just done to `document`. The undone steps are dropped, and with them a saved state
    // among them; then the oldest steps are dropped while the history keeps more than its
    // limit (never the new one), and with them a saved state they led from. When there is no
    // memory for it, the step is undone and the error goes on.
    void Add(Step step, SceneDocument& document);
    // Renames as RenameRecords does and adds the step, when a name changed (true then). With a
    // prefix or a postfix the undone steps are dropped once the records have been checked and
    // before the new names are made, so that what they kept is made use of again.
    bool Rename(SceneDocument& document, Category category, const std::vector<size_t>& indices,
                std::string_view prefix, std::string_view postfix);
    // Drops the undone steps, and with them a saved state among them.
    void DropUndone(SceneDocument& document);

    // The number of steps, and of those done (the others are undone).
    size_t size() const { return steps_.size(); }
    size_t done() const { return done_; }
    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    // The step that Undo or Redo would take; null when there is none.
    const Step* NextUndo() const { return CanUndo() ? &steps_[done_ - 1].step : nullptr; }
    const Step* NextRedo() const { return CanRedo() ? &steps_[done_].step : nullptr; }
    // Undoes or redoes the next step and returns it. There must be one.
    const Step& Undo(SceneDocument& document);
    const Step& Redo(SceneDocument& document);

    // The memory the steps keep, as counted against the limit: for each step its own
    // bookkeeping and what its class's KeptBytes counts.
    size_t memory() const { return memory_; }
    size_t limit() const { return limit_; }

    // The document as it is now has been saved.
    void MarkSaved() { saved_ = done_; }
    // The file holds no state of the history any more (a save failed half-way through it).
    void ForgetSavedState() { saved_.reset(); }
    // The document is as it was when last saved or opened. Never again once undoing can no
    // longer reach that state, until the next save.
    bool AtSavedState() const { return saved_ == done_; }

    // A step and what it keeps, counted against the limit.
    struct Entry {
        Step step;
        size_t bytes = 0;
    };
    // The steps, oldest first, and where the saved state is: after the first `*saved()` steps;
    // nothing when no undo or redo reaches it.
    const std::deque<Entry>& entries() const { return steps_; }
    std::optional<size_t> saved() const { return saved_; }
    // Takes `entries` in place of the steps it holds, which are dropped (what they keep goes
    // back): the first `done` of them done, the saved state as saved() gives it. The document
    // must stand as the done ones left it, and hold what the undone ones do not.
    void Replace(std::deque<Entry> entries, size_t done, std::optional<size_t> saved,
                 SceneDocument& document);

  private:
    // Drops the oldest step, which is done.
    void DropOldest(SceneDocument& document);

    std::deque<Entry> steps_;
    size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
    std::optional<size_t> saved_ = 0;
    size_t memory_ = 0;
    size_t limit_ = kHistoryMinimumLimit;
};

}  // namespace velmoran
