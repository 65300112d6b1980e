/*
 * Lays out, orders and sorts the entries of a secondary index. The constructor works out once
 * which byte runs of a table record make up an entry, which entry fields each comparison uses and
 * the order over whole entries. writeEntry(), compare() and sortOrder() then only read those
 * tables. An entry holds the indexed fields, then the table's first keyFieldCount fields, then the
 * two-byte block hint.
 */
#include "IndexEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace paradox {
namespace {

// The entry's fields as a schema of their own, with every field but the trailing hint counted as
// key. The sort order and codepage are the table's, so text fields compare as the table's do.
TableSchema entrySchemaOf(const TableSchema& table, const IndexDef& index)
{
    TableSchema s;
    for (int f : index.fields)
        s.fields.push_back(table.fields[static_cast<std::size_t>(f)]);
    for (int k = 0; k < table.keyFieldCount; ++k)
        s.fields.push_back(table.fields[static_cast<std::size_t>(k)]);
    s.fields.push_back({IndexEntryLayout::kHintName, FieldType::Short, 0});
    s.keyFieldCount = static_cast<int>(s.fields.size()) - 1;
    s.sortOrder = table.sortOrder;
    s.codepage = table.codepage;
    return s;
}

} // namespace

IndexEntryLayout::IndexEntryLayout(const TableSchema& table, const IndexDef& index)
    : entrySchema_(entrySchemaOf(table, index)), codec_(entrySchema_), indexFields_(index.fields),
      caseInsensitive_(index.caseInsensitive), descending_(index.descending)
{
    const std::vector<int> offsets = table.fieldOffsets();
    std::vector<int> columns(index.fields);
    for (int k = 0; k < table.keyFieldCount; ++k)
        columns.push_back(k);
    // Example: index fields {1, 2} at table offsets 4 (6 bytes) and 10 (8 bytes), and field 0 (4
    // bytes at offset 0) as the one key field. The columns are then 1, 2, 0. The first two join
    // into one 14-byte run at offset 4, field 0 starts a second run at offset 0, and
    // primaryKeyOffset_ ends at 14.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int offset = offsets[static_cast<std::size_t>(columns[i])];
        const int size = table.fields[static_cast<std::size_t>(columns[i])].storageSize();
        // Only the indexed fields add to primaryKeyOffset_, so it ends as the byte offset in an
        // entry where the primary key starts.
        if (i < indexFields_.size())
            primaryKeyOffset_ += size;
        // Fields that lie side by side in the table's records are copied as one run.
        if (!tableOffsets_.empty() && tableOffsets_.back() + tableSizes_.back() == offset)
            tableSizes_.back() += size;
        else
            tableOffsets_.push_back(offset), tableSizes_.push_back(size);
    }
    recordSize_ = entrySchema_.recordSize();
    // prefixes_ holds indexFieldCount() + 1 lists with prefixes_[0] empty, so a comparison over 0
    // fields compares no indexed field at all.
    prefixes_.resize(indexFields_.size() + 1);
    for (std::size_t k = 1; k <= indexFields_.size(); ++k)
        for (std::size_t i = 0; i < k; ++i)
            prefixes_[k].push_back(static_cast<int>(i));
    // The key fields sit right after the indexed fields in an entry, where entrySchemaOf() put
    // them.
    for (int k = 0; k < table.keyFieldCount; ++k)
        keyFields_.push_back(indexFieldCount() + k);
    order_ = KeyOrder{prefixes_.back(), caseInsensitive_, descending_, keyFields_};
}

std::string IndexEntryLayout::entryFor(const char* tableRecord, int block) const
{
    std::string entry;
    appendEntry(entry, tableRecord, block);
    return entry;
}

void IndexEntryLayout::appendEntry(std::string& entry, const char* tableRecord, int block) const
{
    const std::size_t start = entry.size();
    entry.resize(start + static_cast<std::size_t>(recordSize_), '\0');
    writeEntry(entry.data() + start, tableRecord, block);
}

void IndexEntryLayout::writeEntry(char* out, const char* tableRecord, int block) const
{
    for (std::size_t i = 0; i < tableOffsets_.size(); ++i) {
        std::memcpy(out, tableRecord + tableOffsets_[i], static_cast<std::size_t>(tableSizes_[i]));
        out += tableSizes_[i];
    }
    // The hint is stored as the record encoding stores a short: top bit flipped, high byte first.
    // Block 3 becomes the bytes 0x80 0x03, and hintOf() turns them back into 3.
    const unsigned hint = static_cast<unsigned>(block) ^ 0x8000u;
    out[0] = static_cast<char>((hint >> 8) & 0xFF);
    out[1] = static_cast<char>(hint & 0xFF);
}

int IndexEntryLayout::hintOf(const char* entry) const
{
    // keyBytes() is where writeEntry()'s copied runs end, so the hint is read from where it was
    // written.
    const auto* p = reinterpret_cast<const unsigned char*>(entry + keyBytes());
    return static_cast<int>(((static_cast<unsigned>(p[0]) << 8) | p[1]) ^ 0x8000u);
}

int IndexEntryLayout::compare(const char* a, const char* b, int count, bool withPrimaryKey) const
{
    // A negative count compares no indexed field; one above the field count compares all of them.
    const int n = std::clamp(count, 0, indexFieldCount());
    if (const int c = codec_.compareRecords(a, b, prefixes_[static_cast<std::size_t>(n)], caseInsensitive_))
        return descending_ ? -c : c;
    // Descending reverses only the indexed fields' result; ties are broken on the primary key
    // ascending and case-sensitive.
    return withPrimaryKey ? codec_.compareRecords(a, b, keyFields_, false) : 0;
}

void IndexEntryLayout::sortEntries(std::string& records) const
{
    const auto size = static_cast<std::size_t>(recordSize_);
    std::vector<std::uint32_t> order = sortOrder(records);
    // The entries moved into their places where they lie, a cycle of the order at a time, so that sorting
    // takes no second copy of them: entry k is the one order[k] names, and a place filled names itself.
    std::string held(size, '\0');
    // Example with order {2, 0, 1}: entry 0 is held, place 0 takes entry 2, and place 2 takes
    // entry 1. The cycle then comes back to 0, and the held entry fills place 1, leaving entries
    // 2, 0, 1.
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (order[k] == k)
            continue;
        std::memcpy(held.data(), records.data() + k * size, size);
        std::size_t at = k;
        while (order[at] != k) {
            const std::size_t from = order[at];
            std::memcpy(records.data() + at * size, records.data() + from * size, size);
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        std::memcpy(records.data() + at * size, held.data(), size);
        order[at] = static_cast<std::uint32_t>(at);
    }
}

std::vector<std::uint32_t> IndexEntryLayout::sortOrder(std::string_view records) const
{
    const auto size = static_cast<std::size_t>(recordSize_);
    const OrderKeyWriter writer(entrySchema_, order_);
    std::string scratch(writer.width(), '\0');
    // The entry count is records.size() / size, so bytes past the last whole entry are left out.
    // One key-wide scratch buffer serves every head() call.
    return orderOfKeysWritten(
        writer.width(), records.size() / size,
        [&](std::size_t i) { return writer.head(records.data() + i * size, scratch.data()); },
        [&](std::size_t i, char* out, std::size_t bytes) { writer.write(out, records.data() + i * size, bytes); });
}

} // namespace paradox
