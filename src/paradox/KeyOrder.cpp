#include "KeyOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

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
    // By the heads first, a byte at a time from the least significant (a radix sort: stable, so equal
    // heads keep the keys' own order); a byte that is the same in every head takes no pass.
    std::vector<std::array<std::size_t, 256>> counts(8, std::array<std::size_t, 256>{});
    for (const Item& item : items)
        for (std::size_t b = 0; b < 8; ++b)
            ++counts[b][(item.head >> (8 * b)) & 0xFF];
    std::vector<Item> spare(count);
    for (std::size_t b = 0; b < 8; ++b) {
        std::array<std::size_t, 256>& c = counts[b];
        if (count == 0 || c[(items[0].head >> (8 * b)) & 0xFF] == count)
            continue;
        std::size_t at = 0;
        for (std::size_t& n : c)
            at += std::exchange(n, at);
        for (const Item& item : items)
            spare[c[(item.head >> (8 * b)) & 0xFF]++] = item;
        items.swap(spare);
    }
    // Equal heads: the rest of the key decides, then the key's place.
    if (width > headBytes)
        for (auto run = items.begin(); run != items.end();) {
            const auto end = std::find_if(run, items.end(), [&](const Item& i) { return i.head != run->head; });
            if (end - run > 1)
                std::sort(run, end, [&](const Item& a, const Item& b) {
                    if (const int c = std::memcmp(keys.data() + a.index * width + headBytes,
                                                  keys.data() + b.index * width + headBytes, width - headBytes))
                        return c < 0;
                    return a.index < b.index;
                });
            run = end;
        }
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].index;
    return order;
}

void appendOrderKey(const RecordCodec& codec, std::string& out, const char* record, const KeyOrder& order)
{
    const std::size_t start = out.size();
    codec.appendSortKey(out, record, order.fields, order.caseInsensitive);
    if (order.descending)
        for (std::size_t b = start; b < out.size(); ++b)
            out[b] = static_cast<char>(~static_cast<unsigned char>(out[b]));
    codec.appendSortKey(out, record, order.tieFields, false);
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

    // The keys laid out in the order of the ids, so that equal keys, which keep the order they come in,
    // keep the order of their ids.
    std::vector<std::uint32_t> byId(ids);
    std::sort(byId.begin(), byId.end());
    std::string keys;
    std::size_t width = 0;
    for (const std::uint32_t id : byId) {
        const Row& row = rowAt(id);
        if (row.record.size() < recordBytes)
            throw std::invalid_argument("row " + std::to_string(id) + " is too short for its table");
        const std::size_t start = keys.size();
        appendOrderKey(codec, keys, row.record.data(), order);
        width = keys.size() - start;
    }
    const std::vector<std::uint32_t> positions = orderOfSortKeys(keys, width, byId.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        ids[i] = byId[positions[i]];
}

} // namespace paradox
