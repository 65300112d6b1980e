/*
 * Gives cursors the two kinds of order of a block-level table, both read straight from block
 * chains. PrimaryBlockOrder reads the table's data chain and compares records by their leading key
 * fields, with one memcmp when the codec finds a single byte run for them and a field-by-field
 * comparison otherwise. It refuses inserts and erases, because the table changes the data file
 * itself. IndexBlockOrder reads one index chain, builds entries through the index layout and
 * compares the indexed fields and then the primary key, so an insert or an erase finds one exact
 * place. Both map a position back to a row id through the table, and KeySweep walks the data chain
 * once beside a run of keys handed in key order.
 */
#include "BlockOrders.h"

#include "BlockTable.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace bde {

// ---- the data file in key order ---------------------------------------------------------------------

PrimaryBlockOrder::PrimaryBlockOrder(BlockTable& table) : table_(table)
{
    // The key is the schema's first keyFieldCount fields in order, so key_ lists 0 to k-1.
    const int k = table.schema().keyFieldCount;
    for (int i = 0; i < k; ++i)
        key_.fields.push_back(i);
    // prefixes_ is indexed by field count, and entry 0 stays empty with no fields and no run. For
    // k = 2 it holds {} , {0} and {0, 1}.
    prefixes_.resize(static_cast<std::size_t>(k) + 1);
    for (int n = 1; n <= k; ++n) {
        KeyPrefix& p = prefixes_[static_cast<std::size_t>(n)];
        p.fields.assign(key_.fields.begin(), key_.fields.begin() + n);
        // When byteRun gives no run, compareKey falls back to the codec's field-by-field
        // comparison.
        p.run = table.codec().byteRun(p.fields, false);
    }
}

const PrimaryBlockOrder::KeyPrefix& PrimaryBlockOrder::prefix(int count) const
{
    // count is clamped into 0..k. With k = 2, a count of 5 uses the full key and -1 uses the empty
    // prefix.
    return prefixes_[static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(key_.fields.size())))];
}

int PrimaryBlockOrder::compareKey(const char* record, const char* probe, const KeyPrefix& prefix) const
{
    if (prefix.run) {
        const int c = std::memcmp(record + prefix.run->offset, probe + prefix.run->offset,
                                  static_cast<std::size_t>(prefix.run->length));
        // memcmp's sign is reduced to -1, 0 or 1.
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return table_.codec().compareRecords(record, probe, prefix.fields, false);
}

std::size_t PrimaryBlockOrder::size() const
{
    // The data chain holds one record per live row, so its size is the row count.
    return table_.chain_->size();
}

RowId PrimaryBlockOrder::at(std::size_t position) const
{
    // A cursor asks for the same place again and again (to test it, to stand on it, to read it).
    if (last_ && last_->position == position && last_->stamp == table_.stamp())
        return last_->id;
    // On a miss, the record is read from the chain and the table names its row. The answer is then
    // cached against the current stamp, and a later stamp makes the cache stale.
    const auto record = table_.chain_->record(position);
    const RowId id = table_.idForReachedRecord(record);
    last_ = Last{position, table_.stamp(), id};
    return id;
}

std::size_t PrimaryBlockOrder::insert(RowId)
{
    throw std::logic_error("the rows of a block-level table are inserted by the table");
}

void PrimaryBlockOrder::insertAt(std::size_t, RowId)
{
    throw std::logic_error("a sorted order places its rows itself");
}

std::size_t PrimaryBlockOrder::erase(RowId)
{
    throw std::logic_error("the rows of a block-level table are removed by the table");
}

std::optional<std::size_t> PrimaryBlockOrder::find(RowId id) const
{
    if (!table_.isLive(id))
        return std::nullopt;
    // A lowerBound over the full key gives the first record with the row's key, and the row's
    // position is reported there.
    return lowerBound(table_.row(id), static_cast<int>(key_.fields.size()));
}

std::size_t PrimaryBlockOrder::placeOf(RowId id) const
{
    return lowerBound(table_.row(id), static_cast<int>(key_.fields.size()));
}

std::size_t PrimaryBlockOrder::lowerBound(const paradox::Row& probe, int count) const
{
    return bound(probe, count, false);
}

std::size_t PrimaryBlockOrder::upperBound(const paradox::Row& probe, int count) const
{
    return bound(probe, count, true);
}

std::size_t PrimaryBlockOrder::bound(const paradox::Row& probe, int count, bool after) const
{
    // The look-up's state in one place: a probe that holds no more than a pointer is not allocated.
    const struct {
        const PrimaryBlockOrder& order;
        const char* probe;
        const KeyPrefix& prefix;
    } look{*this, probe.record.data(), prefix(count)};
    const auto compare = [l = &look](const char* record) { return l->order.compareKey(record, l->probe, l->prefix); };
    // upperBound gives the first record whose prefix is greater than the probe's, and lowerBound
    // gives the first that is not less. For keys 1, 2, 2, 3 and a probe of 2, these are 3 and 1.
    return after ? table_.chain_->upperBound(compare) : table_.chain_->lowerBound(compare);
}

bool PrimaryBlockOrder::matchesAt(std::size_t position, const paradox::Row& probe, int count) const
{
    const auto record = table_.chain_->record(position);
    // No bounds check is made here, so position must be below size(). holdsOther checks that
    // before it calls this.
    return compareKey(record.data, probe.record.data(), prefix(count)) == 0;
}

bool PrimaryBlockOrder::samePlace(const paradox::Row& a, const paradox::Row& b) const
{
    // Two rows share a place exactly when their full keys compare equal.
    return compareKey(a.record.data(), b.record.data(), prefix(static_cast<int>(key_.fields.size()))) == 0;
}

bool PrimaryBlockOrder::holdsOther(const paradox::Row& row, std::optional<RowId> except) const
{
    if (!except)
        return holdsKey(row.record.data());
    const int all = static_cast<int>(key_.fields.size());
    const std::size_t p = lowerBound(row, all);
    // Nothing at or after the key's first place has the key, so no row holds it.
    if (p >= size() || !matchesAt(p, row, all))
        return false;
    // Only the first record with the key is tested. If it is the excepted row, the answer is
    // false.
    return at(p) != *except;
}

bool PrimaryBlockOrder::holdsKey(const char* probe) const
{
    // The block the look-up lands in answers, or the directory.
    const struct {
        const PrimaryBlockOrder& order;
        const char* probe;
        const KeyPrefix& prefix;
    } look{*this, probe, prefix(static_cast<int>(key_.fields.size()))};
    return table_.chain_->contains([l = &look](const char* record) { return l->order.compareKey(record, l->probe, l->prefix); });
}

PrimaryBlockOrder::KeySweep::KeySweep(const PrimaryBlockOrder& order)
    : order_(order),
      key_(order.prefix(static_cast<int>(order.key_.fields.size()))),
      keyBytes_(static_cast<std::size_t>(order.table_.schema().keyBytes())),
      walk_(order.table_.chain_.get())
{
}

bool PrimaryBlockOrder::KeySweep::holds(const char* record)
{
    // A key behind the last one is looked up in full. It returns before last_ is set, so the walk
    // and the last key stay where they were.
    if (!last_.empty() && order_.compareKey(record, last_.data(), key_) < 0)
        return order_.holdsKey(record);  // the walk does not go back
    // The first keyBytes_ bytes of the record are kept as the key to compare later keys against.
    last_.assign(record, keyBytes_);
    // Few records beside a long file (a field slot's rows beside the office's history) leave whole runs of
    // its blocks between them: those are skipped, not read. A key within the walk's block looks no further.
    if (walk_.record() && order_.compareKey(walk_.lastOfBlock(), record, key_) < 0)
        walk_.skipTowards([&](const char* other) { return order_.compareKey(other, record, key_); });
    // The walk only moves forward. It stops on the first record not below the key and stays there
    // for the next call.
    int c = 1;  // where the side walk's record stands against the key: the comparison that ends the loop
    while (walk_.record() && (c = order_.compareKey(walk_.record(), record, key_)) < 0)
        walk_.next();
    // The key is held only when the walk stopped on an equal record. A greater record, or the end
    // of the chain, means it is absent.
    return walk_.record() && c == 0;
}

// ---- a secondary index data file --------------------------------------------------------------------

IndexBlockOrder::IndexBlockOrder(BlockTable& table, const paradox::IndexDef& index,
                                 const paradox::IndexEntryLayout& layout, paradox::BlockChain& chain)
    : table_(table), layout_(layout), chain_(chain)
{
    // The indexed fields come first, then every primary key field as a tie-breaker. Rows with
    // equal indexed values are therefore still ordered by key.
    key_.fields = index.fields;
    key_.caseInsensitive = index.caseInsensitive;
    key_.descending = index.descending;
    for (int k = 0; k < table.schema().keyFieldCount; ++k)
        key_.tieFields.push_back(k);
}

RowId IndexBlockOrder::at(std::size_t position) const
{
    const auto entry = chain_.record(position);
    // The entry carries the row's primary key at primaryKeyOffset, and the table turns those bytes
    // back into a row id.
    return table_.idForKey(entry.data + layout_.primaryKeyOffset());
}

std::string IndexBlockOrder::entryOf(RowId id) const
{
    // Block 0 is passed because these entries serve only as probes for layout_.compare.
    return layout_.entryFor(table_.row(id).record.data(), 0);
}

std::string IndexBlockOrder::probeEntry(const paradox::Row& row) const
{
    return layout_.entryFor(row.record.data(), 0);
}

std::size_t IndexBlockOrder::bound(const std::string& entry, int count, bool withKey, bool after) const
{
    // The first count indexed fields are compared, and then the primary key as well when withKey
    // is set.
    const auto probe = [&](const char* record) { return layout_.compare(record, entry.data(), count, withKey); };
    return after ? chain_.upperBound(probe) : chain_.lowerBound(probe);
}

std::size_t IndexBlockOrder::insert(RowId id)
{
    const paradox::Row& row = table_.row(id);
    // The entry names the data block that holds the row's position in the primary order.
    return insertEntry(id, table_.dataBlockOf(table_.primaryPosition(row)));
}

std::size_t IndexBlockOrder::insertEntry(RowId id, int block)
{
    const std::string entry = layout_.entryFor(table_.row(id).record.data(), block);
    // This is an upper bound that includes the key, so the new entry goes after every entry that
    // compares equal to it.
    const std::size_t at = bound(entry, layout_.indexFieldCount(), true, true);
    chain_.insertAt(at, entry);
    return at;
}

void IndexBlockOrder::insertAt(std::size_t, RowId)
{
    throw std::logic_error("a sorted order places its rows itself");
}

std::size_t IndexBlockOrder::erase(RowId id)
{
    const std::string entry = entryOf(id);
    // A lower bound that includes the key lands on the row's own entry. That entry must match in
    // both its fields and its key, or the index is out of step with the table. The row must still
    // hold the values it was indexed under.
    const std::size_t at = bound(entry, layout_.indexFieldCount(), true, false);
    if (at >= chain_.size() ||
        layout_.compare(chain_.record(at).data, entry.data(), layout_.indexFieldCount(), true) != 0)
        throw std::logic_error("a row is missing from an index");
    chain_.erase(at);
    return at;
}

std::optional<std::size_t> IndexBlockOrder::find(RowId id) const
{
    if (!table_.isLive(id))
        return std::nullopt;
    return placeOf(id);
}

std::size_t IndexBlockOrder::placeOf(RowId id) const
{
    // Comparing with the key gives the row's exact entry, or where that entry would go.
    return bound(entryOf(id), layout_.indexFieldCount(), true, false);
}

std::size_t IndexBlockOrder::lowerBound(const paradox::Row& probe, int count) const
{
    // Probes are compared without the key, so the bound covers every row that shares the probe's
    // field values.
    return bound(probeEntry(probe), count, false, false);
}

std::size_t IndexBlockOrder::upperBound(const paradox::Row& probe, int count) const
{
    return bound(probeEntry(probe), count, false, true);
}

bool IndexBlockOrder::matchesAt(std::size_t position, const paradox::Row& probe, int count) const
{
    return layout_.compare(chain_.record(position).data, probeEntry(probe).data(), count, false) == 0;
}

bool IndexBlockOrder::samePlace(const paradox::Row& a, const paradox::Row& b) const
{
    return layout_.compare(probeEntry(a).data(), probeEntry(b).data(), layout_.indexFieldCount(), true) == 0;
}

bool IndexBlockOrder::holdsOther(const paradox::Row& row, std::optional<RowId> except) const
{
    const std::string entry = probeEntry(row);
    const int all = layout_.indexFieldCount();
    // This is the excepted row's primary key, compared below against the bytes each entry carries.
    const std::string exceptKey = except ? table_.keyOf(table_.row(*except)) : std::string();
    // The loop scans the entries equal in every indexed field and returns true at the first one
    // that belongs to a row other than except. For example, with three equal entries of which the
    // first is except's, it returns true at the second.
    for (std::size_t p = bound(entry, all, false, false); p < chain_.size(); ++p) {
        const auto record = chain_.record(p);
        if (layout_.compare(record.data, entry.data(), all, false) != 0)
            return false;
        if (!except || exceptKey.compare(0, exceptKey.size(), record.data + layout_.primaryKeyOffset(), exceptKey.size()) != 0)
            return true;
    }
    return false;
}

} // namespace bde
