// The records of a data file as a chain of blocks, changed block by block: positions and look-ups by key
// against a plain model while inserts split blocks and erases free them, the file left behind read again
// by the whole-file reader and by pxlib, the blocks a look-up reads, and a walk split among threads.
#include "MemoryBlockStorage.h"
#include "PxlibProgram.h"
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockChain.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/TableImage.h"
#include "paradox/TreeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

using namespace paradox;
using namespace paradox::test;

namespace {

constexpr int kShortKey = 8;

// Key A8 and Body A200 in blocks of 1 KiB: four records a block, so that a few inserts split a block and
// a few erases empty one.
TableSchema fourABlockSchema(bool keyed)
{
    TableSchema s;
    s.fields = {{"Key", FieldType::Alpha, kShortKey}, {"Body", FieldType::Alpha, 200}};
    s.keyFieldCount = keyed ? 1 : 0;
    s.blockSize = 1024;
    return s;
}

std::string shortKey(int k)
{
    char text[kShortKey + 1];
    std::snprintf(text, sizeof text, "k%07d", k);
    return std::string(text, kShortKey);
}

// The key, then a body naming the key and the step that wrote it, so that an overwrite shows.
std::string shortRecord(const TableSchema& s, int key, int serial)
{
    std::string r(static_cast<std::size_t>(s.recordSize()), '\0');
    const std::string body = shortKey(key) + " written at step " + std::to_string(serial);
    std::memcpy(r.data(), body.data(), body.size());
    return r;
}

// Name A100 (the key) and Id I in blocks of 1 KiB: nine records a data block and nine entries an index
// block, so that a few hundred rows give a primary index of three levels.
constexpr int kNameKey = 100;

TableSchema namesSchema()
{
    TableSchema s;
    s.fields = {{"Name", FieldType::Alpha, kNameKey}, {"Id", FieldType::Long, 0}};
    s.keyFieldCount = 1;
    s.blockSize = 1024;
    return s;
}

std::string nameOf(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "name %05d", number);
    return text;
}

std::string nameRecord(const TableSchema& s, int number, int id)
{
    Row r = emptyRow(s);
    setField(s, r, 0, Value::text(nameOf(number)));
    setField(s, r, 1, Value::integer(id));
    return r.record;
}

BlockChain::Probe probeFor(const std::string& key)
{
    return [key](const char* record) { return std::memcmp(record, key.data(), key.size()); };
}

std::vector<TreeEntry> treeEntriesOf(const std::filesystem::path& tree)
{
    InputFile file(tree);
    return readLevel1Entries(file, parseHeader(readBytes(tree), tree.string()), tree.string());
}

// Writes the storage's file and walks its chain as the whole-file reader does: the records must be the
// model's, the chain's blocks the directory's, the header's counts and ends right, and every block in
// use on the chain (none lost, none leaked).
void expectFileHolds(const MemoryBlockStorage& storage, const BlockChain& chain, const std::vector<std::string>& model,
                     const std::filesystem::path& path, int keyBytes)
{
    const std::string bytes = storage.fileBytes();
    writeBytes(path, bytes);
    const Header h = parseHeader(bytes, path.string());
    InputFile file(path);
    std::vector<std::string> walked;
    const auto blocks = walkDataBlocks(file, h, keyBytes, path.string(),
                                       [&](const char* r) { walked.emplace_back(r, h.recordSize); });
    ASSERT_EQ(walked.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(walked[i], model[i]) << "record " << i;
    EXPECT_EQ(h.numRecords, model.size());
    EXPECT_EQ(h.lastBlock, blocks.empty() ? 0 : blocks.back().number);
    const std::vector<TreeEntry> entries = chain.level1Entries();
    ASSERT_EQ(entries.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(entries[i].child, blocks[i].number) << i;
        EXPECT_EQ(entries[i].count, blocks[i].count) << i;
        EXPECT_EQ(entries[i].key, blocks[i].firstKey) << i;
    }
    EXPECT_EQ(static_cast<std::size_t>(storage.blocksInUse()), blocks.size());
}

} // namespace

TEST(BlockChain, RandomInsertsErasesAndOverwritesAgreeWithAModelWhileBlocksSplitAndGo)
{
    const struct {
        const char* name;
        bool keyed;
        int keyRange;  // keys drawn from 0 to keyRange - 1
        bool equalKeys;
        bool fromTree;
    } cases[] = {
        {"keyed, the directory from its tree", true, 1000000, false, true},
        {"keyed with equal keys as an index data file has them, the directory from a walk", true, 60, true, false},
        {"unkeyed, the directory from a walk", false, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const TableSchema s = fourABlockSchema(c.keyed);
        const int keyBytes = c.keyed ? kShortKey : 0;
        std::mt19937 random(2112);
        const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

        TableImage image;
        image.schema = s;
        std::vector<std::string> model;
        for (int i = 0; i < 40; ++i) {
            model.push_back(shortRecord(s, i * 17 % 40, 0));
            image.rows.push_back(Row{model.back(), {}});
        }
        if (c.keyed)
            std::sort(model.begin(), model.end());
        writeTable(image, dir / "t.db");
        MemoryBlockStorage storage(readBytes(dir / "t.db"), "t.db");
        auto chain = c.fromTree ? std::make_unique<BlockChain>(storage, "t.db", keyBytes, treeEntriesOf(dir / "t.px"))
                                : std::make_unique<BlockChain>(storage, "t.db", keyBytes);

        int serial = 0;
        const auto insert = [&] {
            ++serial;
            if (!c.keyed) {
                const std::size_t at = below(5) != 0 ? model.size() : below(model.size() + 1);  // mostly appends
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), shortRecord(s, serial, serial));
                chain->insertAt(at, model[at]);
                return;
            }
            const auto keyAt = [](const std::string& record) { return record.substr(0, kShortKey); };
            int k = 0;
            std::string key;
            std::vector<std::string>::iterator lo, hi;
            do {
                k = static_cast<int>(below(static_cast<std::size_t>(c.keyRange)));
                key = shortKey(k);
                lo = std::lower_bound(model.begin(), model.end(), key,
                                      [&](const std::string& r, const std::string& wanted) { return keyAt(r) < wanted; });
                hi = std::upper_bound(model.begin(), model.end(), key,
                                      [&](const std::string& wanted, const std::string& r) { return wanted < keyAt(r); });
            } while (!c.equalKeys && lo != hi);
            const auto probe = probeFor(key);
            ASSERT_EQ(chain->lowerBound(probe), static_cast<std::size_t>(lo - model.begin())) << key;
            ASSERT_EQ(chain->upperBound(probe), static_cast<std::size_t>(hi - model.begin())) << key;
            ASSERT_EQ(chain->contains(probe), lo != hi) << key;
            // And the keys on either side, which the chain holds: often a block's first.
            if (lo != model.begin())
                ASSERT_TRUE(chain->contains(probeFor(keyAt(*(lo - 1))))) << keyAt(*(lo - 1));
            if (hi != model.end())
                ASSERT_TRUE(chain->contains(probeFor(keyAt(*hi)))) << keyAt(*hi);
            const auto at = (serial % 2 == 0 ? lo : hi) - model.begin();
            model.insert(model.begin() + at, shortRecord(s, k, serial));
            chain->insertAt(static_cast<std::size_t>(at), model[static_cast<std::size_t>(at)]);
        };
        const auto erase = [&] {
            const std::size_t at = below(model.size());
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            chain->erase(at);
        };
        const auto overwrite = [&] {
            const std::size_t at = below(model.size());
            const int key = c.keyed ? std::stoi(model[at].substr(1, kShortKey - 1)) : ++serial;
            model[at] = shortRecord(s, key, ++serial);
            chain->overwrite(at, model[at]);
        };
        const auto check = [&] {
            ASSERT_EQ(chain->size(), model.size());
            ASSERT_EQ(storage.header().numRecords, model.size());
            if (model.empty())
                return;
            for (const std::size_t at : {std::size_t{0}, model.size() - 1, below(model.size()), below(model.size())}) {
                const BlockChain::Record r = chain->record(at);
                ASSERT_EQ(std::string(r.data, s.recordSize()), model[at]) << "position " << at;
            }
            // A walk block by block gives every record in order, each with the block it is in.
            std::size_t at = 0;
            chain->forEachRecord([&](const char* record, int block) {
                ASSERT_LT(at, model.size());
                EXPECT_EQ(std::string(record, s.recordSize()), model[at]) << "walked record " << at;
                EXPECT_EQ(block, chain->blockNumberAt(at)) << "walked record " << at;
                ++at;
            });
            ASSERT_EQ(at, model.size());
        };
        // What the chain says changed since the tree last took its entries: everything it does not name
        // must be as it was, counted from either end.
        std::vector<TreeEntry> taken = chain->level1Entries();
        std::size_t runsSeen = 0;
        const auto checkChange = [&] {
            const std::vector<TreeEntry> now = chain->level1Entries();
            const Level1Change change = chain->level1Change();
            ASSERT_FALSE(change.all);
            const auto same = [](const TreeEntry& a, const TreeEntry& b) {
                return a.key == b.key && a.child == b.child && a.count == b.count;
            };
            // Between the runs (and around them) the entries are alike, one for one.
            const auto alike = [&](std::size_t oldFrom, std::size_t oldTo, std::size_t nowFrom, std::size_t nowTo) {
                ASSERT_EQ(oldTo - oldFrom, nowTo - nowFrom) << "entries between runs " << oldFrom << ".." << oldTo;
                for (std::size_t k = 0; oldFrom + k < oldTo; ++k)
                    ASSERT_TRUE(same(taken[oldFrom + k], now[nowFrom + k])) << "entry " << oldFrom + k << " changed unsaid";
            };
            std::size_t oldAt = 0, nowAt = 0;
            for (const Level1Change::Run& r : change.runs) {
                ASSERT_LE(oldAt, r.oldFrom);
                ASSERT_LE(r.oldFrom, r.oldTo);
                ASSERT_LE(nowAt, r.nowFrom);
                ASSERT_LE(r.nowFrom, r.nowTo);
                alike(oldAt, r.oldFrom, nowAt, r.nowFrom);
                oldAt = r.oldTo, nowAt = r.nowTo;
            }
            ASSERT_LE(oldAt, taken.size());
            ASSERT_LE(nowAt, now.size());
            alike(oldAt, taken.size(), nowAt, now.size());
            runsSeen = std::max(runsSeen, change.runs.size());
            chain->level1Taken();
            taken = now;
        };
        const auto run = [&](int steps, int insertShare) {  // in tenths
            for (int step = 0; step < steps; ++step) {
                const int pick = static_cast<int>(below(10));
                if (model.empty() || pick < insertShare)
                    insert();
                else if (pick < insertShare + (10 - insertShare) * 2 / 3)
                    erase();
                else
                    overwrite();
                check();
                if (below(8) == 0)
                    checkChange();
                if (testing::Test::HasFatalFailure())
                    return;
                if (step % 250 == 249)
                    expectFileHolds(storage, *chain, model, dir / "walked.db", keyBytes);
            }
        };

        run(1500, 6);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        EXPECT_GE(runsSeen, 2u) << "the changes never fell apart into runs";
        expectFileHolds(storage, *chain, model, dir / "walked.db", keyBytes);

        // Emptied, the file is what the writer leaves for a table without rows, and takes rows again.
        while (!model.empty()) {
            erase();
            check();
            ASSERT_FALSE(testing::Test::HasFatalFailure());
        }
        EXPECT_EQ(chain->blocks(), 0u);
        expectFileHolds(storage, *chain, model, dir / "walked.db", keyBytes);
        TableImage none;
        none.schema = s;
        writeTable(none, dir / "empty.db");
        const Header written = parseHeader(readBytes(dir / "empty.db"), "empty.db");
        EXPECT_EQ(storage.header().numRecords, written.numRecords);
        EXPECT_EQ(storage.header().firstBlock, written.firstBlock);
        EXPECT_EQ(storage.header().lastBlock, written.lastBlock);

        run(1000, 5);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        expectFileHolds(storage, *chain, model, dir / "walked.db", keyBytes);
        EXPECT_GT(storage.allocations(), 200) << "blocks split often";
        EXPECT_GT(storage.frees(), 100) << "blocks emptied often";
        // A directory made afresh from the file's chain is the one the changes kept.
        BlockChain fresh(storage, "t.db", keyBytes);
        EXPECT_EQ(fresh.size(), model.size());
        EXPECT_EQ(fresh.blocks(), chain->blocks());
    }
}

namespace {

std::string quoted(const std::filesystem::path& p)
{
    return "'" + p.string() + "'";
}

// A keyed table of `rows` names (even numbers, so that odd ones can come in between), Id = number * 3.
void writeNames(const std::filesystem::path& db, int rows)
{
    TableImage image;
    image.schema = namesSchema();
    for (int i = 0; i < rows; ++i)
        image.rows.push_back(Row{nameRecord(image.schema, 2 * i, 6 * i), {}});
    writeTable(image, db);
}

} // namespace

TEST(BlockChain, ATableChangedThroughItsPrimaryIndexReadsBackHereAndInPxlibWithOneTwoAndThreeLevels)
{
    const struct {
        int rows;
        int changes;
        int levels;
    } cases[] = {{20, 30, 1}, {250, 200, 2}, {900, 400, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels) + " levels");
        TempDir dir;
        const TableSchema s = namesSchema();
        const auto db = dir / "names.db", px = dir / "names.px";
        writeNames(db, c.rows);
        std::map<int, int> model;  // name number -> Id
        for (int i = 0; i < c.rows; ++i)
            model[2 * i] = 6 * i;

        const std::vector<TreeEntry> level1 = treeEntriesOf(px);
        const std::string pxBefore = readBytes(px);
        TreeImage kept(px, parseHeader(pxBefore, px.string()));
        MemoryBlockStorage storage(readBytes(db), db.string());
        BlockChain chain(storage, db.string(), kNameKey, level1);
        {
            // The tree's level-1 entries, read from the root down, are the chain's blocks.
            BlockChain walked(storage, db.string(), kNameKey);
            const std::vector<TreeEntry> chained = walked.level1Entries();
            ASSERT_EQ(level1.size(), chained.size());
            for (std::size_t i = 0; i < level1.size(); ++i) {
                EXPECT_EQ(level1[i].child, chained[i].child);
                EXPECT_EQ(level1[i].count, chained[i].count);
                EXPECT_EQ(level1[i].key, chained[i].key);
            }
        }

        std::mt19937 random(c.levels);
        const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const auto positionOf = [&](int number) {
            return static_cast<std::size_t>(std::distance(model.begin(), model.find(number)));
        };
        // The first block emptied and gone, so that the chain no longer starts where the writer started it.
        for (int i = 0; i < level1.front().count; ++i) {
            chain.erase(0);
            model.erase(model.begin());
        }
        for (int step = 0; step < c.changes; ++step) {
            const int pick = below(10);
            if (pick < 6) {
                int number = 0;
                do
                    number = below(2 * c.rows + 50);
                while (model.count(number) != 0);
                Row key = emptyRow(s);
                setField(s, key, 0, Value::text(nameOf(number)));
                const std::size_t at = chain.lowerBound(probeFor(key.record.substr(0, kNameKey)));
                model[number] = 1000000 + step;
                ASSERT_EQ(at, positionOf(number));
                chain.insertAt(at, nameRecord(s, number, model[number]));
            } else {
                auto it = std::next(model.begin(), below(static_cast<int>(model.size())));
                const std::size_t at = positionOf(it->first);
                if (pick < 9) {
                    chain.erase(at);
                    model.erase(it);
                } else {
                    it->second = 2000000 + step;
                    chain.overwrite(at, nameRecord(s, it->first, it->second));
                }
            }
        }

        // Saved: the data file's blocks and header, and the tree either written again over the chain's
        // blocks or kept in place, only its changed blocks written.
        writeBytes(db, storage.fileBytes());
        ASSERT_NE(parseHeader(readBytes(db), db.string()).firstBlock, 1);
        const Header old = parseHeader(pxBefore, px.string());
        std::string inPlace = pxBefore;
        kept.update(chain.level1Entries());
        for (const FilePatch& patch : kept.patches()) {
            inPlace.resize(static_cast<std::size_t>(patch.newSize), '\0');
            for (const FileWrite& w : patch.writes)
                inPlace.replace(static_cast<std::size_t>(w.offset), w.size(), w.joined());
        }
        const struct {
            const char* how;
            std::string bytes;
        } trees[] = {{"written whole", treeFileBytes(FileType::PrimaryIndex, {s.fields[0]}, chain.level1Entries(),
                                                     old.version, old.blockSize, old.sortOrderCode, old.tableName)},
                     {"kept in place", inPlace}};
        for (const auto& tree : trees) {
            SCOPED_TRACE(tree.how);
            writeBytes(px, tree.bytes);
            ASSERT_EQ(tree.bytes[0x20], c.levels);
            expectEveryTreeBlockOnTheChain(tree.bytes, tree.how);

            std::string expected;
            for (const auto& [number, id] : model)
                expected += nameOf(number) + "|" + std::to_string(id) + "\n";
            // Our reader checks the tree against the chain and the records' key order on the way.
            const TableImage table = readTable(db);
            std::string got;
            for (const Row& row : table.rows)
                got += getField(s, row, 0).asText() + "|" + std::to_string(getField(s, row, 1).asInteger()) + "\n";
            EXPECT_EQ(got, expected);
            if (!havePxlib())
                continue;
            EXPECT_EQ(runPxlib("read " + quoted(db)), expected);
            // pxlib finds records through an index of two levels at most.
            if (c.levels <= 2) {
                EXPECT_EQ(runPxlib("read " + quoted(db) + " " + quoted(px)), expected);
            }
        }
    }
}

TEST(BlockChain, ALookUpByKeyAmongHundredsOfBlocksReadsOneBlockAndAChangeOnlyTheBlocksItTouches)
{
    TempDir dir;
    const TableSchema s = namesSchema();
    const auto db = dir / "names.db";
    writeNames(db, 3000);  // 334 full blocks
    MemoryBlockStorage storage(readBytes(db), db.string());
    BlockChain chain(storage, db.string(), kNameKey, treeEntriesOf(dir / "names.px"));
    ASSERT_EQ(chain.blocks(), 334u);
    EXPECT_EQ(storage.reads(), 0) << "opening reads no data block";

    const struct {
        int number;
        std::size_t lower, upper;
    } lookUps[] = {{-1, 0, 0}, {0, 0, 1}, {2999, 1500, 1500}, {3000, 1500, 1501}, {5998, 2999, 3000}, {7000, 3000, 3000}};
    for (const auto& l : lookUps) {
        SCOPED_TRACE(l.number);
        Row key = emptyRow(s);
        if (l.number >= 0)
            setField(s, key, 0, Value::text(nameOf(l.number)));
        const auto probe = probeFor(key.record.substr(0, kNameKey));
        int before = storage.reads();
        EXPECT_EQ(chain.lowerBound(probe), l.lower);
        EXPECT_LE(storage.reads() - before, 1);
        before = storage.reads();
        EXPECT_EQ(chain.upperBound(probe), l.upper);
        EXPECT_LE(storage.reads() - before, 1);
    }
    int before = storage.reads();
    EXPECT_EQ(getField(s, Row{std::string(chain.record(1234).data, s.recordSize()), {}}, 1).asInteger(), 1234 * 6);
    EXPECT_EQ(storage.reads() - before, 1);

    // An insert into a full block in the middle splits it: only that block (for the look-up, the records
    // and its link to the new block) and its successor (for its link back) are read.
    Row key = emptyRow(s);
    setField(s, key, 0, Value::text(nameOf(2001)));
    before = storage.reads();
    const std::size_t at = chain.lowerBound(probeFor(key.record.substr(0, kNameKey)));
    chain.insertAt(at, nameRecord(s, 2001, 1));
    EXPECT_EQ(chain.blocks(), 335u);
    EXPECT_LE(storage.reads() - before, 4);
    before = storage.reads();
    chain.erase(at);
    EXPECT_LE(storage.reads() - before, 1);

    // A record handed out stays as it was while it is held, whatever the chain does to its block.
    const BlockChain::Record held = chain.record(0);
    chain.overwrite(0, nameRecord(s, 0, 77));
    chain.insertAt(1, nameRecord(s, 1, 78));
    EXPECT_EQ(getField(s, Row{std::string(held.data, s.recordSize()), {}}, 1).asInteger(), 0);
    EXPECT_EQ(getField(s, Row{std::string(chain.record(0).data, s.recordSize()), {}}, 1).asInteger(), 77);
}

TEST(BlockChain, ADamagedBlockOrAnIndexAtOddsWithItsBlocksIsAFormatErrorNamingTheFile)
{
    TempDir dir;
    const auto db = dir / "names.db";
    writeNames(db, 60);  // seven blocks, nine records each but the last
    const std::string intact = readBytes(db);
    const Header h = parseHeader(intact, db.string());
    const std::size_t block3 = static_cast<std::size_t>(h.headerSize) + 2 * static_cast<std::size_t>(h.blockSize);
    const auto overfill = [&](std::string& bytes, std::vector<TreeEntry>&) {
        const int tooMany = recordsPerBlock(h.blockSize, h.recordSize) * h.recordSize;  // one record past the last
        bytes[block3 + 4] = static_cast<char>(tooMany & 0xFF);
        bytes[block3 + 5] = static_cast<char>(tooMany >> 8);
    };
    const struct {
        const char* name;
        std::function<void(std::string& bytes, std::vector<TreeEntry>& level1)> damage;
        bool walk;              // the directory from a walk of the chain, else from the tree
        const char* expected;   // in the message
    } cases[] = {
        {"a block claiming more records than a block holds, met on the walk", overfill, true, "block 3 claims 10"},
        {"the same block met through the tree", overfill, false, "block 3 claims 10"},
        {"the tree counting fewer records than the block holds",
         [](std::string&, std::vector<TreeEntry>& level1) { --level1[2].count; }, false, "counts 8"},
        {"the tree holding another first key than the block's",
         [](std::string&, std::vector<TreeEntry>& level1) { level1[2].key[6] = '9'; }, false, "key"},
        {"the tree holding a key of another size than the table's",
         [](std::string&, std::vector<TreeEntry>& level1) { level1[1].key.resize(5); }, false, "key of 5 bytes"},
        {"the tree naming one block twice",
         [](std::string&, std::vector<TreeEntry>& level1) { level1[3].child = level1[2].child; }, false, "twice"},
        {"a chain that runs back on itself", [&](std::string& bytes, std::vector<TreeEntry>&) { bytes[block3] = 1; },
         true, "circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = intact;
        std::vector<TreeEntry> level1 = treeEntriesOf(dir / "names.px");
        c.damage(bytes, level1);
        MemoryBlockStorage storage(bytes, db.string());
        try {
            std::unique_ptr<BlockChain> chain = c.walk ? std::make_unique<BlockChain>(storage, db.string(), kNameKey)
                                                       : std::make_unique<BlockChain>(storage, db.string(), kNameKey, level1);
            for (std::size_t at = 0; at < chain->size(); ++at)
                chain->record(at);
            ADD_FAILURE() << "read without complaint";
        } catch (const FormatError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(db.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

// Look-ups in key order, most of them refused and some inserted as a copy of sorted rows makes them, find
// their place from the block the last one ended in, comparing with few first keys; look-ups out of order
// find theirs as before.
TEST(BlockChain, LookUpsInKeyOrderStartFromTheBlockOfTheLastOne)
{
    TempDir dir;
    const TableSchema s = namesSchema();
    const auto db = dir / "names.db";
    writeNames(db, 3000);  // the even numbers 0 to 5998, in 334 blocks
    MemoryBlockStorage storage(readBytes(db), db.string());
    BlockChain chain(storage, db.string(), kNameKey, treeEntriesOf(dir / "names.px"));
    std::vector<int> model;
    for (int i = 0; i < 3000; ++i)
        model.push_back(2 * i);

    const auto lookUp = [&](int number, long* compares) {
        const std::string key = nameRecord(s, number, 0).substr(0, kNameKey);
        const auto lower = std::lower_bound(model.begin(), model.end(), number) - model.begin();
        const auto upper = std::upper_bound(model.begin(), model.end(), number) - model.begin();
        EXPECT_EQ(chain.lowerBound([&](const char* r) { ++*compares; return std::memcmp(r, key.data(), key.size()); }),
                  static_cast<std::size_t>(lower))
            << number;
        EXPECT_EQ(chain.upperBound(probeFor(key)), static_cast<std::size_t>(upper)) << number;
        return static_cast<std::size_t>(lower);
    };
    long compares = 0;
    for (int number = -1; number <= 6001; ++number) {
        const std::size_t at = lookUp(number, &compares);
        if (number % 14 == 7) {  // some of the odd ones go in, splitting blocks on the way
            chain.insertAt(at, nameRecord(s, number, number));
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), number);
        }
    }
    // Searching the whole directory each time takes ten compares a look-up here; from the last block, four.
    EXPECT_LT(double(compares) / 7003, 6.0) << compares;

    std::vector<int> shuffled(6003);
    std::iota(shuffled.begin(), shuffled.end(), -1);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    long ignored = 0;
    for (int number : shuffled)
        lookUp(number, &ignored);
    for (int number = 6001; number >= -1; --number)
        lookUp(number, &ignored);
}

// A walk split among threads hands out every record once, at the position and with the block the walk on
// one thread gives it; a chain too short to share stays on the caller's thread. A damaged block met by
// another thread, or a visit that throws there, comes out of the walk as it would on one thread.
TEST(BlockChain, AWalkSplitAmongThreadsHandsOutEachRecordOnceAsTheWalkOnOneThreadDoes)
{
    TempDir dir;
    const auto db = dir / "names.db";
    writeNames(db, 4700);  // 523 blocks: four parts of at least kBlocksPerPart
    const std::string intact = readBytes(db);
    const std::vector<TreeEntry> level1 = treeEntriesOf(dir / "names.px");
    struct Seen {
        std::string record;
        int block = 0;
        int times = 0;
    };
    const auto walkOnOneThread = [&](BlockChain& chain) {
        std::vector<Seen> seen;
        chain.forEachRecord([&](const char* record, int block) { seen.push_back({std::string(record, chain.level1().keyBytes()), block, 1}); });
        return seen;
    };

    for (const int parts : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        MemoryBlockStorage storage(intact, db.string());
        BlockChain chain(storage, db.string(), kNameKey, level1);
        const std::vector<Seen> expected = walkOnOneThread(chain);
        std::vector<Seen> seen(chain.size());
        std::mutex mutex;
        std::set<std::thread::id> threads;
        chain.forEachRecordSplit(parts, [&](std::size_t position, const char* record, int block) {
            ASSERT_LT(position, seen.size());
            Seen& s = seen[position];  // each position is its visit's own
            s.record.assign(record, kNameKey);
            s.block = block;
            ++s.times;
            const std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (std::size_t i = 0; i < seen.size(); ++i) {
            ASSERT_EQ(seen[i].times, 1) << "record " << i;
            ASSERT_EQ(seen[i].record, expected[i].record) << "record " << i;
            ASSERT_EQ(seen[i].block, expected[i].block) << "record " << i;
        }
        EXPECT_EQ(storage.sideReaders(), parts - 1);
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(parts));
    }
    {
        TempDir small;
        writeNames(small / "names.db", 900);  // 100 blocks: too few to share
        MemoryBlockStorage storage(readBytes(small / "names.db"), "names.db");
        BlockChain chain(storage, "names.db", kNameKey, treeEntriesOf(small / "names.px"));
        std::size_t next = 0;
        chain.forEachRecordSplit(4, [&](std::size_t position, const char*, int) { EXPECT_EQ(position, next++); });
        EXPECT_EQ(next, chain.size());
        EXPECT_EQ(storage.sideReaders(), 0);
    }

    // The last block claims one record more than a block holds: the last part meets it.
    const Header h = parseHeader(intact, db.string());
    std::string damaged = intact;
    const std::size_t last = static_cast<std::size_t>(h.headerSize) + static_cast<std::size_t>(level1.back().child - 1) * h.blockSize;
    const int tooMany = recordsPerBlock(h.blockSize, h.recordSize) * h.recordSize;
    damaged[last + 4] = static_cast<char>(tooMany & 0xFF);
    damaged[last + 5] = static_cast<char>(tooMany >> 8);
    {
        MemoryBlockStorage storage(damaged, db.string());
        BlockChain chain(storage, db.string(), kNameKey, level1);
        try {
            chain.forEachRecordSplit(4, [](std::size_t, const char*, int) {});
            ADD_FAILURE() << "read without complaint";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(db.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(storage.sideReaders(), 3);
    }
    {
        MemoryBlockStorage storage(intact, db.string());
        BlockChain chain(storage, db.string(), kNameKey, level1);
        EXPECT_THROW(chain.forEachRecordSplit(4,
                                              [&](std::size_t position, const char*, int) {
                                                  if (position == chain.size() - 10)
                                                      throw std::range_error("stopped");
                                              }),
                     std::range_error);
    }
}
