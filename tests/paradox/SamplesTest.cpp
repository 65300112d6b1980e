// The tables the original engine wrote: read field by field, checked against what their own bytes and
// labels say, and sent round through our writer.
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/TableImage.h"

#include <gtest/gtest.h>

using namespace paradox;
using namespace paradox::test;

namespace {

// One expected description of an engine-written table; fields is compared as plain text with
// fieldList's output, so the fields' order, names, letters and sizes must match the file exactly.
struct Sample {
    std::string file;
    std::size_t rows;
    int keyFields;
    std::string fields;  // "name:letter+size" joined by '|'
    int codepage;
    std::string sortOrder;
    int version;
};

// Each entry becomes one instance of the Samples suite, named by its file name up to the first
// '.', so "TypSammlung.DB" runs as TypSammlung; the stems must therefore differ.
const Sample kSamples[] = {
    {"AREACODE.DB", 135, 1, "Area Code:A3|Country:A30|Full State:A21|State:A2", 437, "ascii", 9},
    {"CUSTOMER.DB", 20, 1,
     "CustNo:+0|FirstName:A51|LastName:A50|EMail:A100|Street:A30|City:A15|State/Prov:A20|Zip/Postal Code:A10|"
     "Comments:M100|DateEntered:D0",
     1252, "ANSII850", 12},
    {"HERCULES.DB", 20, 1, "TEMPLATE:A80|HTML:M100", 1252, "ANSII850", 12},
    {"TypSammlung.DB", 5, 2,
     "Alpha:A30|Numerisch:N0|Währung:$0|Integer kurz:S0|Integer lang:I0|BCD:#6|Datum:D0|Zeit:T0|Datum/Zeit:@0|"
     "Memo:M1|Logisch:L0|Zähler:+0|Binär:B0|Bytes:Y255",
     1252, "ANSIINTL", 12},
};

// TypSammlung.DB comes from the shared fixtures folder, which may be absent, and every other
// sample comes from sampleDir; SetUp skips whichever of them is missing.
std::filesystem::path pathOf(const Sample& s)
{
    return s.file == "TypSammlung.DB" ? fixturesDir() / s.file : sampleDir() / s.file;
}

// Rebuilds the "name:letter+size" list that Sample::fields holds, putting '|' only between entries
// because out is still empty before the first one; Area Code A3 then Country A30 gives "Area
// Code:A3|Country:A30".
std::string fieldList(const TableSchema& schema)
{
    std::string out;
    for (const auto& f : schema.fields)
        out += (out.empty() ? "" : "|") + f.name + ":" + typeLetter(f.type) + std::to_string(f.size);
    return out;
}

// The key fields are the leading ones, so the key is simply 0..keyFieldCount-1: a count of 2 gives
// {0, 1}, and a count of 0 gives an empty key.
std::vector<int> keyOf(const TableSchema& s)
{
    std::vector<int> key(s.keyFieldCount);
    for (int k = 0; k < s.keyFieldCount; ++k)
        key[k] = k;
    return key;
}

class Samples : public testing::TestWithParam<Sample> {
protected:
    // A sample file that is not on disk skips its instance instead of failing it, so the suite
    // also runs where the fixtures are not installed.
    void SetUp() override
    {
        if (!std::filesystem::exists(pathOf(GetParam())))
            GTEST_SKIP() << pathOf(GetParam()) << " is not here";
    }
};

} // namespace

TEST_P(Samples, HeaderFieldsCountsAndKeyOrder)
{
    const Sample& sample = GetParam();
    const TableImage t = readTable(pathOf(sample));
    EXPECT_EQ(fieldList(t.schema), sample.fields);
    EXPECT_EQ(t.schema.keyFieldCount, sample.keyFields);
    EXPECT_EQ(t.schema.codepage, sample.codepage);
    EXPECT_EQ(t.schema.sortOrder, sample.sortOrder);
    EXPECT_EQ(t.schema.version, sample.version);
    EXPECT_EQ(t.rows.size(), sample.rows);
    // The reader keeps the whole header as a template, so its length must equal the header size
    // the file states.
    EXPECT_EQ(static_cast<int>(t.schema.headerTemplate.size()), t.schema.headerSize);
    const auto key = keyOf(t.schema);
    // Each row is compared with the one before it, and a result below zero demands strictly
    // ascending keys, so two rows with equal keys fail just like rows out of order.
    for (std::size_t i = 1; i < t.rows.size(); ++i)
        EXPECT_LT(compareRows(t.schema, t.rows[i - 1], t.rows[i], key, false), 0) << "row " << i;
}

TEST_P(Samples, OurWriterGivesBackTheSameRowsAndThenTheSameBytes)
{
    const Sample& sample = GetParam();
    TempDir dir;
    const TableImage original = readTable(pathOf(sample));
    std::filesystem::create_directories(dir / "first");
    std::filesystem::create_directories(dir / "second");
    // writeTable returns the paths of the files it wrote; they are compared by name and content
    // with those of the second write below.
    const auto first = writeTable(original, dir / "first" / sample.file);
    const TableImage again = readTable(dir / "first" / sample.file);
    EXPECT_TRUE(sameRows(original, again));
    EXPECT_EQ(fieldList(again.schema), sample.fields);
    EXPECT_EQ(again.schema.autoIncrement, original.schema.autoIncrement);
    // Writing the re-read image again must reproduce the first write byte for byte, even where the
    // first write differs from the engine's bytes, so reading and writing reach a fixed point.
    const auto second = writeTable(again, dir / "second" / sample.file);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].filename(), second[i].filename());
        EXPECT_EQ(readBytes(first[i]), readBytes(second[i])) << first[i].filename();
    }

    // A fresh header (no template) loses nothing either.
    TableImage fresh = original;
    // With the template cleared, the writer has to build the header from the schema alone.
    fresh.schema.headerTemplate.clear();
    writeTable(fresh, dir / "fresh.db");
    EXPECT_TRUE(sameRows(original, readTable(dir / "fresh.db")));
}

INSTANTIATE_TEST_SUITE_P(EngineWritten, Samples, testing::ValuesIn(kSamples),
                         [](const auto& info) { return info.param.file.substr(0, info.param.file.find('.')); });

TEST(SampleValues, AreaCodesAndCustomers)
{
    const TableImage areas = readTable(sampleDir() / "AREACODE.DB");
    const auto& a = areas.schema;
    // Rows are in key order, so front and back hold the lowest and highest area codes; field 2 is
    // Full State and field 3 is State.
    EXPECT_EQ(getField(a, areas.rows.front(), 0), Value::text("201"));
    EXPECT_EQ(getField(a, areas.rows.front(), 2), Value::text("New Jersey"));
    EXPECT_EQ(getField(a, areas.rows.back(), 0), Value::text("919"));
    EXPECT_EQ(getField(a, areas.rows.back(), 3), Value::text("NC"));

    const TableImage customers = readTable(sampleDir() / "CUSTOMER.DB");
    const auto& c = customers.schema;
    // CustNo is the + counter and runs 1, 2, 3 … in row order with no gaps in this sample.
    for (std::size_t i = 0; i < customers.rows.size(); ++i)
        EXPECT_EQ(getField(c, customers.rows[i], 0), Value::integer(static_cast<int>(i) + 1));
    EXPECT_EQ(getField(c, customers.rows[0], 1), Value::text("Luke"));
    EXPECT_EQ(getField(c, customers.rows[0], 3), Value::text("luke@fun.com"));
    EXPECT_EQ(getField(c, customers.rows[0], 9), Value::integer(728691));  // 1996-02-02
    EXPECT_EQ(c.autoIncrement, 44u);  // more than the highest number present: kept as the engine left it
}

// Each record keeps the first bytes of its memo in the leader; the memo read from the .mb must begin with
// exactly those bytes, which checks the pointers, the shared blocks and the lengths together.
TEST(SampleValues, MemosBeginWithTheLeadersTheEngineWrote)
{
    const std::string db = readBytes(sampleDir() / "HERCULES.DB");
    const TableImage t = readTable(sampleDir() / "HERCULES.DB");
    // Record size and header size are little-endian shorts at 0 and 2, and byte 5 gives the block
    // size in KiB.
    const int recordSize = u16(db, 0), headerSize = u16(db, 2), blockSize = db[5] * 1024;
    std::size_t row = 0, fromMbFile = 0;
    // Walks the blocks in file order, numbered from 1, until a whole block would run past the end
    // of the file; rows are matched to records in that same order, and rows.at throws if the file
    // holds more records than the image.
    for (int block = 1; headerSize + block * blockSize <= static_cast<int>(db.size()); ++block) {
        const std::size_t at = headerSize + (block - 1) * blockSize;
        // The signed short at +4 holds the offset of the block's last record, so dividing by the
        // record size and adding 1 gives the count: 2*recordSize gives 3 records, and -recordSize
        // gives 0.
        const int records = static_cast<std::int16_t>(u16(db, at + 4)) / recordSize + 1;
        for (int r = 0; r < records; ++r, ++row) {
            // Records start after the block's 6-byte head; TEMPLATE (A80) fills the first 80
            // bytes, so the HTML memo field starts at +80 with its 100-byte leader, and the memo's
            // length is the u32 that sits 104 bytes into that field.
            const std::string leader = db.substr(at + 6 + r * recordSize + 80, 100);
            const std::uint32_t length = u32(db, at + 6 + r * recordSize + 80 + 104);
            const std::string memo = getField(t.schema, t.rows.at(row), 1).asText();
            ASSERT_EQ(memo.size(), length);
            // The leader holds at most 100 bytes, so only that much is compared; a memo of 30
            // bytes must equal the first 30 bytes of its leader.
            EXPECT_EQ(memo.substr(0, 100), leader.substr(0, std::min<std::size_t>(100, length)));
            // Memos longer than their leader must come from the .MB file, and requiring more than
            // five of them makes sure that path is actually exercised.
            fromMbFile += length > 100;
        }
    }
    EXPECT_EQ(row, t.rows.size());
    EXPECT_GT(fromMbFile, 5u);
}

// One row per label: "Null-Werte" holds zeros, "Zweite Zeile" negative values, and so on.
TEST(SampleValues, OneFieldOfEveryType)
{
    const auto path = fixturesDir() / "TypSammlung.DB";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "the shared fixtures are not here";
    const TableImage t = readTable(path);
    const auto& s = t.schema;
    // Finds a row by the label in field 0 and throws when no row has it, so a missing label fails
    // the test instead of returning a dangling reference.
    auto row = [&](const std::string& label) -> const Row& {
        for (const auto& r : t.rows)
            if (getField(s, r, 0).asText() == label)
                return r;
        throw std::runtime_error("no row " + label);
    };
    const Row& zeros = row("Null-Werte");
    // Fields 1 to 5 are the numeric types (N, $, S, I, #), and all of them read 0 as a double in
    // the zero row.
    for (int f : {1, 2, 3, 4, 5})
        EXPECT_EQ(getField(s, zeros, f).asDouble(), 0.0) << s.fields[f].name;
    // Date, time, timestamp, memo, logical, binary and bytes fields are NULL in this row; field
    // 11, the + counter, is not in the list.
    for (int f : {6, 7, 8, 9, 10, 12, 13})
        EXPECT_TRUE(getField(s, zeros, f).isNull()) << s.fields[f].name;

    const Row& negative = row("Zweite Zeile");
    for (int f : {1, 2, 3, 4, 5})
        EXPECT_EQ(getField(s, negative, f).asDouble(), -40.0) << s.fields[f].name;
    EXPECT_EQ(getField(s, negative, 6), Value::integer(730006));  // 1999-09-09
    EXPECT_EQ(getField(s, negative, 10), Value::boolean(true));
    EXPECT_EQ(getField(s, negative, 11), Value::integer(2));

    const Row& fifth = row("Fünfter Datensatz");
    // Field 5 is the BCD:#6 field, which carries six decimals.
    EXPECT_EQ(getField(s, fifth, 5), Value::real(13.123457));
    EXPECT_EQ(getField(s, fifth, 7), Value::integer(4212000));  // 01:10:12
    EXPECT_EQ(getField(s, fifth, 9), Value::text("Dies ist eine Memo im 'Fünften Datensat'"));
    EXPECT_EQ(getField(s, row("Erste Zeile"), 10), Value::boolean(false));
    EXPECT_EQ(getField(s, row("AAA Irgendein Text"), 8), Value::real(62135722800000.0));  // 1970-01-01 11:00
    EXPECT_EQ(s.autoIncrement, 5u);
}

// The writer reproduces the engine's own data files byte for byte where it has nothing to choose.
TEST(SampleValues, DataFilesComeOutAsTheEngineWroteThem)
{
    TempDir dir;
    // For CUSTOMER both the .DB and its .MB memo file must come out identical to the engine's.
    for (const std::string name : {"CUSTOMER"}) {
        const auto written = writeTable(readTable(sampleDir() / (name + ".DB")), dir / (name + ".DB"));
        EXPECT_EQ(readBytes(dir / (name + ".DB")), readBytes(sampleDir() / (name + ".DB")));
        EXPECT_EQ(readBytes(dir / (name + ".MB")), readBytes(sampleDir() / (name + ".MB")));
    }
    const auto typ = fixturesDir() / "TypSammlung.DB";
    // TypSammlung is checked only when the fixtures are present, and only its .DB is compared.
    if (std::filesystem::exists(typ)) {
        writeTable(readTable(typ), dir / "TypSammlung.DB");
        EXPECT_EQ(readBytes(dir / "TypSammlung.DB"), readBytes(typ));
    }
}

TEST(SampleValues, TheRecordCountInTheHeaderIsNotTrusted)
{
    TempDir dir;
    // Both files of the table are copied, and the .DB is then patched in the copy only.
    for (const char* ext : {".DB", ".PX"})
        std::filesystem::copy_file(sampleDir() / (std::string("AREACODE") + ext), dir / (std::string("AREACODE") + ext));
    std::string db = readBytes(dir / "AREACODE.DB");
    // Bytes 6..9 hold the record count as a little-endian u32; a count of none, a wrong count and
    // the largest possible count must all still read back as the 135 rows found in the blocks.
    for (std::uint32_t claimed : {0u, 7u, 0xFFFFFFFFu}) {
        for (int i = 0; i < 4; ++i)
            db[6 + i] = static_cast<char>((claimed >> (8 * i)) & 0xFF);
        writeBytes(dir / "AREACODE.DB", db);
        EXPECT_EQ(readTable(dir / "AREACODE.DB").rows.size(), 135u) << claimed;
    }
}

// Tables before 4.0 have no block at 0x58..0x77: their field list starts at 0x58 and they name no code
// page. The same table in that older layout reads the same and goes round through our writer.
TEST(SampleValues, AnOlderLayoutReadsTheSame)
{
    TempDir dir;
    std::string db = readBytes(sampleDir() / "AREACODE.DB");
    // Only the first 2048 bytes are reshaped, and the data blocks after them are appended
    // unchanged.
    std::string header = db.substr(0, 2048);
    // Removing the 0x20 bytes at 0x58 moves the field list up to 0x58, and appending as many zeros
    // keeps the header at 2048 bytes, so every data block stays at its offset.
    header.erase(0x58, 0x20);
    header.append(0x20, '\0');
    // Byte 0x39 is the version the reader reports; the test expects 3 below, and the .PX gets the
    // same byte.
    header[0x39] = 3;
    header.replace(0x25, 4, std::string(4, '\0'));
    writeBytes(dir / "OLD.DB", header + db.substr(2048));
    std::string px = readBytes(sampleDir() / "AREACODE.PX");
    px[0x39] = 3;
    writeBytes(dir / "OLD.PX", px);

    const TableImage original = readTable(sampleDir() / "AREACODE.DB");
    const TableImage old = readTable(dir / "OLD.DB");
    EXPECT_EQ(old.schema.version, 3);
    EXPECT_EQ(fieldList(old.schema), fieldList(original.schema));
    EXPECT_TRUE(sameRows(original, old));

    writeTable(old, dir / "COPY.DB");
    const std::string copy = readBytes(dir / "COPY.DB");
    // The writer keeps the older version instead of raising it.
    EXPECT_EQ(copy[0x39], 3);
    // The copy keeps the older layout: the 0x100 bytes from 0x58 equal those of the shifted
    // header.
    EXPECT_TRUE(copy.substr(0x58, 0x100) == header.substr(0x58, 0x100));
    EXPECT_TRUE(sameRows(original, readTable(dir / "COPY.DB")));
}
