// Tables we write: laid out as the format describes, read back whole, and refused when they cannot be.
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/DataBlocks.h"
#include "paradox/Header.h"
#include "paradox/RecordCodec.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace paradox;
using namespace paradox::test;

namespace {

// Builds the key field list for compareRows: the first keyFieldCount fields in order, e.g. {0, 1,
// 2} for three key fields, and empty for an unkeyed table.
std::vector<int> keyOf(const TableSchema& s)
{
    std::vector<int> key(s.keyFieldCount);
    for (int k = 0; k < s.keyFieldCount; ++k)
        key[k] = k;
    return key;
}

// Compares rows position by position, both record bytes and blob values; an ASSERT failure stops
// the comparison at the first mismatching row instead of reporting every row after it.
void expectSameRows(const std::vector<Row>& expected, const std::vector<Row>& actual)
{
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].record, actual[i].record) << "row " << i;
        ASSERT_EQ(expected[i].blobs, actual[i].blobs) << "row " << i;
    }
}

} // namespace

TEST(Writer, ChangeRowsGoInKeyOrderIntoFullBlocksWithAnIndexEntryPerBlock)
{
    TempDir dir;
    TableImage image;
    image.schema = changeRowSchema();
    image.rows = changeRows(image.schema, 3000);
    const auto& s = image.schema;
    // The writer returns each file it made, data file first, then the memo file and the primary
    // index, all sharing the table's stem.
    const auto files = writeTable(image, dir / "merge.db");
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{dir / "merge.db", dir / "merge.mb", dir / "merge.px"}));

    const std::string db = readBytes(dir / "merge.db");
    // Each block keeps 6 bytes for its own header. With the 600 blocks noted below, 3000 rows come
    // to 5 per block, and the ceiling division gives (3000 + 4) / 5 = 600.
    const int perBlock = (s.blockSize - 6) / s.recordSize();
    const int blocks = (3000 + perBlock - 1) / perBlock;
    EXPECT_EQ(u16(db, 0), s.recordSize());
    EXPECT_EQ(u16(db, 2), 2048);
    EXPECT_EQ(db[4], 0);  // keyed
    // The header stores the block size in KiB, so its byte times 1024 must equal the schema's
    // block size.
    EXPECT_EQ(db[5] * 1024, s.blockSize);
    EXPECT_EQ(u32(db, 6), 3000u);
    EXPECT_EQ(u16(db, 0x0C), blocks);
    // This count must match the eleven fields this schema reads back with.
    EXPECT_EQ(u16(db, 0x21), 11);
    EXPECT_EQ(u16(db, 0x23), 3);
    EXPECT_EQ(db[0x39], 0x0C);
    EXPECT_EQ(u16(db, 0x6A), 1252);
    // The file is exactly the 2048-byte header plus one full block per chain entry, with nothing
    // after the last block.
    EXPECT_EQ(db.size(), 2048u + static_cast<std::size_t>(blocks) * s.blockSize);
    EXPECT_NE(db.substr(0, 2048).find(std::string("ascii\0", 6)), std::string::npos);

    // rawChain follows the data blocks in chain order; each entry gives its block number and the
    // records it holds.
    const auto chain = rawChain(db);
    ASSERT_EQ(static_cast<int>(chain.size()), blocks);
    const int keyBytes = 4 + 4 + 3;
    // last starts empty, which sorts before any encoded key, so the first record passes the
    // ordering check.
    std::string last;
    int total = 0;
    for (std::size_t b = 0; b < chain.size(); ++b) {
        // Only the last block may be partly filled; every earlier block must hold exactly perBlock
        // records.
        if (b + 1 < chain.size()) {
            EXPECT_EQ(static_cast<int>(chain[b].records.size()), perBlock);
        }
        for (const auto& record : chain[b].records) {
            EXPECT_LT(last, record.substr(0, keyBytes));  // encoded keys: byte order is key order
            last = record.substr(0, keyBytes);
            ++total;
        }
    }
    EXPECT_EQ(total, 3000);

    const std::string px = readBytes(dir / "merge.px");
    EXPECT_EQ(px[4], 1);
    // An index entry is the key bytes plus 6 more; the leaf checks below read the block number at
    // keyBytes and the record count at keyBytes + 2.
    EXPECT_EQ(u16(px, 0), keyBytes + 6);
    EXPECT_GE(px[0x20], 2);  // 600 blocks do not fit one index block
    expectEveryTreeBlockOnTheChain(px, "merge.px");
    EXPECT_EQ(u16(px, 0x1E), 1);  // the root leads the chain, where pxlib looks for it
    // There is one leaf entry per data block, in chain order: it repeats the first key of its
    // block, then that block's number and its record count.
    const auto leaves = treeLeaves(px);
    ASSERT_EQ(leaves.size(), chain.size());
    for (std::size_t b = 0; b < chain.size(); ++b) {
        EXPECT_EQ(leaves[b].substr(0, keyBytes), chain[b].records.front().substr(0, keyBytes));
        EXPECT_EQ(indexShort(leaves[b], keyBytes), chain[b].number);
        EXPECT_EQ(indexShort(leaves[b], keyBytes + 2), static_cast<int>(chain[b].records.size()));
    }

    // Memos: in the leader up to 40 bytes, shared 4 KiB blocks up to 2 KiB, blocks of their own above.
    const std::string mb = readBytes(dir / "merge.mb");
    // The memo file grows in whole 4 KiB blocks, and its first byte is zero.
    EXPECT_EQ(mb.size() % 4096, 0u);
    EXPECT_EQ(mb[0], 0);
    std::set<int> kinds;
    // Field 6 is the memo. Its stored value holds a 40-byte leader, then a 4-byte pointer at +40
    // and a 4-byte length at +44.
    const int memoAt = RecordCodec(s).offset(6);
    for (const auto& block : chain)
        for (const auto& record : block.records) {
            const std::uint32_t pointer = u32(record, memoAt + 40), length = u32(record, memoAt + 44);
            // Memos of up to 40 bytes live wholly in the leader and leave the pointer zero. kinds
            // records which placements were seen: 0 empty, 1 leader only, 2 shared block, 3 own
            // blocks.
            if (length == 0 || length <= 40) {
                EXPECT_EQ(pointer, 0u);
                kinds.insert(length == 0 ? 0 : 1);
                continue;
            }
            // The pointer's bits above the low byte give the 4 KiB-aligned block offset. Its low
            // byte is 0xFF for a memo with blocks of its own, and a slot below 64 within a shared
            // block.
            const std::size_t offset = pointer & ~0xFFu;
            ASSERT_EQ(offset % 4096, 0u);
            ASSERT_LT(offset, mb.size());
            if (length > 2048) {
                EXPECT_EQ(pointer & 0xFF, 0xFFu);
                EXPECT_EQ(mb[offset], 2);
                // A memo's own run of blocks must cover a 9-byte header plus the text: a 5000-byte
                // memo needs (9 + 5000 + 4095) / 4096 = 2 blocks. Its length follows at offset 3.
                EXPECT_EQ(static_cast<std::size_t>(u16(mb, offset + 1)), (9 + length + 4095) / 4096);
                EXPECT_EQ(u32(mb, offset + 3), length);
                kinds.insert(3);
            } else {
                EXPECT_LT(pointer & 0xFF, 64u);
                EXPECT_EQ(mb[offset], 3);
                kinds.insert(2);
            }
        }
    // All four placements must appear, so every branch of the memo checks above was actually
    // exercised.
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));

    // The writer stores keyed rows in key order, so the expected rows are the input sorted on its
    // key fields with compareRows.
    std::vector<Row> sorted = image.rows;
    std::sort(sorted.begin(), sorted.end(),
              [&](const Row& a, const Row& b) { return compareRows(s, a, b, keyOf(s), false) < 0; });
    const TableImage back = readTable(dir / "merge.db");
    expectSameRows(sorted, back.rows);
    // Beyond the raw bytes, the first row's memo must decode to the same value through the schema
    // read back from disk.
    EXPECT_EQ(getField(back.schema, back.rows[0], 6), getField(s, sorted[0], 6));
}

TEST(Writer, ThePrimaryIndexGrowsAsManyLevelsAsItNeeds)
{
    TempDir dir;
    TableImage image;
    // A 255-byte alpha key makes each index entry 261 bytes, so few entries fit in a block and the
    // tree has to deepen quickly.
    image.schema.fields = {{"Name", FieldType::Alpha, 255}, {"Flag", FieldType::Logical, 0}};
    image.schema.keyFieldCount = 1;
    // Seven entries per index block and seven records per data block: 400 rows need three levels.
    for (int i = 0; i < 400; ++i) {
        Row r = emptyRow(image.schema);
        // Names run from name 1000 to name 1399, so their byte order is also the insertion order
        // and the rows can be compared unsorted.
        setField(image.schema, r, 0, Value::text("name " + std::to_string(1000 + i)));
        setField(image.schema, r, 1, Value::boolean(i % 2));
        image.rows.push_back(r);
    }
    writeTable(image, dir / "wide.db");
    const std::string px = readBytes(dir / "wide.px");
    // Byte 0x20 holds the tree depth: 400 rows make 58 data blocks, hence 58 leaf entries in 9
    // leaf blocks, 2 blocks above them, and one root.
    EXPECT_EQ(px[0x20], 3);
    expectEveryTreeBlockOnTheChain(px, "wide.px");
    const auto data = rawChain(readBytes(dir / "wide.db"));
    const auto leaves = treeLeaves(px);
    ASSERT_EQ(leaves.size(), data.size());
    for (std::size_t b = 0; b < data.size(); ++b) {
        // Leaf entries carry the block number right after the 255 key bytes and the record count
        // two bytes later.
        EXPECT_EQ(indexShort(leaves[b], 255), data[b].number);
        EXPECT_EQ(indexShort(leaves[b], 257), static_cast<int>(data[b].records.size()));
    }
    expectSameRows(image.rows, readTable(dir / "wide.db").rows);
}

TEST(Writer, UnkeyedAndEmptyTables)
{
    TempDir dir;
    TableImage image;
    image.schema = changeRowSchema();
    // With no key fields the writer makes no primary index and keeps the rows in the order given.
    image.schema.keyFieldCount = 0;
    image.rows = changeRows(image.schema, 50);
    EXPECT_EQ(writeTable(image, dir / "log.db").size(), 2u);  // .db and .mb, no index
    // The type byte reads 2 here, against 0 for the keyed table in the first test.
    EXPECT_EQ(readBytes(dir / "log.db")[4], 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "log.px"));
    expectSameRows(image.rows, readTable(dir / "log.db").rows);  // the order given

    // An empty table, keyed or not, is a bare 2048-byte header that still carries the full schema
    // and the key count.
    for (int keys : {0, 3}) {
        TableImage empty;
        empty.schema = changeRowSchema();
        empty.schema.keyFieldCount = keys;
        const auto files = writeTable(empty, dir / "empty.db");
        EXPECT_EQ(readBytes(dir / "empty.db").size(), 2048u);
        const TableImage back = readTable(dir / "empty.db");
        EXPECT_TRUE(back.rows.empty());
        EXPECT_EQ(back.schema.fields.size(), 11u);
        EXPECT_EQ(back.schema.keyFieldCount, keys);
    }
}

TEST(Writer, ContactLayoutTakesSixteenKilobyteBlocksAndABigHeader)
{
    TempDir dir;
    TableImage image;
    image.schema = contactSchema();
    const auto& s = image.schema;
    ASSERT_EQ(s.fields.size(), 200u);
    EXPECT_EQ(s.blockSize, 16384);
    // With 200 field descriptions the header needs more than the 2048 bytes the smaller tables
    // use.
    EXPECT_GT(s.headerSize, 2048);
    for (int i = 0; i < 40; ++i) {
        Row r = emptyRow(s);
        for (int f = 0; f < static_cast<int>(s.fields.size()); ++f) {
            switch (s.fields[f].type) {
            case FieldType::Alpha: setField(s, r, f, Value::text(s.fields[f].name.substr(0, 3) + std::to_string(i))); break;
            // Memo lengths run from 30 to 2370 bytes, so across the rows they fall in the leader,
            // in shared blocks, and in blocks of their own.
            case FieldType::Memo: setField(s, r, f, Value::text(std::string(30 + i * 60, 'n'))); break;
            case FieldType::Date: setField(s, r, f, Value::integer(730000 + i + f)); break;
            case FieldType::Time: setField(s, r, f, Value::integer(i * 60000)); break;
            case FieldType::Long: setField(s, r, f, Value::integer(-i)); break;
            default: setField(s, r, f, Value::real(i * 1.25)); break;
            }
        }
        // Keys R000 to R039 are zero-padded, so key order equals insertion order and rows can be
        // compared by position.
        setField(s, r, 0, Value::text("R" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i)));
        image.rows.push_back(r);
    }
    // R followed by twenty zeros still sorts first, since its fourth byte, 0, is below the 1 of
    // R001.
    setField(s, image.rows[0], 0, Value::text("R" + std::string(20, '0')));  // the full width of the key
    const auto files = writeTable(image, dir / "contact.db");
    const std::string db = readBytes(dir / "contact.db");
    // Sixteen is the 16 KiB block size in the header's KiB unit.
    EXPECT_EQ(db[5], 16);
    EXPECT_EQ(u16(db, 2), s.headerSize);
    EXPECT_EQ(u16(db, 0x21), static_cast<int>(s.fields.size()));
    const TableImage back = readTable(dir / "contact.db");
    EXPECT_EQ(back.schema.headerSize, s.headerSize);
    ASSERT_EQ(back.schema.fields.size(), s.fields.size());
    for (std::size_t f = 0; f < s.fields.size(); ++f)
        EXPECT_EQ(back.schema.fields[f].name, s.fields[f].name);
    // The schema's single secondary index, on fields 1, 3 and 2 in that order, must come back by
    // name and field list.
    ASSERT_EQ(back.schema.indexes.size(), 1u);
    EXPECT_EQ(back.schema.indexes[0].name, "LastFirst");
    EXPECT_EQ(back.schema.indexes[0].fields, (std::vector<int>{1, 3, 2}));
    ASSERT_EQ(back.rows.size(), image.rows.size());
    for (std::size_t i = 0; i < image.rows.size(); ++i)
        for (int f = 0; f < static_cast<int>(s.fields.size()); ++f)
            ASSERT_EQ(getField(back.schema, back.rows[i], f), getField(s, image.rows[i], f)) << i << " " << s.fields[f].name;
}

TEST(Writer, AHeaderTemplateKeepsEveryByteButTheCounts)
{
    TempDir dir;
    // A sample table read from disk supplies headerTemplate, the header bytes exactly as they were
    // stored.
    TableImage customers = readTable(sampleDir() / "CUSTOMER.DB");
    const std::string live = customers.schema.headerTemplate;
    // Adding a copy of the last row, with key 45 and a 300-byte memo, changes the header's counts
    // and nothing else in the header.
    Row added = customers.rows.back();
    setField(customers.schema, added, 0, Value::integer(45));
    setField(customers.schema, added, 8, Value::text(std::string(300, 'c')));
    customers.rows.push_back(added);
    customers.schema.autoIncrement = 45;
    writeTable(customers, dir / "custcopy.db");
    const std::string header = readBytes(dir / "custcopy.db").substr(0, live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Only the count bytes may differ: 0x06 to 0x11, 0x3A to 0x3B, and 0x49 to 0x4C. Every
        // other byte must match the template.
        const bool count = (i >= 0x06 && i <= 0x11) || i == 0x3A || i == 0x3B || (i >= 0x49 && i <= 0x4C);
        if (!count) {
            EXPECT_EQ(header[i], live[i]) << "offset " << i;
        }
    }
    // The record count at 6 becomes 21 after the one added row, and 0x49 holds the auto-increment
    // value 45.
    EXPECT_EQ(u32(header, 6), 21u);
    EXPECT_EQ(u32(header, 0x49), 45u);
    const TableImage back = readTable(dir / "custcopy.db");
    // The sort order name carried by the template survives the rewrite.
    EXPECT_EQ(back.schema.sortOrder, "ANSII850");
    EXPECT_EQ(getField(back.schema, back.rows.back(), 8).asText().size(), 300u);

    // Shrinking field 1 to 40 bytes and cutting 11 bytes from each record at offset 4 keeps the
    // rows consistent with the new schema. The throw therefore comes from the template no longer
    // matching the layout.
    TableImage changed = customers;
    changed.schema.fields[1].size = 40;
    for (auto& r : changed.rows)
        r.record.erase(4, 11);
    EXPECT_THROW(writeTable(changed, dir / "changed.db"), std::invalid_argument);
}

TEST(Writer, SecondaryIndexesSurviveAClose)
{
    TempDir dir;
    TableImage image;
    auto& s = image.schema;
    s.fields = {{"FRecno", FieldType::Alpha, 20}, {"Shortname", FieldType::Alpha, 100}, {"DB", FieldType::Alpha, 9},
                {"Who", FieldType::Alpha, 3},     {"Selection", FieldType::Memo, 60},   {"pyluneno", FieldType::Alpha, 22},
                {"Count", FieldType::Long, 0}};
    s.keyFieldCount = 2;
    s.indexes = {{"iShortname", {1}, true, true, false},
                 {"Who", {3}, false, false, false},  // single field, case-sensitive, named after it
                 {"DbWho", {2, 3}, false, false, false},
                 {"pyluneno", {5}, true, false, false},
                 {"Biggest", {6}, false, false, true}};
    // Mixed-case names such as Alpha and ALPHA two make case folding change the order of the
    // case-insensitive iShortname index.
    const char* names[] = {"beta", "Alpha", "gamma", "ALPHA two", "delta", "Epsilon"};
    for (int i = 0; i < 300; ++i) {
        Row r = emptyRow(s);
        setField(s, r, 0, Value::text("F" + std::to_string(i % 7)));
        setField(s, r, 1, Value::text(std::string(names[i % 6]) + " " + std::to_string(i)));
        setField(s, r, 2, Value::text(i % 2 ? "OFFICE" : "field"));
        setField(s, r, 3, Value::text(i % 3 ? "JK" : "abc"));
        setField(s, r, 4, Value::text(std::string(70 + i, 's')));
        setField(s, r, 5, Value::text("P" + std::to_string(300 - i)));
        setField(s, r, 6, Value::integer(i * 37 % 101));
        image.rows.push_back(r);
    }
    // Each secondary index gets a pair of files. The single-field, case-sensitive index on Who is
    // named by its 1-based field number, 04; the other four take G0 to G3 in the order declared.
    const auto files = writeTable(image, dir / "Select.DB");
    std::set<std::string> names_;
    for (const auto& f : files)
        names_.insert(f.filename().string());
    EXPECT_EQ(names_, (std::set<std::string>{"Select.DB", "Select.MB", "Select.PX", "Select.X04", "Select.Y04",
                                             "Select.XG0", "Select.YG0", "Select.XG1", "Select.YG1", "Select.XG2",
                                             "Select.YG2", "Select.XG3", "Select.YG3"}));

    const TableImage back = readTable(dir / "Select.DB");
    ASSERT_EQ(back.schema.indexes.size(), s.indexes.size());
    for (const auto& expected : s.indexes) {
        // indexPosition finds an index by name; each one must come back with the same fields and
        // flags.
        const auto at = back.schema.indexPosition(expected.name);
        ASSERT_TRUE(at) << expected.name;
        const IndexDef& got = back.schema.indexes[*at];
        EXPECT_EQ(got.name, expected.name);
        EXPECT_EQ(got.fields, expected.fields) << expected.name;
        EXPECT_EQ(got.caseInsensitive, expected.caseInsensitive) << expected.name;
        EXPECT_EQ(got.unique, expected.unique) << expected.name;
        EXPECT_EQ(got.descending, expected.descending) << expected.name;
    }

    // The case-insensitive index file: entries in folded order, each with the key and block of its row.
    const std::string stored = readBytes(dir / "Select.DB");
    const auto chain = rawChain(stored);
    const std::string xg0 = readBytes(dir / "Select.XG0");
    EXPECT_EQ(xg0[4], 8);
    EXPECT_NE(xg0.find(std::string("iShortname\0", 11)), std::string::npos);
    std::string previous;
    std::size_t entries = 0;
    for (const auto& block : rawChain(xg0))
        for (const auto& entry : block.records) {
            // Each XG0 entry starts with the 100-byte Shortname, then the row's 120-byte primary
            // key (FRecno and Shortname), then a short holding the 1-based number of the row's
            // data block.
            std::string folded = entry.substr(0, 100);
            std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
            // Entries must come in non-descending order of the upper-cased name.
            EXPECT_LE(previous, folded);
            previous = folded;
            const int hint = indexShort(entry, 100 + 120);
            const auto& rows = chain.at(hint - 1).records;
            // The hinted block must hold a row whose primary key and Shortname both match the
            // entry, so the hint points at the row's own block.
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& r) {
                return r.substr(0, 120) == entry.substr(100, 120) && r.substr(20, 100) == entry.substr(0, 100);
            }));
            ++entries;
        }
    EXPECT_EQ(entries, 300u);
    // The YG0 tree has one leaf entry per XG0 block, just as the primary index has one per data
    // block.
    EXPECT_EQ(treeLeaves(readBytes(dir / "Select.YG0")).size(), rawChain(xg0).size());
    expectEveryTreeBlockOnTheChain(readBytes(dir / "Select.YG0"), "Select.YG0");
    // The index files' fields keep the table's names and end with the hint, as the engine writes them;
    // the indexed fields are numbered as in the table, the others by their places in the file.
    const struct {
        const char* file;
        std::string fields;
        std::vector<int> numbers;
    } layouts[] = {{"Select.X04", "Who|FRecno|Shortname|Blk Num", {4, 2, 3, 4}},
                   {"Select.XG1", "DB|Who|FRecno|Shortname|Blk Num", {3, 4, 3, 4, 5}}};
    // parseHeader reads each index file as a table, which makes its field names and numbers and
    // its closing Short field checkable.
    for (const auto& layout : layouts) {
        const Header h = parseHeader(readBytes(dir / layout.file), layout.file);
        std::string fields;
        for (const auto& f : h.fields)
            fields += (fields.empty() ? "" : "|") + f.name;
        EXPECT_EQ(fields, layout.fields);
        EXPECT_EQ(h.fields.back().type, FieldType::Short);
        EXPECT_EQ(h.fieldNumbers, layout.numbers) << layout.file;
    }
    EXPECT_EQ(readBytes(dir / "Select.X04")[0x15], 4);

    // A second write of what was read gives the same bytes in every file.
    TempDir again;
    // Writing the table exactly as read back must give byte-identical files, so nothing the writer
    // produced is lost or reordered on reading.
    const auto second = writeTable(back, again / "Select.DB");
    ASSERT_EQ(second.size(), files.size());
    for (const auto& file : files)
        EXPECT_TRUE(readBytes(file) == readBytes(again / file.filename())) << file.filename();
}

TEST(Writer, WritesOnlyItsOwnFilesInTheCaseOfTheTableName)
{
    TempDir dir;
    // A file outside the family and a stale index of the family exist beforehand; the writer must
    // leave both untouched.
    writeBytes(dir / "MERGE.TXT", "keep");
    writeBytes(dir / "MERGE.XG7", "stale index left for the caller");
    TableImage image;
    image.schema = changeRowSchema();
    // One case-insensitive index on field 8 adds the XG0 and YG0 pair, both named in upper case
    // like the table.
    image.schema.indexes = {{"pyluneno", {8}, true, false, false}};
    image.rows = changeRows(image.schema, 20);
    const auto files = writeTable(image, dir / "MERGE.DB");
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{dir / "MERGE.DB", dir / "MERGE.MB", dir / "MERGE.PX",
                                                         dir / "MERGE.XG0", dir / "MERGE.YG0"}));
    EXPECT_EQ(readBytes(dir / "MERGE.TXT"), "keep");
    EXPECT_EQ(readBytes(dir / "MERGE.XG7"), "stale index left for the caller");
}

TEST(Writer, RefusesWhatCannotBeWritten)
{
    const auto base = [] {
        TableImage t;
        t.schema = changeRowSchema();
        t.rows = changeRows(t.schema, 10);
        return t;
    };
    // Each case spoils a fresh ten-row table in one way, and each must be refused with
    // std::invalid_argument. A copy of row 3 repeats its key, and index names clash without regard
    // to case, as who and WHO.
    const std::pair<const char*, std::function<void(TableImage&)>> cases[] = {
        {"duplicate key", [](TableImage& t) { t.rows.push_back(t.rows[3]); }},
        {"short row", [](TableImage& t) { t.rows[2].record.pop_back(); }},
        {"too many blob values", [](TableImage& t) { t.rows[1].blobs.resize(2); }},
        {"memo in the key", [](TableImage& t) { std::swap(t.schema.fields[0], t.schema.fields[6]); }},
        {"alpha of size 0", [](TableImage& t) { t.schema.fields[3].size = 0; }},
        {"two fields of one name", [](TableImage& t) { t.schema.fields[4].name = "fieldname"; }},
        {"unknown sort order", [](TableImage& t) { t.schema.sortOrder = "klingon"; }},
        {"index on a memo", [](TableImage& t) { t.schema.indexes = {{"m", {6}, false, false, false}}; }},
        {"index without fields", [](TableImage& t) { t.schema.indexes = {{"none", {}, false, false, false}}; }},
        {"index on an unkeyed table", [](TableImage& t) { t.schema.keyFieldCount = 0; t.schema.indexes = {{"who", {2}, false, false, false}}; }},
        {"two indexes of one name", [](TableImage& t) { t.schema.indexes = {{"who", {2}, false, false, false}, {"WHO", {3}, false, false, false}}; }},
        {"blank field name", [](TableImage& t) { t.schema.fields[2].name = "  "; }},
        {"records too big for the block", [](TableImage& t) { t.schema.blockSize = 1024; t.schema.fields[4].size = 255; t.schema.fields.push_back({"X", FieldType::Alpha, 255}); t.schema.fields.push_back({"Y", FieldType::Alpha, 255}); t.schema.fields.push_back({"Z", FieldType::Alpha, 255}); }},
        {"unsupported code page", [](TableImage& t) { t.schema.codepage = 932; }},
    };
    TempDir dir;
    for (const auto& [name, spoil] : cases) {
        TableImage t = base();
        spoil(t);
        EXPECT_THROW(writeTable(t, dir / "bad.db"), std::invalid_argument) << name;
    }
}

TEST(FamilyFiles, FindsTheMembersWhateverTheirCase)
{
    TempDir dir;
    // Members share the stem merge in any case and carry an extension. merge2.db, emerge.db,
    // .merge.db, merge. with no extension, and merge.db.bak are not members, and neither is
    // merge.txt.
    for (const char* name : {"Merge.DB", "merge.mb", "MERGE.Px", "merge.xg0", "merge.YG0", "merge.x0a", "merge.Y0A",
                             "merge.val", "merge.txt", "merge2.db", "emerge.db", ".merge.db", "merge.", "merge.db.bak",
                             "elsewhere"})
        writeBytes(dir / name, "x");
    // Only regular files count, reached through a link or not.
    std::filesystem::create_directory(dir / "merge.tv");
    // A link to a regular file counts and is listed by the link's name; the dangling link and the
    // directory do not.
    std::filesystem::create_symlink(dir / "elsewhere", dir / "merge.fam");
    std::filesystem::create_symlink(dir / "missing", dir / "merge.set");
    std::vector<std::string> found;
    for (const auto& f : familyFiles(dir / "merge.db"))
        found.push_back(f.filename().string());
    // The order is by byte value of the name, so upper-case names such as MERGE.Px come before
    // lower-case ones.
    EXPECT_EQ(found, (std::vector<std::string>{"MERGE.Px", "Merge.DB", "merge.Y0A", "merge.YG0", "merge.fam", "merge.mb",
                                               "merge.val", "merge.x0a", "merge.xg0"}))
        << "in the order of their names";
    const auto inFolder = familyFiles(dir / "merge.db");
    EXPECT_EQ(inFolder.front(), dir / "MERGE.Px") << "named in the table's folder";

    TempDir other;
    TableImage image;
    image.schema = changeRowSchema();
    image.rows = changeRows(image.schema, 5);
    writeTable(image, other / "Merge.DB");
    EXPECT_EQ(readTable(other / "merge.db").rows.size(), 5u);  // names compare without case
}

TEST(Writer, AnIndexOrderGivenByTheCallerWritesTheSameFilesAndMustNameEveryRowOnce)
{
    TableImage image;
    image.schema.fields = {{"Key", FieldType::Short, 0}, {"Name", FieldType::Alpha, 6}};
    image.schema.keyFieldCount = 1;
    image.schema.indexes.push_back({"ByName", {1}, true, false, false});
    // In folded order the names are Alpha(1), alpha(3), Bravo(4), charly(2), delta(0), delta(5),
    // with ties broken by key. That gives the order 1, 3, 4, 2, 0, 5 used below.
    const char* names[] = {"delta", "Alpha", "charly", "alpha", "Bravo", "delta"};
    for (int i = 0; i < 6; ++i) {
        Row r = emptyRow(image.schema);
        setField(image.schema, r, 0, Value::integer(i));
        setField(image.schema, r, 1, Value::text(names[i]));
        image.rows.push_back(r);
    }
    TempDir sorted, given, broken;
    const auto files = writeTable(image, sorted / "t.db");

    image.indexOrders = {{1, 3, 4, 2, 0, 5}};  // no case, ties by key
    writeTable(image, given / "t.db");
    // A caller-given order equal to the writer's own must produce the same bytes in every file.
    for (const auto& file : files)
        EXPECT_EQ(readBytes(given / file.filename()), readBytes(file)) << file.filename();

    // The bad orders each leave one row out or name one twice: row 5 is missing, row 0 appears
    // twice, and row 6 does not exist. Each must be refused.
    for (const std::vector<std::uint32_t>& bad : {std::vector<std::uint32_t>{1, 3, 4, 2, 0}, {1, 3, 4, 2, 0, 0}, {1, 3, 4, 2, 0, 6}}) {
        image.indexOrders = {bad};
        EXPECT_THROW(writeTable(image, broken / "t.db"), std::invalid_argument);
    }
}
