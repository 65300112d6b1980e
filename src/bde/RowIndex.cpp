/*
 * Keeps row ids in a ChunkedIds and answers position queries on it. Sorted orders rank rows on a
 * prefix of the index fields (negated when descending), then on the tie fields, then on row id.
 * This gives one strict order, which every partitionPoint search relies on. Row values are read
 * from image_.rows by id.
 */
#include "RowIndex.h"

#include "paradox/KeyOrder.h"

#include <algorithm>
#include <stdexcept>

namespace bde {

RowIndex::RowIndex(const paradox::TableImage& image, const paradox::RecordCodec& codec, OrderKey key)
    : image_(image), codec_(codec), key_(std::move(key))
{
    // prefixes_[0] stays empty; for fields {4, 1, 7}, prefixes_[2] is {4, 1}, built once so that
    // no comparison has to build a field list.
    prefixes_.resize(key_.fields.size() + 1);
    for (std::size_t k = 1; k <= key_.fields.size(); ++k)
        prefixes_[k].assign(key_.fields.begin(), key_.fields.begin() + static_cast<std::ptrdiff_t>(k));
}

const std::vector<int>& RowIndex::prefix(int count) const
{
    // Clamps count: with three index fields, 5 picks all three and -1 picks the empty prefix.
    return prefixes_[static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(key_.fields.size())))];
}

int RowIndex::compareIndexFields(const paradox::Row& a, const paradox::Row& b, int count) const
{
    const int c = codec_.compare(a, b, prefix(count), key_.caseInsensitive);
    // Only the index fields are reversed; the tie fields compared in before() and samePlace stay
    // ascending.
    return key_.descending ? -c : c;
}

bool RowIndex::samePlace(const paradox::Row& a, const paradox::Row& b) const
{
    if (!sorted())
        return true;
    return compareIndexFields(a, b, static_cast<int>(key_.fields.size())) == 0 &&
           (key_.tieFields.empty() || codec_.compare(a, b, key_.tieFields, false) == 0);
}

bool RowIndex::before(RowId a, RowId b) const
{
    const auto& ra = image_.rows[a];
    const auto& rb = image_.rows[b];
    if (int c = compareIndexFields(ra, rb, static_cast<int>(key_.fields.size())))
        return c < 0;
    if (!key_.tieFields.empty())
        if (int c = codec_.compare(ra, rb, key_.tieFields, false))
            return c < 0;
    // Row id breaks any remaining tie, so two distinct ids never compare equal and each has
    // exactly one place.
    return a < b;
}

void RowIndex::assign(std::vector<RowId> ids)
{
    // The linear inOrder check spares the sort when the ids already arrive in order.
    if (sorted() && !inOrder(ids))
        paradox::sortRowIds(image_.schema, paradox::KeyOrder{key_.fields, key_.caseInsensitive, key_.descending, key_.tieFields},
                            [this](RowId id) -> const paradox::Row& { return image_.rows[id]; }, ids);
    ids_.assign(ids);
}

void RowIndex::assignInOrder(std::vector<RowId> ids)
{
    ids_.assign(ids);
}

bool RowIndex::inOrder(const std::vector<RowId>& ids) const
{
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (before(ids[i], ids[i - 1]))
            return false;
    return true;
}

std::size_t RowIndex::placeOf(RowId id) const
{
    if (!sorted())
        return ids_.indexOf(id);
    // Works for a row already erased from the order too, since it judges only the values still
    // held in image_.rows[id].
    return ids_.partitionPoint([&](RowId e) { return before(e, id); });
}

std::size_t RowIndex::insert(RowId id)
{
    const std::size_t at = sorted() ? placeOf(id) : ids_.size();
    ids_.insert(at, id);
    return at;
}

void RowIndex::insertAt(std::size_t position, RowId id)
{
    if (sorted())
        throw std::logic_error("a sorted order places its rows itself");
    // A position past the end appends.
    ids_.insert(std::min(position, ids_.size()), id);
}

std::size_t RowIndex::erase(RowId id)
{
    const auto found = find(id);
    if (!found)
        throw std::logic_error("a row is missing from an index");
    ids_.erase(*found);
    return *found;
}

std::optional<std::size_t> RowIndex::find(RowId id) const
{
    const std::size_t at = placeOf(id);
    // Since every id has one place, id is present only if it sits exactly where placeOf puts it.
    if (at < ids_.size() && ids_.at(at) == id)
        return at;
    return std::nullopt;
}

std::size_t RowIndex::lowerBound(const paradox::Row& probe, int count) const
{
    // Assumes a sorted order: with count 1 and probe city "Oslo", lowerBound is the first entry
    // whose city is not before Oslo, and upperBound the first entry past that run.
    return ids_.partitionPoint([&](RowId e) { return compareIndexFields(image_.rows[e], probe, count) < 0; });
}

std::size_t RowIndex::upperBound(const paradox::Row& probe, int count) const
{
    return ids_.partitionPoint([&](RowId e) { return compareIndexFields(image_.rows[e], probe, count) <= 0; });
}

bool RowIndex::matchesAt(std::size_t position, const paradox::Row& probe, int count) const
{
    return compareIndexFields(image_.rows[ids_.at(position)], probe, count) == 0;
}

bool RowIndex::holdsOther(const paradox::Row& row, std::optional<RowId> except) const
{
    const int count = static_cast<int>(key_.fields.size());
    // Walks the run that is equal on all index fields, ignoring tie fields, and stops at its end;
    // with no `except`, any entry in the run counts.
    for (std::size_t at = lowerBound(row, count); at < ids_.size(); ++at) {
        const RowId id = ids_.at(at);
        if (compareIndexFields(image_.rows[id], row, count) != 0)
            return false;
        if (id != except)
            return true;
    }
    return false;
}

} // namespace bde
