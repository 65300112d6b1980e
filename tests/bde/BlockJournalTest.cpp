#include "FaultyFileOps.h"
#include "TempDir.h"

#include "bde/BlockJournal.h"
#include "bde/FileOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

using paradox::FilePatch;

namespace {

std::string pattern(std::size_t size, int seed)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return bytes;
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::optional<std::string> contentOf(const fs::path& file)
{
    if (!fs::exists(file))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Files of tables in two folders, which one commit grows, shrinks, creates, removes and renames into place
// (a work file made whole beforehand).
const char* const kFiles[] = {"one/grow.db", "one/shrink.db", "two/made.x02", "two/gone.y02", "two/work.tmp", "two/moved.x03"};
using Selves = std::map<std::string, std::optional<std::string>>;

fs::path asideOfGone(const TempDir& dir)
{
    return dir / "two/.pylune/gone.y02.removed";
}

Selves makeOld(const TempDir& dir)
{
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two/.pylune");
    writeFile(dir / "one/grow.db", pattern(3000, 1));
    writeFile(dir / "one/shrink.db", pattern(1'100'000, 2));  // what it cuts off takes the journal several pieces
    writeFile(dir / "two/gone.y02", pattern(2500, 3));
    writeFile(dir / "two/work.tmp", pattern(1800, 9));
    // Left by an earlier commit that crashed past its commit point: never to be taken for the file.
    writeFile(asideOfGone(dir), pattern(700, 10));
    return {{"one/grow.db", pattern(3000, 1)}, {"one/shrink.db", pattern(1'100'000, 2)}, {"two/made.x02", std::nullopt},
            {"two/gone.y02", pattern(2500, 3)},  {"two/work.tmp", pattern(1800, 9)},  {"two/moved.x03", std::nullopt}};
}

// A write of `bytes` held as blocks of `blockSize` (the last one shorter), as a data file's commit holds them.
paradox::FileWrite inBlocks(std::uint64_t offset, const std::string& bytes, std::size_t blockSize)
{
    paradox::FileWrite write{offset, {}};
    for (std::size_t at = 0; at < bytes.size(); at += blockSize)
        write.blocks.push_back(std::make_shared<const std::string>(bytes.substr(at, blockSize)));
    return write;
}

std::vector<FilePatch> patchesIn(const TempDir& dir)
{
    FilePatch grow{dir / "one/grow.db", {{100, pattern(50, 4)}, {2900, pattern(300, 5)}, inBlocks(4500, pattern(500, 6), 64)}, 5000};
    FilePatch shrink{dir / "one/shrink.db", {{10, pattern(20, 7)}}, 1500};
    FilePatch made{dir / "two/made.x02", {{0, pattern(1000, 8)}}, 1200, true};
    FilePatch gone{dir / "two/gone.y02", {}, 0, false, true};
    FilePatch moved{dir / "two/moved.x03", {}, 0, true, false, dir / "two/work.tmp"};
    return {grow, shrink, made, gone, moved};
}

// The new selves, worked out by hand from the patches.
Selves expectedNew(const TempDir& dir, Selves selves)
{
    for (const auto& patch : patchesIn(dir)) {
        auto& self = selves[fs::relative(patch.file, dir.path()).string()];
        if (!patch.renamedFrom.empty()) {
            auto& from = selves[fs::relative(patch.renamedFrom, dir.path()).string()];
            self = from;
            from.reset();
            continue;
        }
        if (patch.remove) {
            self.reset();
            continue;
        }
        std::string bytes = self.value_or("");
        for (const auto& w : patch.writes) {
            const std::string written = w.joined();
            bytes.resize(std::max<std::size_t>(bytes.size(), w.offset + written.size()), '\0');
            bytes.replace(w.offset, written.size(), written);
        }
        bytes.resize(patch.newSize, '\0');
        self = bytes;
    }
    return selves;
}

Selves selvesOf(const TempDir& dir)
{
    Selves selves;
    for (const char* name : kFiles)
        selves[name] = contentOf(dir / name);
    return selves;
}

fs::path journalIn(const TempDir& dir)
{
    return dir / "one/commit.journal";
}

// Commits under `ops`, which may stop it; returns whether it ran through.
bool commitUnder(FaultyFileOps& ops, const TempDir& dir, bool sync = true)
{
    bde::ScopedFileOps scoped(ops);
    try {
        bde::BlockJournal::commit(journalIn(dir), patchesIn(dir), sync);
        return true;
    } catch (const SimulatedCrash&) {
        return false;
    }
}

bool recoverUnder(FaultyFileOps& ops, const TempDir& dir)
{
    bde::ScopedFileOps scoped(ops);
    try {
        bde::BlockJournal::recover(journalIn(dir));
        return true;
    } catch (const SimulatedCrash&) {
        return false;
    }
}

bool logHas(const FaultyFileOps& ops, const std::string& entry)
{
    return std::find(ops.log.begin(), ops.log.end(), entry) != ops.log.end();
}

} // namespace

TEST(BlockJournal, ACrashAtAnyStepOfACommitOrOfItsRecoveryLeavesEveryFileOldOrEveryFileNew)
{
    TempDir reference;
    const Selves old = makeOld(reference);
    const Selves fresh = expectedNew(reference, old);
    FaultyFileOps whole;
    ASSERT_TRUE(commitUnder(whole, reference));
    ASSERT_EQ(selvesOf(reference), fresh);
    EXPECT_FALSE(fs::exists(journalIn(reference)));
    const int steps = whole.steps;
    // The order that makes it durable: the journal synced before a table file is touched, every file
    // synced before the journal goes, the journal's removal synced last.
    const auto at = [&](const std::string& entry) {
        return std::find(whole.log.begin(), whole.log.end(), entry) - whole.log.begin();
    };
    const auto firstWrite = std::find_if(whole.log.begin(), whole.log.end(), [](const std::string& e) {
        return (e.starts_with("writeAt") && e != "writeAt commit.journal") || e.starts_with("resize") || e.starts_with("rename");
    }) - whole.log.begin();
    EXPECT_LT(at("syncFile commit.journal"), firstWrite);
    EXPECT_LT(at("syncFolder one"), firstWrite);
    EXPECT_LT(at("remove gone.y02.removed"), at("writeFile commit.journal")) << "the stale aside goes first";
    EXPECT_LT(at("writeAt commit.journal"), at("syncFile commit.journal")) << "a journal of several pieces";
    for (const char* file : {"grow.db", "shrink.db", "made.x02", "moved.x03"})
        EXPECT_LT(at(std::string("syncFile ") + file), at("remove commit.journal")) << file;
    EXPECT_LT(at("syncFolder two"), at("remove commit.journal"));
    EXPECT_LT(at("syncFolder .pylune"), at("remove commit.journal"));
    // The removed file is not read into the journal but moved aside, and goes once the commit is durable.
    EXPECT_FALSE(logHas(whole, "readAt gone.y02"));
    EXPECT_EQ(whole.log.back(), "remove gone.y02.removed");
    EXPECT_EQ(whole.log[whole.log.size() - 2], "syncFolder one");
    EXPECT_FALSE(fs::exists(asideOfGone(reference)));

    for (int crashAt = 0; crashAt < steps; ++crashAt) {
        // Each stop of the commit, then each stop of the recovery that follows, then a recovery that runs through.
        bool recovered = false;
        for (int recoveryCrashAt = 0; !recovered; ++recoveryCrashAt) {
            SCOPED_TRACE("commit stopped before step " + std::to_string(crashAt) + ", recovery before step " +
                         std::to_string(recoveryCrashAt));
            ASSERT_LT(recoveryCrashAt, 100) << "the recovery never ends";
            TempDir dir;
            makeOld(dir);
            FaultyFileOps commitOps;
            commitOps.crashAt = crashAt;
            ASSERT_FALSE(commitUnder(commitOps, dir));
            const bool pastCommitPoint = logHas(commitOps, "remove commit.journal");

            FaultyFileOps recoveryOps;
            recoveryOps.crashAt = recoveryCrashAt;
            recovered = recoverUnder(recoveryOps, dir);
            if (!recovered)
                bde::BlockJournal::recover(journalIn(dir));  // the next open's
            EXPECT_FALSE(fs::exists(journalIn(dir)));
            const Selves selves = selvesOf(dir);
            EXPECT_TRUE(selves == old || selves == fresh) << "a mix of old and new files";
            EXPECT_EQ(selves == fresh, pastCommitPoint);
        }
    }
}

TEST(BlockJournal, AJournalCutShortIsDroppedAndTheFilesStayOld)
{
    TempDir dir;
    const Selves old = makeOld(dir);
    // Stopped at its first write to a table: the journal is whole and synced, no table is touched yet.
    FaultyFileOps probe;
    ASSERT_TRUE(commitUnder(probe, dir));
    const auto firstWrite = std::find_if(probe.log.begin(), probe.log.end(), [](const std::string& e) {
        return e.starts_with("writeAt") && e != "writeAt commit.journal";
    });
    ASSERT_NE(firstWrite, probe.log.end());

    TempDir stopped;
    makeOld(stopped);
    FaultyFileOps ops;
    ops.crashAt = static_cast<int>(firstWrite - probe.log.begin());
    ASSERT_FALSE(commitUnder(ops, stopped));
    const std::string journal = *contentOf(journalIn(stopped));
    ASSERT_EQ(selvesOf(stopped), old);

    std::string torn = journal;
    torn[journal.size() / 2] ^= 0x01;
    for (const std::string& cut : {journal.substr(0, 0), journal.substr(0, 1), journal.substr(0, 9),
                                   journal.substr(0, journal.size() / 2), journal.substr(0, journal.size() - 24),
                                   journal.substr(0, journal.size() - 1), torn}) {
        SCOPED_TRACE(cut.size());
        // Whatever the commit could have written after a journal cut short, it cannot have begun.
        writeFile(journalIn(stopped), cut);
        EXPECT_FALSE(bde::BlockJournal::recover(journalIn(stopped)));
        EXPECT_FALSE(fs::exists(journalIn(stopped)));
        EXPECT_EQ(selvesOf(stopped), old);
    }
    // The whole one rolls back (here, nothing to undo) and says so.
    writeFile(journalIn(stopped), journal);
    EXPECT_TRUE(bde::BlockJournal::recover(journalIn(stopped)));
    EXPECT_EQ(selvesOf(stopped), old);
    EXPECT_FALSE(bde::BlockJournal::recover(journalIn(stopped))) << "no journal, nothing to do";
}

TEST(BlockJournal, ScratchCommitsSkipEverySync)
{
    TempDir dir;
    const Selves old = makeOld(dir);
    FaultyFileOps ops;
    ASSERT_TRUE(commitUnder(ops, dir, false));
    EXPECT_EQ(selvesOf(dir), expectedNew(dir, old));
    for (const auto& entry : ops.log)
        EXPECT_FALSE(entry.starts_with("sync")) << entry;

    // Its rollback needs none either.
    TempDir stopped;
    makeOld(stopped);
    FaultyFileOps stop;
    stop.crashAt = static_cast<int>(std::find(ops.log.begin(), ops.log.end(), "remove commit.journal") - ops.log.begin());
    ASSERT_FALSE(commitUnder(stop, stopped, false));
    FaultyFileOps recovery;
    ASSERT_TRUE(recoverUnder(recovery, stopped));
    EXPECT_EQ(selvesOf(stopped), old);
    for (const auto& entry : recovery.log)
        EXPECT_FALSE(entry.starts_with("sync")) << entry;
}

TEST(BlockJournal, RefusesBeforeTouchingAnything)
{
    struct Case {
        const char* what;
        std::function<void(const TempDir&, std::vector<FilePatch>&)> spoil;
        bool invalidPatches;
    };
    const Case cases[] = {
        {"a journal still there", [](const TempDir& dir, auto&) { writeFile(journalIn(dir), "left over"); }, false},
        {"a file to write that is missing", [](const TempDir& dir, auto&) { fs::remove(dir / "one/shrink.db"); }, false},
        {"one file twice", [](const TempDir&, auto& p) { p.push_back(p[0]); }, true},
        {"a write past the new size", [](const TempDir&, auto& p) { p[1].newSize = 20; }, true},
        {"a removal that writes", [](const TempDir&, auto& p) { p[3].writes.push_back({0, "x"}); }, true},
        {"a rename into place that writes", [](const TempDir&, auto& p) { p[4].writes.push_back({0, "x"}); }, true},
        {"a rename over a file that is there", [](const TempDir& dir, auto&) { writeFile(dir / "two/moved.x03", "x"); }, false},
        {"a rename from a file that is missing", [](const TempDir& dir, auto&) { fs::remove(dir / "two/work.tmp"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        makeOld(dir);
        std::vector<FilePatch> patches = patchesIn(dir);
        c.spoil(dir, patches);
        const Selves before = selvesOf(dir);
        const auto journalBefore = contentOf(journalIn(dir));
        if (c.invalidPatches)
            EXPECT_THROW(bde::BlockJournal::commit(journalIn(dir), patches, true), std::invalid_argument);
        else
            EXPECT_THROW(bde::BlockJournal::commit(journalIn(dir), patches, true), std::runtime_error);
        EXPECT_EQ(selvesOf(dir), before);
        EXPECT_EQ(contentOf(journalIn(dir)), journalBefore);
    }
}

TEST(BlockJournal, RecoveryFollowsFoldersMovedWithTheJournalAndRefusesWhenAKeptFileIsMissing)
{
    // Stopped after its first writes, so that the files are a mix to undo.
    FaultyFileOps probe;
    {
        TempDir dir;
        makeOld(dir);
        ASSERT_TRUE(commitUnder(probe, dir));
    }
    const auto firstResize = std::find_if(probe.log.begin(), probe.log.end(),
                                          [](const std::string& e) { return e.starts_with("resize"); });
    ASSERT_NE(firstResize, probe.log.end());
    const int stopAt = static_cast<int>(firstResize - probe.log.begin()) + 1;

    TempDir dir;
    const Selves old = makeOld(dir);
    FaultyFileOps ops;
    ops.crashAt = stopAt;
    ASSERT_FALSE(commitUnder(ops, dir));
    ASSERT_NE(selvesOf(dir), old);
    fs::create_directories(dir / "moved");
    fs::rename(dir / "one", dir / "moved/one");
    fs::rename(dir / "two", dir / "moved/two");
    const fs::path journal = dir / "moved/one/commit.journal";

    // A file the commit keeps, gone: the rollback would not make it whole, so nothing is touched.
    ASSERT_EQ(contentOf(dir / "moved/one/shrink.db")->size(), 1'100'000u) << "the stop comes before the shrink";
    fs::rename(dir / "moved/one/shrink.db", dir / "shrink.db");
    const std::string grow = *contentOf(dir / "moved/one/grow.db");
    EXPECT_THROW(bde::BlockJournal::recover(journal), std::runtime_error);
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_EQ(*contentOf(dir / "moved/one/grow.db"), grow);

    fs::rename(dir / "shrink.db", dir / "moved/one/shrink.db");
    EXPECT_TRUE(bde::BlockJournal::recover(journal));
    Selves moved;
    for (const char* name : kFiles)
        moved[name] = contentOf(dir / "moved" / name);
    EXPECT_EQ(moved, old);
    EXPECT_FALSE(fs::exists(dir / "one")) << "nothing made where the folders were";
    EXPECT_FALSE(fs::exists(dir / "two"));
}

// A journal left by a crash under an earlier build (first kind: its checksum taken byte by byte) is still
// rolled back, not taken for one cut short.
TEST(BlockJournal, AJournalOfTheFirstKindIsStillRolledBack)
{
    TempDir dir;
    const Selves old = makeOld(dir);
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string body = "PYLROLL1";
    put(body, 1, 1);  // synced
    put(body, 1, 4);  // one file
    put(body, 7, 4);
    body += "grow.db";
    put(body, 1, 1);  // it existed
    put(body, 3000, 8);
    put(body, 1, 4);  // one range
    put(body, 100, 8);
    put(body, 50, 8);
    body += pattern(3000, 1).substr(100, 50);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : body) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    std::string journal = body;
    put(journal, body.size(), 8);
    put(journal, hash, 8);
    journal += "ROLLEND1";

    std::string half = *old.at("one/grow.db");  // the commit wrote its range and grew the file
    half.replace(100, 50, pattern(50, 4));
    half.resize(5000, 'x');
    writeFile(dir / "one/grow.db", half);
    writeFile(journalIn(dir), journal);
    EXPECT_TRUE(bde::BlockJournal::recover(journalIn(dir)));
    EXPECT_EQ(selvesOf(dir), old);
}

// A removed file that cannot go once the commit is durable stays behind without failing the commit, and
// the next commit that removes a file of that name takes it away first.
TEST(BlockJournal, ARemovedFileThatCannotGoAfterTheCommitPointLeavesTheCommitDone)
{
    TempDir dir;
    const Selves old = makeOld(dir);
    FaultyFileOps ops;
    ops.failOp = "remove";
    ops.failPath = "gone.y02.removed";
    ops.failOccurrence = 2;  // the first is the stale one going before the journal is written
    ASSERT_TRUE(commitUnder(ops, dir));
    EXPECT_EQ(selvesOf(dir), expectedNew(dir, old));
    EXPECT_FALSE(fs::exists(journalIn(dir)));
    ASSERT_TRUE(fs::exists(asideOfGone(dir)));
    EXPECT_EQ(contentOf(asideOfGone(dir)), pattern(2500, 3)) << "what the commit removed";

    writeFile(dir / "two/gone.y02", pattern(100, 11));
    const std::vector<FilePatch> again{{dir / "two/gone.y02", {}, 0, false, true}};
    bde::BlockJournal::commit(journalIn(dir), again, true);
    EXPECT_FALSE(fs::exists(dir / "two/gone.y02"));
    EXPECT_FALSE(fs::exists(asideOfGone(dir)));
}

// Blocks go out end to end in as few calls as the system takes, however many there are and whatever
// their sizes, empty ones included, after the bytes that lead the write.
TEST(BlockJournal, AWriteOfManyBlocksPutsThemEndToEnd)
{
    TempDir dir;
    const fs::path file = dir / "t.db";
    writeFile(file, pattern(10'000, 1));
    std::string expected = pattern(10'000, 1);
    paradox::FileWrite write{300, pattern(5, 2)};
    std::string laid = write.bytes;
    for (int i = 0; i < 2500; ++i) {  // more than one call can take
        const std::string block = pattern(static_cast<std::size_t>(i % 7), i);
        write.blocks.push_back(std::make_shared<const std::string>(block));
        laid += block;
    }
    ASSERT_EQ(write.size(), laid.size());
    expected.resize(std::max(expected.size(), 300 + laid.size()), '\0');
    expected.replace(300, laid.size(), laid);
    bde::PosixFileOps ops;
    bde::writeOut(ops, file, write);
    EXPECT_EQ(contentOf(file), expected);
}

// The journal goes out in pieces of a quarter megabyte: hundreds of short old ranges fill several of them,
// one range falls across where a piece would end, and one long range goes out by itself between them.
TEST(BlockJournal, ManyShortOldRangesAndALongOneRollBackWhereverThePiecesEnd)
{
    const std::string before = pattern(2'000'000, 11);
    std::vector<paradox::FileWrite> writes;
    for (std::size_t at = 0; at < 1'200'000; at += 3001)
        writes.push_back({at, pattern(1000 + at % 700, static_cast<int>(at % 13))});
    writes.push_back({1'300'000, pattern(400'000, 12)});  // longer than a piece
    std::string after = before;
    for (const auto& w : writes)
        after.replace(w.offset, w.bytes.size(), w.bytes);
    ASSERT_NE(after, before);

    TempDir dir;
    const fs::path file = dir / "big.db";
    const fs::path journal = dir / "big.journal";
    const std::vector<FilePatch> patches{FilePatch{file, writes, before.size()}};
    // Stopped at its first write to the table, the commit leaves a whole journal, and the file is put back.
    FaultyFileOps probe;
    writeFile(file, before);
    {
        bde::ScopedFileOps scoped(probe);
        bde::BlockJournal::commit(journal, patches, true);
    }
    EXPECT_EQ(contentOf(file), after);
    const auto firstWrite = std::find_if(probe.log.begin(), probe.log.end(),
                                         [](const std::string& e) { return e.starts_with("writeAt big.db") || e.starts_with("writePiecesAt big.db"); });
    ASSERT_NE(firstWrite, probe.log.end());
    for (const int past : {0, 1, 2}) {
        SCOPED_TRACE(past);
        writeFile(file, before);
        FaultyFileOps ops;
        ops.crashAt = static_cast<int>(firstWrite - probe.log.begin()) + past;
        {
            bde::ScopedFileOps scoped(ops);
            EXPECT_THROW(bde::BlockJournal::commit(journal, patches, true), SimulatedCrash);
        }
        EXPECT_TRUE(bde::BlockJournal::recover(journal));
        EXPECT_EQ(contentOf(file), before);
    }
}
