// The records of a data file as a chain of blocks, changed block by block: positions and look-ups by key
// against a plain model while inserts split blocks and erases free them, the file left behind read again
// by the whole-file reader and by pxlib, and the blocks a look-up reads.
#include "MemoryBlockStorage.h"
#include "PxlibProgram.h"
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockChain.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>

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
                                      [&](const std::string& r, const std::string& k) { return keyAt(r) < k; });
                hi = std::upper_bound(model.begin(), model.end(), key,
                                      [&](const std::string& k, const std::string& r) { return k < keyAt(r); });
            } while (!c.equalKeys && lo != hi);
            const auto probe = probeFor(key);
            ASSERT_EQ(chain->lowerBound(probe), static_cast<std::size_t>(lo - model.begin())) << key;
            ASSERT_EQ(chain->upperBound(probe), static_cast<std::size_t>(hi - model.begin())) << key;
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
                if (testing::Test::HasFatalFailure())
                    return;
                if (step % 250 == 249)
                    expectFileHolds(storage, *chain, model, dir / "walked.db", keyBytes);
            }
        };

        run(1500, 6);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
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
