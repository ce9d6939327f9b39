// Rows of a list as ranges.

#include "editor/row_ranges.h"

#include <algorithm>

namespace velmoran {

// Works on its own copy of the list. With 7 rows, {5,3}, {0,2}, {2,1} sort to {0,2}, {2,1}, {5,3}
// and become {0,3}, {5,2}.
RowRanges NormalizedRanges(RowRanges ranges, size_t rows) {
    std::erase_if(ranges, [rows](const RowRange& r) { return r.count == 0 || r.first >= rows; });
    std::sort(ranges.begin(), ranges.end(),
              [](const RowRange& a, const RowRange& b) { return a.first < b.first; });
    RowRanges joined;
    joined.reserve(ranges.size());
    for (RowRange r : ranges) {
        // Cannot wrap, since ranges starting at or past the end went above; once cut, first +
        // count stays within the row count.
        r.count = std::min(r.count, rows - r.first);
        if (!joined.empty() && r.first <= joined.back().first + joined.back().count) {
            RowRange& last = joined.back();
            // The larger end wins, because a range may lie wholly inside the one before it.
            last.count = std::max(last.first + last.count, r.first + r.count) - last.first;
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

// A row held by two overlapping ranges counts twice.
size_t RowsIn(const RowRanges& ranges) {
    size_t rows = 0;
    for (const RowRange& r : ranges)
        rows += r.count;
    return rows;
}

RowRanges ToRanges(const std::vector<size_t>& rows) {
    RowRanges ranges;
    for (const size_t row : rows) {
        // A repeated or descending row starts a new range: 3, 4, 5, 4 gives {3,3}, {4,1}.
        if (!ranges.empty() && ranges.back().first + ranges.back().count == row)
            ++ranges.back().count;
        else
            ranges.push_back({row, 1});
    }
    return ranges;
}

std::vector<size_t> FromRanges(const std::vector<RowRange>& ranges, uint64_t limit) {
    std::vector<size_t> rows;
    for (const RowRange& range : ranges) {
        if (range.first >= limit)
            continue;
        // The count is cut before the addition, so a huge one cannot wrap past the limit.
        const uint64_t end = range.first + std::min(range.count, limit - range.first);
        for (uint64_t row = range.first; row < end; ++row)
            rows.push_back(static_cast<size_t>(row));
    }
    return rows;
}

}  // namespace velmoran
