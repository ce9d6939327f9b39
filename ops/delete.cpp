// Removing records and putting them back, each in one pass over the collection.

#include "ops/delete.h"

#include <algorithm>
#include <string>

#include "platform/error.h"
#include "scene/chunks.h"

namespace velmoran {

// Takes records out of one category's collection and merges them back, keeping the scene header's
// rootSize in step. Removal checks the positions before it changes anything, sorts them, then
// closes the gaps while copying the removed records out. The result carries those records, their
// sorted positions and the size change, which is all that restoring reads besides the document.
// Restoring does not check the positions again.
void CheckRecordIndexes(const SceneDocument& document, Category category,
                        const std::vector<size_t>& indexes) {
    const size_t count = RecordCount(document, category);
    std::vector<bool> seen(count);
    for (size_t index : indexes) {
        if (index >= count) {
            throw Error("Record " + std::to_string(index) + " is outside the category, which has " +
                        std::to_string(count) + " records");
        }
        if (seen[index])
            throw Error("Record " + std::to_string(index) + " is given twice");
        seen[index] = true;
    }
}

RemovedRecords RemoveRecords(SceneDocument& document, Category category,
                             std::vector<size_t> indexes) {
    CheckRecordIndexes(document, category, indexes);
    std::sort(indexes.begin(), indexes.end());
    RemovedRecords removed;
    removed.category = category;
    WithCollection(document, category, [&](auto& records) {
        using Record = typename std::decay_t<decltype(records)>::value_type;
        std::vector<Record> taken;
        taken.reserve(indexes.size());
        uint32_t change = 0;
        // Records before the first removed position stay untouched; with no indexes the loop is
        // skipped and the resize keeps every record.
        size_t write = indexes.empty() ? records.size() : indexes.front();
        size_t next = 0;  // the next of `indexes` to meet
        // Removing 1 and 3 from A B C D E moves C to 1 and E to 2, then cuts to three.
        for (size_t read = write; read < records.size(); ++read) {
            if (next < indexes.size() && indexes[next] == read) {
                change += ChunkContribution(records[read]);
                taken.push_back(records[read]);
                ++next;
            } else {
                records[write++] = records[read];
            }
        }
        records.resize(write);
        removed.records = std::move(taken);
        removed.rootSizeChange = change;
    });
    removed.indexes = std::move(indexes);
    document.sceneHeader.rootSize -= removed.rootSizeChange;
    return removed;
}

void RestoreRecords(SceneDocument& document, const RemovedRecords& removed) {
    WithCollection(document, removed.category, [&](auto& records) {
        using Record = typename std::decay_t<decltype(records)>::value_type;
        // std::get throws unless the variant holds the record type of this category, so both
        // fields must stay matched.
        const auto& taken = std::get<std::vector<Record>>(removed.records);
        const size_t kept = records.size();
        records.resize(kept + taken.size());
        // From the end: each place is either the next removed record or the next kept one.
        size_t read = kept;
        size_t next = taken.size();
        // Going backwards, no kept record is overwritten before it moves. Once next reaches 0, the
        // remaining records are already in place.
        for (size_t write = records.size(); write-- > 0 && next > 0;) {
            if (removed.indexes[next - 1] == write) {
                records[write] = taken[--next];
            } else {
                records[write] = records[--read];
            }
        }
    });
    document.sceneHeader.rootSize += removed.rootSizeChange;
}

}  // namespace velmoran
