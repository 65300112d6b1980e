// The replay through performPylune: the field's own transfer file loaded at the office, with change rows
// added by hand to the slot, the office change log or rollup.db to reach each rule.
#include "FailingIndexDrop.h"
#include "FailingSave.h"
#include "MergeTestSupport.h"
#include "Peer.h"
#include "TempDir.h"
#include "TableRows.h"

#include "bde/FileOps.h"
#include "bde/Table.h"
#include "bde/TableRegistry.h"
#include "dataset/DemoEnvironment.h"
#include "dataset/Population.h"
#include "platform/Locale.h"
#include "platform/TimeZone.h"
#include "pylune/units/ChangeLog.h"
#include "pylune/units/MergeWork.h"
#include "pylune/units/RecordKeys.h"
#include "pylune/units/TransferOptions.h"
#include "pylune/units/TransferOut.h"
#include "shared/Globals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace pylune;
using platform::Answer;
using platform::Icon;

namespace {

// Read once when the test binary starts. kDay, the population and every change time below come
// from it, so all tests in one run share the same day.
const QDate kToday = QDate::currentDate();
// After every row of the field set's own story, which ends yesterday at 16:00 GMT.
const QDate kDay = kToday.addDays(-1);
const QString kSlotChanges = "mergtmp!/1/merge!.db";

// A change row at `minute` past 20:00 of kDay; `source` only where a test sets it (rollup.db).
void addChange(const QString& table, int minute, const Change& c, std::optional<int> source = std::nullopt)
{
    // Only the minute varies, so rows added in one test are ordered by that argument: minute 1 is
    // 20:01 on kDay, after the field story's last row. Pass `source` only for rollup.db rows that
    // name their slot.
    addChangeRow(table, QDateTime(kDay, QTime(20, minute)), c, source);
}

void addRow(const QString& table, const testsupport::FieldValues& values)
{
    // Writes through the KIRVO alias, so `table` may also name a slot working copy such as
    // mergtmp!/1/databas!.db.
    testsupport::appendRow("KIRVO", table, values);
}

QString valueOf(const QString& table, const QString& key, const QString& field)
{
    // The tests compare against "<no record>" where the key is absent, for example a database that
    // a refused rename never created.
    return testsupport::fieldOf("KIRVO", table, key, field);
}

int negativeRollupRows()
{
    // The first test shows negative Source rows outlive a merge and are gone after the next one.
    // Tests that expect nothing of a failed merge to stay pending check that this count is zero.
    return rowsWhere("rollup.db", [](bde::Table& t) { return t.field("Source").asInteger() < 0; });
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    // Splits on CRLF and drops empty lines. A missing or unreadable file gives an empty list, so a
    // count check fails instead of the test crashing.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts) : QStringList();
}

// Every row of every table of a data directory, field by field, with the date of the last merge left out.
std::map<QString, QStringList> tablesOf(const QString& dir)
{
    // Keyed by lower-cased file name, so callers can use .at("contact.db") whatever case the
    // directory listing gives.
    std::map<QString, QStringList> tables;
    for (const QString& name : QDir(dir).entryList({"*.db"}, QDir::Files)) {
        bde::Table t(dir, name);
        t.open();
        QStringList& rows = tables[name.toLower()];
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << (t.field(i).name().compare("date1", Qt::CaseInsensitive) == 0 ? QString() : t.field(i).asString());
            rows << values.join('|');
        }
        t.close();
    }
    return tables;
}

// Counts wizard closes and keeps every progress text. Tests read counts.last() to see the final "N
// of N".
struct View : RecordingMergeView {
    int wizardClosed = 0;
    QStringList counts;
    void closeWizard() override { ++wizardClosed; }
    void count(const QString& text) override { counts << text; }
};

class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved, not only set, and in place before the field transfer file is made. ASSERT stops
        // SetUp if the options cannot be written.
        TransferOptions options = TransferOptions::load();
        options.transferData = 4;  // the field's story only, none of its older rows
        ASSERT_TRUE(options.save());
        // The field file and the office set are built with the same argument.
        zip = makeFieldTransferFile(env, field.path().c_str(), 20);
        makeOfficeSet(env, 20);
        // Order matters here. The slot directories are made under WizardDataDir, then the zip is
        // loaded into slot 1, then filldblist fills work.databases. Some tests edit work.databases
        // before performPylune.
        work.WizardDataDir = env.dataDir();
        work.makeSlotDirectories();
        work.LoadZipFile(zip);
        work.filldblist();
        // SetUp must leave no prompt or message behind, because several tests expect ui.texts() to
        // be empty or to hold exactly their own prompts.
        ASSERT_TRUE(env.ui.texts().isEmpty()) << env.ui.texts().join('\n').toStdString();
        // Splits population contacts 12 to 19 by database. The assertion after it guards tests
        // that use mainContacts[1] and salesContacts[0].
        for (int i = 12; i < 20; ++i)
            (population.contact(i).db == "MAIN" ? mainContacts : salesContacts) << population.contact(i).recno;
        ASSERT_TRUE(mainContacts.size() >= 2 && salesContacts.size() >= 1);
    }

    QString contact(const QString& key, const QString& field) { return valueOf("contact.db", key, field); }
    QString label(const QString& key)
    {
        // Cut to 35 characters, in the form the deletion cases expect where their log lines put
        // %L.
        return FormatPersonName(contact(key, "FirstName"), contact(key, "LastName"), contact(key, "Company")).left(35);
    }
    QStringList log() const { return fileLines(work.log.path()); }
    // Escaped so that characters such as '.' or '/' in the date text match literally and only at
    // the start of a line.
    QStringList logLinesStarting(const QString& start) const { return log().filter(QRegularExpression("^" + QRegularExpression::escape(start))); }
    // The date and time text a log line gives for a row at 20:minute on kDay. Tests look for it
    // after "CHG ", "ADD " or inside warning lines.
    static QString at(int minute) { return pylune::ActivityLog::dtPylune(kDay, QTime(20, minute)) + " " + pylune::ActivityLog::tmPylune(kDay, QTime(20, minute)); }

    PyluneTestEnv env;
    TempDir field;
    QString zip;
    // Fixed locale and a zero time bias make the date texts and the 20:mm times read the same on
    // any machine.
    platform::ScopedLocale locale{platform::Locale::fixedForTests()};
    platform::ScopedBiasOverride bias{0};
    dataset::Population population{1, kToday};
    QStringList mainContacts, salesContacts;
    View view;
    // Built from view, which is declared just above, so it already exists when work is
    // constructed.
    MergeWork work{view};
};

// Ends this process (a forked child) at the first file operation `op` on a file named `file`.
void dieAt(const std::string& op, const std::string& file)
{
    // Static, so the seam is installed once and stays for the rest of the process. It is only
    // meant for a forked child that never returns to the test runner.
    static FailingSave seam(QString{});
    static bde::ScopedFileOps installed(seam);
    // A later call replaces the condition. _exit(0) skips destructors and atexit handlers, so
    // nothing is closed or flushed after the chosen operation. Exit status 0 is what the parent
    // reads as "the crash point was reached".
    seam.beforeEach = [op, file](const std::string& seen, const std::filesystem::path& path) {
        if (seen == op && path.filename() == file)
            _exit(0);
    };
}

} // namespace

TEST_F(Replay, MergingTheSameFileAgainReplaysNothingButStillRecordsTheMerge)
{
    work.performPylune();
    ASSERT_TRUE(work.merged) << env.ui.texts().join('\n').toStdString();
    EXPECT_FALSE(logLinesStarting("CHG ").isEmpty());
    EXPECT_GT(negativeRollupRows(), 0);  // they stay negative until the next merge
    // The merge marker is gone after a merge that ends normally. The crash test expects
    // pylmerge.run to stay when a merge is killed.
    EXPECT_FALSE(QFile::exists(work.mergeMarkerPath()));
    // The slot's tables that the replay kept open for its rows are closed with it.
    const QString slot = env.dataDir() + "/mergtmp!/1";
    // Checks every .db table of slot 1 against tables still open in this process.
    for (const QString& name : QDir(slot).entryList({"*.db"}, QDir::Files))
        EXPECT_FALSE(bde::isOpenInProcess((slot + "/" + name).toStdString())) << name.toStdString();

    // Reset so the second run's true comes from that run alone.
    work.merged = false;
    work.performPylune();
    EXPECT_TRUE(work.merged);
    // The second merge leaves no negative Source row, although it brings nothing new.
    EXPECT_EQ(negativeRollupRows(), 0);
    const QStringList second = log();
    // The log of the second merge is counted from its "Merging the following data" header to the
    // end.
    const int body = second.indexOf("***** Merging the following data   ******");
    ASSERT_GE(body, 0);
    EXPECT_EQ(second.size() - body, 5) << second.join('\n').toStdString();  // the data lines, the rule and the closing line
    // The log is shown once per merge, the same file both times.
    EXPECT_EQ(view.logsShown, QStringList({work.log.path(), work.log.path()}));
    // pylunlog.txt gains one line per merge, two after two runs.
    EXPECT_EQ(fileLines(env.dataDir() + "/pylunlog.txt").size(), 2);
    bde::Table settings("KIRVO", "settings.db");
    settings.open();
    // settings.db's date1 is within two minutes of now: the empty second merge is still recorded
    // as a merge.
    EXPECT_LT(std::abs(settings.field("date1").asDateTime().secsTo(platform::now())), 120);
    settings.close();
    EXPECT_TRUE(env.ui.texts().isEmpty()) << env.ui.texts().join('\n').toStdString();
}

TEST_F(Replay, RowsOfSlotsNotInThisMergeAndBeyondFiftyArePassedOverRenamesIncluded)
{
    const QString kept = mainContacts[0], other = mainContacts[1];
    // rollup.db is made first so these hand-made rows with a Source have a table to go into.
    ASSERT_TRUE(work.createRollupTable());
    // Source 1 is the slot in this merge. Sources 2 and 51 must be passed over, including the
    // rename in slot 2, so SALES keeps its name and GONE never appears.
    addChange("rollup.db", 1, {0, ChangeField, kept, "MAIN", "City", "Kept row"}, 1);
    addChange("rollup.db", 2, {0, ChangeField, other, "MAIN", "City", "Slot two"}, 2);
    addChange("rollup.db", 3, {0, ChangeField, other, "MAIN", "Title", "Slot 51"}, 51);
    addChange("rollup.db", 4, {2, RenameDB, "SALES", "SALES", {}, "GONE"}, 2);
    const QString city = contact(other, "City"), title = contact(other, "Title");

    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(kept, "City"), "Kept row");  // slot 1 takes part: its kept row is replayed
    EXPECT_EQ(contact(other, "City"), city);
    EXPECT_EQ(contact(other, "Title"), title);
    EXPECT_EQ(valueOf("database.db", "SALES", "DB"), "SALES");
    EXPECT_EQ(valueOf("database.db", "GONE", "DB"), "<no record>");
    EXPECT_TRUE(logLinesStarting("CHG " + at(1)).isEmpty());  // a kept row is no new change
}

class ReplayOptimize : public Replay, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ReplayOptimize, AnOfficeRowIsReplayedOnlyForARecordAFieldRowTouchedUnlessOptimizeIsOff)
{
    // optimize is the MergeWork switch. fieldRowTouches decides whether a slot row changes the
    // same record as the office row.
    const auto [optimize, fieldRowTouches] = GetParam();
    const QString key = mainContacts[0];
    if (fieldRowTouches)
        addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Field title"});
    // An office row (who DEM) for the same record at 20:02, after the field row's 20:01.
    addChange("merge.db", 2, {0, ChangeField, key, "MAIN", "City", "Officeville", "DEM"});
    work.optimize = optimize;
    work.performPylune();
    ASSERT_TRUE(work.merged);
    // City is expected to come from the office row in two cases: optimize is off, or a field row
    // touched the record. With optimize on and no field row, City stays as it was.
    EXPECT_EQ(contact(key, "City") == "Officeville", !optimize || fieldRowTouches);
    EXPECT_TRUE(logLinesStarting("CHG " + at(2)).isEmpty());  // office rows are not logged
}

// Three of the four combinations. With optimize off, the expectation above does not depend on the
// field row.
INSTANTIATE_TEST_SUITE_P(OnAndOff, ReplayOptimize,
                         ::testing::Values(std::make_tuple(true, false), std::make_tuple(true, true),
                                           std::make_tuple(false, false)));

TEST_F(Replay, TheReplayStartsAtTheFirstRowTheSlotsBroughtAndCountsTheRowsFromThere)
{
    // A second merge of the same file: its story is in rollup.db already, so the two field rows below are
    // all it brings. Office rows around it, by time and by who at the same time, show where it starts.
    work.performPylune();
    // After this first merge the file's own story is already in rollup.db, so only the rows added
    // below are new.
    ASSERT_TRUE(work.merged);
    const QString key = mainContacts[0];
    // Two field rows at 20:01 and 20:03 around four office rows: 20:00, 20:01 (who AAA), 20:01
    // (who ZZZ) and 20:02.
    addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Field title"});
    addChange(kSlotChanges, 3, {0, ChangeField, key, "MAIN", "Addr1", "Field address"});
    addChange("merge.db", 0, {0, ChangeField, key, "MAIN", "City", "Before it", "DEM"});
    addChange("merge.db", 1, {0, ChangeField, key, "MAIN", "State", "Same time, before it", "AAA"});
    addChange("merge.db", 1, {0, ChangeField, key, "MAIN", "Zip", "Same, after", "ZZZ"});
    addChange("merge.db", 2, {0, ChangeField, key, "MAIN", "Country", "After it", "DEM"});
    // City (20:00) and State (20:01 under AAA) are expected to stay unchanged, so the replay
    // starts after them. Zip (20:01 under ZZZ) and Country (20:02) are expected to be replayed,
    // which shows rows at the same time are ordered by Who.
    const QString city = contact(key, "City"), state = contact(key, "State");

    work.merged = false;
    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "Title"), "Field title");
    EXPECT_EQ(contact(key, "Addr1"), "Field address");
    EXPECT_EQ(contact(key, "City"), city);
    EXPECT_EQ(contact(key, "State"), state);
    EXPECT_EQ(contact(key, "Zip"), "Same, after");
    EXPECT_EQ(contact(key, "Country"), "After it");
    // The rows from the first one with a negative Source to the end, as a walk from the first row finds them.
    bde::Table rollup("KIRVO", "rollup.db");
    rollup.open();
    int fromFirstNew = 0;
    // Counting starts at the first negative Source row and then takes every later row, whatever
    // its Source.
    for (rollup.first(); !rollup.eof(); rollup.next())
        if (fromFirstNew > 0 || rollup.field("Source").asInteger() < 0)
            ++fromFirstNew;
    // 4 here: the field row at 20:01, the Zip and Country office rows, and the field row at 20:03.
    // replayTotal must equal the same walk.
    EXPECT_EQ(fromFirstNew, 4);
    EXPECT_EQ(work.replayTotal, fromFirstNew);
}

TEST_F(Replay, OnlyRowsOfTheChosenDatabasesPass)
{
    const QString sales = salesContacts[0], main = mainContacts[0];
    // Every database is chosen except SALES.
    for (DatabaseChoice& choice : work.databases)
        choice.selected = choice.name != "SALES";
    addChange(kSlotChanges, 1, {0, ChangeField, sales, "SALES", "Title", "Not chosen"});
    addChange(kSlotChanges, 2, {0, ChangeField, main, "MAIN", "Title", "Chosen"});
    // Rows for the database "ALL!!!!!" and for an empty database name are expected to apply to a
    // SALES contact even though SALES is not chosen.
    addChange(kSlotChanges, 3, {0, ChangeField, sales, "ALL!!!!!", "City", "Every database"});
    addChange(kSlotChanges, 4, {0, ChangeField, sales, "", "Zip", "12345"});
    const QString title = contact(sales, "Title");
    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(sales, "Title"), title);
    EXPECT_EQ(contact(main, "Title"), "Chosen");
    EXPECT_EQ(contact(sales, "City"), "Every database");
    EXPECT_EQ(contact(sales, "Zip"), "12345");
}

TEST_F(Replay, ANewDatabaseIsMergedOnlyWhenTheUserSaysSo)
{
    const QString key = mainContacts[0];
    for (const char* name : {"NEWA", "NEWB"})
        addRow("mergtmp!/1/databas!.db", {{"DB", name}, {"Cat1", "Prospects"}});
    addChange(kSlotChanges, 1, {2, AddRec, "NEWA", "NEWA", {}, {}});
    addChange(kSlotChanges, 2, {2, AddRec, "NEWB", "NEWB", {}, {}});
    addChange(kSlotChanges, 3, {0, ChangeField, key, "NEWA", "Title", "In A"});
    addChange(kSlotChanges, 4, {0, ChangeField, key, "NEWB", "City", "In B"});
    const QString city = contact(key, "City");
    // Answers are queued in prompt order: Yes for NEWA, No for NEWB.
    env.ui.answer(Answer::Yes).answer(Answer::No);

    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(env.ui.texts(), QStringList({"FLD has created a new database called \"NEWA\" intended for Pylune use.\n"
                                           "Do you wish to merge it?",
                                           "FLD has created a new database called \"NEWB\" intended for Pylune use.\n"
                                           "Do you wish to merge it?"}));
    EXPECT_EQ(valueOf("database.db", "NEWA", "Cat1"), "Prospects");
    // NEWB was declined, so it is never added. The City row into NEWB is dropped with it (City
    // stays).
    EXPECT_EQ(valueOf("database.db", "NEWB", "DB"), "<no record>");
    EXPECT_EQ(contact(key, "Title"), "In A");
    EXPECT_EQ(contact(key, "City"), city);
    // The accepted NEWA database gives one ADD line at 20:01.
    EXPECT_EQ(logLinesStarting("ADD " + at(1)).size(), 1);
}

TEST_F(Replay, ARecordThatCannotBeLookedUpInItsSlotIsLoggedWithTheEngineError)
{
    // Slot working copies without a key: a lookup raises instead of answering "not there".
    const QString key = mainContacts[0];
    // Each slot table is dropped and created again from its own schema with the key count, indexes
    // and header template cleared, so it has no key at all.
    for (const char* table : {"mergtmp!/1/databas!.db", "mergtmp!/1/contact!.db"}) {
        bde::Table slot("KIRVO", table);
        paradox::TableSchema schema = slot.schema();
        schema.keyFieldCount = 0;
        schema.indexes.clear();
        schema.headerTemplate.clear();
        slot.deleteTable();
        slot.createTable(schema);
    }
    addRow("mergtmp!/1/databas!.db", {{"DB", "NEWA"}, {"Cat1", "Prospects"}});
    addChange(kSlotChanges, 1, {2, AddRec, "NEWA", "NEWA", {}, {}});
    addChange(kSlotChanges, 2, {0, ReplaceRecord, key, "MAIN", {}, {}});

    work.performPylune();
    ASSERT_TRUE(work.merged);
    // The lookup failures must reach only the log, never the user, and the merge still succeeds.
    EXPECT_TRUE(env.ui.texts().isEmpty()) << env.ui.texts().join('\n').toStdString();
    EXPECT_EQ(valueOf("database.db", "NEWA", "DB"), "<no record>");
    for (const QString& start : QStringList{"WARNING - the new database NEWA could not be looked up in ",
                                 "WARNING - record " + key + " could not be looked up in "}) {
        const QStringList warnings = log().filter(start);
        ASSERT_EQ(warnings.size(), 1) << start.toStdString() << "\n" << log().join('\n').toStdString();
        // Each warning carries the engine's own text about the missing key or index.
        EXPECT_TRUE(warnings[0].contains("has no key or index to use")) << warnings[0].toStdString();
    }
}

TEST_F(Replay, ATemporaryIndexThatCannotBeRemovedAtTheEndIsLoggedWithTheEngineError)
{
    const QString key = mainContacts[0];
    addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Merged"});
    // FailingIndexDrop makes dropping the temporary index of popup.db fail. The seam is scoped to
    // performPylune alone, so the checks after it read the tables normally.
    FailingIndexDrop failing("popup.db");
    {
        bde::ScopedFileOps seam(failing);
        work.performPylune();
    }
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "Title"), "Merged");
    // Exactly one drop fails.
    EXPECT_EQ(failing.failures, 1);
    const QStringList warnings = log().filter("WARNING - the temporary index of popup could not be removed: ");
    ASSERT_EQ(warnings.size(), 1) << log().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains("Could not save table")) << warnings[0].toStdString();
    EXPECT_EQ(log().filter("WARNING - the temporary index of").size(), 1);  // the other tables lost theirs quietly
    // Every keyless table except popup is expected to lose the pyluneno index. popup keeps it
    // because its drop failed.
    for (const QString& name : keylessTables())
        EXPECT_EQ(bde::Table("KIRVO", name).indexNames().contains("pyluneno", Qt::CaseInsensitive), name == "popup")
            << name.toStdString();
}

TEST_F(Replay, ARenameSelectsTheNewNameForTheRowsThatFollowAndALongNameIsRefused)
{
    const QString key = mainContacts[0];
    // The row at 20:02 names BIG, the new name from 20:01, and is expected to apply to the renamed
    // MAIN contact.
    addChange(kSlotChanges, 1, {2, RenameDB, "MAIN", "MAIN", {}, "BIG"});
    addChange(kSlotChanges, 2, {0, ChangeField, key, "BIG", "Title", "Renamed"});
    // The SALES rename is refused and logged, and SALES keeps its name.
    addChange(kSlotChanges, 3, {2, RenameDB, "SALES", "SALES", {}, "WAYTOOLONG"});
    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "DB"), "BIG");
    EXPECT_EQ(contact(key, "Title"), "Renamed");
    // No contact row still names MAIN after the rename.
    EXPECT_EQ(rowsWhere("contact.db", [](bde::Table& t) { return t.field("DB").asString() == "MAIN"; }), 0);
    EXPECT_EQ(valueOf("database.db", "SALES", "DB"), "SALES");
    EXPECT_TRUE(log().contains("INFO - Database MAIN renamed to database BIG"));
    EXPECT_EQ(log().filter("WARNING - rename of database SALES to WAYTOOLONG refused").size(), 1);
}

TEST_F(Replay, ARenameKeptOffByATableInUseFailsTheMergeAndTheNextMergeDoesIt)
{
    // The contact manager holds select.db from the start, or takes it between the rename and its second pass.
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "held from the start" : "taken before the second pass");
        const QString key = mainContacts[0];
        // The rows of the first pass stay in the slot. Its closing merge renames MAIN to BIG, so
        // the second pass renames BIG to HUGE at 20:03 and 20:04.
        const QString from = fromTheStart ? "MAIN" : "BIG", to = fromTheStart ? "BIG" : "HUGE";
        addChange(kSlotChanges, fromTheStart ? 1 : 3, {2, RenameDB, from, from, {}, to});
        addChange(kSlotChanges, fromTheStart ? 2 : 4, {0, ChangeField, key, to, "Title", "Renamed " + to});
        const QString dataDir = env.dataDir();
        bde::Table* held = nullptr;
        // Step 0 opens select.db and holds it, step 1 releases it. Each step returns 1, which the
        // asserts below check.
        testsupport::Peer contactManager({[&] {
                                              held = new bde::Table(dataDir, "select.db");
                                              held->open();
                                              return 1;
                                          },
                                          [&] {
                                              delete held;
                                              return 1;
                                          }});
        if (fromTheStart)
            ASSERT_EQ(contactManager.run(0), 1);
        else
            work.afterReplayedRow = [&](int n) {
                if (n == work.replayTotal)
                    ASSERT_EQ(contactManager.run(0), 1);
            };
        // Clears the previous pass's messages so exactly one error is counted for this pass.
        env.ui.shown.clear();
        work.performPylune();
        // Reset before any other merge runs, so the rerun below does not call the peer again.
        work.afterReplayedRow = nullptr;
        EXPECT_FALSE(work.merged);
        const QStringList errors = env.ui.messages(Icon::Error);
        ASSERT_EQ(errors.size(), 1) << env.ui.texts().join('\n').toStdString();
        EXPECT_EQ(errors[0], QString("The database %1 could not be renamed to %2: the table select.db is in use by another "
                                     "program.\n\nNothing of this merge was kept.  Merge again once select.db is free.")
                                 .arg(from, to));
        // Nothing is kept: no negative Source rows remain after the failed merge.
        EXPECT_EQ(negativeRollupRows(), 0);
        EXPECT_EQ(log().filter("WARNING - rename of database " + from + " to " + to + " failed").size(), 1);

        // Releases select.db. The next merge must then do the whole rename and the row that
        // follows it.
        ASSERT_EQ(contactManager.run(1), 1);
        work.performPylune();
        ASSERT_TRUE(work.merged) << env.ui.texts().join('\n').toStdString();
        EXPECT_EQ(contact(key, "DB"), to);
        EXPECT_EQ(contact(key, "Title"), "Renamed " + to);
        EXPECT_EQ(valueOf("database.db", to, "DB"), to);
    }
}

TEST_F(Replay, SlotRowsThatCannotBeCopiedIntoRollupFailTheMergeAndTheSlotStaysLoaded)
{
    // A rollup.db whose `To` holds numbers takes no slot row with a text value; only a taken key may drop a row.
    paradox::TableSchema layout = bde::Table("KIRVO", "merge.db").schema();
    // rollup.db is rebuilt with merge.db's fields, but with `To` as a number, so a text value such
    // as "Never half merged" cannot be stored.
    layout.headerTemplate.clear();
    for (paradox::FieldDef& field : layout.fields)
        if (field.name == "To")
            field = {"To", paradox::FieldType::Number, 0};
    bde::Table("KIRVO", "rollup.db").createTable(layout);
    // merge.db is emptied as well, so this merge brings no office rows.
    bde::Table("KIRVO", "merge.db").emptyTable();
    const QString key = mainContacts[0];
    const QString title = contact(key, "Title");
    addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Never half merged"});

    work.performPylune();
    EXPECT_FALSE(work.merged);
    const QStringList errors = env.ui.messages(Icon::Error);
    ASSERT_EQ(errors.size(), 1) << env.ui.texts().join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("The change rows of field slot 1 (user FLD) could not be copied into rollup.db: "))
        << errors[0].toStdString();
    // Neither slot row nor anything else is left in rollup.db, and the office contact keeps its
    // Title.
    EXPECT_EQ(rowsWhere("rollup.db", [](bde::Table&) { return true; }), 0);
    EXPECT_EQ(contact(key, "Title"), title);
    // Slot 1's change table stays on disk, so the slot is still there for a later merge.
    EXPECT_TRUE(QFile::exists(work.FullDirNumName(1, "merge!.db")));
}

struct PolicyCase {
    int policy;
    int kind;
    // Only contact rows get this owner set below. The empty owner is used with the non-contact
    // kind.
    const char* owner;  // the office record's `Who`; empty: the table has no such field
    const char* who;    // the row's
    bool deleted;
    // Each case's expected text must match exactly one line of the log once the two markers are
    // filled in.
    const char* line;   // the start of the row's log line ("%L" stands for the record's label, "%T" for the time)
};

// gtest uses this to name a failing parameter case in its output instead of printing raw bytes.
void PrintTo(const PolicyCase& c, std::ostream* os)
{
    *os << "policy " << c.policy << ", kind " << c.kind << ", owner \"" << c.owner << "\", row of \"" << c.who << "\"";
}

class ReplayDeletion : public Replay, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ReplayDeletion, EachPolicyDecidesOnAFieldDeletionAndTellsWhyNot)
{
    const PolicyCase c = GetParam();
    QString key = mainContacts[0];
    QString table = "contact.db";
    // For messages the key is the first message's mrecno, and the table's Who is not touched. For
    // contacts, Who is set to the case's owner before the merge.
    if (c.kind == shared::tkMessages) {
        table = "messages.db";
        bde::Table messages("KIRVO", table);
        messages.open();
        key = messages.field("mrecno").asString();
        messages.close();
    } else {
        bde::Table contacts("KIRVO", table);
        contacts.open();
        ASSERT_TRUE(contacts.findKey({key}));
        contacts.edit();
        contacts.field("Who").setString(c.owner);
        contacts.post();
        contacts.close();
    }
    // Only contacts have a label. For other kinds %L becomes empty, which gives the last case's
    // "delete . Owned by ,".
    const QString recordLabel = c.kind == shared::tkContact ? label(key) : QString();
    // The deletion row carries the case's who, which is compared with the owner under the policies
    // below.
    addChange(kSlotChanges, 1, {c.kind, DelRec, key, "MAIN", {}, {}, c.who});
    work.deletionPolicy = c.policy;
    work.performPylune();
    ASSERT_TRUE(work.merged);

    EXPECT_EQ(valueOf(table, key, "DB") == "<no record>", c.deleted);
    const QString expected = QString(c.line).replace("%L", recordLabel).replace("%T", at(1));
    EXPECT_EQ(log().filter(expected).size(), 1) << expected.toStdString() << "\n" << log().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Policies, ReplayDeletion,
    ::testing::Values(PolicyCase{0, 0, "FLD", "FLD", false, "WARNING - FLD tried to delete %L on %T - prevented."},
                      PolicyCase{1, 0, "DEM", "FLD", true, "DEL %T FLD %L contact.db"},
                      PolicyCase{2, 0, "FLD", "FLD", true, "DEL %T FLD %L contact.db"},
                      PolicyCase{2, 0, "ABC", "abc", false, "WARNING - abc tried to delete %L. Owned by ABC, prevented."},
                      PolicyCase{2, 7, "", "FLD", false, "WARNING - FLD tried to delete . Owned by , prevented."}));

TEST_F(Replay, RowsOfUnknownTablesOrActionsAreSkippedWithAWarning)
{
    const QString key = mainContacts[0];
    const QString title = contact(key, "Title");
    int minute = 0;
    // Three unknown table kinds, then three unknown actions. The minute keeps the six rows in this
    // order, which is also the order the warnings are expected in.
    for (const int kind : {15, 99, -1})
        addChange(kSlotChanges, ++minute, {kind, ChangeField, key, "MAIN", "Title", "Unknown table"});
    for (const int action : {9, 263, -1})
        addChange(kSlotChanges, ++minute, {0, action, key, "MAIN", "Title", "Unknown action"});
    work.performPylune();
    ASSERT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "Title"), title);
    EXPECT_EQ(log().filter("WARNING - change row of unknown").join('\n'),
              QStringList({"WARNING - change row of unknown table 15 skipped",
                           "WARNING - change row of unknown table 99 skipped",
                           "WARNING - change row of unknown table -1 skipped",
                           "WARNING - change row of unknown action 9 skipped",
                           "WARNING - change row of unknown action 263 skipped",
                           "WARNING - change row of unknown action -1 skipped"})
                  .join('\n'));
    // Each of the three unknown actions also shows one error to the user, besides its log warning.
    EXPECT_EQ(env.ui.messages(Icon::Error).filter("openCorrectSourceTables - Undefined Action").size(), 3);
}

TEST_F(Replay, AFormFileComesIntoTheFormFolderOnlyUnderAPlainDocumentName)
{
    const QString slotDir = work.FullDirNumName(1, QString());
    const QList<std::pair<QString, bool>> forms{{"offer.rtf", true}, {"tool.exe", false}, {"..\\up.frm", false}};
    int minute = 0;
    for (const auto& [name, copied] : forms) {
        // A new key cut to 22 characters, used as the pyluneno of the slot's filesdb row.
        const QString pyluneno = NewRecordKey().left(22);
        addRow("mergtmp!/1/filesdb!.db", {{"DB", "MAIN"}, {"pyluneno", pyluneno}, {"name", name}, {"Description", "x"}});
        // On disk the slot file is named without the "..\\", so the refusal rests on the row's
        // name and not on a missing file.
        QFile file(slotDir + "/" + QString(name).replace("..\\", ""));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("form " + name.toUtf8());
        file.close();
        addChange(kSlotChanges, ++minute, {shared::tkFilesDb, AddRec, pyluneno, "MAIN", {}, {}});
    }
    work.performPylune();
    ASSERT_TRUE(work.merged);
    const QString forms_dir = env.dataDir() + "/forms";
    QFile offer(forms_dir + "/offer.rtf");
    ASSERT_TRUE(offer.open(QIODevice::ReadOnly));
    EXPECT_EQ(offer.readAll(), "form offer.rtf");
    EXPECT_FALSE(QFile::exists(forms_dir + "/tool.exe"));
    // Nothing is written into the data directory above forms either.
    EXPECT_FALSE(QFile::exists(env.dataDir() + "/up.frm"));
    EXPECT_FALSE(QFile::exists(forms_dir + "/up.frm"));
    // Two warnings: one for tool.exe and one for up.frm.
    EXPECT_EQ(log().filter(QRegularExpression("^WARNING - form file .* was not copied")).size(), 2);
}

TEST_F(Replay, AMergeThatCannotOpenATableTakesItsRowsBackAndRunsAgainToTheEnd)
{
    const QString key = mainContacts[0];
    bde::Table messages("KIRVO", "messages.db");
    messages.open();
    const QString message = messages.field("mrecno").asString();
    messages.close();
    addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Before the stop"});
    addChange(kSlotChanges, 2, {shared::tkMessages, ChangeField, message, "MAIN", "whofrom", "XYZ"});
    const QString away = env.dataDir() + "/away";
    QDir().mkpath(away);
    // Every file of the messages.db family is moved away, so the replay reaches the messages row
    // at 20:02 after already applying the contact row at 20:01.
    const QStringList family = QDir(env.dataDir()).entryList({"messages.*"}, QDir::Files);
    ASSERT_FALSE(family.isEmpty());
    for (const QString& name : family)
        ASSERT_TRUE(QFile::rename(env.dataDir() + "/" + name, away + "/" + name));

    work.performPylune();
    EXPECT_FALSE(work.merged);
    // The wizard closes once and no log is shown after the failure.
    EXPECT_EQ(view.wizardClosed, 1);
    EXPECT_TRUE(view.logsShown.isEmpty());
    ASSERT_EQ(env.ui.texts().size(), 1);
    EXPECT_TRUE(env.ui.texts()[0].startsWith("Unable to open the \"messages.db wwTblTarget\" database."));
    EXPECT_NE(contact(key, "Title"), "Before the stop");  // the office tables' transaction was rolled back
    EXPECT_EQ(negativeRollupRows(), 0);
    EXPECT_FALSE(QFile::exists(work.mergeMarkerPath()));
    // The temporary pyluneno indexes are removed on the failure path too.
    for (const QString& name : keylessTables())
        EXPECT_FALSE(bde::Table("KIRVO", name).indexNames().contains("pyluneno", Qt::CaseInsensitive)) << name.toStdString();

    for (const QString& name : family)
        ASSERT_TRUE(QFile::rename(away + "/" + name, env.dataDir() + "/" + name));
    // With the files back, the rerun must apply both rows. The contact row is logged only once, at
    // 20:01.
    work.performPylune();
    EXPECT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "Title"), "Before the stop");
    EXPECT_EQ(valueOf("messages.db", message, "whofrom"), "XYZ");
    EXPECT_EQ(logLinesStarting("CHG " + at(1)).size(), 1);
    // The backreference requires the final count to read the same number twice, as in "7 of 7".
    EXPECT_TRUE(QRegularExpression("^(\\d+) of \\1$").match(view.counts.last()).hasMatch()) << view.counts.last().toStdString();
}

TEST_F(Replay, AnOfficeTableThatCannotBeSavedFailsTheMergeWithNoOfficeTableChanged)
{
    const QString key = mainContacts[0];
    bde::Table messages("KIRVO", "messages.db");
    messages.open();
    const QString message = messages.field("mrecno").asString();
    const QString whofrom = messages.field("whofrom").asString();
    messages.close();
    addChange(kSlotChanges, 1, {0, ChangeField, key, "MAIN", "Title", "Saved together"});
    addChange(kSlotChanges, 2, {shared::tkMessages, ChangeField, message, "MAIN", "whofrom", "XYZ"});
    const QString title = contact(key, "Title");
    {
        // Saving messages.db fails. contact.db, written earlier in the same save, must end up
        // unchanged too.
        FailingSave failing("messages.db");
        bde::ScopedFileOps seam(failing);
        work.performPylune();
        EXPECT_TRUE(failing.failed);
    }
    EXPECT_FALSE(work.merged);
    ASSERT_FALSE(env.ui.messages(Icon::Error).isEmpty());
    EXPECT_TRUE(env.ui.messages(Icon::Error).last().startsWith("The merged changes could not be saved:"))
        << env.ui.messages(Icon::Error).last().toStdString();
    // contact.db was written before messages.db failed, yet neither keeps its change.
    EXPECT_EQ(contact(key, "Title"), title);
    EXPECT_EQ(valueOf("messages.db", message, "whofrom"), whofrom);

    // Nothing failing this time, so the same rows are merged and both tables take them.
    work.performPylune();
    EXPECT_TRUE(work.merged);
    EXPECT_EQ(contact(key, "Title"), "Saved together");
    EXPECT_EQ(valueOf("messages.db", message, "whofrom"), "XYZ");
}

TEST_F(Replay, AMergeKilledBetweenRowsOrBetweenSavesLeavesWholeTablesAndARerunEndsAsAnUnbrokenMerge)
{
    namespace fs = std::filesystem;
    // A copy of the data directory as SetUp left it, with slot 1 loaded. Each scenario below
    // starts from its own copy of this.
    const fs::path pristine = fs::path(env.dataDir().toStdString()).parent_path() / "pristine";
    fs::copy(env.dataDir().toStdString(), pristine, fs::copy_options::recursive);
    // Copies pristine into a sibling directory and writes a demo environment pointing at that
    // copy, so a merge there touches only that copy.
    const auto worldAt = [&](const char* name) {
        const fs::path dir = pristine.parent_path() / name;
        fs::copy(pristine, dir, fs::copy_options::recursive);
        const QString path = QString::fromStdString(dir.string());
        dataset::writeDemoEnvironment(env.programDir(), path);
        return path;
    };
    // Only the data directory and database list are set. The copied directory already holds slot
    // 1, so it is not loaded again.
    const auto freshWork = [](MergeWork& w, const QString& dir) {
        w.WizardDataDir = dir;
        w.filldblist();
    };

    const QString unbroken = worldAt("unbroken");
    {
        RecordingMergeView v;
        MergeWork w(v);
        freshWork(w, unbroken);
        w.performPylune();
        ASSERT_TRUE(w.merged);
    }
    const std::map<QString, QStringList> expected = tablesOf(unbroken);
    const std::map<QString, QStringList> unmerged = tablesOf(worldAt("unmerged"));
    // The merged and unmerged contact tables must differ, or comparing a killed merge against
    // either would prove nothing.
    ASSERT_NE(unmerged.at("contact.db"), expected.at("contact.db"));

    struct Crash {
        const char* name;
        std::function<void(MergeWork&)> arm;
        // Killed inside the commit of the office tables: what contact.db reads as before the rerun.
        const std::map<QString, QStringList>* contactAfterKill = nullptr;
    };
    const Crash crashes[] = {
        {"row3", [](MergeWork& w) { w.afterReplayedRow = [](int n) { if (n >= 3) _exit(0); }; }},
        {"contact", [](MergeWork& w) {
             w.afterTableSaved = [](const QString& t) { if (t.compare("contact.db", Qt::CaseInsensitive) == 0) _exit(0); };
         }},
        // Inside the commit of the office tables: while contact.db's blocks are written (before the commit
        // point), and as the commit's notes are cleared (after it).
        {"writing", [](MergeWork&) { dieAt("writeRuns", "contact.px"); }, &unmerged},
        {"switching", [](MergeWork&) { dieAt("remove", "contact.db.in-commit"); }, &expected},
    };
    for (const Crash& crash : crashes) {
        const QString dir = worldAt(crash.name);
        // Each crash runs in a forked child, so the _exit calls end only the child and the parent
        // can inspect the directory it left.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RecordingMergeView v;
            MergeWork w(v);
            freshWork(w, dir);
            crash.arm(w);
            w.performPylune();
            fprintf(stderr, "child: merged=%d %s\n", w.merged, qPrintable(env.ui.texts().join("/")));
            // Status 3 marks a merge that ended without reaching its crash point. The parent
            // asserts status 0.
            _exit(3);  // the crash point was never reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << crash.name << " status " << status;
        // The run marker stays after a kill, and every table must still read without error.
        EXPECT_TRUE(QFile::exists(dir + "/pylmerge.run")) << crash.name;
        EXPECT_NO_THROW(tablesOf(dir)) << crash.name;  // every table reads whole
        if (crash.contactAfterKill)
            EXPECT_EQ(tablesOf(dir).at("contact.db"), crash.contactAfterKill->at("contact.db")) << crash.name;

        RecordingMergeView v;
        MergeWork w(v);
        freshWork(w, dir);
        // A fresh MergeWork in the parent reruns the merge on the killed directory. Every table
        // must then equal the unbroken merge's, date1 aside.
        w.performPylune();
        ASSERT_TRUE(w.merged) << crash.name;
        const std::map<QString, QStringList> after = tablesOf(dir);
        for (const auto& [table, rows] : expected)
            EXPECT_EQ(after.at(table), rows) << crash.name << " " << table.toStdString();
    }
}

// The keys of this merge's rows are kept in the order QString::compare gives them without case, and each
// row the replay passes is looked for among them: found in any case, accented letters and all, and not
// found when no key is the same without case.
TEST(SortedKeys, AKeyIsFoundInAnyCaseAsQtComparesWithoutCase)
{
    // Keys include case pairs, accented letters, ASCII punctuation around the letters, an empty
    // key, two 22-character keys one letter apart, a 90-character key and ß with its uppercase
    // form.
    QStringList keys{"abc", "ABD", "Zürich", "zurich", "a@b", "A[", "a_", "ÉCOLE", "école2", "",
                     "R4LDSEEWZW9B6BWCUYJNMT", "r4ldseewzw9b6bwcuyjnmu", QString(90, 'k'), "straße", "STRASSE"};
    // Sorted and deduplicated with the same case-insensitive QString::compare, so keys equal
    // without case keep only one spelling.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }),
               keys.end());
    // Put in in an order of their own, they come out in Qt's order: the list orders them as Qt does.
    pylune::SortedKeys listed;
    // Inserted in reverse, so the check below shows the container orders keys itself.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        listed.insert(*key);
    EXPECT_EQ(QStringList(listed.begin(), listed.end()), keys);
    for (const QString& key : keys) {
        for (const QString& asked : {key, key.toUpper(), key.toLower()}) {
            if (QString::compare(asked, key, Qt::CaseInsensitive) != 0)
                continue;  // a letter whose other case is not the same without case (ß)
            // Each lookup gets at most 80 characters. The 90-character key is expected to be found
            // from its first 80, while the uncut 91-character string below is not.
            EXPECT_TRUE(MergeWork::isInSortedList(asked.left(80), listed)) << asked.toStdString();
            EXPECT_EQ(*listed.find(asked.left(80)), key) << asked.toStdString();
        }
    }
    // Near neighbours in the sorted order: prefixes, extensions, '^' and '`', which lie between
    // "A[" and "a_" in code order, a lone "é", and a 23-character key.
    for (const QString& absent : {QString("abcd"), QString("ab"), QString("zürichs"), QString("a^"), QString("A`"), QString("é"),
                                  QString("r4ldseewzw9b6bwcuyjnmt1"), QString(91, 'K')})
        EXPECT_FALSE(MergeWork::isInSortedList(absent, listed)) << absent.toStdString();
}
