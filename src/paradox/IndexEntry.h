#pragma once
// The records of a secondary index data file (.Xnn, .XGn): the indexed fields, then the table's primary key
// fields, then "Blk Num", the data block the row lived in when the entry was made (a short, as the format
// encodes integers). The file is keyed on everything but that hint. This is the one place that lays an
// entry out and orders entries: the whole-file writer and the block-level engine both use it.

#include "KeyOrder.h"
#include "RecordCodec.h"
#include "Schema.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class IndexEntryLayout {
public:
    static constexpr int kHintSize = 2;
    static constexpr const char* kHintName = "Blk Num";

    IndexEntryLayout(const TableSchema& table, const IndexDef& index);
    IndexEntryLayout(const IndexEntryLayout&) = delete;
    IndexEntryLayout& operator=(const IndexEntryLayout&) = delete;

    // The fields of the data file, named as the table names them, the hint last.
    const std::vector<FieldDef>& fields() const { return entrySchema_.fields; }
    int recordSize() const { return recordSize_; }
    int keyBytes() const { return recordSize_ - kHintSize; }  // what the tree file's entries hold
    int indexFieldCount() const { return static_cast<int>(indexFields_.size()); }
    int primaryKeyOffset() const { return primaryKeyOffset_; }
    int primaryKeyBytes() const { return keyBytes() - primaryKeyOffset_; }

    // The entry for a table record (only its non-blob fields are read), pointing at data block `block`.
    std::string entryFor(const char* tableRecord, int block) const;
    // The same, appended to `out`.
    void appendEntry(std::string& out, const char* tableRecord, int block) const;
    // The same, written at `out` (recordSize() bytes).
    void writeEntry(char* out, const char* tableRecord, int block) const;
    int hintOf(const char* entry) const;

    // Orders two entries as the index does: the leading `count` indexed fields (folded when the index
    // ignores case, reversed when it descends), then, when `withPrimaryKey`, the primary key ascending.
    int compare(const char* a, const char* b, int count, bool withPrimaryKey) const;
    // Puts entries (recordSize() bytes each, side by side) into the order compare(.., all fields, true)
    // gives them, comparing each pair once as bytes (OrderKeyWriter).
    void sortEntries(std::string& records) const;
    // The same order without moving the entries: the place of each entry in `records`, first to last. Their
    // sort keys (sortKeyWriter()) are written as the sort asks for them, and none is held.
    std::vector<std::uint32_t> sortOrder(std::string_view records) const;
    // What sortEntries() compares entries by: two entries' keys compare as bytes as the entries sort.
    OrderKeyWriter sortKeyWriter() const { return OrderKeyWriter(entrySchema_, order_); }

private:
    TableSchema entrySchema_;
    RecordCodec codec_;
    std::vector<int> indexFields_;                  // positions in the table
    std::vector<int> tableOffsets_, tableSizes_;    // the entry but the hint: the runs of a table record it copies
    std::vector<std::vector<int>> prefixes_;        // prefixes_[k]: the first k entry fields
    std::vector<int> keyFields_;                    // the primary key's entry fields
    bool caseInsensitive_;
    bool descending_;
    KeyOrder order_;                                // the index's order over whole entries, for sorting them
    int recordSize_ = 0;
    int primaryKeyOffset_ = 0;
};

} // namespace paradox
