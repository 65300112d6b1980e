/*
 * Checks that index entries sort the same way as their rows. For each sort order and index
 * definition, the test builds a 200-row keyed table and orders its row ids with sortRowIds as the
 * reference. It then requires the same order from two places: pairwise compare calls on entries
 * made by IndexEntryLayout::entryFor, and sortEntries over all entries joined together.
 */
#include "paradox/IndexEntry.h"
#include "paradox/KeyOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

using namespace paradox;

namespace {

// A keyed table whose indexed fields repeat often, so that entries tie on them and the key decides.
TableSchema keyedSchema(const std::string& sortOrder)
{
    TableSchema s;
    s.sortOrder = sortOrder;
    // The single key field is Id (field 0), which is also the tie field the reference sort is
    // given below.
    s.keyFieldCount = 1;
    s.fields = {{"Id", FieldType::Long, 0}, {"Name", FieldType::Alpha, 8}, {"Amount", FieldType::Bcd, 2},
                {"Note", FieldType::Memo, 10}};
    return s;
}

std::vector<Row> rows(const TableSchema& schema)
{
    const char* names[] = {"smith", "Smith", "SMITH", "Ärger", "arger", "b", ""};
    const char* amounts[] = {"", "-3.5", "0", "12"};
    std::mt19937 random(11);
    std::vector<Row> out;
    for (int i = 0; i < 200; ++i) {
        Row row = emptyRow(schema);
        // Ids run 1000, 993, … down to -393, all distinct, so rows that tie on the indexed fields
        // are still told apart by the key.
        setField(schema, row, 0, Value::integer(1000 - i * 7));
        setField(schema, row, 1, Value::text(names[random() % 7]));
        // An empty pick leaves Amount as emptyRow made it, so about a quarter of rows keep no
        // amount.
        if (const char* amount = amounts[random() % 4]; *amount)
            setField(schema, row, 2, Value::text(amount));
        setField(schema, row, 3, Value::text("never part of an entry"));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace

// Entries ordered by the layout, one pair at a time or all at once, come in the order the whole-file
// writer sorts rows for the index, for every kind of index; and an entry keeps the row's key and the
// block it was given.
TEST(IndexEntry, EntriesOrderAsTheIndexSortsItsRows)
{
    struct Case {
        std::string sortOrder;
        IndexDef index;
    };
    const Case cases[] = {
        {"ascii", {"Name", {1}}},
        {"ascii", {"NameNoCase", {1}, true}},
        {"ascii", {"AmountName", {2, 1}, true, false, true}},
        {"intl", {"Name", {1}}},
        {"intl", {"NameAmount", {1, 2}, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sortOrder + " " + c.index.name);
        const TableSchema schema = keyedSchema(c.sortOrder);
        const std::vector<Row> table = rows(schema);
        const IndexEntryLayout layout(schema, c.index);

        std::vector<std::uint32_t> byRows(table.size());
        std::iota(byRows.begin(), byRows.end(), 0u);
        // Tie field {0} breaks ties on the indexed fields by Id, which makes the reference order
        // total.
        sortRowIds(schema, KeyOrder{c.index.fields, c.index.caseInsensitive, c.index.descending, {0}},
                   [&](std::uint32_t i) -> const Row& { return table[i]; }, byRows);

        std::vector<std::string> entries;
        for (std::size_t i = 0; i < table.size(); ++i)
            entries.push_back(layout.entryFor(table[i].record.data(), static_cast<int>(i) + 1));
        std::vector<std::uint32_t> byEntries(table.size());
        std::iota(byEntries.begin(), byEntries.end(), 0u);
        std::stable_sort(byEntries.begin(), byEntries.end(), [&](std::uint32_t a, std::uint32_t b) {
            return layout.compare(entries[a].data(), entries[b].data(), layout.indexFieldCount(), true) < 0;
        });
        EXPECT_EQ(byEntries, byRows);

        std::string records, expected;
        for (std::size_t i = 0; i < table.size(); ++i) {
            records += entries[i];
            expected += entries[byRows[i]];
        }
        layout.sortEntries(records);
        EXPECT_TRUE(records == expected) << "sorted side by side, entries come in the same order";

        const std::string& e = entries[17];
        EXPECT_EQ(layout.hintOf(e.data()), 18);
        // The Long key sits in the record's first 4 bytes and must appear unchanged at the entry's
        // primary key offset.
        EXPECT_EQ(e.compare(static_cast<std::size_t>(layout.primaryKeyOffset()), 4, table[17].record, 0, 4), 0);
        EXPECT_EQ(static_cast<int>(e.size()), layout.recordSize());
        EXPECT_EQ(layout.fields().back().name, "Blk Num");
    }
}
