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

// A table of `rows` change rows, protected when `key` is not 0; its header.
Header writeChangeRows(const std::filesystem::path& db, std::uint32_t key, int rows)
{
    TableImage image;
    image.schema = changeRowSchema();
    image.schema.encryptionKey = key;
    image.rows = changeRows(image.schema, rows);
    writeTable(image, db);
    return headerOf(db);
}

} // namespace

TEST(BlockReader, GivesTheRecordsOfEachBlockOnDemandPlainOrProtectedAndReadsEachBlockOnce)
{
    TempDir dir;
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        const auto db = dir / (key ? "protected.db" : "plain.db");
        const Header h = writeChangeRows(db, key, 400);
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
            const BlockReader::BlockView b = once.blockOnce(n);
            EXPECT_EQ(b.bytes, *reader.block(n).bytes) << "block " << n;
            for (int i = 0; i < b.count; ++i)
                walkedOnce.emplace_back(b.record(i), b.recordSize);
            n = b.next;
        }
        EXPECT_EQ(walkedOnce, expected) << key;
        for (int n = h.fileBlocks; n >= 1; n -= 3)  // jumping about, as a keyed table's chain does
            EXPECT_EQ(once.blockOnce(n).bytes, *reader.block(n).bytes) << "block " << n << ", read jumping back";
        EXPECT_EQ(untouched.bytes(), 0u);
        EXPECT_EQ(untouched.misses() + untouched.hits(), 0u);

        // A cache of two blocks reads the table all the same and never holds more.
        BlockCache small(2 * static_cast<std::size_t>(h.blockSize));
        BlockReader tight(db, h, small);
        EXPECT_EQ(chainThrough(tight), expected) << key;
        EXPECT_LE(small.bytes(), small.capacity());
    }
}

// The size a block header gives past its first record: none for an empty block, whole records up to what
// the block holds, and anything else a format error that says what is wrong.
TEST(BlockReader, ABlockHeaderCountsWholeRecordsUpToWhatTheBlockHolds)
{
    Header h;
    h.blockSize = 2048;
    h.recordSize = 372;
    const int perBlock = recordsPerBlock(h.blockSize, h.recordSize);
    ASSERT_EQ(perBlock, 5);
    struct Case {
        int addDataSize;
        int count;            // -1: a format error
        const char* message;  // what the error says
    };
    for (const Case& c : {Case{-1, 0, ""}, Case{0, 1, ""}, Case{372, 2, ""}, Case{(perBlock - 1) * 372, perBlock, ""},
                          Case{perBlock * 372, -1, "at most 5"}, Case{371, -1, "extra bytes"},
                          Case{(perBlock - 1) * 372 + 1, -1, "extra bytes"}, Case{32767, -1, "extra bytes"}}) {
        char block[6] = {1, 0, 2, 0, static_cast<char>(c.addDataSize & 0xFF), static_cast<char>((c.addDataSize >> 8) & 0xFF)};
        SCOPED_TRACE(c.addDataSize);
        if (c.count >= 0) {
            const DataBlockHeader parsed = parseDataBlockHeader(block, h, 3, "t.db");
            EXPECT_EQ(parsed.count, c.count);
            EXPECT_EQ(parsed.next, 1);
            EXPECT_EQ(parsed.prev, 2);
            continue;
        }
        try {
            parseDataBlockHeader(block, h, 3, "t.db");
            ADD_FAILURE() << "a block of " << c.addDataSize << " extra bytes was taken";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("t.db: block 3"), std::string::npos) << e.what();
        }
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
            if (once)
                reader.blockOnce(1);
            else
                reader.block(1);
            ADD_FAILURE() << "an overfull block was read";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find("at most"), std::string::npos) << e.what();
        }
    }
}

TEST(BlockReader, ALastBlockCutShortReadsAsZerosPastTheFileUnlessItsRecordsAreCut)
{
    TempDir dir;
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        const auto db = dir / "t.db";
        const Header h = writeChangeRows(db, key, 397);
        const std::string whole = readBytes(db);
        const int last = h.lastBlock;
        ASSERT_EQ(last, h.fileBlocks) << "the chain ends at the file's end";
        ASSERT_GT(static_cast<std::size_t>(last) * h.blockSize, std::size_t{BlockReader::kReadAheadBytes})
            << "more than one read-ahead window, so that the last block is read into a window used before";
        const std::size_t lastAt = static_cast<std::size_t>(h.headerSize) + static_cast<std::size_t>(last - 1) * h.blockSize;
        BlockCache cache;
        const BlockReader::Block full = BlockReader(db, h, cache).block(last);
        ASSERT_LT(full.count, recordsPerBlock(h.blockSize, h.recordSize)) << "the blocks before hold records where it ends";
        const std::size_t recordsEnd = static_cast<std::size_t>(kBlockHeaderSize) + static_cast<std::size_t>(full.count) * h.recordSize;

        struct Case {
            std::size_t keep;  // bytes of the last block left in the file
            const char* error;  // nullptr: the block is read, the missing bytes as zeros
        };
        for (const Case& c : {Case{recordsEnd, nullptr}, Case{recordsEnd - 1, "cut off by the end of the file"},
                              Case{4, "is cut off"}}) {
            writeBytes(db, whole.substr(0, lastAt + c.keep));
            // Walked through a cache of two blocks, the last block is read into the buffer of a block that
            // left the cache: what that block held must not show past the file's end.
            enum Path { Alone, Walked, WalkedThroughASmallCache, Once };
            for (const Path path : {Alone, Walked, WalkedThroughASmallCache, Once}) {
                BlockCache fresh(path == WalkedThroughASmallCache ? 2 * static_cast<std::size_t>(h.blockSize)
                                                                  : BlockCache::kDefaultCapacity);
                BlockReader reader(db, h, fresh);
                const auto read = [&]() -> std::string {
                    if (path == Walked || path == WalkedThroughASmallCache)
                        // front to back: the blocks before come many to a read, up to the end
                        for (int n = 1; n < last; ++n) {
                            std::string plain = whole.substr(static_cast<std::size_t>(h.headerSize) +
                                                                 static_cast<std::size_t>(n - 1) * h.blockSize,
                                                             static_cast<std::size_t>(h.blockSize));
                            if (key != 0)
                                decryptBlock(plain.data(), plain.size(), key, n);
                            EXPECT_EQ(*reader.block(n).bytes, plain) << "block " << n;
                        }
                    if (path != Once)
                        return *reader.block(last).bytes;
                    reader.blockOnce(1);  // a window of other blocks first: nothing of it may show
                    return std::string(reader.blockOnce(last).bytes);
                };
                const char* pathName = path == Alone                      ? "cached"
                                       : path == Walked                   ? "walked"
                                       : path == WalkedThroughASmallCache ? "walked through a small cache"
                                                                          : "read once";
                const std::string what = std::string(pathName) + ", " + std::to_string(c.keep) + " bytes kept" +
                                         (key ? ", protected" : "");
                if (!c.error) {
                    // A plain block keeps its records and reads zeros past the file's end; a protected one
                    // is decrypted with zeros in place of the missing bytes, by either path alike.
                    std::string expected = full.bytes->substr(0, recordsEnd) + std::string(full.bytes->size() - recordsEnd, '\0');
                    if (key != 0) {
                        expected = whole.substr(lastAt, c.keep);
                        expected.resize(full.bytes->size(), '\0');
                        decryptBlock(expected.data(), expected.size(), key, last);
                    }
                    EXPECT_EQ(read(), expected) << what;
                    continue;
                }
                try {
                    read();
                    ADD_FAILURE() << what << ": a block cut off was read";
                } catch (const FormatError& e) {
                    EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << what << ": " << e.what();
                }
            }
        }
    }
}
