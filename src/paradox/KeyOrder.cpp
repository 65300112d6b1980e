#include "KeyOrder.h"

#include "CodePage.h"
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
    std::vector<int> columns(order.fields);
    columns.insert(columns.end(), order.tieFields.begin(), order.tieFields.end());

    // The compared fields as records of their own small table.
    TableSchema keys;
    keys.codepage = schema.codepage;
    keys.sortOrder = schema.sortOrder;
    std::size_t width = 0;
    for (int f : columns) {
        const FieldDef& def = schema.fields.at(static_cast<std::size_t>(f));
        if (isBlobType(def.type))
            throw std::invalid_argument("rows cannot be sorted on the blob field '" + def.name + "'");
        keys.fields.push_back(def);
        width += static_cast<std::size_t>(def.storageSize());
    }
    // In a byte order every field but a BCD number compares as its bytes, and an alpha field compared
    // without case as its bytes in upper case: the packed keys are then compared with memcmp.
    const bool asBytes = isByteOrderSortOrder(schema.sortOrder) &&
                         std::none_of(keys.fields.begin(), keys.fields.end(), [](const FieldDef& f) { return f.type == FieldType::Bcd; });
    const bool foldCase = asBytes && order.caseInsensitive;
    const unsigned char* upper = foldCase ? upperCaseTable(schema.codepage) : nullptr;
    std::size_t fieldsWidth = 0;
    for (std::size_t k = 0; k < order.fields.size(); ++k)
        fieldsWidth += static_cast<std::size_t>(keys.fields[k].storageSize());

    std::string packed(ids.size() * width, '\0');
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Row& row = rowAt(ids[i]);
        char* out = packed.data() + i * width;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const int f = columns[k];
            const int size = keys.fields[k].storageSize();
            if (static_cast<int>(row.record.size()) < codec.offset(f) + size)
                throw std::invalid_argument("row is too short for field '" + keys.fields[k].name + "'");
            std::memcpy(out, row.record.data() + codec.offset(f), static_cast<std::size_t>(size));
            if (foldCase && k < order.fields.size() && keys.fields[k].type == FieldType::Alpha)
                for (int b = 0; b < size; ++b)
                    out[b] = static_cast<char>(upper[static_cast<unsigned char>(out[b])]);
            out += size;
        }
    }

    const RecordCodec keyCodec(keys);
    std::vector<int> fieldColumns(order.fields.size()), tieColumns(order.tieFields.size());
    std::iota(fieldColumns.begin(), fieldColumns.end(), 0);
    std::iota(tieColumns.begin(), tieColumns.end(), static_cast<int>(order.fields.size()));
    const auto at = [&](std::uint32_t i) { return packed.data() + i * width; };
    std::vector<std::uint32_t> positions(ids.size());
    std::iota(positions.begin(), positions.end(), 0u);
    if (asBytes) {
        std::sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            int c = std::memcmp(at(a), at(b), fieldsWidth);
            if (order.descending)
                c = -c;
            if (c == 0)
                c = std::memcmp(at(a) + fieldsWidth, at(b) + fieldsWidth, width - fieldsWidth);
            return c != 0 ? c < 0 : ids[a] < ids[b];
        });
    } else {
        std::sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
            int c = keyCodec.compareRecords(at(a), at(b), fieldColumns, order.caseInsensitive);
            if (order.descending)
                c = -c;
            if (c == 0)
                c = keyCodec.compareRecords(at(a), at(b), tieColumns, false);
            return c != 0 ? c < 0 : ids[a] < ids[b];
        });
    }
    std::vector<std::uint32_t> sorted(ids.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        sorted[i] = ids[positions[i]];
    ids = std::move(sorted);
}

} // namespace paradox
