#pragma once
// An order over the rows of a table image kept in memory: a sequence of row ids (ChunkedIds). A sorted
// order is kept sorted on every insert and erase, so that look-ups and ranges are binary searches; an
// unsorted order is the stored order of an unkeyed table, kept as rows were added.
//
// Row ids are slots in TableImage::rows; the order never owns rows. Entries that compare equal on the
// index fields are ordered by the tie fields, then by row id, so every entry has one place and erase finds
// it in O(log n).

#include "ChunkedIds.h"
#include "RowOrder.h"

#include "paradox/RecordCodec.h"
#include "paradox/TableImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace bde {

class RowIndex final : public RowOrder {
public:
    RowIndex(const paradox::TableImage& image, const paradox::RecordCodec& codec, OrderKey key);

    const OrderKey& key() const override { return key_; }
    std::size_t size() const override { return ids_.size(); }
    RowId at(std::size_t position) const override { return ids_.at(position); }

    void assign(std::vector<RowId> ids);     // takes ids in stored order and sorts them when sorted()
    void assignInOrder(std::vector<RowId> ids);  // takes ids already known to be in this order
    std::size_t insert(RowId id) override;
    void insertAt(std::size_t position, RowId id) override;
    std::size_t erase(RowId id) override;
    std::optional<std::size_t> find(RowId id) const override;
    std::size_t placeOf(RowId id) const override;

    std::size_t lowerBound(const paradox::Row& probe, int count) const override;
    std::size_t upperBound(const paradox::Row& probe, int count) const override;
    bool matchesAt(std::size_t position, const paradox::Row& probe, int count) const override;
    bool samePlace(const paradox::Row& a, const paradox::Row& b) const override;
    bool holdsOther(const paradox::Row& row, std::optional<RowId> except) const override;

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
