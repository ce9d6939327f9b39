#pragma once

// Rows of a list as ranges: a selection of a million rows, or the rows a step touched, is a
// few ranges, not a million numbers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmoran {

// Rows [first, first + count) of a list.
struct RowRange {
    size_t first = 0;
    size_t count = 0;

    bool operator==(const RowRange&) const = default;
};
using RowRanges = std::vector<RowRange>;

// `ranges` in ascending order, each row once (ranges that overlap or touch joined), rows from
// `rows` on and empty ranges dropped.
RowRanges NormalizedRanges(RowRanges ranges, size_t rows);
// How many rows the ranges hold.
size_t RowsIn(const RowRanges& ranges);

// The rows, in their order, with each run of consecutive ascending rows as one range.
RowRanges ToRanges(const std::vector<size_t>& rows);
// The rows of the ranges below `limit` (the others can name no record).
std::vector<size_t> FromRanges(const RowRanges& ranges, uint64_t limit);

}  // namespace velmoran
