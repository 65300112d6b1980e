/*
 * Shared helpers for the format tests: whole-file byte reads and writes, folder locations taken
 * from build-time macros, two schemas built in code plus a generator of change rows, and a
 * comparison of row images. The raw decoders (u16, u32, indexShort) feed rawChain and treeLeaves,
 * which walk block chains and index trees straight from the file bytes, independent of the
 * library's reader. expectEveryTreeBlockOnTheChain combines the chain walk with the header's free
 * list and counts to check how a tree file is laid out.
 */
#include "TestTables.h"

#include "paradox/Header.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace paradox::test {

// Reads the whole file in binary mode; an empty file gives an empty string, and a file that cannot
// be opened throws runtime_error.
std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Truncates any earlier content; the stream is checked only after the write, so a failure to open
// or to write throws the same error.
void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path sampleDir()
{
    // PARADOX_TEST_DIR must be defined by the build.
    return std::filesystem::path(PARADOX_TEST_DIR) / "data";
}

std::filesystem::path fixturesDir()
{
    return FIXTURES_DIR;
}

TableSchema changeRowSchema()
{
    TableSchema s;
    s.fields = {{"DateGMT", FieldType::Date, 0},  {"Time", FieldType::Time, 0},    {"Who", FieldType::Alpha, 3},
                {"FieldName", FieldType::Alpha, 20}, {"To", FieldType::Alpha, 255}, {"DB", FieldType::Alpha, 8},
                {"Memo", FieldType::Memo, 40},     {"Source", FieldType::Short, 0}, {"Recno", FieldType::Alpha, 22},
                {"Database", FieldType::Short, 0}, {"Action", FieldType::Short, 0}};
    // The first three fields, DateGMT, Time and Who, form the key.
    s.keyFieldCount = 3;
    // Block size and header size both depend on the finished field list, so they must be set after
    // the fields.
    s.blockSize = chooseBlockSize(s.recordSize());
    s.headerSize = requiredHeaderSize(s);
    return s;
}

std::vector<Row> changeRows(const TableSchema& s, int count)
{
    std::vector<Row> rows;
    rows.reserve(count);
    static const char* const who[] = {"ABC", "JK", "ZZ"};
    for (int n = 0; n < count; ++n) {
        // Multiplying by 7919 modulo count permutes 0..count-1 whenever count shares no factor
        // with 7919; with count 5, n = 0..4 gives i = 0, 4, 3, 2, 1. The long long keeps n*7919
        // from overflowing int.
        const int i = static_cast<int>((static_cast<long long>(n) * 7919) % count);  // scrambled, all distinct
        Row r = emptyRow(s);
        // Each i gets its own (date, time) pair, so keys never repeat: i = 3001 gives day 738001
        // and time 1007.
        setField(s, r, 0, Value::integer(738000 + i / 3000));
        setField(s, r, 1, Value::integer((i % 3000) * 1000 + 7));
        setField(s, r, 2, Value::text(who[i % 3]));
        setField(s, r, 3, Value::text("Field" + std::to_string(i % 50)));
        setField(s, r, 4, Value::text("new value " + std::to_string(i) + " für Größe"));
        setField(s, r, 5, Value::text("DB" + std::to_string(i % 4)));
        std::string memo;
        switch (i % 5) {
        case 0: break;                                                // NULL
        case 1: memo = "short " + std::to_string(i); break;          // fits the leader
        case 2: memo = std::string(41 + i % 200, 'm'); break;        // shared block
        case 3: memo = "Notiz " + std::string(2000, 'x') + std::to_string(i); break;  // around the threshold
        default: memo = std::string(300, static_cast<char>('a' + i % 26)); break;
        }
        // Overrides whatever the switch chose, whatever i % 5 is.
        if (i % 97 == 0)
            memo = std::string(5000 + i % 7000, 'L');  // a block of its own
        // An empty memo is stored as a default Value, that is NULL, not as empty text.
        setField(s, r, 6, memo.empty() ? Value() : Value::text(memo));
        setField(s, r, 7, Value::integer(i % 3 - 1));
        setField(s, r, 8, Value::text("R" + std::to_string(1000000 + i)));
        setField(s, r, 9, Value::integer(i % 15));
        setField(s, r, 10, Value::integer(i % 4));
        rows.push_back(std::move(r));
    }
    return rows;
}

TableSchema contactSchema()
{
    TableSchema s;
    // Size defaults to 0 for types given without one.
    auto add = [&](const std::string& name, FieldType type, int size = 0) { s.fields.push_back({name, type, size}); };
    // Both bounds are inclusive: ("Phone", 1, 8) adds Phone1 through Phone8.
    auto addRange = [&](const std::string& base, int from, int to, FieldType type, int size = 0) {
        for (int i = from; i <= to; ++i)
            add(base + std::to_string(i), type, size);
    };
    add("Recno", FieldType::Alpha, 21);
    add("DB", FieldType::Alpha, 8);
    add("FirstName", FieldType::Alpha, 30);
    add("LastName", FieldType::Alpha, 30);
    add("Dear", FieldType::Alpha, 30);
    add("Salut", FieldType::Alpha, 30);
    add("Honor", FieldType::Alpha, 10);
    add("Title", FieldType::Alpha, 40);
    add("Company", FieldType::Alpha, 40);
    add("Addr1", FieldType::Alpha, 40);
    add("Addr2", FieldType::Alpha, 40);
    add("City", FieldType::Alpha, 30);
    add("State", FieldType::Alpha, 20);
    add("Zip", FieldType::Alpha, 15);
    add("Country", FieldType::Alpha, 30);
    add("Assistant", FieldType::Alpha, 40);
    add("Memo", FieldType::Memo, 20);
    add("MailAddr", FieldType::Alpha, 255);
    add("SecondAddr", FieldType::Alpha, 255);
    add("LastLetterNo", FieldType::Long);
    addRange("Phone", 1, 8, FieldType::Alpha, 30);
    addRange("PhExt", 1, 8, FieldType::Alpha, 10);
    addRange("PhDesc", 1, 8, FieldType::Alpha, 20);
    addRange("Fax", 1, 2, FieldType::Alpha, 30);
    addRange("FaxExt", 1, 2, FieldType::Alpha, 10);
    addRange("EMail", 1, 8, FieldType::Alpha, 80);
    addRange("EMailExt", 1, 3, FieldType::Alpha, 20);
    addRange("User", 1, 16, FieldType::Alpha, 40);
    add("Category", FieldType::Alpha, 32);
    addRange("Date", 1, 16, FieldType::Date);
    addRange("Num", 1, 8, FieldType::Number);
    addRange("Money", 1, 8, FieldType::Currency);
    for (const char* name : {"DateChanged", "DateAdded", "DateLetter", "DateCall", "DateInCall", "DateMeet", "DateEMail",
                             "DateInEMail", "DateLabel", "DateEnvelope", "DateAttempt", "DateSale", "DateQuote", "DateFax"})
        add(name, FieldType::Date);
    add("TimeChanged", FieldType::Time);
    add("TimeAdded", FieldType::Time);
    add("LastLetterName", FieldType::Alpha, 40);
    for (const char* name : {"Who", "WhoAdded", "WhoChanged", "WhoCall", "WhoInCall", "WhoMeet", "WhoLetter", "WhoAttempt",
                             "WhoEMail", "WhoInEMail", "WhoLabel", "WhoEnvelope", "WhoFax", "WhoSale", "WhoQuote"})
        add(name, FieldType::Alpha, 3);
    add("Latitude", FieldType::Long);
    // Further fields of the contact manager that no routine here names, as a live table carries them.
    addRange("Custom", 1, 59, FieldType::Alpha, 10);
    s.keyFieldCount = 1;
    s.indexes = {{"LastFirst", {1, 3, 2}, false, false, false}};
    // As in changeRowSchema, block size and header size are derived only once all fields are in
    // place.
    s.blockSize = chooseBlockSize(s.recordSize());
    s.headerSize = requiredHeaderSize(s);
    return s;
}

// Compares only record bytes and blob texts, row by row in order; schemas and headers may differ.
bool sameRows(const TableImage& a, const TableImage& b)
{
    if (a.rows.size() != b.rows.size())
        return false;
    for (std::size_t i = 0; i < a.rows.size(); ++i)
        if (a.rows[i].record != b.rows[i].record || a.rows[i].blobs != b.rows[i].blobs)
            return false;
    return true;
}

int u16(const std::string& bytes, std::size_t at)
{
    // bytes.at throws out_of_range past the end; the bytes 0x34 0x12 give 0x1234.
    return static_cast<unsigned char>(bytes.at(at)) | (static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    // Two little-endian shorts, the low one first, give the u32.
    return static_cast<std::uint32_t>(u16(bytes, at)) | (static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16);
}

// Starts at the block number stored at 0x0E, follows each block's next link at its offset 0 until
// it reads 0, and checks the back link at +2 against the block visited before it (0 for the
// first). Block k lies at headerSize + (k-1)*blockSize.
std::vector<RawBlock> rawChain(const std::string& file)
{
    const int recordSize = u16(file, 0), headerSize = u16(file, 2), blockSize = file[5] * 1024;
    std::vector<RawBlock> chain;
    int previous = 0;
    for (int number = u16(file, 0x0E); number != 0;) {
        const std::size_t at = headerSize + static_cast<std::size_t>(number - 1) * blockSize;
        EXPECT_EQ(u16(file, at + 2), previous);
        RawBlock block{number, {}};
        const int count = static_cast<std::int16_t>(u16(file, at + 4)) / recordSize + 1;
        for (int r = 0; r < count; ++r)
            block.records.push_back(file.substr(at + 6 + r * recordSize, recordSize));
        chain.push_back(block);
        previous = number;
        number = u16(file, at);
    }
    return chain;
}

int indexShort(const std::string& entry, std::size_t at)
{
    // Reads big-endian and flips the top bit: 0x80 0x05 gives 0x8005 ^ 0x8000 = 5.
    return ((static_cast<unsigned char>(entry[at]) << 8) | static_cast<unsigned char>(entry[at + 1])) ^ 0x8000;
}

// Starts at the root block stored at 0x1E with the level count at 0x20; entries above level 1
// recurse into the child number stored right after the key (recordSize-6). The walk goes
// depth-first, left to right, so leaves come out in tree order, and a root of 0 gives none.
std::vector<std::string> treeLeaves(const std::string& file)
{
    const int recordSize = u16(file, 0), headerSize = u16(file, 2), blockSize = file[5] * 1024;
    std::vector<std::string> leaves;
    std::function<void(int, int)> visit = [&](int number, int level) {
        const std::size_t at = headerSize + static_cast<std::size_t>(number - 1) * blockSize;
        const int count = static_cast<std::int16_t>(u16(file, at + 4)) / recordSize + 1;
        for (int r = 0; r < count; ++r) {
            const std::string entry = file.substr(at + 6 + r * recordSize, recordSize);
            if (level == 1)
                leaves.push_back(entry);
            else
                visit(indexShort(entry, recordSize - 6), level - 1);
        }
    };
    if (u16(file, 0x1E) != 0)
        visit(u16(file, 0x1E), static_cast<unsigned char>(file[0x20]));
    return leaves;
}

void expectEveryTreeBlockOnTheChain(const std::string& file, const std::string& what)
{
    SCOPED_TRACE(what);
    const int fileBlocks = u16(file, 0x0C);
    const auto chain = rawChain(file);
    ASSERT_FALSE(chain.empty());
    std::set<int> onChain;
    std::uint32_t entries = 0;
    for (const auto& block : chain) {
        // Every block may appear on the chain only once.
        EXPECT_TRUE(onChain.insert(block.number).second) << "block " << block.number << " twice on the chain";
        entries += static_cast<std::uint32_t>(block.records.size());
    }
    // Blocks given up wait on the free list (from 0x4D through their `next`), marked empty, off the chain.
    const int recordSize = u16(file, 0), headerSize = u16(file, 2), blockSize = file[5] * 1024;
    std::set<int> freed;
    // Stops at 0, at a number past the file's block count, or at a block already seen, so even a
    // looping free list ends.
    for (int b = u16(file, 0x4D); b != 0 && b <= fileBlocks && freed.insert(b).second;) {
        const std::size_t at = headerSize + static_cast<std::size_t>(b - 1) * blockSize;
        // An empty block has fill -recordSize, which counts as 0 records.
        EXPECT_EQ(static_cast<std::int16_t>(u16(file, at + 4)), -recordSize) << "free block " << b << " holds entries";
        b = u16(file, at);
    }
    if (!freed.empty())  // a file written whole leaves the count of blocks in use at 0
        EXPECT_EQ(fileBlocks - u16(file, 0x0A), static_cast<int>(freed.size())) << "blocks in use";
    std::set<int> all;
    for (int b = 1; b <= fileBlocks; ++b)
        if (!freed.count(b))
            all.insert(b);
    // The chain and the free list together must cover every block of the file, with no block in
    // both.
    EXPECT_EQ(onChain, all);
    EXPECT_EQ(u16(file, 0x10), chain.back().number);  // the last block
    EXPECT_TRUE(onChain.count(u16(file, 0x1E))) << "the root is off the chain";
    // The header's u32 at 6 must equal the number of entries over the whole chain.
    EXPECT_EQ(u32(file, 6), entries);
}

} // namespace paradox::test
