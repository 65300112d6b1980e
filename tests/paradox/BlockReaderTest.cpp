#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockReader.h"
#include "paradox/DataBlocks.h"
#include "paradox/Encryption.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

using namespace paradox;
using namespace paradox::test;

namespace {

Header headerOf(const std::filesystem::path& db)
{
    return parseHeader(readBytes(db), db.string());
}

// Every record in chain order, as the whole-file walker reads them.
std::vector<std::string> walkedRecords(const std::filesystem::path& db)
{
    InputFile file(db);
    const Header h = headerOf(db);
    std::vector<std::string> records;
    walkDataBlocks(file, h, 0, db.string(), [&](const char* r) { records.emplace_back(r, h.recordSize); });
    return records;
}

std::vector<std::string> chainThrough(BlockReader& reader)
{
    std::vector<std::string> records;
    for (int n = reader.header().firstBlock; n != 0;) {
        const BlockReader::Block b = reader.block(n);
        for (int i = 0; i < b.count; ++i)
            records.emplace_back(b.record(i), b.recordSize);
        n = b.next;
    }
    return records;
}

} // namespace

TEST(BlockReader, GivesTheRecordsOfEachBlockOnDemandPlainOrProtectedAndReadsEachBlockOnce)
{
    TempDir dir;
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        TableImage image;
        image.schema = changeRowSchema();
        image.schema.encryptionKey = key;
        image.rows = changeRows(image.schema, 400);
        const auto db = dir / (key ? "protected.db" : "plain.db");
        writeTable(image, db);
        const Header h = headerOf(db);
        ASSERT_GT(h.fileBlocks, 3) << "a few blocks at least";

        BlockCache cache(std::size_t{1} << 20);
        BlockReader reader(db, h, cache);
        EXPECT_EQ(cache.misses(), 0u);  // opening reads no block
        const std::vector<std::string> expected = walkedRecords(db);
        EXPECT_EQ(chainThrough(reader), expected) << key;
        // A block not cached brings the blocks after it along in the same read.
        const std::uint64_t reads = cache.misses();
        EXPECT_GE(reads, 1u);
        EXPECT_LT(reads, static_cast<std::uint64_t>(h.fileBlocks));
        const std::uint64_t hitsBefore = cache.hits();
        EXPECT_EQ(chainThrough(reader), expected) << key;
        EXPECT_EQ(cache.misses(), reads);  // nothing read twice
        EXPECT_EQ(cache.hits() - hitsBefore, static_cast<std::uint64_t>(h.fileBlocks));

        // Read once through (an index build), the blocks are the same and none is kept in the cache.
        BlockCache untouched(std::size_t{1} << 20);
        BlockReader once(db, h, untouched);
        std::vector<std::string> walkedOnce;
        for (int n = h.firstBlock; n != 0;) {
            const BlockReader::Block b = once.blockOnce(n);
            EXPECT_EQ(*b.bytes, *reader.block(n).bytes) << "block " << n;
            for (int i = 0; i < b.count; ++i)
                walkedOnce.emplace_back(b.record(i), b.recordSize);
            n = b.next;
        }
        EXPECT_EQ(walkedOnce, expected) << key;
        EXPECT_EQ(untouched.bytes(), 0u);
        EXPECT_EQ(untouched.misses() + untouched.hits(), 0u);

        // A cache of two blocks reads the table all the same and never holds more.
        BlockCache small(2 * static_cast<std::size_t>(h.blockSize));
        BlockReader tight(db, h, small);
        EXPECT_EQ(chainThrough(tight), expected) << key;
        EXPECT_LE(small.bytes(), small.capacity());
    }
}

TEST(BlockReader, ABlockOutsideTheFileOrClaimingTooManyRecordsIsAFormatError)
{
    TempDir dir;
    TableImage image;
    image.schema = changeRowSchema();
    image.rows = changeRows(image.schema, 50);
    const auto db = dir / "t.db";
    writeTable(image, db);
    const Header h = headerOf(db);
    BlockCache cache;
    {
        BlockReader reader(db, h, cache);
        EXPECT_THROW(reader.block(0), FormatError);
        EXPECT_THROW(reader.block(reader.blocksInFile() + 1), FormatError);
        EXPECT_THROW(reader.blockOnce(reader.blocksInFile() + 1), FormatError);
    }
    std::string bytes = readBytes(db);
    const int tooMany = (recordsPerBlock(h.blockSize, h.recordSize)) * h.recordSize;  // one record past the last
    bytes[static_cast<std::size_t>(h.headerSize) + 4] = static_cast<char>(tooMany & 0xFF);
    bytes[static_cast<std::size_t>(h.headerSize) + 5] = static_cast<char>(tooMany >> 8);
    writeBytes(db, bytes);
    BlockCache fresh;
    BlockReader reader(db, h, fresh);
    for (const bool once : {false, true}) {
        try {
            once ? reader.blockOnce(1) : reader.block(1);
            ADD_FAILURE() << "an overfull block was read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("at most"), std::string::npos) << e.what();
        }
    }
}
