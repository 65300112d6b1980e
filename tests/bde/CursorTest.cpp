/*
 * Exercises bde::Table as a cursor over Paradox tables that the bdetest helpers create in a
 * TempDir. It covers key-order walking with bof and eof, typed fields that keep null apart from
 * zero, post, cancel and key violations, key lookups, ranges and filters, secondary indexes added
 * and deleted, unkeyed tables and autoincrement fields. The ChangeRows and Contacts fixtures
 * create and fill a table in SetUp and leave it open; the other tests build their own schema. Most
 * checks walk with first and next until eof and compare the values collected with an expected
 * list, so both the order of appends and the key or index order matter.
 */
#include "BdeTestSupport.h"

#include "bde/Errors.h"
#include "bde/FamilyFiles.h"
#include "bde/FieldValue.h"
#include "bde/Transaction.h"
#include "paradox/RecordCodec.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

using bde::EngineError;
using bde::KeyViolation;
using bde::Table;
using bdetest::appendChangeRow;
using bdetest::appendContact;
using bdetest::dump;

namespace {

// merge.db with three rows appended out of key order.
class ChangeRows : public ::testing::Test {
protected:
    // The rows go in out of key order: BOB before ANN, and AL shares BOB's date and time, so the
    // third key field decides between them. ANN's time carries milliseconds, and AL's row holds a
    // 300-character memo.
    void SetUp() override
    {
        bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
        table.setDatabaseName(dir.folder());
        table.setTableName("MERGE");
        table.open();
        appendChangeRow(table, {QDate(2024, 3, 2), QTime(9, 0), "BOB", "phone1", "555", "MAIN", ""});
        appendChangeRow(table, {QDate(2024, 3, 1), QTime(17, 30, 5, 250), "ANN", "city", "Oslo", "MAIN", ""});
        appendChangeRow(table, {QDate(2024, 3, 2), QTime(9, 0), "AL", "", "", "SIDE", QString(300, 'm')});
    }

    // Builds "date time who" from the first three fields in cursor order. It leaves the cursor at
    // eof.
    QStringList keys()
    {
        QStringList k;
        for (table.first(); !table.eof(); table.next())
            k << table.field(0).asString() + " " + table.field(1).asString() + " " + table.field(2).asString();
        return k;
    }

    TempDir dir;
    Table table;
};

} // namespace

TEST_F(ChangeRows, WalkInKeyOrderWithEofAndBofAsTheSystemReadsThem)
{
    // ANN, dated 1 March, comes first. AL and BOB share 2 March 09:00 and are ordered by Who.
    EXPECT_EQ(keys(), (QStringList{"2024-03-01 17:30:05.250 ANN", "2024-03-02 09:00:00 AL", "2024-03-02 09:00:00 BOB"}));
    EXPECT_EQ(table.recordCount(), 3);

    table.first();
    EXPECT_TRUE(table.bof());
    EXPECT_FALSE(table.eof());
    // prior on the first record keeps bof set and stays on ANN. Field names are looked up without
    // regard to case here and below.
    table.prior();
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.field("who").asString(), "ANN");
    // last sets eof at once while the cursor is still on BOB. A next from there moves nothing.
    table.last();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.field("WHO").asString(), "BOB");
    table.next();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.field(2).asString(), "BOB");  // stays on the last record
    // prior clears eof and steps back to AL.
    table.prior();
    EXPECT_FALSE(table.eof());
    EXPECT_EQ(table.field(2).asString(), "AL");
}

TEST_F(ChangeRows, TypedFieldsKeepNullApartFromZero)
{
    table.first();
    EXPECT_EQ(table.field("DateGMT").asDate(), QDate(2024, 3, 1));
    EXPECT_EQ(table.field("Time").asTime(), QTime(17, 30, 5, 250));
    // ANN's Source is null, yet asInteger reads 0. Only after setInteger(0) does isNull turn
    // false.
    EXPECT_TRUE(table.field("Source").isNull());
    EXPECT_EQ(table.field("Source").asInteger(), 0);
    table.edit();
    table.field("Source").setInteger(0);
    // A digit string set into Action is stored as a number and read back as a qlonglong.
    table.field("Action").setString("7");
    table.post();
    EXPECT_FALSE(table.field("Source").isNull());
    EXPECT_EQ(table.field("Action").value(), QVariant(qlonglong(7)));

    // last then prior lands on AL, whose To is null and reads as an empty string.
    table.last();
    table.prior();
    EXPECT_EQ(table.field("Memo").asString(), QString(300, 'm'));
    EXPECT_TRUE(table.field("To").isNull());
    EXPECT_EQ(table.field("To").asString(), "");

    table.edit();
    // A non-numeric string for an integer field and an impossible date both throw EngineError. The
    // valid date set afterwards is dropped by cancel, so AL keeps 2 March.
    EXPECT_THROW(table.field("Source").setString("twelve"), EngineError);
    EXPECT_THROW(table.field("DateGMT").setString("32.13.2024"), EngineError);
    table.field("DateGMT").setString("2024-03-04");
    table.cancel();
    EXPECT_EQ(table.field("DateGMT").asDate(), QDate(2024, 3, 2));
    // field() throws for an unknown name, while findField returns an empty optional instead.
    EXPECT_THROW(table.field("Nope"), EngineError);
    EXPECT_FALSE(table.findField("nope").has_value());
    EXPECT_EQ(table.field("dategmt").asDate(), QDate(2024, 3, 2)) << "names compare without case";
}

TEST_F(ChangeRows, ARepeatedKeyIsAKeyViolationAndTheEditStaysPending)
{
    table.append();
    table.field("DateGMT").setDate(QDate(2024, 3, 2));
    table.field("Time").setTime(QTime(9, 0));
    table.field("Who").setString("AL");
    // AL at 2 March 09:00 already exists. post throws KeyViolation, but the record stays in Insert
    // with its values, so changing Who alone and posting again succeeds.
    EXPECT_THROW(table.post(), KeyViolation);
    EXPECT_EQ(table.state(), Table::State::Insert);
    table.field("Who").setString("AMY");
    table.post();
    EXPECT_EQ(table.field("Who").asString(), "AMY");
    EXPECT_EQ(table.recordCount(), 4);

    // Editing a record onto another's key is refused too; cancel leaves it as it was.
    table.first();
    // ANN's key is changed to BOB's full key, so post is refused.
    table.edit();
    table.field("DateGMT").setDate(QDate(2024, 3, 2));
    table.field("Time").setTime(QTime(9, 0));
    table.field("Who").setString("BOB");
    EXPECT_THROW(table.post(), KeyViolation);
    table.cancel();
    EXPECT_EQ(table.field("Who").asString(), "ANN");
}

// A copy that expects most of its rows refused asks postUnlessKeyTaken(), which answers where post() raises:
// for the primary key and for a unique index.
TEST(PostUnlessKeyTaken, AnswersFalseWherePostRaisesAndLeavesTheRecordPending)
{
    // In the first case recno and pyluneno repeat R1/P1, the pair that findKey takes below as the
    // primary key. In the second case only precno repeats Q1, which the unique iPrecno index
    // refuses.
    struct Clash {
        const char* name;
        QString recno, pyluneno, precno;  // a record made as (R1, P1, Q1) and (R2, P2, Q2) are there
    };
    for (const Clash& clash : {Clash{"the primary key", "R1", "P1", "Q9"}, Clash{"a unique index", "R9", "P9", "Q1"}}) {
        SCOPED_TRACE(clash.name);
        TempDir dir;
        bdetest::createTable(dir, "actions.db", bdetest::actionsSchema());
        Table table(dir.folder(), "actions.db");
        table.open();
        // With this index, a repeated precno is refused just as a repeated primary key is.
        table.addIndex("iPrecno", "precno", {.unique = true});
        const auto make = [&](const QString& recno, const QString& pyluneno, const QString& precno) {
            table.field("recno").setString(recno);
            table.field("pyluneno").setString(pyluneno);
            table.field("precno").setString(precno);
        };
        table.append();
        make("R1", "P1", "Q1");
        // With no clash, postUnlessKeyTaken posts and returns true, as post would.
        ASSERT_TRUE(table.postUnlessKeyTaken());
        table.append();
        make("R2", "P2", "Q2");
        table.post();

        table.append();
        make(clash.recno, clash.pyluneno, clash.precno);
        table.field("step").setInteger(7);
        // On a refusal it returns false and the record stays in Insert with its other fields, such
        // as step, untouched. post on that same record still throws.
        EXPECT_FALSE(table.postUnlessKeyTaken());
        EXPECT_EQ(table.state(), Table::State::Insert);
        EXPECT_EQ(table.field("step").asInteger(), 7) << "the refused record stays as it was being made";
        EXPECT_THROW(table.post(), KeyViolation);
        // Replacing the clashing values lets the same pending record post.
        make("R3", "P3", "Q3");
        EXPECT_TRUE(table.postUnlessKeyTaken());
        EXPECT_EQ(table.state(), Table::State::Browse);
        EXPECT_EQ(table.field("recno").asString(), "R3");

        // The same answer comes on an edit. The state stays Edit, and cancel restores R2's precno
        // Q2.
        ASSERT_TRUE(table.findKey({"R2", "P2"}));
        table.edit();
        make(clash.recno, clash.pyluneno, clash.precno);
        EXPECT_FALSE(table.postUnlessKeyTaken());
        EXPECT_EQ(table.state(), Table::State::Edit);
        table.cancel();
        EXPECT_EQ(table.field("precno").asString(), "Q2");
        table.close();

        // Reopening shows only the three posted rows: R1, R2 and R3.
        table.open();
        EXPECT_EQ(table.recordCount(), 3) << "nothing refused was kept";
    }
}

// keyTaken() says, from the key fields of a record being inserted, what its post would say of the key.
TEST_F(ChangeRows, KeyTakenAnswersForTheKeyOfARecordBeingInsertedAsItsPostWould)
{
    struct Case {
        QDate date;
        QTime time;
        const char* who;
        bool taken;
    };
    // taken is true only for an exact copy of an existing key. ALX and A differ from AL, with no
    // prefix match. BOB one second later and BOB one day later match nothing.
    for (const Case& c : {Case{QDate(2024, 3, 2), QTime(9, 0), "AL", true}, Case{QDate(2024, 3, 1), QTime(17, 30, 5, 250), "ANN", true},
                          Case{QDate(2024, 3, 2), QTime(9, 0), "ALX", false}, Case{QDate(2024, 3, 2), QTime(9, 0), "A", false},
                          Case{QDate(2024, 3, 2), QTime(9, 0, 1), "BOB", false}, Case{QDate(2024, 3, 3), QTime(9, 0), "BOB", false}}) {
        SCOPED_TRACE(std::string(c.who) + " " + c.date.toString().toStdString() + " " + c.time.toString().toStdString());
        table.append();
        // The previous pass left To, Memo and Source filled before it cancelled or deleted the
        // record. A new append must start with them null.
        for (const char* field : {"To", "Memo", "Source"})
            EXPECT_TRUE(table.field(field).isNull()) << field << ": a new record starts empty after a refused one";
        table.field("DateGMT").setDate(c.date);
        table.field("Time").setTime(c.time);
        table.field("Who").setString(c.who);
        EXPECT_EQ(table.keyTaken(), c.taken);
        EXPECT_EQ(table.state(), Table::State::Insert) << "the record stays pending";
        // The non-key fields are filled only after keyTaken has answered. postUnlessKeyTaken must
        // still agree with it.
        table.field("To").setString("left from the record before");
        table.field("Memo").setString(QString(300, 'm'));
        table.field("Source").setInteger(-2);
        EXPECT_EQ(table.postUnlessKeyTaken(), !c.taken);
        // A record that was posted is deleted again, so each pass starts from the three fixture
        // rows and the final count stays 3.
        if (c.taken)
            table.cancel();
        else
            table.deleteRecord();
    }
    EXPECT_EQ(table.recordCount(), 3);

    // keyTaken is false in Browse. In Edit the record's own key is not counted as taken.
    table.first();
    EXPECT_FALSE(table.keyTaken()) << "nothing is being inserted";
    table.edit();
    EXPECT_FALSE(table.keyTaken()) << "an edited record holds its own key";
    table.cancel();

    // This table is keyed on an autoincrement field. Left unset, n is numbered on post and so is
    // never taken. Set to 1, it matches the row that AA was given.
    TempDir other;
    paradox::TableSchema s;
    s.fields = {{"n", paradox::FieldType::AutoInc, 0}, {"Who", paradox::FieldType::Alpha, 3}};
    s.keyFieldCount = 1;
    bdetest::createTable(other, "numbered.db", s);
    Table numbered(other.folder(), "numbered");
    numbered.open();
    numbered.append();
    numbered.field("Who").setString("AA");
    numbered.post();
    numbered.append();
    EXPECT_FALSE(numbered.keyTaken()) << "a key left to the autoincrement counter takes a new number";
    numbered.field("n").setInteger(1);
    EXPECT_TRUE(numbered.keyTaken());
}

// holdsKeyOf() answers for the key of another table's current record what keyTaken() would answer after
// its key fields were copied, whether that record was decoded or not.
TEST_F(ChangeRows, HoldsKeyOfAnswersForAnotherTablesRecordAsKeyTakenWould)
{
    bdetest::createTable(dir, "rollup.db", bdetest::changeRowSchema());
    Table history(dir.folder(), "rollup.db");
    history.open();
    appendChangeRow(history, {QDate(2024, 3, 1), QTime(17, 30, 5, 250), "ANN", "other", "values", "SIDE", ""});
    appendChangeRow(history, {QDate(2024, 3, 2), QTime(9, 0, 1), "BOB", "phone1", "555", "MAIN", ""});
    appendChangeRow(history, {QDate(2024, 3, 2), QTime(9, 0), "ALX", "", "", "SIDE", ""});
    // history has the same three key fields as merge.db. holdsKeyOf throws below when they differ.
    // Of its rows only ANN's key matches a fixture row: BOB is a second later, and ALX is not AL.
    ASSERT_TRUE(history.keyFieldsAlike(table));

    // For each fixture row, holdsKeyOf is compared with keyTaken after the three key fields are
    // copied into a pending append. The append is then cancelled, so history is not changed. The
    // Who of each row reported held is returned.
    const auto answers = [&] {
        QStringList held;
        for (table.first(); !table.eof(); table.next()) {
            const bool byBytes = history.holdsKeyOf(table);
            history.append();
            for (int i = 0; i < 3; ++i)
                history.field(i).assign(table.field(i));
            EXPECT_EQ(byBytes, history.keyTaken()) << table.field("Who").asString().toStdString();
            history.cancel();
            if (byBytes)
                held << table.field("Who").asString();
        }
        return held;
    };
    EXPECT_EQ(answers(), QStringList{"ANN"});
    // Once AL is appended to history, AL is held too. The list follows the fixture's key order:
    // ANN, AL, BOB.
    appendChangeRow(history, {QDate(2024, 3, 2), QTime(9, 0), "AL", "", "", "MAIN", ""});
    EXPECT_EQ(answers(), (QStringList{"ANN", "AL"})) << "a row just posted, not yet saved, is held";

    table.first();
    table.next();
    EXPECT_EQ(table.field("Memo").asString(), QString(300, 'm'));  // its row decoded: the key read from its values
    EXPECT_TRUE(history.holdsKeyOf(table));

    // The Table object is made before its file exists and opened after. On an empty table first
    // leaves no current record.
    Table nothing(dir.folder(), "nothing.db");
    bdetest::createTable(dir, "nothing.db", bdetest::changeRowSchema());
    nothing.open();
    nothing.first();
    EXPECT_FALSE(history.holdsKeyOf(nothing)) << "no record, no key";

    // Widening Who by one byte makes the key fields unlike, and holdsKeyOf then throws rather than
    // answering.
    paradox::TableSchema wider = bdetest::changeRowSchema();
    wider.fields[2].size += 1;
    bdetest::createTable(dir, "wider.db", wider);
    Table other(dir.folder(), "wider.db");
    other.open();
    EXPECT_FALSE(history.keyFieldsAlike(other));
    EXPECT_THROW(history.holdsKeyOf(other), EngineError);
}

// asciiText() gives an alpha field's bytes where they are plain ASCII, and nothing for other text or for a
// field that is not text; a field kept outside the record is refused as text() refuses it.
TEST_F(ChangeRows, AsciiTextReadsPlainAsciiAlphaFieldsAlone)
{
    // ZOE's To holds a non-ASCII letter, so asciiText returns nullopt, shown as "-". ZOE sorts
    // last on 3 March. AL's null To gives an empty view, not nullopt.
    appendChangeRow(table, {QDate(2024, 3, 3), QTime(8, 0), "ZOE", "city", "Zürich", "MAIN", ""});
    const int to = table.field("To").position();
    const int source = table.field("Source").position();
    QStringList seen;
    table.forEachRecord([&](const bde::RecordView& record) {
        const std::optional<std::string_view> ascii = record.asciiText(to);
        seen << (ascii ? QString::fromLatin1(ascii->data(), static_cast<qsizetype>(ascii->size())) : QString("-"));
        EXPECT_FALSE(record.asciiText(source)) << "a number is no text";
    });
    EXPECT_EQ(seen, (QStringList{"Oslo", "", "555", "-"}));
    const int memo = table.field("Memo").position();
    EXPECT_THROW(table.forEachRecord([&](const bde::RecordView& record) { record.asciiText(memo); }), EngineError);
}

// forEachRecord() hands out every record in key order without moving the cursor, a pending edit posted
// first; each record's key finds it again.
TEST_F(ChangeRows, ForEachRecordReadsEveryRecordInKeyOrderAndLeavesTheCursor)
{
    const int source = table.field("Source").position();
    table.first();
    table.next();
    table.edit();
    table.field("Source").setInteger(-7);  // AL's, pending
    QStringList walked;
    table.forEachRecord([&](const bde::RecordView& record) {
        const QVariantList key = record.key();
        walked << key[2].toString() + " " + QString::number(record.integer(source));
    });
    // Source, null for ANN and BOB, reads as 0 through integer(). AL shows the value posted before
    // the walk.
    EXPECT_EQ(walked, (QStringList{"ANN 0", "AL -7", "BOB 0"}));
    EXPECT_EQ(table.state(), Table::State::Browse);
    EXPECT_EQ(table.field("Who").asString(), "AL") << "the cursor stays where it was";

    // Each key collected by the walk finds its record again through findKey, in the same order.
    QList<QVariantList> keys;
    table.forEachRecord([&](const bde::RecordView& record) { keys << record.key(); });
    QStringList found;
    for (const QVariantList& key : keys)
        if (table.findKey(key))
            found << table.field("Who").asString();
    EXPECT_EQ(found, (QStringList{"ANN", "AL", "BOB"}));

    const int memo = table.field("Memo").position();
    // integer() on the memo field throws out of forEachRecord.
    EXPECT_THROW(table.forEachRecord([&](const bde::RecordView& record) { record.integer(memo); }), EngineError);

    // A key whose time lies past midnight reads as no time: its values would find another record.
    paradox::TableImage image;
    // The rows are built with RecordCodec and writeTable, not through Table, so a time past one
    // day can be stored. 36,000,000 ms is 10:00, and 90,000,000 ms is 25 hours.
    image.schema = bdetest::changeRowSchema();
    const paradox::RecordCodec codec(image.schema);
    for (const int ms : {36'000'000, 90'000'000}) {
        paradox::Row r = codec.emptyRow();
        codec.set(r, 0, paradox::Value::integer(739000));
        codec.set(r, 1, paradox::Value::integer(ms));
        codec.set(r, 2, paradox::Value::text("AAA"));
        image.rows.push_back(r);
    }
    paradox::writeTable(image, dir.path() / "times.db");
    Table times(dir.folder(), "times.db");
    times.open();
    QList<bool> readBack;
    times.forEachRecord([&](const bde::RecordView& record) { readBack << record.keyReadsBack(); });
    // keyReadsBack is true for the 10:00 row and false for the row past a day.
    EXPECT_EQ(readBack, (QList<bool>{true, false}));

    // A table without a key is held whole: its rows in their order, a deleted one left out.
    TempDir other;
    paradox::TableSchema s;
    s.fields = {{"n", paradox::FieldType::Short, 0}, {"Who", paradox::FieldType::Alpha, 3}};
    bdetest::createTable(other, "plain.db", s);
    Table plain(other.folder(), "plain");
    plain.open();
    // The rows are stored in the order 3, 1, 2. Deleting the first stored row removes 3, leaving 1
    // and 2 in their stored order.
    for (int n : {3, 1, 2}) {
        plain.append();
        plain.field("n").setInteger(n);
        plain.post();
    }
    plain.first();
    plain.deleteRecord();
    QList<qint64> numbers;
    plain.forEachRecord([&](const bde::RecordView& record) { numbers << record.integer(0); });
    EXPECT_EQ(numbers, (QList<qint64>{1, 2}));
}

// forEachRecordFrom() walks from where a range on the primary key would start, the blocks before it
// unread, and counts the records before it: for every start, at a block's first record or inside one,
// between keys, before the first and past the last, a cursor's range gives the same records and count.
TEST_F(ChangeRows, AWalkFromAKeyHandsOutTheRangesRecordsAndCountsTheOnesBefore)
{
    // Thirty rows more, five to a block: two rows a day, the second at the same time by another user.
    for (int day = 3; day <= 17; ++day)
        for (const char* who : {"CAT", "DAN"})
            appendChangeRow(table, {QDate(2024, 3, day), QTime(10, 0), who, "city", "Rome", "MAIN", ""});
    const int rows = table.recordCount();
    // The 3 fixture rows plus 30 new ones give 33.
    ASSERT_EQ(rows, 33);
    QList<QVariantList> starts;
    for (table.first(); !table.eof(); table.next()) {
        const QDate date = table.field("DateGMT").asDate();
        const QTime time = table.field("Time").asTime();
        // Each record yields three starts: its full key, its date and time alone (the first of the
        // equal records), and one second later (between keys). Two more starts come before every
        // record and after every record.
        starts << QVariantList{date, time, table.field("Who").asString()} << QVariantList{date, time}
               << QVariantList{date, time.addSecs(1)};
    }
    starts << QVariantList{QDate(2024, 2, 1)} << QVariantList{QDate(2024, 4, 1)};

    const auto who = [](Table& t) { return t.field("DateGMT").asString() + " " + t.field("Who").asString(); };
    for (const QVariantList& start : starts) {
        SCOPED_TRACE(QVariant(start).toStringList().join(' ').toStdString());
        // A range from start with no end gives the expected records. The records before it are the
        // total minus the range's count: for 1 February that is 0, and for 1 April it is 33 with
        // nothing walked.
        table.setRange(start, {});
        const int before = rows - table.recordCount();
        QStringList expected;
        for (; !table.eof(); table.next())
            expected << who(table);
        table.cancelRange();

        QStringList walked;
        const int counted = table.forEachRecordFrom(start, [&](const bde::RecordView& record) {
            const QVariantList key = record.key();
            walked << key[0].toDate().toString(Qt::ISODate) + " " + key[2].toString();
        });
        // forEachRecordFrom returns the count of records before the start and must hand out
        // exactly the range's records, in order.
        EXPECT_EQ(counted, before);
        EXPECT_EQ(walked, expected);
    }

    TempDir other;
    paradox::TableSchema plain;
    plain.fields = {{"n", paradox::FieldType::Short, 0}};
    bdetest::createTable(other, "plain.db", plain);
    Table keyless(other.folder(), "plain");
    keyless.open();
    // A table with no key field has nothing to start from, so the call throws.
    EXPECT_THROW(keyless.forEachRecordFrom({1}, [](const bde::RecordView&) {}), EngineError);
}

TEST_F(ChangeRows, ChangesSurviveACloseAndAnEditedKeyMovesItsRecord)
{
    table.first();
    table.edit();
    // 9 March puts ANN after both 2 March rows.
    table.field("DateGMT").setDate(QDate(2024, 3, 9));
    table.post();
    EXPECT_EQ(table.field("Who").asString(), "ANN");  // the cursor follows the record
    table.next();
    EXPECT_TRUE(table.eof());
    // The dump taken before close is compared with a fresh handle's, to show that the change
    // reached the file.
    const QStringList before = dump(table);
    table.close();

    Table again(dir.folder(), "merge.db");
    again.open();
    EXPECT_EQ(dump(again), before);
    EXPECT_EQ(again.recordCount(), 3);
}

TEST_F(ChangeRows, DeletingLeavesTheCursorOnTheFollowerOrTheLastWithEof)
{
    table.first();
    table.next();
    // Deleting AL moves the cursor to its follower, BOB. Deleting BOB, the last record, leaves the
    // cursor on the new last, ANN, with eof set. Deleting ANN empties the table with bof and eof
    // both set, and one more delete throws.
    table.deleteRecord();
    EXPECT_EQ(table.field("Who").asString(), "BOB");
    EXPECT_FALSE(table.eof());
    table.deleteRecord();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.field("Who").asString(), "ANN");
    table.deleteRecord();
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.bof());
    EXPECT_TRUE(table.isEmpty());
    EXPECT_THROW(table.deleteRecord(), EngineError);

    // The pruning loop: delete old rows from the first until a newer one.
    appendChangeRow(table, {QDate(2023, 1, 1), QTime(1, 0), "A", "", "", "", ""});
    appendChangeRow(table, {QDate(2023, 2, 1), QTime(1, 0), "A", "", "", "", ""});
    appendChangeRow(table, {QDate(2024, 6, 1), QTime(1, 0), "A", "", "", "", ""});
    appendChangeRow(table, {QDate(2022, 1, 1), QTime(1, 0), "B", "", "", "", ""});
    // There is no increment, because deleteRecord already moves to the follower. B of 2022 sorts
    // first and goes too. The loop stops at the June 2024 row, so one row remains.
    for (table.first(); !table.eof();) {
        if (table.field("DateGMT").asDate() < QDate(2024, 1, 1))
            table.deleteRecord();
        else
            break;
    }
    EXPECT_EQ(table.recordCount(), 1);
}

TEST_F(ChangeRows, FindKeyUsesLeadingKeyFieldsAndLeavesTheCursorWhenNotFound)
{
    // A single leading field finds the first record with that date, AL before BOB.
    EXPECT_TRUE(table.findKey({QDate(2024, 3, 2)}));
    EXPECT_EQ(table.field("Who").asString(), "AL");
    EXPECT_TRUE(table.findKey({QDate(2024, 3, 2), QTime(9, 0), "BOB"}));
    EXPECT_EQ(table.field("To").asString(), "555");
    // A failed find leaves the cursor on BOB from the previous find.
    EXPECT_FALSE(table.findKey({QDate(2024, 3, 2), QTime(9, 0), "bob"}));  // a primary key compares exactly
    EXPECT_EQ(table.field("Who").asString(), "BOB");
    // Four values against a three-field key throw.
    EXPECT_THROW(table.findKey({QDate(2024, 3, 2), QTime(9, 0), "BOB", 1}), EngineError);
}

TEST_F(ChangeRows, MovingWhileEditingPostsFirstAndCloseDropsAnUnpostedEdit)
{
    table.first();
    table.edit();
    table.field("To").setString("posted by next");
    // next while editing posts the edit and returns to Browse.
    table.next();
    EXPECT_EQ(table.state(), Table::State::Browse);
    table.append();
    table.field("DateGMT").setDate(QDate(2025, 1, 1));
    table.field("Who").setString("ZED");
    // close drops the unposted ZED append, so three records remain. After reopening, the cursor's
    // record is ANN with the posted To.
    table.close();
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(table.field("To").asString(), "posted by next");
}

namespace {

class Contacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // R3's DB is "main" and R5's last name is "smith", so case-sensitive and case-insensitive
        // comparisons give different sets.
        bdetest::createTable(dir, "contact.db", bdetest::contactSchema());
        table.setDatabaseName(dir.folder());
        table.setTableName("contact.db");
        table.open();
        appendContact(table, "R1", "MAIN", "Smith", "Ann");
        appendContact(table, "R2", "MAIN", "Jones", "Bob");
        appendContact(table, "R3", "main", "Adams", "Cy");
        appendContact(table, "R4", "SIDE", "Brown", "Di");
        appendContact(table, "R5", "MAIN", "smith", "Al");
    }

    QStringList recnos()
    {
        QStringList r;
        for (table.first(); !table.eof(); table.next())
            r << table.field("recno").asString();
        return r;
    }

    TempDir dir;
    Table table;
};

} // namespace

TEST_F(Contacts, ARangeOnTheLeadingFieldHoldsExactlyTheRowsOfOneDatabase)
{
    table.setIndexName("lastfirst");
    // The order R2, R1, R5, R4, R3 has the MAIN rows (Jones, Smith, smith) first, then SIDE, then
    // R3's lower-case "main".
    EXPECT_EQ(recnos(), (QStringList{"R2", "R1", "R5", "R4", "R3"}));  // byte order: upper case first
    // A range equal at both ends holds the three MAIN rows only.
    table.setRange({"MAIN"}, {"MAIN"});
    EXPECT_EQ(table.recordCount(), 3);
    EXPECT_EQ(recnos(), (QStringList{"R2", "R1", "R5"}));
    // The range ("MAIN","S")..("MAIN","Z") keeps Smith but not "smith", which sorts above "Z".
    table.setRange({"MAIN", "S"}, {"MAIN", "Z"});
    EXPECT_EQ(recnos(), (QStringList{"R1"}));
    // An empty low bound starts from the first record.
    table.setRange({}, {"MAIN"});
    EXPECT_EQ(table.recordCount(), 3);
    table.cancelRange();
    EXPECT_EQ(table.recordCount(), 5);

    // setIndexFieldNames picks an index by its fields and clears indexName. It throws for
    // FirstName, as setIndexName throws for an unknown name.
    table.setIndexFieldNames("DB;LastName");
    EXPECT_EQ(table.indexName(), "");
    table.setRange({"SIDE"}, {"SIDE"});
    EXPECT_EQ(recnos(), (QStringList{"R4"}));
    EXPECT_THROW(table.setIndexFieldNames("FirstName"), EngineError);
    EXPECT_THROW(table.setIndexName("NoSuchIndex"), EngineError);
}

TEST_F(Contacts, RangeAndFilterShapeMovesAndCounts)
{
    // Conditions must all hold: MAIN with Smith gives only R1, and two DB values give nothing.
    // Field names match without case. A null value matches every row's null Latitude, while 0
    // matches none.
    struct Case {
        std::vector<bde::FilterCondition> filter;
        bool caseInsensitive;
        QStringList expected;
    } cases[] = {
        {{{"db", "MAIN"}}, false, {"R1", "R2", "R5"}},
        {{{"db", "MAIN"}}, true, {"R1", "R2", "R3", "R5"}},
        {{{"DB", "MAIN"}, {"LastName", "Smith"}}, false, {"R1"}},
        {{{"DB", "MAIN"}, {"LastName", "Smith"}}, true, {"R1", "R5"}},
        {{{"DB", "MAIN"}, {"DB", "SIDE"}}, false, {}},
        {{{"Latitude", QVariant()}}, false, {"R1", "R2", "R3", "R4", "R5"}},
        {{{"Latitude", 0}}, false, {}},
    };
    for (const auto& c : cases) {
        table.setFilterCaseInsensitive(c.caseInsensitive);
        table.setFilter(c.filter);
        EXPECT_EQ(recnos(), c.expected) << c.filter.size() << " " << c.caseInsensitive;
        EXPECT_EQ(table.recordCount(), static_cast<int>(c.expected.size()));
    }
    table.setFilterCaseInsensitive(false);
    table.setFilter({{"db", "MAIN"}});
    table.setIndexName("LastFirst");
    // With the case-sensitive MAIN filter and the range J..T, only Jones and Smith remain. findKey
    // searches only inside the range, so "smith" is not found although it is a MAIN row.
    table.setRange({"MAIN", "J"}, {"MAIN", "T"});
    EXPECT_EQ(recnos(), (QStringList{"R2", "R1"}));
    table.last();
    EXPECT_EQ(table.field("Recno").asString(), "R1");
    EXPECT_TRUE(table.findKey({"MAIN", "Smith"}));
    EXPECT_FALSE(table.findKey({"MAIN", "smith"}));  // outside the range
    table.clearFilter();
    table.cancelRange();
    EXPECT_EQ(table.recordCount(), 5);
    // A filter on an unknown field throws and leaves the unfiltered count.
    EXPECT_THROW(table.setFilter({{"Nope", "x"}}), EngineError);
    EXPECT_EQ(table.recordCount(), 5);
}

TEST_F(Contacts, RenamingThroughAFilteredViewEndsWhenTheViewIsEmpty)
{
    // Each changed record leaves the view, so the first record is always the next one to change.
    table.setFilter({{"DB", "MAIN"}});
    int changed = 0;
    // first is read again after every post. The loop ends when the filtered view is empty, and the
    // guard stops a runaway loop at 10.
    for (table.first(); !table.isEmpty(); table.first()) {
        table.edit();
        table.field("DB").setString("RENAMED");
        table.post();
        ASSERT_LT(++changed, 10);
    }
    // R1, R2 and R5 are renamed. R3's "main" does not match, because the filter compares
    // case-sensitively here.
    EXPECT_EQ(changed, 3);
    table.clearFilter();
    table.setFilter({{"DB", "RENAMED"}});
    EXPECT_EQ(table.recordCount(), 3);
}

TEST_F(Contacts, AUniqueIndexRefusesARepeatedValueAndCreatingItOverRepeatsFails)
{
    // Smith and smith clash when compared without case, so the unique index cannot be made.
    EXPECT_THROW(table.addIndex("iLast", "LastName", {.caseInsensitive = true, .unique = true}), KeyViolation);
    table.addIndex("iFirst", "FirstName", {.unique = true});
    appendContact(table, "R6", "MAIN", "New", "Eve");
    // A repeated Eve throws KeyViolation. The pending insert is cancelled, and six rows remain.
    EXPECT_THROW(appendContact(table, "R7", "MAIN", "Newer", "Eve"), KeyViolation);
    table.cancel();
    EXPECT_EQ(table.recordCount(), 6);
    // IFIRST clashes with the existing iFirst.
    EXPECT_THROW(table.addIndex("IFIRST", "DB"), EngineError);  // names compare without case
    EXPECT_THROW(table.addIndex("iBad", "Nope"), EngineError);
}

TEST(Cursor, AKeylessKindGetsItsPylunenoIndexAndLosesItAgain)
{
    TempDir dir;
    bdetest::createTable(dir, "actions.db", bdetest::actionsSchema());
    Table table(dir.folder(), "Actions.DB");
    table.open();
    // The keys differ only in case or in their last letter. The rows get recno C3, C2 and C1 in
    // append order.
    const QStringList keys = {"BCDEFGHIJKLMNOPQRSTUVW", "abcdefghijklmnopqrstuv", "ABCDEFGHIJKLMNOPQRSTUX"};
    for (int i = 0; i < keys.size(); ++i) {
        table.append();
        table.field("recno").setString(QStringLiteral("C%1").arg(3 - i));
        table.field("pyluneno").setString(keys[i]);
        table.field("done").setBoolean(i == 1);
        table.field("step").setInteger(i);
        table.post();
    }
    table.close();
    const auto plainFamily = bde::managedFamilyFiles(table.filePath());

    Table adder(dir.folder(), "actions");
    adder.addIndex("pyluneno", "pyluneno", {.caseInsensitive = true});  // on a closed handle, as the transfer does
    EXPECT_EQ(adder.indexNames(), QStringList{"pyluneno"});
    // The count is taken against the family files listed before the index was added.
    EXPECT_EQ(bde::managedFamilyFiles(table.filePath()).size(), plainFamily.size() + 2);  // its index files

    table.setIndexName("PYLUNENO");
    table.open();
    QStringList order;
    for (table.first(); !table.eof(); table.next())
        order << table.field("pyluneno").asString();
    EXPECT_EQ(order, (QStringList{keys[1], keys[2], keys[0]}));  // folded: abc... = ABC...V < ABC...X
    // The case-insensitive index finds ABC...X from its lower-case form. It is C1, whose done flag
    // is false.
    EXPECT_TRUE(table.findKey({"abcdefghijklmnopqrstux"}));
    EXPECT_EQ(table.field("recno").asString(), "C1");
    EXPECT_FALSE(table.field("done").asBoolean());
    table.close();

    Table dropper(dir.folder(), "actions.db");
    // The index is deleted through an exclusive open. Deleting it again throws, and the family
    // files return to the list from before the index.
    dropper.setExclusive(true);
    dropper.open();
    dropper.deleteIndex("pyluneno");
    EXPECT_THROW(dropper.deleteIndex("pyluneno"), EngineError);
    dropper.close();
    EXPECT_TRUE(dropper.indexNames().isEmpty());
    EXPECT_EQ(bde::managedFamilyFiles(table.filePath()), plainFamily);
    // The index named earlier is gone, so the name is cleared before the table is opened again.
    table.setIndexName("");
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
}

// The pyluneno index comes and goes while the table stays open elsewhere: made again, it takes its old
// files' names, and what was read of the old files must not stand in for the new ones.
TEST(Cursor, AnIndexMadeAgainUnderItsOldFileNamesIsReadFromItsNewFiles)
{
    TempDir dir;
    bdetest::createTable(dir, "actions.db", bdetest::actionsSchema());
    // keeper stays open with its rows the whole time, while indexer adds, deletes and then adds
    // the index again.
    Table keeper(dir.folder(), "actions");
    keeper.open();
    for (int i = 0; i < 40; ++i) {
        keeper.append();
        keeper.field("recno").setString(QStringLiteral("C%1").arg(i, 2, 10, QChar('0')));
        keeper.field("pyluneno").setString(QStringLiteral("K%1").arg(i, 2, 10, QChar('0')));
        keeper.post();
    }
    // Each call opens a new reader on the pyluneno index and lists the recnos in index order.
    const auto walk = [&] {
        Table reader(dir.folder(), "actions");
        reader.setIndexName("pyluneno");
        reader.open();
        QStringList order;
        for (reader.first(); !reader.eof(); reader.next())
            order << reader.field("recno").asString();
        return order;
    };
    Table indexer(dir.folder(), "actions");
    indexer.addIndex("pyluneno", "pyluneno", {.caseInsensitive = true});
    const QStringList before = walk();
    ASSERT_EQ(before.size(), 40);
    EXPECT_EQ(before.front(), "C00");
    indexer.deleteIndex("pyluneno");

    for (keeper.first(); !keeper.eof(); keeper.next()) {  // the order turned round
        keeper.edit();
        // Each row gets K(99 - n): C00 gets K99 and C39 gets K60, which reverses the order.
        keeper.field("pyluneno").setString("K" + QString::number(99 - keeper.field("recno").asString().mid(1).toInt()));
        keeper.post();
    }
    indexer.addIndex("pyluneno", "pyluneno", {.caseInsensitive = true});
    QStringList reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    // The reader built after the second addIndex must list the reversed order, not the order held
    // by the deleted index's files.
    EXPECT_EQ(walk(), reversed);
}

// An index added in a transaction that then changes the rows is written as the rows stand at the commit,
// not as they stood when it was made.
TEST(Cursor, AnIndexAddedAndThenChangedBeforeItsCommitHoldsTheRowsAsTheyNowAre)
{
    TempDir dir;
    bdetest::createTable(dir, "actions.db", bdetest::actionsSchema());
    Table table(dir.folder(), "actions");
    table.open();
    const auto add = [&](int i, const QString& key) {
        table.append();
        table.field("recno").setString(QStringLiteral("C%1").arg(i, 3, 10, QChar('0')));
        table.field("pyluneno").setString(key);
        table.post();
    };
    // Keys K000 to K199, with no transaction yet.
    for (int i = 0; i < 200; ++i)
        add(i, QStringLiteral("K%1").arg(i, 3, 10, QChar('0')));
    {
        bde::Transaction tx;
        tx.include(table);
        table.addIndex("pyluneno", "pyluneno", {.caseInsensitive = true});
        // New entries before, among and after the old ones, over several of the index's blocks.
        for (int i = 200; i < 400; ++i)
            add(i, QStringLiteral("k%1").arg((i * 37) % 500, 3, 10, QChar('0')));
        tx.commit();
    }
    table.close();

    Table reader(dir.folder(), "actions");
    reader.setIndexName("pyluneno");
    reader.open();
    QStringList keys;
    for (reader.first(); !reader.eof(); reader.next())
        keys << reader.field("pyluneno").asString().toUpper() + reader.field("recno").asString();
    EXPECT_EQ(keys.size(), 400);
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_TRUE(reader.findKey({"k123"}));  // without case
}

TEST(Cursor, AnUnkeyedTableKeepsItsStoredOrderAndInsertGoesBeforeTheCurrentRecord)
{
    TempDir dir;
    paradox::TableSchema s;
    s.fields = {{"Who", paradox::FieldType::Alpha, 3}, {"n", paradox::FieldType::AutoInc, 0}};
    bdetest::createTable(dir, "lastused.db", s);
    Table table(dir.folder(), "lastused");
    table.open();
    // The rows are appended in stored order CC, AA, BB and numbered 1, 2 and 3.
    for (const char* who : {"CC", "AA", "BB"}) {
        table.append();
        table.field("Who").setString(who);
        table.post();
    }
    table.first();
    table.next();
    // insert on AA puts NEW just before it and numbers it 4.
    table.insert();
    table.field("Who").setString("NEW");
    table.post();
    table.first();
    table.edit();  // an edited record keeps its place
    table.field("Who").setString("ZZ");
    table.post();
    // CC, renamed ZZ, keeps first place. Each dump entry reads "Who|n". The same order reads back
    // after reopening.
    EXPECT_EQ(dump(table), (QStringList{"ZZ|1", "NEW|4", "AA|2", "BB|3"}));
    table.close();
    table.open();
    EXPECT_EQ(dump(table), (QStringList{"ZZ|1", "NEW|4", "AA|2", "BB|3"}));
    // An unkeyed table has no key for findKey, and addIndex throws too.
    EXPECT_THROW(table.findKey({"CC"}), EngineError);
    EXPECT_THROW(table.addIndex("iWho", "Who"), EngineError);  // a secondary index needs a primary key
}

TEST(Cursor, ARefusedRecordLeavesItsAutoincrementFieldUnnumbered)
{
    TempDir dir;
    paradox::TableSchema s;
    s.fields = {{"Who", paradox::FieldType::Alpha, 3}, {"n", paradox::FieldType::AutoInc, 0}};
    s.keyFieldCount = 1;
    bdetest::createTable(dir, "numbered.db", s);
    Table table(dir.folder(), "numbered");
    table.open();
    // Who is the key, so the second AA is refused. Its n stays null and BB takes 2, not 3.
    for (const char* who : {"AA", "AA", "BB"}) {
        table.append();
        table.field("Who").setString(who);
        if (!table.postUnlessKeyTaken()) {
            EXPECT_TRUE(table.field("n").isNull()) << "refused, so not numbered";
            table.cancel();
        }
    }
    EXPECT_EQ(dump(table), (QStringList{"AA|1", "BB|2"}));
}

TEST(Cursor, EditOnAnEmptyViewInsertsAndFieldsNeedEditMode)
{
    TempDir dir;
    bdetest::createTable(dir, "userpref.db", [] {
        paradox::TableSchema s;
        s.fields = {{"Who", paradox::FieldType::Alpha, 3}, {"Password", paradox::FieldType::Alpha, 20},
                    {"SuperUser", paradox::FieldType::Logical, 0}, {"Stamp", paradox::FieldType::Timestamp, 0},
                    {"Balance", paradox::FieldType::Currency, 0}};
        s.keyFieldCount = 1;
        return s;
    }());
    Table table(dir.folder(), "USERPREF.DB");
    table.open();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_TRUE(table.field("Who").isNull());
    // Fields cannot be set in Browse. edit on an empty view starts an insert instead.
    EXPECT_THROW(table.field("Who").setString("X"), EngineError);
    table.edit();
    EXPECT_EQ(table.state(), Table::State::Insert);
    table.field("Who").setString("ABCDEF");  // cut to the field's size
    // "yes" is accepted for a logical field and reads back as true, and as the text "True".
    table.field("SuperUser").setString("yes");
    // A leap-day UTC timestamp with milliseconds must read back exactly, as a date-time and as its
    // date alone.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC);
    table.field("Stamp").setDateTime(stamp);
    table.field("Balance").setFloat(-12.25);
    table.post();
    table.close();
    table.open();
    EXPECT_EQ(table.field("Who").asString(), "ABC");
    EXPECT_TRUE(table.field("SuperUser").asBoolean());
    EXPECT_EQ(table.field("SuperUser").asString(), "True");
    EXPECT_EQ(table.field("Stamp").asDateTime(), stamp);
    EXPECT_EQ(table.field("Stamp").asDate(), QDate(2024, 2, 29));
    EXPECT_EQ(table.field("Balance").asFloat(), -12.25);
    // Password was never set, so it reads as null.
    EXPECT_TRUE(table.field("Password").isNull());
}

TEST(FieldValue, DaysCountFromTheFirstOfJanuaryOfYearOne)
{
    // Day 1 is 1 January of year 1. The 1970 count is checked in both directions.
    EXPECT_EQ(bde::fieldvalue::daysFromDate(QDate(1, 1, 1)), 1);
    EXPECT_EQ(bde::fieldvalue::daysFromDate(QDate(1970, 1, 1)), 719163);
    EXPECT_EQ(bde::fieldvalue::dateFromDays(719163), QDate(1970, 1, 1));
}

// Names compare without case, plain ASCII and accented letters alike; a name that differs in anything
// else, an accent included, names no field.
TEST(FieldNames, AreFoundWithoutCaseWhetherPlainOrAccented)
{
    TempDir dir;
    paradox::TableSchema s;
    s.fields = {{"Prénom", paradox::FieldType::Alpha, 10}, {"Zip_2", paradox::FieldType::Alpha, 5}};
    bdetest::createTable(dir, "names.db", s);
    Table table(dir.folder(), "names");
    table.open();
    const struct {
        QString asked;
        int position;  // -1: none
    } cases[] = {{"Prénom", 0}, {"PRÉNOM", 0}, {"prÉnom", 0}, {"prenom", -1}, {"Prénoms", -1},
                 {"zip_2", 1},  {"ZIP_2", 1},  {"Zip_", -1},  {"", -1}};
    for (const auto& c : cases) {
        // found is empty for the unmatched names, which is reported as position -1.
        const std::optional<bde::Field> found = table.findField(c.asked);
        EXPECT_EQ(found ? found->position() : -1, c.position) << c.asked.toStdString();
    }
}
