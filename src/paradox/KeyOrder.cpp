#include "KeyOrder.h"

#include "RecordCodec.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace paradox {

std::vector<std::uint32_t> orderOfSortKeys(std::string_view keys, std::size_t width, std::size_t count)
{
    struct Item {
        std::uint64_t head;  // the key's first eight bytes, the first the most significant
        std::uint32_t index;
    };
    std::vector<Item> items(count);
    const std::size_t headBytes = std::min<std::size_t>(width, 8);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t head = 0;
        const char* key = keys.data() + i * width;
        for (std::size_t b = 0; b < 8; ++b)
            head = head << 8 | (b < headBytes ? static_cast<unsigned char>(key[b]) : 0u);
        items[i] = {head, static_cast<std::uint32_t>(i)};
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (width > headBytes)
            if (const int c = std::memcmp(keys.data() + a.index * width + headBytes, keys.data() + b.index * width + headBytes,
                                          width - headBytes))
                return c < 0;
        return a.index < b.index;
    });
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].index;
    return order;
}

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
    // Equal keys keep the order of their ids: the ids are sorted first, then the keys, stably.
    std::vector<std::uint32_t> byId(ids.size());
    std::iota(byId.begin(), byId.end(), 0u);
    std::sort(byId.begin(), byId.end(), [&](std::uint32_t a, std::uint32_t b) { return ids[a] < ids[b]; });
    std::string keysById;
    keysById.reserve(keys.size());
    for (const std::uint32_t i : byId)
        keysById.append(keys, i * width, width);
    std::vector<std::uint32_t> positions = orderOfSortKeys(keysById, width, ids.size());
    for (std::uint32_t& p : positions)
        p = byId[p];
    std::vector<std::uint32_t> sorted(ids.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        sorted[i] = ids[positions[i]];
    ids = std::move(sorted);
}

} // namespace paradox
