#include "BdeTestSupport.h"

#include "bde/Errors.h"
#include "paradox/BlockCache.h"

#include <gtest/gtest.h>

using bde::Table;

namespace {

// Restores the process's block cache when the test ends.
struct SmallCache {
    std::size_t before = paradox::BlockCache::process().capacity();
    explicit SmallCache(std::size_t bytes) { paradox::BlockCache::process().setCapacity(bytes); }
    ~SmallCache() { paradox::BlockCache::process().setCapacity(before); }
};

} // namespace

// One process reads a table by blocks, holding some of them, while another commits a change to every row.
// What the first reads afterwards is the table as it opened it, or a refusal: never a record of the new
// table among those of the old one. Read again, it is the new table; and its own save over the other's
// work is refused.
TEST(ChangedElsewhere, AReaderHoldingBlocksSeesItsOldTableOrIsRefusedNeverAMix)
{
    TempDir dir;
    bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
    {
        Table t(dir.folder(), "merge.db");
        t.open();
        for (int i = 0; i < 600; ++i)
            bdetest::appendChangeRow(t, {QDate(2024, 1, 1).addDays(i), QTime(8, 0), "OLD", "f", "old", "MAIN", ""});
        t.close();
    }
    const QString base = dir.folder();
    bdetest::Peer peer({[base] {
        Table t(base, "merge.db");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.field("To").setString("new");
            t.post();
        }
        t.close();
        return 0;
    }});

    // Room for a few blocks only, so that the walk below must read most of them from the file.
    const SmallCache small(3 * 4096);
    Table mine(base, "merge.db");
    mine.open();
    mine.first();
    int seen = 0;
    for (; seen < 20; ++seen, mine.next())
        ASSERT_EQ(mine.field("To").asString(), "old");
    ASSERT_EQ(peer.run(0), 0);

    bool refused = false;
    try {
        for (; !mine.eof(); mine.next(), ++seen)
            EXPECT_EQ(mine.field("To").asString(), "old") << "record " << seen << " of the other process's table";
    } catch (const bde::ExternalChange& e) {
        refused = true;
        EXPECT_NE(std::string(e.what()).find("changed by another program"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(refused) << "every block was still cached: the test shows nothing";

    mine.refresh();
    int fresh = 0;
    for (mine.first(); !mine.eof(); mine.next(), ++fresh)
        ASSERT_EQ(mine.field("To").asString(), "new");
    EXPECT_EQ(fresh, 600);

    // A change made on the old table is not written over the other process's.
    Table stale(base, "merge.db");
    stale.open();
    stale.first();
    ASSERT_EQ(peer.run(0), 0);
    stale.edit();
    stale.field("To").setString("mine");
    stale.post();
    EXPECT_THROW(stale.flush(), bde::ExternalChange);
}
