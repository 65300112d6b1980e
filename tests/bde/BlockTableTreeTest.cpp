// A keyed table's commit writes the blocks of its tree files (.px, .Ynn/.YGn) that the change touched, not
// the trees whole, and the family it leaves reads back whole and in step.
#include "TempDir.h"
#include "TestTables.h"

#include "bde/BlockTable.h"

#include "paradox/TableImage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>

namespace fs = std::filesystem;
using namespace paradox;

namespace {

// Key A100 and Name A100 in blocks of 1 KiB, with an index on Name: four records a data block and nine
// entries a tree block, so that 600 rows give trees of three levels.
TableSchema wideSchema()
{
    TableSchema s;
    s.fields = {{"Key", FieldType::Alpha, 100}, {"Name", FieldType::Alpha, 100}};
    s.keyFieldCount = 1;
    s.blockSize = 1024;
    s.indexes.push_back({"Name", {1}, false, false, false});
    return s;
}

Row wideRow(const TableSchema& s, int key, const std::string& name)
{
    Row r = emptyRow(s);
    char text[16];
    std::snprintf(text, sizeof text, "key %06d", key);
    setField(s, r, 0, Value::text(text));
    setField(s, r, 1, Value::text(name));
    return r;
}

// Writes the patches straight into the files (the journal's part is tested on its own).
void apply(const std::vector<FilePatch>& patches)
{
    for (const FilePatch& p : patches) {
        std::string bytes = paradox::test::readBytes(p.file);
        bytes.resize(static_cast<std::size_t>(p.newSize), '\0');
        for (const FileWrite& w : p.writes)
            bytes.replace(static_cast<std::size_t>(w.offset), w.size(), w.joined());
        paradox::test::writeBytes(p.file, bytes);
    }
}

// The patches of the primary index and of the secondary index's tree.
std::map<std::string, const FilePatch*> treePatches(const std::vector<FilePatch>& patches)
{
    std::map<std::string, const FilePatch*> out;
    for (const FilePatch& p : patches) {
        std::string e = p.file.extension().string();
        for (char& c : e)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (e == ".px" || e.rfind(".y", 0) == 0)
            out[e == ".px" ? "primary" : "secondary"] = &p;
    }
    return out;
}

// Each order of the table walked whole: `rows` rows, each after the one before on the order's fields.
void expectOrdersWalkInStep(bde::BlockTable& table, std::size_t rows)
{
    for (const int index : {-1, 0}) {
        SCOPED_TRACE(index);
        bde::RowOrder& order = table.order(index);
        ASSERT_EQ(order.size(), rows);
        std::string last;
        for (std::size_t p = 0; p < order.size(); ++p) {
            const Row& row = table.row(order.at(p));
            const std::string key = index < 0 ? row.record.substr(0, 100) : row.record.substr(100, 100) + row.record.substr(0, 100);
            ASSERT_LT(last, key) << p;
            last = key;
        }
    }
}

} // namespace

TEST(BlockTableTrees, ACommitWritesTheTreeBlocksItsChangeTouchedAndTheTablesReadBackInStep)
{
    TempDir dir;
    const TableSchema s = wideSchema();
    TableImage image;
    image.schema = s;
    for (int i = 0; i < 600; ++i)
        image.rows.push_back(wideRow(s, 2 * i, "name " + std::to_string(i % 97)));
    const fs::path db = dir / "wide.db";
    writeTable(image, db);
    const std::string pxBefore = paradox::test::readBytes(dir / "wide.px");
    ASSERT_EQ(pxBefore[0x20], 3);

    bde::BlockTable table(db, {});
    ASSERT_EQ(table.liveCount(), 600u);
    // The first row goes into a full data block: it splits, and so does every full tree block above it
    // (the header, at each level a block, its new sibling and the chain's next block's back link). The
    // second goes into the half-full block the split left: only the counts up the tree change.
    const bde::RowId first = table.insert(wideRow(s, 1, "name x"));
    for (const int most : {3, 1}) {
        if (most == 1)
            table.insert(wideRow(s, 3, "name y"));
        const std::vector<FilePatch> patches = table.patches();
        const auto trees = treePatches(patches);
        ASSERT_EQ(trees.size(), 2u) << "the trees change with the data blocks' counts";
        for (const auto& [which, patch] : trees) {
            SCOPED_TRACE(which);
            const std::string before = paradox::test::readBytes(patch->file);
            const Header h = parseHeader(before, patch->file.string());
            std::size_t written = 0;
            for (const FileWrite& w : patch->writes)
                written += w.size();
            EXPECT_LE(patch->writes.size(), static_cast<std::size_t>(most * h.levels) + 1);
            EXPECT_LE(written, static_cast<std::size_t>(h.headerSize + most * h.levels * h.blockSize));
        }
        apply(patches);
        table.committed();
    }

    // Rows that split blocks, and the rows of the round before gone, emptying blocks: committed each round.
    std::vector<bde::RowId> previous;
    for (int round = 0; round < 6; ++round) {
        std::vector<bde::RowId> added;
        for (int i = 0; i < 40; ++i)
            added.push_back(table.insert(wideRow(s, 2000 + 2 * (round * 40 + i), "later " + std::to_string(i))));
        for (bde::RowId id : previous)
            table.remove(id);
        previous = added;
        apply(table.patches());
        table.committed();
        // Read on after the commit: the directories' keys are where the commit left them.
        expectOrdersWalkInStep(table, 642);
    }
    table.remove(first);
    apply(table.patches());
    table.committed();

    const TableImage read = readTable(db);  // checks the trees against the data files on the way
    EXPECT_EQ(read.rows.size(), 641u);
    for (const char* tree : {"wide.px", "wide.y02"})
        paradox::test::expectEveryTreeBlockOnTheChain(paradox::test::readBytes(dir / tree), tree);
    bde::BlockTable again(db, {});
    EXPECT_EQ(again.liveCount(), 641u);
    for (int index : {-1, 0}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(again.order(index).size(), 641u);
    }
    EXPECT_TRUE(again.patches().empty());
}

// Rows gone from a tree block leave it with so few entries that its right neighbour, which no change
// reached, joins it and leaves the file's tree: the table reads on after the commit, the neighbour's
// entries where the commit left them, and so does the next change.
TEST(BlockTableTrees, TreeBlocksJoinedByACommitAreReadWhereTheCommitLeftThem)
{
    const TableSchema s = wideSchema();
    TableImage image;
    image.schema = s;
    for (int i = 0; i < 590; ++i)
        image.rows.push_back(wideRow(s, 2 * i, "name " + std::to_string(i % 97)));
    // The primary tree: 118 data blocks of five rows under 14 blocks of nine entries, the last holding
    // one; rows 540 to 567 empty 5 of the 9 data blocks of the one before it. The index's (blocks of
    // 2 KiB): 59 data blocks of ten entries under 7 blocks of nine, the last holding five; entries 450
    // to 499 are 5 of the 9 data blocks of the one before it.
    for (const auto& [index, from] : {std::pair<int, std::size_t>{-1, 540}, {0, 450}}) {
        SCOPED_TRACE(index);
        TempDir dir;
        const fs::path db = dir / "wide.db";
        writeTable(image, db);
        bde::BlockTable table(db, {});
        std::size_t rows = image.rows.size();
        for (const std::size_t start : {from, std::size_t{100}}) {
            std::vector<bde::RowId> gone;
            for (std::size_t p = start; p < start + (index < 0 ? 28 : 50); ++p)
                gone.push_back(table.order(index).at(p));
            for (bde::RowId id : gone)
                table.remove(id);
            rows -= gone.size();
            apply(table.patches());
            table.committed();
            expectOrdersWalkInStep(table, rows);
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(readTable(db).rows.size(), rows);  // checks the trees against the data files on the way
    }
}
