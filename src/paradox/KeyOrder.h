#pragma once
// Sorting rows on some of their fields, as RecordCodec::compare orders them. The sort keys of every row
// (RecordCodec::appendSortKey) are first laid side by side, so that a comparison is one memcmp over one
// small block of memory instead of a walk through two whole records (kilobytes, each in its own allocation).

#include "RecordCodec.h"
#include "TableImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

struct KeyOrder {
    std::vector<int> fields;        // fields kept in the record (no blob fields)
    bool caseInsensitive = false;
    bool descending = false;
    std::vector<int> tieFields;     // compared case-sensitively and ascending
};

// Appends the sort key of a bare record of `codec`'s schema in `order`: the sort fields (their bytes inverted
// when descending), then the tie fields, so that one memcmp orders two records (RecordCodec::appendSortKey).
void appendOrderKey(const RecordCodec& codec, std::string& out, const char* record, const KeyOrder& order);

// The order of `count` sort keys of `width` bytes each, laid side by side in `keys`: by their bytes as
// unsigned (memcmp), equal keys in the order they come. The first eight bytes of each key are compared as
// one number, so that most comparisons read no key at all.
std::vector<std::uint32_t> orderOfSortKeys(std::string_view keys, std::size_t width, std::size_t count);

// Sorts `ids` by the fields of the row that `rowAt` gives for each; equal rows keep the order of their ids.
void sortRowIds(const TableSchema& schema, const KeyOrder& order, const std::function<const Row&(std::uint32_t)>& rowAt,
                std::vector<std::uint32_t>& ids);

} // namespace paradox
