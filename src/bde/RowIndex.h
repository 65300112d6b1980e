#pragma once
// One order over the rows of a table image: a sequence of row ids (ChunkedIds). A sorted order is an index on fields (the
// primary key, or a secondary index), kept sorted on every insert and erase, so that look-ups and ranges are
// binary searches. An unsorted order is the stored order of an unkeyed table, kept as rows were added.
//
// Row ids are slots in TableImage::rows and stay valid while the image lives; the order never owns rows.
// Entries that compare equal on the index fields are ordered by the tie fields (the primary key, for a
// secondary index), then by row id, so every entry has one place and erase finds it in O(log n).

#include "ChunkedIds.h"

#include "paradox/RecordCodec.h"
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

class RowIndex {
public:
    RowIndex(const paradox::TableImage& image, const paradox::RecordCodec& codec, OrderKey key);

    bool sorted() const { return !key_.fields.empty(); }
    const OrderKey& key() const { return key_; }
    std::size_t size() const { return ids_.size(); }
    RowId at(std::size_t position) const { return ids_.at(position); }

    void assign(std::vector<RowId> ids);     // takes ids in stored order and sorts them when sorted()
    void assignInOrder(std::vector<RowId> ids);  // takes ids already known to be in this order
    std::size_t insert(RowId id);            // sorted: at its place; unsorted: at the end
    void insertAt(std::size_t position, RowId id);  // unsorted only
    // Removes `id`, whose row still holds the values it was indexed under; returns the position it had.
    std::size_t erase(RowId id);
    std::optional<std::size_t> find(RowId id) const;
    // Where `id` (live or not) sits or would sit, judged by the values its row holds.
    std::size_t placeOf(RowId id) const;

    // Bounds on the leading `count` index fields, compared with the same fields of `probe`.
    std::size_t lowerBound(const paradox::Row& probe, int count) const;
    std::size_t upperBound(const paradox::Row& probe, int count) const;
    // Whether the row at `position` equals `probe` on the leading `count` index fields.
    bool matchesAt(std::size_t position, const paradox::Row& probe, int count) const;
    // Whether the two rows take the same place in this order (always, for an unsorted order).
    bool samePlace(const paradox::Row& a, const paradox::Row& b) const;
    // A row other than `except` whose index fields all equal those of `row`.
    bool holdsOther(const paradox::Row& row, std::optional<RowId> except) const;

private:
    int compareIndexFields(const paradox::Row& a, const paradox::Row& b, int count) const;
    bool before(RowId a, RowId b) const;
    bool inOrder(const std::vector<RowId>& ids) const;  // every neighbour pair in order
    const std::vector<int>& prefix(int count) const;

    const paradox::TableImage& image_;
    const paradox::RecordCodec& codec_;
    OrderKey key_;
    std::vector<std::vector<int>> prefixes_;  // prefixes_[k] = the first k index fields
    ChunkedIds ids_;
};

} // namespace bde
