// forEachRecordBeside(): a walk that tells of each record whether another table holds its key, which must
// say what holdsKeyOf() says of every record, however the two tables' keys interleave.
#include "BdeTestSupport.h"

#include "bde/Errors.h"

#include <gtest/gtest.h>

#include <set>

using bde::Table;
using bdetest::appendChangeRow;

namespace {

// A change row keyed on day `day` of 2024 and `who`.
bdetest::ChangeRow rowOf(int day, const QString& who)
{
    return {QDate(2024, 1, 1).addDays(day), QTime(9, 0), who, "phone1", "555", "MAIN", ""};
}

// Each record of `walked` as "day who", with the answer of the walk beside `other`; every answer is
// checked against holdsKeyOf.
QStringList walkBeside(Table& walked, Table& other)
{
    QStringList answers;
    const int who = walked.field("Who").position();
    walked.forEachRecordBeside(other, [&](const bde::RecordView& record, bool held) {
        const QString text = record.key()[0].toDate().toString("MMdd") + " " + record.text(who);
        EXPECT_EQ(held, other.holdsKeyOf(record)) << text.toStdString();
        if (held)
            answers << text;
    });
    return answers;
}

class WalkBeside : public ::testing::Test {
protected:
    void SetUp() override
    {
        bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
        bdetest::createTable(dir, "rollup.db", bdetest::changeRowSchema());
        changes.setDatabaseName(dir.folder());
        changes.setTableName("merge.db");
        changes.open();
        history.setDatabaseName(dir.folder());
        history.setTableName("rollup.db");
        history.open();
    }

    TempDir dir;
    Table changes, history;
};

// Hundreds of rows on both sides, many blocks each: the history holds every third change row, rows of its
// own before, between and after them, and a row posted but not yet saved.
TEST_F(WalkBeside, TellsOfEachRecordWhetherTheOtherHoldsItsKeyAcrossBlocks)
{
    std::set<int> heldDays;
    for (int day = 0; day < 600; ++day) {
        appendChangeRow(changes, rowOf(day, "ANN"));
        if (day % 3 == 0) {
            appendChangeRow(history, rowOf(day, "ANN"));
            heldDays.insert(day);
        }
        if (day % 7 == 0)
            appendChangeRow(history, rowOf(day, "BOB"));  // beside a change row's key: not its key
    }
    for (int day : {-5, 700, 701})
        appendChangeRow(history, rowOf(day, "ANN"));
    changes.flush();
    history.flush();
    appendChangeRow(history, rowOf(599, "ANN"));  // the last change row, in the history only in memory
    heldDays.insert(599);

    QStringList expected;
    for (int day : heldDays)
        expected << QDate(2024, 1, 1).addDays(day).toString("MMdd") + " ANN";
    EXPECT_EQ(walkBeside(changes, history), expected);

    // A few change rows beside the long history: the walk beside skips the blocks between them, and answers
    // the same.
    Table few(dir.folder(), "few.db");
    bdetest::createTable(dir, "few.db", bdetest::changeRowSchema());
    few.open();
    for (int day : {-6, 0, 7, 300, 599, 702})
        appendChangeRow(few, rowOf(day, day == 7 ? "BOB" : "ANN"));
    EXPECT_EQ(walkBeside(few, history), (QStringList{"0101 ANN", "0108 BOB", "1027 ANN", "0822 ANN"}));

    Table empty(dir.folder(), "empty.db");
    bdetest::createTable(dir, "empty.db", bdetest::changeRowSchema());
    empty.open();
    EXPECT_EQ(walkBeside(changes, empty), QStringList());
    EXPECT_EQ(walkBeside(empty, history), QStringList());
    EXPECT_EQ(walkBeside(changes, changes).size(), 600) << "a table beside itself holds every key";
}

// A history whose alpha keys sort without case hands its records in another order than the walked
// table's, which sorts by bytes: a key that comes before the last one is looked up, not missed.
TEST_F(WalkBeside, AnswersRightWhereTheOtherSortsItsKeysOtherwise)
{
    paradox::TableSchema intl = bdetest::changeRowSchema();
    intl.sortOrder = "intl850";
    bdetest::createTable(dir, "intl.db", intl);
    Table folded(dir.folder(), "intl.db");
    folded.open();
    for (const QString& who : {"AN", "Bo", "al", "bz", "CY"})
        appendChangeRow(changes, rowOf(1, who));
    for (const QString& who : {"al", "AN", "bz", "CY", "dd"})
        appendChangeRow(folded, rowOf(1, who));
    ASSERT_TRUE(folded.keyFieldsAlike(changes));
    EXPECT_EQ(walkBeside(changes, folded), (QStringList{"0102 AN", "0102 CY", "0102 al", "0102 bz"}));
}

TEST_F(WalkBeside, RefusesATableWhoseKeyFieldsDiffer)
{
    paradox::TableSchema wider = bdetest::changeRowSchema();
    wider.fields[2].size += 1;
    bdetest::createTable(dir, "wider.db", wider);
    Table other(dir.folder(), "wider.db");
    other.open();
    appendChangeRow(changes, rowOf(1, "ANN"));
    EXPECT_THROW(changes.forEachRecordBeside(other, [](const bde::RecordView&, bool) {}), bde::EngineError);
}

} // namespace
