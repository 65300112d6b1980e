#pragma once
// One order over the rows of a table, as a cursor walks it: the key order of a keyed table (or the stored
// order of an unkeyed one), or a secondary index. Positions run from 0 to size() - 1; rows are named by
// RowId, which stays valid while the table's image lives (SharedTable.h), so that a cursor can find its
// record again after other handles changed the rows.
//
// A sorted order compares rows on its index fields, then on its tie fields (the primary key, for a
// secondary index), so every row has one place and a row that is gone can still say where it would be
// (placeOf) from the values it held. An unsorted order is the stored order of an unkeyed table.
//
// The cursor code (TableMoves.cpp, TableKeys.cpp) sees only this interface; RowIndex (RowIndex.h) keeps
// an order in memory.

#include "paradox/TableImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace bde {

using RowId = std::uint32_t;

struct OrderKey {
    std::vector<int> fields;       // empty: the stored order of an unkeyed table
    bool caseInsensitive = false;
    bool descending = false;
    std::vector<int> tieFields;    // compared case-sensitively and ascending
};

class RowOrder {
public:
    virtual ~RowOrder() = default;

    bool sorted() const { return !key().fields.empty(); }
    virtual const OrderKey& key() const = 0;
    virtual std::size_t size() const = 0;
    virtual RowId at(std::size_t position) const = 0;

    virtual std::size_t insert(RowId id) = 0;                   // sorted: at its place; unsorted: at the end
    virtual void insertAt(std::size_t position, RowId id) = 0;  // unsorted only
    // Removes `id`, whose row still holds the values it was indexed under; returns the position it had.
    virtual std::size_t erase(RowId id) = 0;
    virtual std::optional<std::size_t> find(RowId id) const = 0;
    // Where `id` (live or not) sits or would sit, judged by the values its row holds.
    virtual std::size_t placeOf(RowId id) const = 0;

    // Bounds on the leading `count` index fields, compared with the same fields of `probe`.
    virtual std::size_t lowerBound(const paradox::Row& probe, int count) const = 0;
    virtual std::size_t upperBound(const paradox::Row& probe, int count) const = 0;
    // Whether the row at `position` equals `probe` on the leading `count` index fields.
    virtual bool matchesAt(std::size_t position, const paradox::Row& probe, int count) const = 0;
    // Whether the two rows take the same place in this order (always, for an unsorted order).
    virtual bool samePlace(const paradox::Row& a, const paradox::Row& b) const = 0;
    // A row other than `except` whose index fields all equal those of `row`.
    virtual bool holdsOther(const paradox::Row& row, std::optional<RowId> except) const = 0;
};

} // namespace bde
