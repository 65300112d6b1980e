// The rows of a block-level table: decoded from their records when a cursor reaches them, let go when
// memory runs over, and turned back into records (blob values given their place in the .mb) for a change.
#include "BlockTable.h"

#include "paradox/BlobPointer.h"
#include "paradox/BlobSpace.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace bde {

// ---- rows ------------------------------------------------------------------------------------------

const paradox::Row& BlockTable::row(RowId id) const
{
    // A given-up id is not live and its key bytes may already belong to another row, so reading it
    // raises rather than finding the wrong record.
    if (held_[id].givenUp)
        throw std::logic_error(dbFile_.string() + ": a row id was used after it was given up");
    if (!decoded(id)) {
        // The swap empties undecodedReached_ whatever it held: once this row is decoded,
        // undecodedRecord() must answer null, and a record reached for another id is not kept
        // either.
        std::optional<UndecodedReached> reached;
        reached.swap(undecodedReached_);
        // The reached record stands in only when it is this id's and no change or giving up has
        // moved the stamp since; otherwise the row's key is searched again in the chain.
        const bool atHand = reached && reached->id == id && reached->stamp == stamp_;
        // A live row is where its key says.
        const auto record = atHand ? reached->record : chain_->record(positionOfKey(keyView(id).data()));
        // placeValues may let older rows go; the one placed here stays, because at least
        // kResidentRowsAtLeast entries remain in resident_ and it is the newest.
        placeValues(id, rowFromDisk(record.data));
    }
    return values(id);
}

RowId BlockTable::newId(std::string_view key, std::uint32_t hash)
{
    // Reused ids count too, so the rowIdsPiledUp() threshold measures rows reached, not growth of
    // held_.
    ++newIdsSinceGivingUp_;
    RowId id = 0;
    // A fresh id is the next index, and its key is appended, keeping keys_ exactly keyBytes_ bytes
    // per entry of held_.
    if (givenUp_.empty()) {
        id = static_cast<RowId>(held_.size());
        held_.push_back({});
        keys_.append(key);
    } else {
        id = givenUp_.back();
        givenUp_.pop_back();
        // Held{} makes the reused id live and not decoded; its key slot at id * keyBytes_ is
        // overwritten in place.
        held_[id] = Held{};
        const auto bytes = static_cast<std::size_t>(keyBytes_);
        keys_.replace(std::size_t{id} * bytes, bytes, key.data(), bytes);
    }
    // idByKey_ reads keys back through keyView, so the key must be stored in keys_ before this
    // insert.
    idByKey_.insert(keyView(id), id, hash);
    return id;
}

bool BlockTable::rowIdsPiledUp() const
{
    // For example, a giving up that kept 3000 ids waits for 3000 new ones before the next; one
    // that kept 200 waits for 1024.
    return newIdsSinceGivingUp_ >= std::max(kRowIdsBeforeGivingUp, keptByGivingUp_);
}

void BlockTable::giveUpRowIdsExcept(std::vector<RowId> named)
{
    // Sorted for the binary_search below.
    std::sort(named.begin(), named.end());
    for (RowId id = 0; id < held_.size(); ++id) {
        Held& h = held_[id];
        // A deleted row keeps its values for the cursors that stood on it; a decoded one may be referred
        // to (row() hands out references) and leaves as memory runs over (madeResident).
        if (h.givenUp || !h.live || decoded(id) || std::binary_search(named.begin(), named.end(), id))
            continue;
        // Marked not live as well, so isLive() refuses the id until newId hands it out again.
        h = Held{kNotDecoded, false, true};
        givenUp_.push_back(id);
    }
    // The keys of given-up ids stay in keys_ until reuse overwrites them; only the lookup forgets
    // them.
    idByKey_.keepOnly([this](RowId id) { return !held_[id].givenUp; });
    newIdsSinceGivingUp_ = 0;
    // The ids still in use become the bar for the next giving up (see rowIdsPiledUp).
    keptByGivingUp_ = held_.size() - givenUp_.size();
    // What remembered an id by its place (the orders' last answers, the record reached last) asks again;
    // the record reached last stays at hand when its row kept its id, as it always does when a cursor
    // just reached it.
    const bool reachedKept = undecodedReached_ && undecodedReached_->stamp == stamp_ &&
                             !held_[undecodedReached_->id].givenUp;
    // Ids may now name other rows, so the stamp moves; a reached record whose row kept its id is
    // stamped anew so that it stays usable.
    ++stamp_;
    if (reachedKept)
        undecodedReached_->stamp = stamp_;
}

void BlockTable::placeValues(RowId id, paradox::Row row) const
{
    std::uint32_t slot = 0;
    // A slot freed by a row let go is reused before decoded_ grows; a deque keeps the other rows'
    // values in place either way.
    if (freeSlots_.empty()) {
        slot = static_cast<std::uint32_t>(decoded_.size());
        decoded_.push_back(std::move(row));
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        decoded_[slot] = std::move(row);
    }
    held_[id].slot = slot;
    madeResident(id);
}

void BlockTable::madeResident(RowId id) const
{
    resident_.push_back(id);
    // Only the record's bytes count toward the budget, not the blob values.
    residentBytes_ += values(id).record.size();
    while (residentBytes_ > kResidentBytes && resident_.size() > kResidentRowsAtLeast) {
        const RowId oldest = resident_.front();
        resident_.pop_front();
        // An entry whose row is no longer decoded is dropped without changing the byte count.
        if (!decoded(oldest))
            continue;
        Held& old = held_[oldest];
        // The min keeps the count from wrapping below zero.
        residentBytes_ -= std::min(residentBytes_, decoded_[old.slot].record.size());
        // A deleted row's entry leaves resident_ and its bytes leave the count, so it stays
        // decoded and is never weighed again.
        if (!old.live)
            continue;  // a deleted row keeps its values: nothing could read them again
        paradox::Row gone;
        std::swap(decoded_[old.slot], gone);  // its buffers go with `gone` (assigning an empty row would keep them)
        freeSlots_.push_back(old.slot);
        old.slot = kNotDecoded;  // from here its key finds its record
    }
}

void BlockTable::forEachRecord(const std::function<void(const char* record)>& visit)
{
    forEachRecordFrom(0, visit);
}

void BlockTable::forEachRecordFrom(std::size_t position, const std::function<void(const char* record)>& visit)
{
    // The chain's second argument (an int) is dropped; the visitor sees only the record.
    chain_->forEachRecordFrom(position, [&visit](const char* record, int) { visit(record); });
}

RowId BlockTable::idForRecord(const char* record)
{
    const std::string_view key(record, static_cast<std::size_t>(keyBytes_));
    const std::uint32_t hash = KeyedIds::hashOf(key);
    // A known id is returned as it stands; an unknown record is decoded at once, unlike in
    // idForReachedRecord.
    if (const auto known = idByKey_.find(key, hash))
        return *known;
    const RowId id = newId(key, hash);
    placeValues(id, rowFromDisk(record));
    return id;
}

RowId BlockTable::idForReachedRecord(const paradox::BlockChain::Record& record)
{
    const std::string_view key(record.data, static_cast<std::size_t>(keyBytes_));
    const std::uint32_t hash = KeyedIds::hashOf(key);
    const auto known = idByKey_.find(key, hash);
    const RowId id = known ? *known : newId(key, hash);
    // Only an undecoded row is remembered; the record holds its block and stays valid while the
    // stamp is unchanged.
    if (!decoded(id))
        undecodedReached_ = UndecodedReached{id, record, stamp_};
    return id;
}

const char* BlockTable::undecodedRecord(RowId id) const
{
    if (decoded(id) || !undecodedReached_ || undecodedReached_->id != id || undecodedReached_->stamp != stamp_)
        return nullptr;
    return undecodedReached_->record.data;
}

std::size_t BlockTable::positionOfKey(const char* key) const
{
    // The probe carries the key and zeros after it; compareRecords looks only at the key fields,
    // so the zeros never decide the comparison.
    std::string probe(static_cast<std::size_t>(codec_->recordSize()), '\0');
    std::memcpy(probe.data(), key, static_cast<std::size_t>(keyBytes_));
    // The first record not below the key: equal to size() when the key sorts after every record.
    return chain_->lowerBound(
        [&](const char* record) { return codec_->compareRecords(record, probe.data(), primary_->key().fields, false); });
}

RowId BlockTable::idForKey(const char* key)
{
    if (const auto known = idByKey_.find(std::string_view(key, static_cast<std::size_t>(keyBytes_))))
        return *known;
    const std::size_t p = positionOfKey(key);
    if (p >= chain_->size())
        throw paradox::FormatError(dbFile_.string() + ": an index names a row that the table does not hold");
    const auto record = chain_->record(p);
    // lowerBound may land on a greater key, so the key bytes are compared to confirm the record
    // exists.
    if (std::memcmp(record.data, key, static_cast<std::size_t>(keyBytes_)) != 0)
        throw paradox::FormatError(dbFile_.string() + ": an index names a row that the table does not hold");
    return idForRecord(record.data);
}

paradox::Row BlockTable::rowFromDisk(const char* record) const
{
    paradox::Row row;
    row.record.assign(record, static_cast<std::size_t>(codec_->recordSize()));
    // Without a blob space the record is kept as the file holds it, with no blob values.
    if (!blobs_)
        return row;
    row.blobs.resize(static_cast<std::size_t>(schema_.blobFieldCount()));
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot >= 0)
            decodeBlobField(row.record.data() + codec_->offset(static_cast<int>(f)), schema_.fields[f].size,
                            row.blobs[static_cast<std::size_t>(slot)]);
    }
    return row;
}

void BlockTable::decodeBlobField(char* p, int leader, std::string& value) const
{
    const paradox::BlobPointer stored = paradox::BlobPointer::read(p + leader);
    value.clear();
    // A value kept in the leader must fit it; a longer stated length raises FormatError.
    if (stored.length != 0 && stored.inLeader()) {
        if (stored.length > static_cast<std::uint32_t>(leader))
            throw paradox::FormatError(dbFile_.string() + ": a memo of " + std::to_string(stored.length) +
                                       " bytes has no place in the memo file");
        value.assign(p, stored.length);
    } else if (stored.length != 0) {
        value = blobs_->read(stored.place, stored.length);
    }
    // In memory a blob field holds the value's first bytes and its length, as the codec leaves them.
    std::memset(p, 0, static_cast<std::size_t>(leader));
    std::memcpy(p, value.data(), std::min<std::size_t>(value.size(), static_cast<std::size_t>(leader)));
    paradox::BlobPointer{0, stored.length, 0}.write(p + leader);
}

void BlockTable::blobFieldOfRecord(const char* record, int field, char* bytes, std::string& value) const
{
    const int leader = schema_.fields[static_cast<std::size_t>(field)].size;
    // `bytes` must have room for the leader and the pointer, kSize bytes after it.
    std::memcpy(bytes, record + codec_->offset(field), static_cast<std::size_t>(leader) + paradox::BlobPointer::kSize);
    decodeBlobField(bytes, leader, value);
}

std::string BlockTable::diskRecord(const paradox::Row& row, const char* oldDisk, const paradox::Row* old)
{
    // The in-memory record already has each blob field's leading bytes; only the pointers are
    // written below.
    std::string disk = row.record;
    if (!blobs_)
        return disk;
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot < 0)
            continue;
        const int leader = schema_.fields[f].size;
        const std::size_t pointerAt = static_cast<std::size_t>(codec_->offset(static_cast<int>(f)) + leader);
        static const std::string none;
        const auto valueOf = [&](const paradox::Row& r) -> const std::string& {
            // A row holding fewer blob values reads as having an empty value here.
            return static_cast<std::size_t>(slot) < r.blobs.size() ? r.blobs[static_cast<std::size_t>(slot)] : none;
        };
        const std::string& value = valueOf(row);
        // An unchanged value keeps its old pointer bytes and so its place in the .mb; freeBlobs
        // skips the same fields.
        if (old && oldDisk && valueOf(*old) == value) {
            std::memcpy(disk.data() + pointerAt, oldDisk + pointerAt, paradox::BlobPointer::kSize);
            continue;
        }
        // With a 10-byte leader, a 10-byte value stays in the leader with no .mb space and an
        // 11-byte one goes to the blob space; an empty value is written as length 0.
        const bool inLeader = value.size() <= static_cast<std::size_t>(leader);
        const paradox::BlobPointer pointer = inLeader ? paradox::BlobPointer{0, static_cast<std::uint32_t>(value.size()), 0}
                                                      : blobs_->add(value);
        pointer.write(disk.data() + pointerAt);
    }
    return disk;
}

void BlockTable::freeBlobs(const char* disk, const paradox::Row* keep, const paradox::Row* now)
{
    if (!blobs_)
        return;
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot < 0)
            continue;
        // Freed only when its value changed, the same test diskRecord uses to keep the old
        // pointer.
        if (keep && now && keep->blobs.size() > static_cast<std::size_t>(slot) &&
            now->blobs.size() > static_cast<std::size_t>(slot) &&
            keep->blobs[static_cast<std::size_t>(slot)] == now->blobs[static_cast<std::size_t>(slot)])
            continue;  // the value stays where it is
        const int leader = schema_.fields[f].size;
        const paradox::BlobPointer stored =
            paradox::BlobPointer::read(disk + codec_->offset(static_cast<int>(f)) + leader);
        // Values that live in the leader have no .mb space to free.
        if (stored.length != 0 && !stored.inLeader())
            blobs_->free(stored.place, stored.length);
    }
}

std::size_t BlockTable::primaryPosition(const paradox::Row& row)
{
    return primary_->lowerBound(row, schema_.keyFieldCount);
}

int BlockTable::dataBlockOf(std::size_t position)
{
    // A position past the last record gives block 0.
    return position < chain_->size() ? chain_->blockNumberAt(position) : 0;
}

} // namespace bde
