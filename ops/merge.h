#pragma once

// Three-way merge of scenes: the changes that OTHER made to BASE, the original it was made
// from, carried into SCENE. Records are paired as the comparison pairs them
// (ops/record_pairing.h): per category, each record of BASE is on each side the same, changed
// (paired by name) or deleted, and a record of a side paired with nothing is an addition.
//
// - The result keeps SCENE's records in SCENE's order. A record SCENE kept as BASE had it takes
//   OTHER's change (in place) or OTHER's deletion. A record SCENE changed stays as SCENE has
//   it; it is a conflict "changed in both" when OTHER changed it differently (the same change
//   on both sides is none), "changed here, deleted there" when OTHER deleted it. A record of
//   BASE that SCENE deleted and OTHER changed is a conflict "deleted here, changed there".
// - OTHER's additions are appended at the end of their category in OTHER's order, but for one
//   whose chunk equals one of SCENE's additions (it is there already) and one whose name
//   equals one of SCENE's additions left over then (a conflict "added in both"); each
//   addition of SCENE answers one of OTHER's, paired as the records of BASE are.
// - The header's fields other than rootSize and the draw distance, as one unit, and the draw
//   distance: OTHER's when SCENE kept BASE's; a conflict when all three differ.
// - rootSize is SCENE's, plus the chunk lengths that come in and minus those that go (32-bit
//   arithmetic, as the field), as an import and a deletion keep it.
//
// OTHER's side of a conflict: OTHER's version of the record in SCENE's place; its deletion; a
// record SCENE deleted back after SCENE's records and before OTHER's additions, in BASE's
// order; OTHER's addition in the place of SCENE's record of the same name; OTHER's header or
// draw distance.
//
// BASE and OTHER are read as streams, as the comparison reads them (16 bytes per record and a
// few more per record of the category being merged). SCENE is the editor's document in memory,
// or for the tool the bytes of its file (HeldScene), whose result is written out as it is
// saved (MergedContent) with no document built.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ops/delete.h"
#include "ops/record_pairing.h"
#include "ops/scene_diff.h"
#include "platform/env.h"
#include "scene/records.h"
#include "scene/scene.h"

namespace velmoran {

enum class MergeConflictKind {
    kHeader,
    kDrawDistance,
    kChangedInBoth,
    kChangedHereDeletedThere,
    kDeletedHereChangedThere,
    kAddedInBoth,
};

// One conflict of a merge. The order of a merge's conflicts: the header, the draw distance,
// then per category (objects, definitions, init scripts, other) those of SCENE's records in
// SCENE's order, of BASE's records that SCENE deleted, of OTHER's additions.
struct MergeConflict {
    MergeConflictKind kind = MergeConflictKind::kHeader;
    Category category = Category::kObjects;  // of a record's conflict
    std::string name;                        // the record's stored name bytes
    float mine = 0;                          // the draw distances of SCENE and OTHER
    float others = 0;
};

enum class MergeSide { kMine, kOthers };

// What OTHER changed in one category of BASE.
struct ModChanges {
    size_t changed = 0;
    size_t added = 0;
    size_t removed = 0;
};

// One change to SCENE's records that a merge makes: always, or only when its conflict goes to
// OTHER's side.
struct MergeEdit {
    enum Kind : uint8_t { kReplace, kRemove, kAppend };
    static constexpr uint32_t kAlways = UINT32_MAX;
    Kind kind = kReplace;
    uint32_t conflict = kAlways;  // the conflict's number
    size_t sceneIndex = 0;        // the record of SCENE replaced or removed
    uint64_t otherOffset = 0;     // where the chunk that comes in lies in OTHER
};

// What a merge will do, worked out before anything changes: its conflicts and the edits.
struct MergePlan {
    std::vector<MergeConflict> conflicts;
    std::array<ModChanges, 4> modChanges{};  // by Category

    // The header unit and the draw distance: whether OTHER's are taken, always or when the
    // conflict `headerConflict` / `drawDistanceConflict` goes to OTHER's side.
    bool takeHeader = false;
    uint32_t headerConflict = MergeEdit::kAlways;
    bool takeDrawDistance = false;
    uint32_t drawDistanceConflict = MergeEdit::kAlways;
    scene2params otherHeader;  // its title is `otherTitle`
    std::string otherTitle;
    // The edits of each category (by Category): replacements and removals by SCENE's index,
    // then appends in the order the records are to come.
    std::array<std::vector<MergeEdit>, 4> edits;
};

// SCENE held as the bytes of its file, read in one piece, and no document: one copy of the
// file, and 16 bytes per record (a hash of its chunk and where it lies) once a merge is
// worked out for it.
class HeldScene {
  public:
    // Reads the scene in `file` whole, checking it as opening it does (and throwing as that
    // throws).
    explicit HeldScene(File& file);
    HeldScene(const HeldScene&) = delete;
    HeldScene& operator=(const HeldScene&) = delete;

    const scene2params& header() const { return header_; }  // its title looks into the bytes
    // How many records it has, by Category.
    const std::array<size_t, 4>& counts() const { return counts_; }

  private:
    friend MergePlan PlanMerge(HeldScene&, File&, SceneKeys&, File&, SceneKeys&);
    friend SceneContent MergedContent(const HeldScene&, const MergePlan&, File&,
                                      const std::vector<MergeSide>&);

    ByteStore store_;
    std::string_view bytes_;
    scene2params header_;
    bool uvScrollingSection_ = false;
    std::array<uint64_t, 4> chunksEnd_{};  // by Category: where its last chunk ends
    std::array<size_t, 4> counts_{};       // by Category: how many records it has
    CategoryKeys keys_;                    // collected by PlanMerge
};

// Works out the merge into `scene` of the scenes in `base` and `other`, whose keys were
// collected as a comparison of the two collects them (SceneKeys(base), then
// SceneKeys(other, base, base_keys)); the keys are used up. Changes nothing; throws as opening
// a scene does should a chunk not read again.
MergePlan PlanMerge(const SceneDocument& scene, File& base, SceneKeys& base_keys, File& other,
                    SceneKeys& other_keys);
// The same for a scene held as its file's bytes.
MergePlan PlanMerge(HeldScene& scene, File& base, SceneKeys& base_keys, File& other,
                    SceneKeys& other_keys);

// What a save writes for `scene` merged as `plan` (made by PlanMerge for it and the scene in
// `other`) says, each conflict decided by `sides`: the bytes ApplyMerge and a save of the
// document would give. The chunks that come in are read from `other` at once; the content
// looks into `scene` and `plan`, which must outlive it. A result that would not open again is
// refused as ApplyMerge refuses it.
SceneContent MergedContent(const HeldScene& scene, const MergePlan& plan, File& other,
                           const std::vector<MergeSide>& sides);

// The records of one category before and after a merge, to take it back and do it again.
using RecordList = std::variant<std::vector<standobj>, std::vector<definition>,
                                std::vector<initscript>, std::vector<UVScrolling>>;
struct MergedCategory {
    std::vector<size_t> replaced;  // SCENE's indexes, before removals
    RecordList before;             // the records replaced, as they were
    RecordList after;              // and as they became
    RecordList appended;
    RemovedRecords removed;
};

// A merge done: what changed in the document, and how.
struct AppliedMerge {
    scene2params headerBefore;
    scene2params headerAfter;
    bool hadUvScrollingSectionBefore = false;
    bool hadUvScrollingSectionAfter = false;
    std::array<MergedCategory, 4> categories;  // by Category
    // The records of each category that came from OTHER, by their index in the result,
    // ascending.
    std::array<std::vector<size_t>, 4> fromOther;
    size_t changesApplied = 0;  // edits and header parts taken without a conflict
    size_t conflictsMine = 0;
    size_t conflictsOthers = 0;
};

// Merges as `plan` (made by PlanMerge for `scene` and the scene in `other`) says, each conflict
// decided by `sides` (one per conflict of the plan). A result that would not open again (longer
// than a scene's 4294967295 bytes) is refused: the document is left as it was and the error is
// thrown. An error reading OTHER again changes nothing either.
AppliedMerge ApplyMerge(SceneDocument& scene, const MergePlan& plan, File& other,
                        const std::vector<MergeSide>& sides);

// The document as it was before the merge; it must stand as the merge left it.
void UndoMerge(SceneDocument& scene, const AppliedMerge& merge);
// The merge again; the document must stand as UndoMerge left it.
void RedoMerge(SceneDocument& scene, const AppliedMerge& merge);

// Throws unless a scene of `length` bytes opens again: a scene counts its length in 32 bits.
void CheckSceneLengthFits(uint64_t length);

}  // namespace velmoran
