#include "KeyOrder.h"

#include "RecordCodec.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace paradox {

void sortRowIds(const TableSchema& schema, const KeyOrder& order, const std::function<const Row&(std::uint32_t)>& rowAt,
                std::vector<std::uint32_t>& ids)
{
    const RecordCodec codec(schema);
    std::size_t recordBytes = 0;
    for (int f : order.fields) {
        const FieldDef& def = schema.fields.at(static_cast<std::size_t>(f));
        if (isBlobType(def.type))
            throw std::invalid_argument("rows cannot be sorted on the blob field '" + def.name + "'");
    }
    for (const FieldDef& def : schema.fields)
        recordBytes += static_cast<std::size_t>(def.storageSize());

    // Every row's sort key, side by side: the sort fields (their bytes inverted when descending), then the
    // tie fields, so that one memcmp orders two rows.
    std::string keys;
    std::size_t width = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Row& row = rowAt(ids[i]);
        if (row.record.size() < recordBytes)
            throw std::invalid_argument("row " + std::to_string(ids[i]) + " is too short for its table");
        const std::size_t start = keys.size();
        codec.appendSortKey(keys, row.record.data(), order.fields, order.caseInsensitive);
        if (order.descending)
            for (std::size_t b = start; b < keys.size(); ++b)
                keys[b] = static_cast<char>(~static_cast<unsigned char>(keys[b]));
        codec.appendSortKey(keys, row.record.data(), order.tieFields, false);
        width = keys.size() - start;
    }
    const auto at = [&](std::uint32_t i) { return keys.data() + i * width; };
    std::vector<std::uint32_t> positions(ids.size());
    std::iota(positions.begin(), positions.end(), 0u);
    std::sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = std::memcmp(at(a), at(b), width);
        return c != 0 ? c < 0 : ids[a] < ids[b];
    });
    std::vector<std::uint32_t> sorted(ids.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        sorted[i] = ids[positions[i]];
    ids = std::move(sorted);
}

} // namespace paradox
