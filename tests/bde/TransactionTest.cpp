#include "BdeTestSupport.h"
#include "FaultyFileOps.h"
#include "SaveScenario.h"

#include "bde/Errors.h"
#include "bde/FamilyFiles.h"
#include "bde/FamilySwitch.h"
#include "bde/Transaction.h"

#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <optional>
#include <set>

using bde::Table;

namespace {

// Three tables of a transaction, one of them in another folder (so with another engine folder).
const std::array<const char*, 3> kTables = {"merge.db", "other.db", "field/third.db"};

void makeOldTables(const TempDir& dir)
{
    fs::create_directories(dir / "field");
    for (const char* name : kTables) {
        bdetest::createTable(dir, name, bdetest::changeRowSchema());
        Table t(dir.folder(), name);
        t.open();
        bdetest::appendChangeRow(t, {QDate(2024, 1, 1), QTime(8, 0), "OLD", "a", name, "MAIN", "old memo"});
        bdetest::appendChangeRow(t, {QDate(2024, 1, 2), QTime(8, 0), "OLD", "b", "2", "MAIN", ""});
        t.close();
    }
}

struct Open3 {
    std::array<std::unique_ptr<Table>, 3> tables;
    explicit Open3(const TempDir& dir)
    {
        for (std::size_t i = 0; i < kTables.size(); ++i) {
            tables[i] = std::make_unique<Table>(dir.folder(), kTables[i]);
            tables[i]->open();
        }
    }
    // Includes the three tables in `tx` and changes each (SaveScenario.h), so that the new family has
    // files the old one lacks: each table's files tell its old self from its new self before it is opened.
    void changeAllIn(bde::Transaction& tx)
    {
        for (auto& t : tables) {
            tx.include(*t);
            change(*t, false);
        }
    }
};

struct Selves {
    std::array<QStringList, 3> rows;
    std::array<std::set<std::string>, 3> files;
};

Selves selvesOf(const TempDir& dir)
{
    Selves s;
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        s.files[i] = familyNames(dir, kTables[i]);
        s.rows[i] = bdetest::dumpTable(dir, kTables[i]);
    }
    return s;
}

// The old and the new selves of the three tables, from a transaction that runs through.
struct Reference {
    Selves before, after;
    Reference()
    {
        TempDir dir;
        makeOldTables(dir);
        before = selvesOf(dir);
        {
            Open3 open(dir);
            bde::Transaction tx;
            open.changeAllIn(tx);
            tx.commit();
        }
        after = selvesOf(dir);
    }
};

} // namespace

TEST(Transaction, ACrashAtAnyStepOfACommitLeavesEveryTableOldOrEveryTableNew)
{
    const Reference ref;
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        ASSERT_NE(ref.before.rows[i], ref.after.rows[i]);
        ASSERT_NE(ref.before.files[i], ref.after.files[i]);
    }

    bool finished = false;
    int crashes = 0;
    for (int crashAt = 0; !finished; ++crashAt) {
        ASSERT_LT(crashAt, 300) << "the commit never ends";
        TempDir dir;
        makeOldTables(dir);
        FaultyFileOps ops;
        ops.crashAt = crashAt;
        {
            Open3 open(dir);
            // Outlives the transaction: after the stop, its roll-back on destruction cannot touch the disk
            // either, as if the process had died; only the next open below repairs.
            std::optional<bde::ScopedFileOps> faulty;
            bde::Transaction tx;
            open.changeAllIn(tx);
            faulty.emplace(ops);
            try {
                tx.commit();
            } catch (const bde::SaveError&) {
            }
        }
        finished = !ops.crashed;
        crashes += ops.crashed ? 1 : 0;
        const Selves& expected = finished || ops.committed ? ref.after : ref.before;

        // The next open of any one table settles the whole transaction: before the others are opened,
        // their files on disk are already all old or all new.
        const char* first = kTables[static_cast<std::size_t>(crashAt) % kTables.size()];
        bdetest::dumpTable(dir, first);
        for (std::size_t i = 0; i < kTables.size(); ++i)
            EXPECT_EQ(familyNames(dir, kTables[i]), expected.files[i])
                << kTables[i] << " after opening " << first << ", crash before step " << crashAt;
        for (std::size_t i = 0; i < kTables.size(); ++i)
            EXPECT_EQ(bdetest::dumpTable(dir, kTables[i]), expected.rows[i]) << kTables[i] << ", crash before step " << crashAt;
        for (const char* name : kTables)
            EXPECT_FALSE(bde::hasInterruptedSave(dir / name)) << name << ", crash before step " << crashAt;
    }
    EXPECT_GT(crashes, 30);
}

TEST(Transaction, RollbackAndAnUnendedTransactionDropTheChangesOfEveryTable)
{
    const Reference ref;
    for (const bool explicitRollback : {true, false}) {
        TempDir dir;
        makeOldTables(dir);
        Open3 open(dir);
        {
            bde::Transaction tx;
            open.changeAllIn(tx);
            open.tables[0]->flush();  // inside a transaction, writes nothing
            open.tables[1]->close();  // nor does the last close of a table
            EXPECT_EQ(bdetest::dumpTable(dir, kTables[1]), ref.after.rows[1]);  // the image is still the new one
            if (explicitRollback) {
                tx.rollback();
                EXPECT_FALSE(tx.active());
                // The handles still open see the old rows at once.
                EXPECT_EQ(bdetest::dump(*open.tables[2]), QStringList(ref.before.rows[2].mid(0, 2)));
            }
        }
        for (auto& t : open.tables)
            t->close();
        const Selves now = selvesOf(dir);
        for (std::size_t i = 0; i < kTables.size(); ++i) {
            EXPECT_EQ(now.rows[i], ref.before.rows[i]) << kTables[i] << (explicitRollback ? ", rolled back" : ", not ended");
            EXPECT_EQ(now.files[i], ref.before.files[i]) << kTables[i];
        }
    }
}

// The file operations of a commit of the three tables that runs through.
std::vector<std::string> stepsOfACommit()
{
    TempDir dir;
    makeOldTables(dir);
    Open3 open(dir);
    bde::Transaction tx;
    open.changeAllIn(tx);
    FaultyFileOps log;
    bde::ScopedFileOps logging(log);
    tx.commit();
    return log.log;
}

TEST(Transaction, AFailedCommitIsRaisedAndLeavesEveryTableOldOrEveryTableNew)
{
    const Reference ref;
    // The step of a commit after its journal is gone: the sync of the engine folder that held it.
    const std::vector<std::string> steps = stepsOfACommit();
    const auto gone = std::find_if(steps.begin(), steps.end(),
                                   [](const std::string& s) { return s.starts_with("remove") && s.ends_with(".rollback"); });
    ASSERT_NE(gone, steps.end());
    const int syncs = 1 + static_cast<int>(std::count_if(steps.begin(), gone, [](const std::string& s) { return s.starts_with("syncFolder"); }));
    struct Case {
        const char* failOp;
        const char* failPath;
        int occurrence;
        bool expectNew;  // the failure came after the commit point
        const char* what;
    };
    for (const Case c : {Case{"writeAt", "merge.", 1, false, "the second table cannot be written"},
                         Case{"syncFolder", "", syncs, true, "the disk does not confirm the end of the commit"}}) {
        TempDir dir;
        makeOldTables(dir);
        {
            Open3 open(dir);
            bde::Transaction tx;
            open.changeAllIn(tx);
            FaultyFileOps ops;
            ops.failOp = c.failOp;
            ops.failPath = c.failPath;
            ops.failOccurrence = c.occurrence;
            {
                bde::ScopedFileOps faulty(ops);
                EXPECT_THROW(tx.commit(), bde::SaveError) << c.what;
            }
            EXPECT_EQ(ops.committed, c.expectNew) << c.what;
            EXPECT_EQ(tx.active(), !c.expectNew) << c.what;
            // Before the commit point every table is put back at once; after it, every table is new.
            const Selves& now = c.expectNew ? ref.after : ref.before;
            for (std::size_t i = 0; i < kTables.size(); ++i) {
                EXPECT_EQ(familyNames(dir, kTables[i]), now.files[i]) << kTables[i] << ": " << c.what;
                EXPECT_FALSE(bde::hasInterruptedSave(dir / kTables[i])) << kTables[i] << ": " << c.what;
            }
            if (!c.expectNew) {
                // The second table by path (the one in the sub-folder comes first) is the one not written.
                EXPECT_EQ(tx.failedTable(), fs::path(dir / kTables[0])) << c.what;
                // The changes are still held: a second commit, with the disk well again, goes through.
                tx.commit();
                EXPECT_FALSE(tx.active());
            }
        }
        const Selves now = selvesOf(dir);
        for (std::size_t i = 0; i < kTables.size(); ++i)
            EXPECT_EQ(now.rows[i], ref.after.rows[i]) << kTables[i] << ": " << c.what;
    }
}

TEST(Transaction, ARecoveryCutShortIsTakenUpAgainByTheNextOpenOfAnyTable)
{
    const Reference ref;
    // Where the commit has written some of the tables' blocks under its journal: the third write to them.
    int writingStep = -1;
    const std::vector<std::string> steps = stepsOfACommit();
    for (int i = 0, writes = 0; i < static_cast<int>(steps.size()) && writingStep < 0; ++i)
        if (steps[static_cast<std::size_t>(i)].starts_with("writeAt ") && ++writes == 3)
            writingStep = i;
    ASSERT_GT(writingStep, 0);

    bool recovered = false;
    for (int crashAt = 0; !recovered; ++crashAt) {
        ASSERT_LT(crashAt, 100);
        TempDir dir;
        makeOldTables(dir);
        {
            Open3 open(dir);
            FaultyFileOps ops;
            ops.crashAt = writingStep;
            std::optional<bde::ScopedFileOps> faulty;
            bde::Transaction tx;
            open.changeAllIn(tx);
            faulty.emplace(ops);
            EXPECT_THROW(tx.commit(), bde::SaveError);
        }
        // The recovery, started by a table whose engine folder holds no journal, stops in its turn.
        FaultyFileOps ops;
        ops.crashAt = crashAt;
        {
            bde::ScopedFileOps faulty(ops);
            Table t(dir.folder(), kTables[1]);
            try {
                t.open();
            } catch (const bde::EngineError&) {
            }
        }
        recovered = !ops.crashed;
        for (std::size_t i = 0; i < kTables.size(); ++i) {
            EXPECT_EQ(bdetest::dumpTable(dir, kTables[i]), ref.before.rows[i]) << kTables[i] << ", recovery stopped before step " << crashAt;
            EXPECT_FALSE(bde::hasInterruptedSave(dir / kTables[i])) << kTables[i] << ", recovery stopped before step " << crashAt;
        }
    }
}
