#include "PxlibProgram.h"
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockChain.h"
#include "paradox/DataBlocks.h"
#include "paradox/Encoding.h"
#include "paradox/Encryption.h"
#include "paradox/PagedFile.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

using namespace paradox;
using namespace paradox::test;
namespace fs = std::filesystem;

namespace {

// An unkeyed table of change rows, so that the chain may change without a primary index to follow it.
TableImage unkeyedChangeRows(std::uint32_t key, int count)
{
    TableImage image;
    image.schema = changeRowSchema();
    image.schema.keyFieldCount = 0;
    image.schema.encryptionKey = key;
    image.rows = changeRows(image.schema, count);
    return image;
}

// Counts the read guards `file` holds, walks on other threads reading the count.
void countGuards(PagedFile& file, std::atomic<int>& holds)
{
    file.setDiskReadGuard([&holds] {
        ++holds;
        return std::shared_ptr<void>(new int(0), [&holds](void* p) {
            delete static_cast<int*>(p);
            --holds;
        });
    });
}

// Puts the patches on disk plainly, as the durable layer would.
void apply(const std::vector<FilePatch>& patches)
{
    for (const auto& patch : patches) {
        {
            std::fstream out(patch.file, std::ios::binary | std::ios::in | std::ios::out);
            ASSERT_TRUE(out) << patch.file;
            for (const auto& w : patch.writes) {
                const std::string written = w.joined();
                out.seekp(static_cast<std::streamoff>(w.offset));
                out.write(written.data(), static_cast<std::streamsize>(written.size()));
            }
            ASSERT_TRUE(out) << patch.file;
        }
        fs::resize_file(patch.file, patch.newSize);
    }
}

struct Block {
    int next = 0, prev = 0;
    std::vector<std::string> records;
};

Block parse(PagedFile& f, int number)
{
    const auto bytes = f.block(number);
    const DataBlockHeader h = parseDataBlockHeader(bytes->data(), f.header(), number, "test");
    Block b{h.next, h.prev, {}};
    for (int i = 0; i < h.count; ++i)
        b.records.push_back(bytes->substr(kBlockHeaderSize + static_cast<std::size_t>(i) * f.header().recordSize,
                                          f.header().recordSize));
    return b;
}

void put(PagedFile& f, int number, const Block& b)
{
    std::string bytes(static_cast<std::size_t>(f.header().blockSize), '\0');
    encoding::putLe16(bytes.data(), static_cast<std::uint16_t>(b.next));
    encoding::putLe16(bytes.data() + 2, static_cast<std::uint16_t>(b.prev));
    encoding::putLe16(bytes.data() + 4, static_cast<std::uint16_t>((static_cast<int>(b.records.size()) - 1) * f.header().recordSize));
    for (std::size_t i = 0; i < b.records.size(); ++i)
        bytes.replace(kBlockHeaderSize + i * f.header().recordSize, b.records[i].size(), b.records[i]);
    f.writeBlock(number, std::move(bytes));
}

// The chain's owner's work: unlinks a block in the middle of the chain and frees it.
void unlinkAndFree(PagedFile& f, int number)
{
    const Block b = parse(f, number);
    Block before = parse(f, b.prev), after = parse(f, b.next);
    before.next = b.next;
    after.prev = b.prev;
    put(f, b.prev, before);
    put(f, b.next, after);
    f.header().numRecords -= static_cast<std::uint32_t>(b.records.size());
    f.freeBlock(number);
}

// ... and links a block holding `records` at the chain's end.
void appendBlock(PagedFile& f, int number, std::vector<std::string> records)
{
    const int last = f.header().lastBlock;
    Block tail = parse(f, last);
    tail.next = number;
    put(f, last, tail);
    f.header().numRecords += static_cast<std::uint32_t>(records.size());
    put(f, number, {0, last, std::move(records)});
    f.header().lastBlock = number;
}

// The changes of a job, made as the chain's owner makes them, on a file of at least six full blocks, and
// the same changes to `model`, its rows in chain order. Returns the block the file grew by.
int changeLikeAJob(PagedFile& f, std::vector<Row>& model)
{
    const int blocks = f.header().fileBlocks;
    const int perBlock = recordsPerBlock(f.header().blockSize, f.header().recordSize);
    EXPECT_EQ(model.size(), static_cast<std::size_t>(blocks * perBlock)) << "full blocks";
    EXPECT_GE(blocks, 6);
    EXPECT_EQ(f.header().lastBlock, blocks);

    // In place: the first record of block 2 becomes a copy of the fourth of block 1.
    Block second = parse(f, 2);
    second.records[0] = parse(f, 1).records[3];
    put(f, 2, second);
    model[perBlock] = model[3];

    // Freed, then handed out again before the file grows, and linked at the end with two records.
    unlinkAndFree(f, 4);
    model.erase(model.begin() + 3 * perBlock, model.begin() + 4 * perBlock);
    EXPECT_EQ(f.allocateBlock(), 4);
    EXPECT_EQ(f.header().fileBlocks, blocks);
    appendBlock(f, 4, {parse(f, 1).records[0], parse(f, 1).records[1]});
    model.push_back(model[0]);
    model.push_back(model[1]);

    // A new block after the last, then another freed block that stays free.
    const int grown = f.allocateBlock();
    EXPECT_EQ(grown, blocks + 1);
    appendBlock(f, grown, {parse(f, 2).records[1]});
    model.push_back(model[perBlock + 1]);
    unlinkAndFree(f, 6);
    model.erase(model.begin() + 4 * perBlock, model.begin() + 5 * perBlock);  // where block 6 stood
    return grown;
}

} // namespace

TEST(PagedFile, ChangesAllocatesAndFreesBlocksAndCommitsThemAsAReaderOfWholeTablesExpects)
{
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        SCOPED_TRACE(key ? "protected" : "plain");
        TempDir dir;
        const fs::path db = dir / "merge.db";
        const TableImage image = unkeyedChangeRows(key, 40);
        writeTable(image, db);
        std::vector<Row> model = readTable(db, {key}).rows;
        BlockCache cache(std::size_t{1} << 20);
        PagedFile f(db, cache);
        EXPECT_EQ(cache.misses(), 0u) << "opening reads no block";
        const int blocks = f.header().fileBlocks;
        const std::string secondBefore(f.blockOnce(2));  // read past the cache, ahead of the changes
        const int grown = changeLikeAJob(f, model);
        EXPECT_EQ(parse(f, 2).records[0], parse(f, 1).records[3]) << "reads see the changes";
        EXPECT_EQ(f.blockOnce(2), *f.block(2)) << "so do reads past the cache";
        EXPECT_NE(f.blockOnce(2), secondBefore);

        const auto patches = f.patches();
        ASSERT_EQ(patches.size(), 1u);
        apply(patches);
        f.committed();

        TableImage expected;
        expected.rows = model;
        EXPECT_TRUE(sameRows(readTable(db, {key}), expected));
        const std::string disk = readBytes(db);
        const int headerSize = f.header().headerSize, blockSize = f.header().blockSize;
        EXPECT_EQ(disk.size(), static_cast<std::size_t>(headerSize + (blocks + 1) * blockSize));
        EXPECT_EQ(u16(disk, 0x0C), blocks + 1);  // file blocks
        EXPECT_EQ(u16(disk, 0x0A), blocks);      // in use: all but the free one
        EXPECT_EQ(u16(disk, 0x4D), 6);           // the free list
        EXPECT_EQ(u16(disk, 0x10), grown);       // the last block

        // The committed blocks are the cached ones; the file's blocks agree with them.
        const auto misses = cache.misses();
        EXPECT_EQ(parse(f, 2).records[0], parse(f, 1).records[3]);
        EXPECT_EQ(cache.misses(), misses) << "both were cached, block 2 anew by the commit";
        PagedFile again(db);
        EXPECT_EQ(*again.block(grown), *f.block(grown));
        for (const int n : {2, grown})
            EXPECT_EQ(f.blockOnce(n), *f.block(n)) << "past the cache, block " << n << " is the committed one";
        // The free list is on disk: it hands block 6 out before the file grows.
        EXPECT_EQ(again.allocateBlock(), 6);
        EXPECT_EQ(again.allocateBlock(), blocks + 2);
    }
}

TEST(PagedFile, DiscardDropsEveryChangeTheHeadersIncluded)
{
    TempDir dir;
    const fs::path db = dir / "merge.db";
    writeTable(unkeyedChangeRows(0, 40), db);
    const std::string before = readBytes(db);
    BlockCache cache;
    PagedFile f(db, cache);
    const std::string first = *f.block(1);
    EXPECT_TRUE(f.patches().empty()) << "nothing changed";

    f.freeBlock(3);
    const std::size_t cached = cache.bytes();
    f.writeBlock(1, std::string(first.size(), 'x'));
    EXPECT_EQ(cache.bytes(), cached - first.size()) << "the block as the file holds it leaves the cache";
    f.allocateBlock();
    f.allocateBlock();
    f.header().numRecords = 7;
    f.discard();

    EXPECT_EQ(*f.block(1), first);
    EXPECT_EQ(f.header().fileBlocks, u16(before, 0x0C));
    EXPECT_EQ(f.header().firstFreeBlock, 0);
    EXPECT_TRUE(f.patches().empty());
    EXPECT_THROW(f.block(u16(before, 0x0C) + 1), FormatError) << "the grown block is gone";
    EXPECT_EQ(readBytes(db), before);
}

TEST(PagedFile, BadBlockNumbersSizesAndFreeListsAreRefused)
{
    TempDir dir;
    const fs::path db = dir / "merge.db";
    writeTable(unkeyedChangeRows(0, 40), db);
    const std::string bytes = readBytes(db);
    const int blocks = u16(bytes, 0x0C);
    {
        PagedFile f(db);
        EXPECT_THROW(f.block(0), FormatError);
        EXPECT_THROW(f.block(blocks + 1), FormatError);
        EXPECT_THROW(f.writeBlock(blocks + 1, std::string(f.header().blockSize, '\0')), FormatError);
        EXPECT_THROW(f.writeBlock(1, "short"), std::invalid_argument);
        f.freeBlock(2);
        EXPECT_THROW(f.freeBlock(2), std::logic_error);
    }
    // A free list whose head holds records, or lies outside the file: nothing is handed out.
    for (const int head : {2, blocks + 5}) {
        std::string damaged = bytes;
        encoding::putLe16(damaged.data() + 0x4D, static_cast<std::uint16_t>(head));
        writeBytes(db, damaged);
        PagedFile f(db);
        EXPECT_THROW(f.allocateBlock(), FormatError) << head;
        EXPECT_EQ(f.header().fileBlocks, blocks);
    }
    // A file cut short inside the part of a block the header claims.
    const std::size_t lastBlockAt = u16(bytes, 2) + static_cast<std::size_t>(blocks - 1) * bytes[5] * 1024;
    writeBytes(db, bytes.substr(0, lastBlockAt + 10));
    BlockCache::process().forget(db.string());  // as every fresh reading of a table does: its file changed
    PagedFile cut(db);
    EXPECT_THROW(cut.block(blocks), FormatError);
    writeBytes(db, bytes.substr(0, 0x40));
    EXPECT_THROW(PagedFile{db}, FormatError);
}

TEST(PagedFile, PxlibReadsATableChangedBlockByBlockWithAFreeBlockInIt)
{
    if (!havePxlib())
        GTEST_SKIP() << "pxlib is not installed";
    TempDir dir;
    TableImage image;
    image.schema.fields = {{"Name", FieldType::Alpha, 200}, {"Id", FieldType::Long, 0}};
    image.schema.headerSize = requiredHeaderSize(image.schema);
    for (int i = 0; i < 60; ++i) {
        Row r = emptyRow(image.schema);
        setField(image.schema, r, 0, Value::text("row " + std::to_string(i)));
        setField(image.schema, r, 1, Value::integer(i * 11));
        image.rows.push_back(std::move(r));
    }
    writeTable(image, dir / "paged.db");
    std::vector<Row> model = readTable(dir / "paged.db").rows;
    PagedFile f(dir / "paged.db");
    changeLikeAJob(f, model);
    apply(f.patches());

    // What pxlib reads of the same rows written whole.
    TableImage whole{image.schema, model, {}};
    writeTable(whole, dir / "whole.db");
    const std::string expected = runPxlib("read '" + (dir / "whole.db").string() + "'");
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), static_cast<long>(model.size())) << expected;
    EXPECT_EQ(runPxlib("read '" + (dir / "paged.db").string() + "'"), expected);
}

// Block 1 is never on the free list, as the format has it: freed, it is an empty block no chain names, and
// a new block is never block 1.
TEST(PagedFile, BlockOneIsNeverFree)
{
    TempDir dir;
    const fs::path db = dir / "merge.db";
    writeTable(unkeyedChangeRows(0, 40), db);
    PagedFile f(db);
    const int blocks = f.header().fileBlocks;
    ASSERT_GT(blocks, 2);
    f.freeBlock(1);
    EXPECT_EQ(f.header().firstFreeBlock, 0);
    EXPECT_LT(static_cast<std::int16_t>(encoding::le16(f.block(1)->data() + 4)), 0) << "marked empty";
    f.freeBlock(2);
    EXPECT_EQ(f.header().firstFreeBlock, 2);
    EXPECT_EQ(f.allocateBlock(), 2);
    EXPECT_EQ(f.allocateBlock(), blocks + 1);
}

TEST(PagedFile, AWalkPastTheCacheHoldsTheReadGuardFromItsFirstBlockUntilItEndsOrFails)
{
    TempDir dir;
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        const fs::path db = dir / (key ? "protected.db" : "plain.db");
        const int rows = 400;  // more blocks than one window of a protected file
        writeTable(unkeyedChangeRows(key, rows), db);
        std::atomic<int> holds{0};
        BlockCache cache;
        PagedFile file(db, cache);
        countGuards(file, holds);
        BlockChain chain(file, db.string(), 0);
        ASSERT_EQ(holds, 0);
        int seen = 0;
        chain.forEachRecord([&](const char*, int) {
            EXPECT_EQ(holds, 1) << "record " << seen;  // held through the walk, once
            ++seen;
        });
        EXPECT_EQ(seen, rows);
        EXPECT_EQ(holds, 0) << "let go when the walk ends";
        seen = 0;
        EXPECT_THROW(chain.forEachRecord([&](const char*, int) {
            if (++seen == rows / 2)
                throw std::runtime_error("stopped");
        }),
                     std::runtime_error);
        EXPECT_EQ(holds, 0) << "let go when the walk fails";
    }
}

// A walk split among threads reads the file's blocks on each (decrypted where the file is protected),
// while the walk's own thread holds the read guard from before the first read until all are through;
// a file with changes not committed is walked on one thread, which sees them.
TEST(PagedFile, AWalkSplitAmongThreadsReadsUnderTheGuardTheWalkOnOneThreadHolds)
{
    TempDir dir;
    for (const std::uint32_t key : {0u, passwordChecksum("secret")}) {
        SCOPED_TRACE(key ? "protected" : "plain");
        const fs::path db = dir / (key ? "protected.db" : "plain.db");
        writeTable(unkeyedChangeRows(key, 3000), db);
        std::atomic<int> holds{0};
        BlockCache cache;
        PagedFile file(db, cache);
        countGuards(file, holds);
        BlockChain chain(file, db.string(), 0);
        ASSERT_GE(chain.blocks(), 4 * BlockChain::kBlocksPerPart);
        std::vector<std::string> expected;
        chain.forEachRecord([&](const char* record, int) { expected.emplace_back(record, file.header().recordSize); });

        std::vector<std::string> seen(chain.size());
        std::atomic<int> unguarded{0};
        chain.forEachRecordSplit(4, [&](std::size_t position, const char* record, int) {
            if (holds != 1)
                ++unguarded;
            seen[position].assign(record, static_cast<std::size_t>(file.header().recordSize));
        });
        EXPECT_EQ(unguarded, 0);
        EXPECT_TRUE(seen == expected);
        EXPECT_EQ(holds, 0) << "let go when the walk ends";

        // A changed block: the walk stays on this thread, and reads the change.
        std::string first = *file.block(file.header().firstBlock);
        first[kBlockHeaderSize] ^= 1;
        file.writeBlock(file.header().firstBlock, first);
        EXPECT_EQ(file.sideReader(), nullptr);
        std::set<std::thread::id> threads;
        std::string firstSeen;
        chain.forEachRecordSplit(4, [&](std::size_t position, const char* record, int) {
            threads.insert(std::this_thread::get_id());
            if (position == 0)
                firstSeen.assign(record, static_cast<std::size_t>(file.header().recordSize));
        });
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(firstSeen, first.substr(kBlockHeaderSize, static_cast<std::size_t>(file.header().recordSize)));
    }
}

// A record overwritten in a block changed already goes into that block where it is; a block a reader or
// a commit's patches still hold keeps what they saw, and the record goes into a copy.
TEST(PagedFile, ARecordOverwrittenInAChangedBlockTakesItsPlaceUnlessSomeoneHoldsTheBlock)
{
    TempDir dir;
    TableImage image;
    image.schema.fields = {{"Id", FieldType::Long, 0}, {"Name", FieldType::Alpha, 60}};
    for (int i = 0; i < 40; ++i) {
        Row r = emptyRow(image.schema);
        setField(image.schema, r, 0, Value::integer(i));
        setField(image.schema, r, 1, Value::text("row " + std::to_string(i)));
        image.rows.push_back(r);
    }
    const fs::path db = dir / "rows.db";
    writeTable(image, db);
    PagedFile file(db);
    BlockChain chain(file, db.string(), 0);
    const std::size_t size = static_cast<std::size_t>(file.header().recordSize);
    // Records the table does not hold.
    const auto recordOf = [&](int i) {
        Row r = emptyRow(image.schema);
        setField(image.schema, r, 0, Value::integer(1000 + i));
        setField(image.schema, r, 1, Value::text("new " + std::to_string(i)));
        return r.record;
    };
    const auto at = [&](std::size_t p) { return std::string(chain.record(p).data, size); };

    chain.overwrite(0, recordOf(5));  // the block is copied into the overlay
    const auto changed = chain.record(0).block.get();
    chain.overwrite(1, recordOf(6));  // and takes the next record where it is
    EXPECT_EQ(chain.record(1).block.get(), changed);
    EXPECT_EQ(at(0), recordOf(5));
    EXPECT_EQ(at(1), recordOf(6));

    {
        const BlockChain::Record held = chain.record(1);
        chain.overwrite(1, recordOf(7));
        EXPECT_EQ(std::string(held.data, size), recordOf(6));  // the reader's block is as it saw it
        EXPECT_NE(chain.record(1).block.get(), held.block.get());
        EXPECT_EQ(at(1), recordOf(7));
    }
    {
        const std::vector<FilePatch> patches = file.patches();
        chain.overwrite(1, recordOf(8));
        std::string committed;
        for (const FilePatch& p : patches)
            for (const FileWrite& w : p.writes)
                committed += w.joined();
        EXPECT_NE(committed.find(recordOf(7)), std::string::npos);  // the patches keep the record they took
        EXPECT_EQ(committed.find(recordOf(8)), std::string::npos);
    }
    apply(file.patches());
    file.committed();
    chain.overwrite(2, recordOf(9));  // committed blocks are the cache's: copied again
    EXPECT_EQ(at(2), recordOf(9));
    const TableImage read = readTable(db);
    EXPECT_EQ(read.rows[1].record, recordOf(8));
    EXPECT_EQ(read.rows[2].record, image.rows[2].record);
}
