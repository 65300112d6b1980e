/*
 * Checks that saving a bde::Table survives crashes, failed writes and other processes' commits. A
 * FaultyFileOps installed with bde::ScopedFileOps logs each file operation of a save. It can also
 * stop after a chosen number of steps (crashAt), fail a chosen operation with an errno, and record
 * whether the commit point was passed. makeOldTable together with change from the included headers
 * gives a known before state and after state. The tests compare rows from bdetest::dumpTable, the
 * family's file names or bytes, and hasInterruptedSave. Some run bdetest::Peer callables that
 * change the table behind an open handle, and others cover scratch folders, rollback when a handle
 * is destroyed, and PosixFileOps::syncFiles.
 */
#include "BdeTestSupport.h"
#include "FaultyFileOps.h"
#include "SaveScenario.h"

#include "bde/Errors.h"
#include "bde/FamilyFiles.h"
#include "bde/FamilySwitch.h"
#include "bde/FileOps.h"
#include "bde/ScratchFolders.h"
#include "bde/TableLock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using bde::Table;

namespace {

// The old table: merge.db with two rows and (when `withIndex`) a secondary index.
void makeOldTable(const TempDir& dir, bool withIndex)
{
    // With withIndex, a secondary index over field 2 (the "OLD" column) is added so that the
    // change can drop it; without it, the change adds one.
    auto schema = bdetest::changeRowSchema();
    if (withIndex)
        schema.indexes.push_back({"iWho", {2}, true, false, false});
    bdetest::createTable(dir, "merge.db", schema);
    Table t(dir.folder(), "merge.db");
    t.open();
    bdetest::appendChangeRow(t, {QDate(2024, 1, 1), QTime(8, 0), "OLD", "a", "1", "MAIN", "old memo"});
    bdetest::appendChangeRow(t, {QDate(2024, 1, 2), QTime(8, 0), "OLD", "b", "2", "MAIN", ""});
    t.close();
}

// Pairs the index flag with a label that is printed in failure messages.
struct Scenario {
    bool withIndex;
    const char* name;
};

} // namespace

TEST(Durability, ACrashBetweenAnyTwoStepsOfASaveLeavesTheOldOrTheNewWholeTable)
{
    // One pass where the save adds an index and one where it drops it, so both creating and
    // removing family files are crashed through.
    for (const Scenario scenario : {Scenario{false, "index added"}, Scenario{true, "index dropped"}}) {
        // What the old and the new table look like, from a save that runs through.
        TempDir reference;
        makeOldTable(reference, scenario.withIndex);
        const QStringList oldRows = bdetest::dumpTable(reference, "merge.db");
        const auto oldFiles = familyNames(reference, "merge.db");
        {
            Table t(reference.folder(), "merge.db");
            t.open();
            change(t, scenario.withIndex);
            t.close();
        }
        const QStringList newRows = bdetest::dumpTable(reference, "merge.db");
        const auto newFiles = familyNames(reference, "merge.db");
        // The old and new states must differ in rows and in file names, or the per-crash checks
        // below would pass whatever was left on disk.
        ASSERT_NE(oldRows, newRows);
        ASSERT_NE(oldFiles, newFiles);

        bool finished = false;
        int crashes = 0;
        // Each round rebuilds the old table in a fresh folder and crashes one step later, until a
        // round's save runs through without crashing; the cap of 200 stops a save that never ends.
        for (int crashAt = 0; !finished; ++crashAt) {
            ASSERT_LT(crashAt, 200) << "the save never ends";
            TempDir dir;
            makeOldTable(dir, scenario.withIndex);
            FaultyFileOps ops;
            ops.crashAt = crashAt;
            {
                Table t(dir.folder(), "merge.db");
                t.open();
                change(t, scenario.withIndex);
                // Installed after change, so only the save done by close goes through the faulty
                // ops, and the scope ends before dumpTable reopens the table.
                bde::ScopedFileOps faulty(ops);
                try {
                    // A crash surfaces as SaveError, which is expected here and swallowed.
                    t.close();
                } catch (const bde::SaveError&) {
                }
            }
            finished = !ops.crashed;
            crashes += ops.crashed ? 1 : 0;
            // Once the commit point is passed, even a crash must leave the new table; before it,
            // the old one. For example, crashAt 0 stops before the first step and leaves oldRows
            // and oldFiles.
            const bool expectNew = finished || ops.committed;

            // The next open finishes or undoes the switch.
            const QStringList rows = bdetest::dumpTable(dir, "merge.db");
            EXPECT_EQ(rows, expectNew ? newRows : oldRows) << scenario.name << ", crash before step " << crashAt;
            EXPECT_EQ(familyNames(dir, "merge.db"), expectNew ? newFiles : oldFiles) << scenario.name << ", step " << crashAt;
            EXPECT_FALSE(bde::hasInterruptedSave(dir / "merge.db")) << scenario.name << ", step " << crashAt;
        }
        // More than ten crash points shows that the save really is split into many steps.
        EXPECT_GT(crashes, 10) << scenario.name;
    }
}

// The file operations of a save of the change that runs through.
std::vector<std::string> stepsOfASave(bool withIndex)
{
    TempDir dir;
    makeOldTable(dir, withIndex);
    Table t(dir.folder(), "merge.db");
    t.open();
    change(t, withIndex);
    FaultyFileOps log;
    bde::ScopedFileOps logging(log);
    t.close();
    return log.log;
}

TEST(Durability, ARecoveryCutShortIsTakenUpAgainByTheNextOpen)
{
    // Where the save has written some of the table's blocks under its journal: the second write to its
    // files.
    int writingStep = -1;
    const std::vector<std::string> steps = stepsOfASave(true);
    // Finds the index of the second writeAt to a merge.* file and stops at the first match.
    for (int i = 0, writes = 0; i < static_cast<int>(steps.size()) && writingStep < 0; ++i)
        if (steps[static_cast<std::size_t>(i)].starts_with("writeAt merge.") && ++writes == 2)
            writingStep = i;
    // A positive index means the step was found and is not the very first one.
    ASSERT_GT(writingStep, 0);

    TempDir reference;
    makeOldTable(reference, true);
    const QStringList oldRows = bdetest::dumpTable(reference, "merge.db");

    bool recovered = false;
    // Each round first crashes a save at writingStep, leaving an interrupted save on disk. It then
    // opens the table under a second FaultyFileOps that crashes the recovery at crashAt, stopping
    // once an open runs through.
    for (int crashAt = 0; !recovered; ++crashAt) {
        ASSERT_LT(crashAt, 100);
        TempDir dir;
        makeOldTable(dir, true);
        {
            Table t(dir.folder(), "merge.db");
            t.open();
            change(t, true);
            FaultyFileOps ops;
            ops.crashAt = writingStep;
            bde::ScopedFileOps faulty(ops);
            EXPECT_THROW(t.close(), bde::SaveError);
        }
        ASSERT_TRUE(bde::hasInterruptedSave(dir / "merge.db"));
        FaultyFileOps ops;
        ops.crashAt = crashAt;
        {
            bde::ScopedFileOps faulty(ops);
            Table t(dir.folder(), "merge.db");
            try {
                // An open whose recovery is crashed throws EngineError, which is swallowed.
                t.open();
            } catch (const bde::EngineError&) {
            }
        }
        recovered = !ops.crashed;
        // Half written: the next open puts the table back as it was.
        EXPECT_EQ(bdetest::dumpTable(dir, "merge.db"), oldRows) << "recovery stopped before step " << crashAt;
        EXPECT_FALSE(bde::hasInterruptedSave(dir / "merge.db"));
    }
}

namespace {

// Every file of the table's family, by name, with its bytes.
std::map<std::string, std::string> familyBytes(const TempDir& dir, const char* table)
{
    std::map<std::string, std::string> files;
    for (const auto& f : bde::managedFamilyFiles(dir / table)) {
        std::ifstream in(f, std::ios::binary);
        files[f.filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

} // namespace

TEST(Durability, AFailedWriteLeavesTheTableAsItWasAndTheChangesForARetry)
{
    // Names the operation to fail, the errno it fails with, and whether a partial write happens
    // first.
    struct Case {
        const char* op;
        int error;
        bool partial;
    } cases[] = {
        {"writeAt", ENOSPC, false},     // the disk fills up while the blocks are written
        {"writeFile", EACCES, false},   // the journal cannot be written
        {"syncFile", EIO, false},
        {"resize", ENOSPC, false},      // a file cannot grow
    };
    for (const auto& c : cases) {
        TempDir dir;
        makeOldTable(dir, false);
        const QStringList oldRows = bdetest::dumpTable(dir, "merge.db");
        // A byte snapshot of every family file, so the failed save can be shown to have undone
        // each write it made.
        const auto before = familyBytes(dir, "merge.db");
        Table t(dir.folder(), "merge.db");
        t.open();
        change(t, false);
        const QStringList changed = bdetest::dump(t);

        FaultyFileOps ops;
        ops.failOp = c.op;
        ops.failErrno = c.error;
        ops.partialWrite = c.partial;
        {
            bde::ScopedFileOps faulty(ops);
            try {
                // flush saves without closing the handle; in every case it must throw a SaveError
                // that names the table.
                t.flush();
                ADD_FAILURE() << c.op << ": the save did not report its failure";
            } catch (const bde::SaveError& e) {
                EXPECT_NE(std::string(e.what()).find("merge.db"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(familyBytes(dir, "merge.db"), before) << c.op;  // put back as it was
        EXPECT_FALSE(bde::hasInterruptedSave(dir / "merge.db")) << c.op;
        // The failed save keeps the unsaved changes in memory, so a later save can retry them.
        EXPECT_EQ(bdetest::dump(t), changed) << c.op;  // still held in memory

        // The faulty ops are no longer installed, so this save uses the real file operations.
        t.close();  // a healthy save now
        QStringList expected = changed;
        // The on-disk dump ends with an indexes line that the in-memory dump of the handle does
        // not have.
        expected << "indexes: pyluneno";
        EXPECT_EQ(bdetest::dumpTable(dir, "merge.db"), expected) << c.op;
        EXPECT_NE(bdetest::dumpTable(dir, "merge.db"), oldRows);
    }
}

TEST(Durability, AFailureAfterTheCommitPointIsReportedAndLeavesTheNewTable)
{
    // The last step of a save, after its journal is gone, syncs the engine folder.
    const std::vector<std::string> steps = stepsOfASave(false);
    ASSERT_TRUE(steps.back().starts_with("syncFolder")) << steps.back();
    // Counting the syncFolder steps and failing only occurrence number syncs hits the last one,
    // which comes after the journal is removed.
    const int syncs = static_cast<int>(std::count_if(steps.begin(), steps.end(), [](const std::string& s) { return s.starts_with("syncFolder"); }));
    for (const bool retryInProcess : {false, true}) {
        TempDir dir;
        makeOldTable(dir, false);
        Table t(dir.folder(), "merge.db");
        t.open();
        change(t, false);
        QStringList expected = bdetest::dump(t);
        expected << "indexes: pyluneno";

        FaultyFileOps ops;
        ops.failOp = "syncFolder";
        ops.failOccurrence = syncs;
        {
            bde::ScopedFileOps faulty(ops);
            try {
                t.flush();
                ADD_FAILURE() << "the failure was not reported";
            } catch (const bde::SaveError& e) {
                // The message must say the table was saved, since the failure came after the
                // commit.
                EXPECT_NE(std::string(e.what()).find("was saved"), std::string::npos) << e.what();
            }
        }
        EXPECT_TRUE(ops.committed);
        EXPECT_FALSE(bde::hasInterruptedSave(dir / "merge.db"));
        // After a failure past the commit, a further change must still save normally rather than
        // be refused as another program's work.
        if (retryInProcess) {
            bdetest::appendChangeRow(t, {QDate(2024, 3, 1), QTime(7, 0), "MOR", "", "", "", ""});
            expected = bdetest::dump(t);
            expected << "indexes: pyluneno";
            t.flush();  // the saved table is this process's own: no other program's change is feared
        }
        t.close();
        EXPECT_EQ(bdetest::dumpTable(dir, "merge.db"), expected) << retryInProcess;
    }
}

TEST(Durability, ASaveOverAnotherProcessesWorkIsRefusedAndACleanImageReadsItAgain)
{
    TempDir dir;
    makeOldTable(dir, false);
    const QString base = dir.folder();
    // Builds a callable that appends one row with the given name and date through its own handle
    // and returns 0; the Peer runs these by index.
    const auto appendInPeer = [base](const char* who, QDate date) {
        return [base, who, date] {
            Table t(base, "merge.db");
            t.open();
            bdetest::appendChangeRow(t, {date, QTime(5, 5), who, "", "", "", ""});
            t.close();
            return 0;
        };
    };
    bdetest::Peer peer({appendInPeer("PEE", QDate(2024, 5, 5)), appendInPeer("TWO", QDate(2024, 7, 7))});

    Table mine(base, "merge.db");
    mine.open();
    ASSERT_EQ(peer.run(0), 0);
    // The peer's row (PEE) is not seen until refresh, which is allowed because mine has nothing
    // unsaved.
    EXPECT_EQ(mine.recordCount(), 2);
    mine.refresh();  // nothing unsaved here: read the other process's work
    EXPECT_EQ(mine.recordCount(), 3);
    bdetest::appendChangeRow(mine, {QDate(2024, 6, 6), QTime(6, 6), "ME", "", "", "", ""});
    // Disk now holds four rows: OLD twice, PEE and ME.
    mine.flush();

    bdetest::appendChangeRow(mine, {QDate(2024, 8, 8), QTime(8, 8), "LST", "", "", "", ""});
    // The peer commits TWO while mine holds LST unsaved, so mine's next flush must be refused.
    ASSERT_EQ(peer.run(1), 0);
    try {
        mine.flush();
        ADD_FAILURE() << "the save overwrote another process's work";
    } catch (const bde::ExternalChange& e) {
        EXPECT_NE(std::string(e.what()).find("changed by another program"), std::string::npos) << e.what();
    }
    mine.refresh();  // holds unsaved changes: no silent reload
    // 5 is the three rows read at refresh plus ME plus LST.
    EXPECT_EQ(mine.recordCount(), 5);
    // close also throws, and it leaves the handle inactive with LST discarded.
    EXPECT_THROW(mine.close(), bde::ExternalChange);
    EXPECT_FALSE(mine.active());

    const QStringList rows = bdetest::dumpTable(dir, "merge.db");
    // Five rows (OLD twice, PEE, ME, TWO) plus the trailing indexes line that dumpTable adds.
    EXPECT_EQ(rows.size(), 5 + 1);
    EXPECT_EQ(rows.filter("|TWO|").size(), 1);
    EXPECT_EQ(rows.filter("|ME|").size(), 1);
    EXPECT_TRUE(rows.filter("|LST|").isEmpty());
}

TEST(Durability, ATableInAScratchFolderIsSavedUnderItsJournalWithoutWaitingForTheDisk)
{
    // Saves the index change under a logging FaultyFileOps and returns its count of sync
    // operations. It also checks that the .rollback journal is written once and removed once.
    const auto syncsOfOneSave = [](const TempDir& dir) {
        makeOldTable(dir, true);
        FaultyFileOps ops;
        {
            bde::ScopedFileOps logging(ops);
            Table t(dir.folder(), "merge.db");
            t.open();
            change(t, true);
            t.close();
        }
        const auto syncs = std::count_if(ops.log.begin(), ops.log.end(), [](const std::string& s) { return s.starts_with("sync"); });
        const auto journal = std::count_if(ops.log.begin(), ops.log.end(), [](const std::string& s) {
            return (s.starts_with("writeFile") || s.starts_with("remove")) && s.ends_with(".rollback");
        });
        EXPECT_EQ(journal, 2) << "the blocks are still written under the journal";
        return syncs;
    };

    TempDir durable;
    EXPECT_GT(syncsOfOneSave(durable), 0);

    TempDir scratch;
    const QStringList expected = bdetest::dumpTable(durable, "merge.db");
    {
        // Marks the folder as scratch until the end of this block.
        const bde::ScratchFolder mark(scratch.path() / "sub" / "..");  // however the folder is spelt
        EXPECT_EQ(syncsOfOneSave(scratch), 0);
    }
    // A save without syncs still gives the same table as the durable one.
    EXPECT_EQ(bdetest::dumpTable(scratch, "merge.db"), expected);
    EXPECT_FALSE(bde::hasInterruptedSave(scratch / "merge.db"));
    EXPECT_FALSE(bde::isScratchFolder(scratch.path())) << "the mark ends with its scope";
}

namespace {
QStringList warnings;
// Keeps only warning-level messages and drops everything else.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}
} // namespace

TEST(Durability, AHandleDestroyedWithoutCommittingRollsItsChangesBackAndSaysSo)
{
    TempDir dir;
    makeOldTable(dir, false);
    const QStringList oldRows = bdetest::dumpTable(dir, "merge.db");
    warnings.clear();
    // Keeps the previous handler so it can be restored after the handle's destructor has run.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
        Table t(dir.folder(), "merge.db");
        t.open();
        // The handle is destroyed holding an unsaved change, which must roll back and log exactly
        // one warning.
        change(t, false);
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(bdetest::dumpTable(dir, "merge.db"), oldRows);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("merge.db") && warnings.first().contains("rolled back")) << warnings.first().toStdString();

    // Only the last handle decides: one destroyed while another stays open takes nothing with it.
    {
        Table keeper(dir.folder(), "merge.db");
        keeper.open();
        {
            Table t(dir.folder(), "merge.db");
            t.open();
            change(t, false);
        }
        keeper.close();
    }
    // The table differs from the old one, so the change made through the destroyed handle was
    // saved by keeper.close.
    EXPECT_NE(bdetest::dumpTable(dir, "merge.db"), oldRows);
}

TEST(Durability, ACommitThatLeavesTheFilesLookingTheSameIsStillNoticedByTheChangeCounter)
{
    TempDir dir;
    makeOldTable(dir, false);
    const fs::path db = dir / "merge.db";
    // The other process commits without touching the files' names, sizes or times, as a writer of blocks
    // in place does: only the counter tells.
    const auto bumpInPeer = [db] {
        auto lock = bde::TableLock::forTable(db);
        auto guard = lock->guardForWriting("merge.db");
        return static_cast<int>(lock->bumpChangeCounter());
    };
    // makeOldTable's create and appends have already moved the counter above 0.
    const auto before = static_cast<int>(bde::TableLock::forTable(db)->changeCounter());  // made and filled
    EXPECT_GT(before, 0);
    bdetest::Peer peer({bumpInPeer, bumpInPeer});

    Table mine(dir.folder(), "merge.db");
    mine.open();
    // Moves off the first record so that refresh returning to bof can be seen.
    mine.last();
    ASSERT_EQ(peer.run(0), before + 1);
    mine.refresh();  // a clean image reads the table again and starts from its first record
    EXPECT_TRUE(mine.bof());

    bdetest::appendChangeRow(mine, {QDate(2024, 8, 8), QTime(8, 8), "LST", "", "", "", ""});
    ASSERT_EQ(peer.run(1), before + 2);
    // Only the counter changed, yet flush is still refused because mine holds LST unsaved.
    EXPECT_THROW(mine.flush(), bde::ExternalChange);
    EXPECT_THROW(mine.close(), bde::ExternalChange);
    // LST never reached disk.
    EXPECT_EQ(bdetest::dumpTable(dir, "merge.db").filter("|LST|").size(), 0);

    // Our own commits move the counter on, and this process keeps up with them.
    Table again(dir.folder(), "merge.db");
    again.open();
    bdetest::appendChangeRow(again, {QDate(2024, 9, 9), QTime(9, 9), "OWN", "", "", "", ""});
    again.close();
    // before + 3 counts the two peer bumps plus one commit from again.close.
    EXPECT_EQ(bde::TableLock::forTable(db)->changeCounter(), static_cast<std::uint64_t>(before + 3));
}

// Files synced together are each synced; one that cannot be is named, whatever its place among them.
TEST(Durability, FilesSyncedTogetherNameTheOneThatCannotBe)
{
    const TempDir dir;
    for (const char* name : {"a.db", "b.db"})
        std::ofstream(dir / name) << "bytes";
    bde::PosixFileOps ops;
    EXPECT_NO_THROW(ops.syncFiles({dir / "a.db", dir / "b.db"}));
    // The missing file comes first in one list and last in the other.
    for (const std::vector<fs::path>& files : {std::vector<fs::path>{dir / "gone.db", dir / "a.db"},
                                               std::vector<fs::path>{dir / "a.db", dir / "gone.db"}}) {
        try {
            ops.syncFiles(files);
            ADD_FAILURE() << "synced a file that is not there";
        } catch (const std::system_error& e) {
            // The std::system_error message must name the missing file.
            EXPECT_NE(std::string(e.what()).find("gone.db"), std::string::npos) << e.what();
        }
    }
}
