#pragma once

// Removing records from their collection, and putting them back. rootSize follows the
// records: it falls by each removed chunk's length as a save writes it (what an export of the
// record would write), and rises by as much when they come back; the mirror of an import.
//
// Removing records never changes how the rest of the scene reads back: every chunk of a
// collection ends by its own size before a tag that also follows it once its neighbours go
// (the next chunk of the same kind or the framing of the next section), and the sections are
// written whatever they hold.

#include <cstddef>
#include <variant>
#include <vector>

#include "scene/records.h"

namespace velmoran {

// What a removal took out: enough to put the records back at their places, and to take them
// out again. Costs the removed records and 8 bytes each for their places.
struct RemovedRecords {
    Category category = Category::kObjects;
    // Positions in the collection before the removal, ascending.
    std::vector<size_t> indexes;
    // The removed records, in the order of `indexes`.
    std::variant<std::vector<standobj>, std::vector<definition>, std::vector<initscript>,
                 std::vector<UVScrolling>>
        records;
    // What rootSize fell by (32-bit arithmetic, as the field).
    uint32_t rootSizeChange = 0;
};

// Throws, naming the first, when a position is outside the category or given twice.
void CheckRecordIndexes(const SceneDocument& document, Category category,
                        const std::vector<size_t>& indexes);

// Removes the records at `indexes` (positions in `category` as it stands, in any order) in
// one pass over the collection, after CheckRecordIndexes; on its error nothing changes.
RemovedRecords RemoveRecords(SceneDocument& document, Category category,
                             std::vector<size_t> indexes);

// Puts the records of a removal back at their places, in one pass. The document must stand
// as the removal left it (later changes taken back).
void RestoreRecords(SceneDocument& document, const RemovedRecords& removed);

}  // namespace velmoran
