#include "BdeTestSupport.h"

#include <gtest/gtest.h>

using bde::Table;

namespace {

QString toOf(int i)
{
    return QString("row %1 ").arg(i).leftJustified(200, 'x');
}

// Memos of every kind in turn, so that a row decoded into the buffers of a row let go shows any value
// left behind: one kept in the .mb, one short enough for the record, none.
QString memoOf(int i)
{
    if (i == 0)
        return QString(3000, 'm');
    if (i % 3 == 1)
        return QString("memo of row %1 ").arg(i).leftJustified(120, 'y');
    return i % 3 == 2 ? QString("m%1").arg(i % 10) : QString();
}

} // namespace

// A walk over more rows than the engine keeps decoded lets the first ones go; a second walk reads them
// again, and a cursor standing on one of them reads it, edits it and finds its place as if it had never
// been let go, and a record its memo kept reads whole.
TEST(ManyRows, RowsLetGoAreReadAgainByTheirKey)
{
    TempDir dir;
    bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
    const int rows = 30000;  // about 10 MB of records: more than stays decoded
    {
        Table t(dir.folder(), "merge.db");
        t.open();
        for (int i = 0; i < rows; ++i)
            bdetest::appendChangeRow(t, {QDate(2000, 1, 1).addDays(i / 100), QTime(0, 0).addSecs(i % 100), "OLD", "f",
                                         toOf(i), "MAIN", memoOf(i)});
        t.close();
    }
    Table first(dir.folder(), "merge.db");
    first.open();
    first.first();
    ASSERT_EQ(first.field("To").asString(), toOf(0));

    Table walker(dir.folder(), "merge.db");
    walker.open();
    int seen = 0;
    for (walker.first(); !walker.eof(); walker.next(), ++seen) {
        ASSERT_EQ(walker.field("To").asString(), toOf(seen));
        ASSERT_EQ(walker.field("Memo").asString(), memoOf(seen)) << "row " << seen;
    }
    ASSERT_EQ(seen, rows);
    // Walked again, every row already has its id and most were let go: each is read from the record the
    // cursor reached.
    seen = 0;
    for (walker.first(); !walker.eof(); walker.next(), ++seen) {
        ASSERT_EQ(walker.field("To").asString(), toOf(seen)) << "row " << seen;
        ASSERT_EQ(walker.field("Memo").asString(), memoOf(seen)) << "row " << seen;
    }
    ASSERT_EQ(seen, rows);

    // The first row was let go by now: it is read again, memo included, and changed in place, while another
    // cursor stands on another row let go, not read yet.
    walker.first();
    for (int i = 0; i < 100; ++i)
        walker.next();
    EXPECT_EQ(first.field("To").asString(), toOf(0));
    EXPECT_EQ(walker.field("To").asString(), toOf(100));
    EXPECT_EQ(first.field("Memo").asString(), QString(3000, 'm'));
    first.edit();
    first.field("To").setString("changed");
    first.post();
    first.next();
    EXPECT_EQ(first.field("To").asString(), toOf(1));
    walker.first();
    EXPECT_EQ(walker.field("To").asString(), "changed");
    first.close();
    walker.close();

    const QStringList dumped = bdetest::dumpTable(dir, "merge.db");
    ASSERT_EQ(dumped.size(), rows + 1);
    EXPECT_TRUE(dumped.front().contains("|changed|"));
    EXPECT_TRUE(dumped.at(rows - 1).contains(toOf(rows - 1)));
}
