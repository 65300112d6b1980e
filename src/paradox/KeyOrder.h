#pragma once
// Sorting rows on some of their fields, as RecordCodec::compare orders them. The compared fields of every
// row are first copied side by side, so that the sort reads one small block of memory instead of reaching
// into a whole record (kilobytes, each in its own allocation) at every comparison.

#include "TableImage.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace paradox {

struct KeyOrder {
    std::vector<int> fields;        // fields kept in the record (no blob fields)
    bool caseInsensitive = false;
    bool descending = false;
    std::vector<int> tieFields;     // compared case-sensitively and ascending
};

// Sorts `ids` by the fields of the row that `rowAt` gives for each; equal rows keep the order of their ids.
void sortRowIds(const TableSchema& schema, const KeyOrder& order, const std::function<const Row&(std::uint32_t)>& rowAt,
                std::vector<std::uint32_t>& ids);

} // namespace paradox
