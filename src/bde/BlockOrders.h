#pragma once
// The orders of a block-level table (BlockTable.h) as cursors walk them: positions are the positions of a
// block chain, so that a cursor move reads one block at most and a look-up by key one block of each file.
//
// PrimaryBlockOrder walks the data file itself, in key order. IndexBlockOrder walks a secondary index data
// file, whose entries name their rows by primary key; its order compares the indexed fields (without case
// or descending, as the index says) and then the primary key, so that every row has one place in it.

#include "RowOrder.h"

#include "paradox/BlockChain.h"
#include "paradox/IndexEntry.h"
#include "paradox/RecordCodec.h"

#include <optional>
#include <string>
#include <vector>

namespace bde {

class BlockTable;

class PrimaryBlockOrder final : public RowOrder {
public:
    explicit PrimaryBlockOrder(BlockTable& table);

    const OrderKey& key() const override { return key_; }
    std::size_t size() const override;
    RowId at(std::size_t position) const override;

    // The data file's records are the table's rows: BlockTable changes them itself and keeps the other
    // orders in step, so these three are not for callers.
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
    // The first `count` key fields, and how a record's are compared with a probe's.
    struct KeyPrefix {
        std::vector<int> fields;
        std::optional<paradox::RecordCodec::ByteRun> run;  // one memcmp orders them
    };

public:
    // Whether the data file holds each of a run of keys handed in key order (each the leading key fields
    // of a record laid out as this table's, as holdsOther finds them): the file is walked once beside the
    // run instead of searched for each. A key before the one handed last is looked up. The table must not
    // change while this lives.
    class KeySweep {
    public:
        explicit KeySweep(const PrimaryBlockOrder& order);
        bool holds(const char* record);

    private:
        const PrimaryBlockOrder& order_;
        const KeyPrefix& key_;
        const std::size_t keyBytes_;
        paradox::BlockChain::Walk walk_;
        std::string last_;  // the key handed last, in a record's bytes; empty before the first
    };

private:
    bool holdsKey(const char* probe) const;  // whether any record's key is the probe's
    const KeyPrefix& prefix(int count) const;
    int compareKey(const char* record, const char* probe, const KeyPrefix& prefix) const;
    std::size_t bound(const paradox::Row& probe, int count, bool after) const;

    BlockTable& table_;
    OrderKey key_;
    std::vector<KeyPrefix> prefixes_;
    struct Last {
        std::size_t position;
        std::uint64_t stamp;
        RowId id;
    };
    mutable std::optional<Last> last_;
};

class IndexBlockOrder final : public RowOrder {
public:
    IndexBlockOrder(BlockTable& table, const paradox::IndexDef& index, const paradox::IndexEntryLayout& layout,
                    paradox::BlockChain& chain);

    const OrderKey& key() const override { return key_; }
    std::size_t size() const override { return chain_.size(); }
    RowId at(std::size_t position) const override;

    std::size_t insert(RowId id) override;
    // The same when the caller knows the data block the row is in.
    std::size_t insertEntry(RowId id, int block);
    void insertAt(std::size_t position, RowId id) override;  // a sorted order: not for callers
    std::size_t erase(RowId id) override;
    std::optional<std::size_t> find(RowId id) const override;
    std::size_t placeOf(RowId id) const override;

    std::size_t lowerBound(const paradox::Row& probe, int count) const override;
    std::size_t upperBound(const paradox::Row& probe, int count) const override;
    bool matchesAt(std::size_t position, const paradox::Row& probe, int count) const override;
    bool samePlace(const paradox::Row& a, const paradox::Row& b) const override;
    bool holdsOther(const paradox::Row& row, std::optional<RowId> except) const override;

private:
    std::string entryOf(RowId id) const;
    std::string probeEntry(const paradox::Row& row) const;
    std::size_t bound(const std::string& entry, int count, bool withKey, bool after) const;

    BlockTable& table_;
    const paradox::IndexEntryLayout& layout_;
    paradox::BlockChain& chain_;
    OrderKey key_;
};

} // namespace bde
