#include "BdeTestSupport.h"

#include "bde/TableRegistry.h"

#include <gtest/gtest.h>

using bde::Table;

namespace {

// Change rows read afresh from their files, so that no row is decoded yet: every third one without a
// memo, without "To" and without a source, the others with a memo kept in the .mb or in the record.
struct FreshChangeRows {
    TempDir dir;
    static constexpr int kRows = 60;

    FreshChangeRows()
    {
        bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
        Table t(dir.folder(), "merge.db");
        t.open();
        for (int i = 0; i < kRows; ++i) {
            t.append();
            t.field("DateGMT").setDate(QDate(2001, 1, 1).addDays(i));
            t.field("Time").setTime(QTime(8, 0));
            t.field("Who").setString("ABC");
            if (i % 3 != 0) {
                t.field("To").setString(toOf(i));
                t.field("Memo").setString(memoOf(i));
                t.field("Source").setInteger(-i);
            }
            t.post();
        }
        const auto path = t.filePath();
        t.close();
        bde::forgetClosedImage(path);
    }
    static QString toOf(int i) { return i % 3 == 0 ? QString() : QString("value %1").arg(i); }
    // The values of row i that every layout below holds alike.
    static void expectRow(Table& t, int i)
    {
        EXPECT_EQ(t.field("DateGMT").asDate(), QDate(2001, 1, 1).addDays(i));
        EXPECT_EQ(t.field("To").asString(), toOf(i));
        EXPECT_EQ(t.field("Source").asString(), i % 3 == 0 ? QString() : QString::number(-i));
    }
    static QString memoOf(int i)
    {
        if (i % 3 == 0)
            return {};
        return i % 3 == 1 ? QString("memo %1 ").arg(i).leftJustified(300, 'm') : QString("short %1").arg(i);
    }
};

} // namespace

// A walk that reads fields kept in the record reads them from the record the cursor reached, NULL values
// included; a memo read on the way decodes the row.
TEST(UndecodedRows, AWalkReadsTheFieldsOfEachRecordItReached)
{
    FreshChangeRows rows;
    Table walker(rows.dir.folder(), "merge.db");
    walker.open();
    int i = 0;
    for (walker.first(); !walker.eof(); walker.next(), ++i) {
        SCOPED_TRACE(i);
        FreshChangeRows::expectRow(walker, i);
        EXPECT_EQ(walker.field("Source").isNull(), i % 3 == 0);
        EXPECT_EQ(walker.field("Source").asInteger(), i % 3 == 0 ? 0 : -i);  // NULL reads as 0
        if (i % 2 == 0) {
            EXPECT_EQ(walker.field("Memo").asString(), FreshChangeRows::memoOf(i));
        }
        EXPECT_EQ(walker.field("Who").asString(), "ABC");
    }
    EXPECT_EQ(i, FreshChangeRows::kRows);
}

// What a cursor reads of a row it reached is that row's, whatever other cursors reached since, and what
// another handle changed since.
TEST(UndecodedRows, ACursorReadsItsOwnRowAsItNowIs)
{
    FreshChangeRows rows;
    Table a(rows.dir.folder(), "merge.db");
    Table b(rows.dir.folder(), "merge.db");
    a.open();
    b.open();
    a.first();
    a.next();  // row 1
    b.last();  // row 59, reached after row 1
    EXPECT_EQ(a.field("To").asString(), FreshChangeRows::toOf(1));
    EXPECT_EQ(b.field("To").asString(), FreshChangeRows::toOf(59));

    a.next();  // row 2, not read yet when b changes it
    b.first();
    b.next();
    b.next();
    ASSERT_EQ(b.field("To").asString(), FreshChangeRows::toOf(2));
    b.edit();
    b.field("To").setString("changed");
    b.field("Source").setInteger(7);
    EXPECT_EQ(b.field("Source").asInteger(), 7);  // the edit's, not the record's
    b.post();
    EXPECT_EQ(a.field("To").asString(), "changed");
    EXPECT_EQ(a.field("Source").asInteger(), 7);

    // Read from its record, then edited through the same cursor: the edit starts from the whole row.
    a.next();  // row 3
    EXPECT_EQ(a.field("To").asString(), QString());
    a.edit();
    a.field("To").setString("three");
    a.post();
    a.close();
    b.close();

    const QStringList dumped = bdetest::dumpTable(rows.dir, "merge.db");
    EXPECT_TRUE(dumped.at(2).contains("|changed|")) << dumped.at(2).toStdString();
    EXPECT_TRUE(dumped.at(2).contains(FreshChangeRows::memoOf(2))) << dumped.at(2).toStdString();
    EXPECT_TRUE(dumped.at(3).contains("|three|")) << dumped.at(3).toStdString();
}

// A copy of every field of every row into a table of the same layout takes each row's values as they are,
// memos included, without decoding the rows; into a table whose fields differ in type or size, the values
// are converted as ever.
TEST(UndecodedRows, ACopyOfEveryFieldTakesEachRowsValuesWhateverTheTargetsLayout)
{
    FreshChangeRows rows;
    paradox::TableSchema other = bdetest::changeRowSchema();
    other.fields[4].size = 100;                          // To: shorter, the values fit
    other.fields[6].size = 20;                           // Memo: another leader
    other.fields[7].type = paradox::FieldType::Long;     // Source
    bdetest::createTable(rows.dir, "same.db", bdetest::changeRowSchema());
    bdetest::createTable(rows.dir, "other.db", other);

    Table source(rows.dir.folder(), "merge.db");
    source.open();
    for (const char* name : {"same.db", "other.db"}) {
        Table target(rows.dir.folder(), name);
        target.open();
        for (source.first(); !source.eof(); source.next()) {
            target.append();
            for (int f = 0; f < source.fieldCount(); ++f)
                target.field(f).assign(source.field(f));
            target.post();
        }
        target.close();
    }
    source.close();

    EXPECT_EQ(bdetest::dumpTable(rows.dir, "same.db"), bdetest::dumpTable(rows.dir, "merge.db"));
    Table copied(rows.dir.folder(), "other.db");
    copied.open();
    int i = 0;
    for (copied.first(); !copied.eof(); copied.next(), ++i) {
        SCOPED_TRACE(i);
        FreshChangeRows::expectRow(copied, i);
        EXPECT_EQ(copied.field("Memo").asString(), FreshChangeRows::memoOf(i));
    }
    EXPECT_EQ(i, FreshChangeRows::kRows);
}
