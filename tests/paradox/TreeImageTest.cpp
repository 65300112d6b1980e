// A tree file changed in place: random runs of data-block changes against the chain they come from, with
// three entries a tree block so that splits and frees reach every level, and what a small change writes.
#include "MemoryBlockStorage.h"
#include "PxlibProgram.h"
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockCache.h"
#include "paradox/BlockChain.h"
#include "paradox/Encryption.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/TableImage.h"
#include "paradox/TreeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <set>

using namespace paradox;
using namespace paradox::test;

namespace {

// Key A250 and Id I in blocks of 1 KiB: four records a data block, three entries a tree block.
constexpr int kKey = 250;

TableSchema wideKeySchema()
{
    TableSchema s;
    s.fields = {{"Key", FieldType::Alpha, kKey}, {"Id", FieldType::Long, 0}};
    s.keyFieldCount = 1;
    s.blockSize = 1024;
    return s;
}

std::string record(const TableSchema& s, int number)
{
    Row r = emptyRow(s);
    char text[16];
    std::snprintf(text, sizeof text, "key %06d", number);
    setField(s, r, 0, Value::text(text));
    setField(s, r, 1, Value::integer(number));
    return r.record;
}

void applyPatches(std::string& bytes, const std::vector<FilePatch>& patches)
{
    for (const FilePatch& p : patches) {
        bytes.resize(static_cast<std::size_t>(p.newSize), '\0');
        for (const FileWrite& w : p.writes)
            bytes.replace(static_cast<std::size_t>(w.offset), w.bytes.size(), w.bytes);
    }
}

void expectSameEntries(const std::vector<TreeEntry>& got, const std::vector<TreeEntry>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].child, want[i].child) << i;
        EXPECT_EQ(got[i].count, want[i].count) << i;
        EXPECT_EQ(got[i].key, want[i].key) << i;
    }
}

// Every entry above level 1 holds its child block's first key and the sum of its child's counts (as far
// as a short holds it).
void expectUpperEntriesSumTheirChildren(const std::string& file)
{
    const int recordSize = u16(file, 0), headerSize = u16(file, 2), blockSize = file[5] * 1024;
    const int keyBytes = recordSize - 6;
    struct Summary {
        std::string firstKey;
        long long count = 0;
    };
    std::function<Summary(int, int)> visit = [&](int number, int level) {
        const std::size_t at = headerSize + static_cast<std::size_t>(number - 1) * blockSize;
        const int entries = static_cast<std::int16_t>(u16(file, at + 4)) / recordSize + 1;
        Summary sum;
        for (int i = 0; i < entries; ++i) {
            const std::string entry = file.substr(at + 6 + static_cast<std::size_t>(i) * recordSize, recordSize);
            const int count = indexShort(entry, keyBytes + 2);
            if (level > 1) {
                const Summary child = visit(indexShort(entry, keyBytes), level - 1);
                EXPECT_EQ(count, std::min<long long>(child.count, 32767)) << "block " << number << " entry " << i;
                EXPECT_EQ(entry.substr(0, keyBytes), child.firstKey) << "block " << number << " entry " << i;
            }
            if (i == 0)
                sum.firstKey = entry.substr(0, keyBytes);
            sum.count += count;
        }
        return sum;
    };
    visit(u16(file, 0x1E), file[0x20]);
}

// A tree file of `blocks` data blocks numbered 1.., `count` records each, over a key of kKey bytes.
std::string treeOver(int blocks, int count, std::uint32_t key = 0)
{
    std::vector<TreeEntry> level1;
    for (int b = 1; b <= blocks; ++b)
        level1.push_back({std::string(kKey, static_cast<char>('A' + b % 26)), b, count});
    return treeFileBytes(FileType::PrimaryIndex, {wideKeySchema().fields[0]}, level1, 0x0C, 1024, 0, "t.db", key);
}

} // namespace

namespace {

// The chain's directory holds its keys, or leaves them in the tree file's blocks (moved to the blocks the
// commit wrote after each commit), reading them back when a look-up or a change needs them.
void randomChangesKeepTheTreeInStep(bool keysInFile)
{
    TempDir dir;
    const TableSchema s = wideKeySchema();
    const auto db = dir / "t.db", px = dir / "t.px";
    TableImage image;
    image.schema = s;
    std::set<int> model;
    for (int i = 0; i < 30; ++i) {
        model.insert(i * 7);
        image.rows.push_back(Row{record(s, i * 7), {}});
    }
    writeTable(image, db);
    MemoryBlockStorage storage(readBytes(db), db.string());
    std::string pxBytes = readBytes(px);
    TreeImage tree(px, parseHeader(pxBytes, px.string()));
    const auto directory = [&] {
        if (!keysInFile)
            return tree.level1();
        InputFile file(px);
        const Header h = parseHeader(pxBytes, px.string());
        return readLevel1Pages(file, h, px.string(), treeBlockReader(px, h));
    };
    BlockChain chain(storage, db.string(), kKey, directory());

    std::mt19937 random(4711);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Grow past four levels, give everything up, grow again.
    const int targets[] = {420, 0, 120};
    int maxLevels = 0, blocksFreed = 0, round = 0, pxlibRuns = 0;
    bool wasEmpty = false;
    for (const int target : targets) {
        while (static_cast<int>(model.size()) != target) {
            SCOPED_TRACE("round " + std::to_string(++round) + ", " + std::to_string(model.size()) + " records");
            for (int step = 1 + below(12); step > 0 && static_cast<int>(model.size()) != target; --step) {
                const bool grow = static_cast<int>(model.size()) < target ? below(5) != 0 : below(5) == 0;
                if (grow || model.empty()) {
                    int number = 0;
                    do
                        number = below(100000);
                    while (model.count(number));
                    const std::string r = record(s, number);
                    const std::size_t at = chain.lowerBound(
                        [&](const char* rec) { return std::memcmp(rec, r.data(), kKey); });
                    ASSERT_EQ(at, static_cast<std::size_t>(std::distance(model.begin(), model.lower_bound(number))));
                    chain.insertAt(at, r);
                    model.insert(number);
                } else {
                    const int at = below(static_cast<int>(model.size()));
                    chain.erase(static_cast<std::size_t>(at));
                    model.erase(std::next(model.begin(), at));
                }
            }
            const std::vector<TreeEntry> level1 = chain.level1Entries();
            tree.update(chain.level1(), chain.level1Change());  // as a commit does: what the chain changed alone
            chain.level1Taken();
            const std::vector<FilePatch> patches = tree.patches();
            if (round % 5 == 0) {
                // Dropped and done again from every entry, the commit is the same.
                tree.discard();
                EXPECT_TRUE(tree.patches().empty());
                tree.update(level1);
                const std::vector<FilePatch> again = tree.patches();
                ASSERT_EQ(again.size(), patches.size());
                for (std::size_t p = 0; p < patches.size(); ++p) {
                    ASSERT_EQ(again[p].writes.size(), patches[p].writes.size());
                    for (std::size_t w = 0; w < patches[p].writes.size(); ++w) {
                        EXPECT_EQ(again[p].writes[w].offset, patches[p].writes[w].offset);
                        EXPECT_TRUE(again[p].writes[w].bytes == patches[p].writes[w].bytes);
                    }
                }
            }
            const Level1List::Placement placement = tree.level1Placement(chain.level1());
            applyPatches(pxBytes, patches);
            writeBytes(px, pxBytes);
            tree.committed();
            EXPECT_TRUE(tree.patches().empty());

            const Header h = parseHeader(pxBytes, px.string());
            if (keysInFile) {
                BlockCache::process().forget(px.string());  // written past the cache
                chain.keysLeftIn(placement, treeBlockReader(px, h));
                EXPECT_EQ(chain.level1().keyBytesHeld(), 0u);
                expectSameEntries(chain.level1Entries(), level1);  // every entry read back from the file
            }
            ASSERT_EQ(h.levels, tree.levels());
            maxLevels = std::max(maxLevels, h.levels);
            blocksFreed = std::max(blocksFreed, h.freeBlocks);
            if (level1.empty()) {
                wasEmpty = true;
                EXPECT_EQ(pxBytes.size(), static_cast<std::size_t>(h.headerSize));
                EXPECT_EQ(h.numRecords, 0u);
                EXPECT_EQ(h.rootBlock, 0);
            } else {
                expectEveryTreeBlockOnTheChain(pxBytes, "the tree");
                expectUpperEntriesSumTheirChildren(pxBytes);
            }
            {
                InputFile file(px);
                expectSameEntries(readLevel1Entries(file, h, px.string()), level1);
                const std::string data = storage.fileBytes();
                writeBytes(db, data);
                InputFile dataFile(db);
                const auto blocks = walkDataBlocks(dataFile, parseHeader(data, db.string()), kKey, db.string(),
                                                   [](const char*) {});
                EXPECT_NO_THROW(checkIndexTree(file, h, blocks, px.string()));
            }
            // pxlib takes the chain's first block for the root of a tree of two levels and passes over
            // the blocks given up.
            if (h.levels == 2 && h.freeBlocks > 0 && pxlibRuns < 2 && havePxlib()) {
                ++pxlibRuns;
                std::string expected;
                for (int number : model) {
                    char line[40];
                    std::snprintf(line, sizeof line, "key %06d|%d\n", number, number);
                    expected += line;
                }
                const std::string quotedDb = "'" + db.string() + "'", quotedPx = "'" + px.string() + "'";
                EXPECT_EQ(runPxlib("read " + quotedDb), expected);
                EXPECT_EQ(runPxlib("read " + quotedDb + " " + quotedPx), expected);
            }
            // Opened again (a copy, so that the image goes on with what it has cached), the file is what the
            // image held.
            const auto copy = dir / "copy.px";
            writeBytes(copy, pxBytes);
            const TreeImage reopened(copy, h);
            expectSameEntries(reopened.level1().entries(), level1);
            EXPECT_TRUE(reopened.patches().empty());
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_GE(maxLevels, 4);
    EXPECT_GT(blocksFreed, 0);
    EXPECT_TRUE(wasEmpty);
    EXPECT_TRUE(pxlibRuns > 0 || !havePxlib());
}

} // namespace

TEST(TreeImage, RandomChangesOfTheDataChainKeepTheTreeInStepThroughEveryLevelDownToEmptyAndBack)
{
    for (const bool keysInFile : {false, true}) {
        SCOPED_TRACE(keysInFile ? "keys left in the tree file" : "keys in memory");
        randomChangesKeepTheTreeInStep(keysInFile);
        if (HasFatalFailure())
            return;
    }
}

TEST(TreeImage, OneChangedCountWritesOneBlockALevelAndTheHeaderPlainOrProtected)
{
    const struct {
        int blocks;
        int levels;
        std::uint32_t key;
    } cases[] = {{3, 1, 0}, {8, 2, 0}, {20, 3, 0}, {200, 5, 0}, {20, 3, passwordChecksum("secret")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + " data blocks, key " + std::to_string(c.key));
        TempDir dir;
        const auto px = dir / "t.px";
        std::string bytes = treeOver(c.blocks, 4, c.key);
        writeBytes(px, bytes);
        TreeImage tree(px, parseHeader(bytes, px.string()));
        ASSERT_EQ(tree.levels(), c.levels);
        EXPECT_TRUE(tree.patches().empty());
        tree.update(tree.level1());
        EXPECT_TRUE(tree.patches().empty());

        for (int changed : {1, c.blocks / 2 + 1, c.blocks}) {
            std::vector<TreeEntry> level1 = tree.level1().entries();
            level1[static_cast<std::size_t>(changed - 1)].count = 1;
            tree.update(level1);
            const auto patches = tree.patches();
            ASSERT_EQ(patches.size(), 1u);
            EXPECT_EQ(patches[0].writes.size(), static_cast<std::size_t>(c.levels) + 1);
            EXPECT_EQ(patches[0].writes[0].offset, 0u);
            EXPECT_EQ(patches[0].newSize, bytes.size());
            applyPatches(bytes, patches);
            writeBytes(px, bytes);
            tree.committed();
            InputFile file(px);
            expectSameEntries(readLevel1Entries(file, parseHeader(bytes, px.string()), px.string()), level1);
        }
    }
}

// Changes scattered over a large tree are done piece by piece, as many pieces as there are runs of
// changed entries up to a bound, past which the closest go together: either way the file ends as the
// entries say.
TEST(TreeImage, ChangesScatteredOverALargeTreeLeaveItAsTheEntriesSay)
{
    constexpr int kBlocks = 2000;
    for (const int every : {10, 97, 700}) {
        for (const char* what : {"counts", "gone", "new", "all three"}) {
            SCOPED_TRACE(std::string(what) + " every " + std::to_string(every));
            TempDir dir;
            const auto px = dir / "t.px";
            std::string bytes = treeOver(kBlocks, 4);
            writeBytes(px, bytes);
            TreeImage tree(px, parseHeader(bytes, px.string()));
            const std::vector<TreeEntry> before = tree.level1().entries();
            std::vector<TreeEntry> after;
            int fresh = kBlocks;
            for (std::size_t i = 0; i < before.size(); ++i) {
                TreeEntry entry = before[i];
                const bool here = i % static_cast<std::size_t>(every) == 3;
                const bool all = std::strcmp(what, "all three") == 0;
                if (here && (all || std::strcmp(what, "counts") == 0))
                    entry.count = 2;
                if (here && (std::strcmp(what, "gone") == 0 || (all && i % 2 == 1)))
                    continue;
                after.push_back(entry);
                if (here && (std::strcmp(what, "new") == 0 || all))
                    after.push_back({std::string(kKey, 'n'), ++fresh, 3});
            }
            tree.update(after);
            applyPatches(bytes, tree.patches());
            writeBytes(px, bytes);
            tree.committed();

            const Header h = parseHeader(bytes, px.string());
            InputFile file(px);
            expectSameEntries(readLevel1Entries(file, h, px.string()), after);
            expectEveryTreeBlockOnTheChain(bytes, "the tree");
            expectUpperEntriesSumTheirChildren(bytes);
            expectSameEntries(TreeImage(px, h).level1().entries(), after);
            if (HasFatalFailure())
                return;
        }
    }
}

// A file written elsewhere may keep an entry otherwise than this image writes it: a count past what a
// short holds as a signed number, or a last short other than 0. Such a block is read as written, and
// a change writes it so.
TEST(TreeImage, EntriesKeptOtherwiseThanWrittenAreReadAsWrittenAndWrittenSo)
{
    // The shorts of an entry are big-endian with the sign bit flipped, as the format keeps them.
    const struct {
        const char* what;
        int entry;           // of the first leaf
        int at;              // the short poked, after the key
        unsigned char bytes[2];
        int count;           // the entry's count as read
    } cases[] = {{"a last short of 1", 0, 4, {0x80, 0x01}, 4}, {"a count of 40,000", 1, 2, {0x1C, 0x40}, 32767}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto px = dir / "t.px";
        std::string bytes = treeOver(8, 4);
        const int headerSize = u16(bytes, 2), recordSize = u16(bytes, 0);
        ASSERT_EQ(bytes[0x20], 2);
        const auto blockAt = [&](int number) { return static_cast<std::size_t>(headerSize) + static_cast<std::size_t>(number - 1) * 1024; };
        const int leaf = indexShort(bytes, blockAt(u16(bytes, 0x1E)) + 6 + kKey);  // the first root entry's child
        const std::size_t entry = blockAt(leaf) + 6 + static_cast<std::size_t>(c.entry * recordSize);
        ASSERT_EQ(indexShort(bytes, entry + kKey), c.entry + 1);
        bytes[entry + kKey + static_cast<std::size_t>(c.at)] = static_cast<char>(c.bytes[0]);
        bytes[entry + kKey + static_cast<std::size_t>(c.at) + 1] = static_cast<char>(c.bytes[1]);
        writeBytes(px, bytes);

        TreeImage tree(px, parseHeader(bytes, px.string()));
        std::vector<TreeEntry> level1 = tree.level1().entries();
        ASSERT_EQ(level1.size(), 8u);
        EXPECT_EQ(level1[static_cast<std::size_t>(c.entry)].count, c.count) << "read as the tree writes entries";
        EXPECT_TRUE(tree.patches().empty()) << "read alone, nothing is written";

        level1[2].count = 3;  // a change in the same leaf
        tree.update(level1);
        applyPatches(bytes, tree.patches());
        EXPECT_EQ(indexShort(bytes, entry + kKey + 4), 0);
        EXPECT_EQ(indexShort(bytes, entry + kKey + 2), c.count);
        writeBytes(px, bytes);
        InputFile file(px);
        expectSameEntries(readLevel1Entries(file, parseHeader(bytes, px.string()), px.string()), level1);
    }
}

TEST(TreeImage, ATreeThatCannotBeFollowedOrABadChangeIsRefused)
{
    TempDir dir;
    const auto px = dir / "t.px";
    const std::string good = treeOver(8, 4);
    const Header h = parseHeader(good, "t.px");
    const std::size_t root = static_cast<std::size_t>(h.headerSize + (h.rootBlock - 1) * h.blockSize);
    const struct {
        const char* name;
        std::size_t at;  // two bytes set, in file order
        char first, second;
        const char* expected;
    } damages[] = {
        {"the root's first entry points at itself", root + 6 + kKey, static_cast<char>(0x80),
         static_cast<char>(h.rootBlock), "reached twice"},
        {"the root's first entry points past the file", root + 6 + kKey, static_cast<char>(0x80), 99, "outside the file"},
        {"the root's fill is not whole entries", root + 4, 1, 0, "impossible fill"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        std::string bytes = good;
        bytes[d.at] = d.first;
        bytes[d.at + 1] = d.second;
        writeBytes(px, bytes);
        try {
            TreeImage tree(px, h);
            ADD_FAILURE() << "taken";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(px.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(d.expected), std::string::npos) << e.what();
        }
    }
    {
        std::string bytes = good;  // a free list that leads into the tree
        bytes[0x4D] = 1;
        writeBytes(px, bytes);
        EXPECT_THROW(TreeImage(px, parseHeader(bytes, "t.px")), FormatError);
    }
    writeBytes(px, good);
    TreeImage tree(px, h);
    std::vector<TreeEntry> twice = tree.level1().entries();
    twice.push_back(twice.front());
    EXPECT_THROW(tree.update(twice), std::invalid_argument);
    std::vector<TreeEntry> shortKey = tree.level1().entries();
    shortKey[0].key.resize(3);
    EXPECT_THROW(tree.update(shortKey), std::invalid_argument);
    // Children and counts no block of an index can have, 16 bits wide or not.
    for (const auto& [child, count] : {std::pair{0, 1}, std::pair{65536, 1}, std::pair{-1, 1}, std::pair{2, 0},
                                       std::pair{2, -1}, std::pair{2, 65536 + 1}, std::pair{2, 70000}}) {
        SCOPED_TRACE(std::to_string(child) + " counting " + std::to_string(count));
        std::vector<TreeEntry> bad = tree.level1().entries();
        bad.back().child = child;
        bad.back().count = count;
        EXPECT_THROW(tree.update(bad), std::invalid_argument);
    }
    EXPECT_TRUE(tree.patches().empty());
}

TEST(TreeImage, UpperEntriesAtOddsWithTheirBlocksAreMendedByTheFirstChangeWhereverItFalls)
{
    // The root's first entry counts one record too many, or holds another key than its block begins with;
    // the change falls under the root's last entry.
    for (const std::size_t offset : {std::size_t{6 + kKey + 3}, std::size_t{6 + kKey - 1}}) {
        SCOPED_TRACE(offset == 6 + kKey + 3 ? "a count" : "a key");
        TempDir dir;
        const auto px = dir / "t.px";
        std::string bytes = treeOver(200, 4);
        Header h = parseHeader(bytes, px.string());
        ASSERT_EQ(h.levels, 5);
        const std::size_t at = static_cast<std::size_t>(h.headerSize + (h.rootBlock - 1) * h.blockSize) + offset;
        bytes[at] = static_cast<char>(bytes[at] + 1);
        writeBytes(px, bytes);
        TreeImage tree(px, h);
        tree.update(tree.level1());
        EXPECT_TRUE(tree.patches().empty()) << "no change, nothing written";
        std::vector<TreeEntry> level1 = tree.level1().entries();
        level1.back().count = 1;
        tree.update(level1);
        applyPatches(bytes, tree.patches());
        expectUpperEntriesSumTheirChildren(bytes);
        writeBytes(px, bytes);
        InputFile file(px);
        expectSameEntries(readLevel1Entries(file, parseHeader(bytes, px.string()), px.string()), level1);
    }
}

TEST(TreeImage, AChangeThatNeedsABlockTheFileCannotNumberLeavesTheImageAsItWas)
{
    TempDir dir;
    const auto px = dir / "t.px";
    // Leaves of 3, 3 and 2 entries, the file padded with empty blocks to the last number a block can have.
    const std::string bytes = treeOver(8, 4);
    const Header h = parseHeader(bytes, px.string());
    writeBytes(px, bytes);
    std::filesystem::resize_file(px, static_cast<std::uintmax_t>(h.headerSize) + std::uintmax_t{kMaxBlocks} * h.blockSize);
    TreeImage tree(px, h);
    const std::vector<TreeEntry> before = tree.level1().entries();

    std::vector<TreeEntry> grown = before;
    grown[0].count = 1;  // changed in the block that then splits
    grown.insert(grown.begin() + 1, {std::string(kKey, 'x'), 900, 4});
    EXPECT_THROW(tree.update(grown), std::length_error);
    EXPECT_TRUE(tree.patches().empty());
    expectSameEntries(tree.level1().entries(), before);

    // The image goes on as one freshly opened would.
    std::vector<TreeEntry> changed = before;
    changed[0].count = 2;
    changed[7].count = 1;
    tree.update(changed);
    TreeImage fresh(px, h);
    fresh.update(changed);
    const auto got = tree.patches(), want = fresh.patches();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(got[0].writes.size(), want[0].writes.size());
    for (std::size_t w = 0; w < want[0].writes.size(); ++w) {
        EXPECT_EQ(got[0].writes[w].offset, want[0].writes[w].offset);
        EXPECT_TRUE(got[0].writes[w].bytes == want[0].writes[w].bytes) << "write " << w;
    }
}
