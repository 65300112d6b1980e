/*
 * Commits block patches to one or several tables through BlockJournal, and rolls back commits that
 * were cut short. A single table uses its own journal directly. Several tables share one journal,
 * and a note naming it is written beside every member first, so recovery started from any member
 * can find it. commitBlocks expects the caller to hold the writing guards, while
 * recoverBlockCommits takes them itself.
 */
#include "BlockCommit.h"

#include "BlockJournal.h"
#include "Errors.h"
#include "FileOps.h"
#include "ScratchFolders.h"
#include "TablePath.h"

#include <QtGlobal>
#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace bde {
namespace {

fs::path ownJournal(const fs::path& dbFile)
{
    return engineFolder(dbFile) / (dbFile.filename().string() + ".rollback");
}

fs::path noteOf(const fs::path& dbFile)
{
    return engineFolder(dbFile) / (dbFile.filename().string() + ".in-commit");
}

struct Note {
    fs::path journal;
    std::vector<fs::path> members;
};

// The note has one "journal" line, one "member" line per table, and a closing "end" line, without
// which readNote rejects it.
std::string noteText(const Note& note)
{
    std::string text = "journal " + note.journal.string() + "\n";
    for (const auto& m : note.members)
        text += "member " + m.string() + "\n";
    return text + "end\n";
}

// No value for a note cut short (it was being written when the commit stopped: no journal exists yet).
std::optional<Note> readNote(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    Note note;
    std::string line;
    bool whole = false;
    while (std::getline(in, line)) {
        if (line.rfind("journal ", 0) == 0)
            note.journal = line.substr(8);
        else if (line.rfind("member ", 0) == 0)
            note.members.emplace_back(line.substr(7));
        else if (line == "end")
            whole = true;
    }
    if (!whole || note.journal.empty())
        return std::nullopt;
    return note;
}

bool durable(const std::vector<fs::path>& dbFiles)
{
    // Syncing is skipped only when every table is in a scratch folder; a single table outside one
    // makes the whole commit synced.
    return std::any_of(dbFiles.begin(), dbFiles.end(), [](const fs::path& f) { return !isScratchFolder(f.parent_path()); });
}

void removeNotes(const std::vector<fs::path>& members, bool sync)
{
    for (const auto& m : members)
        fileOps().remove(noteOf(m));
    if (sync)
        for (const auto& m : members)
            fileOps().syncFolder(engineFolder(m));
}

// Committed: a note left behind names a journal that is gone, which the next open takes as stale.
void removeNotesAfterCommit(const std::vector<fs::path>& members, bool sync)
{
    try {
        removeNotes(members, sync);
    } catch (const std::exception& e) {
        qWarning("Table engine: a transaction's notes stay until the tables' next open: %s", e.what());
    }
}

std::string transactionId()
{
    std::random_device random;
    std::ostringstream id;
    // Two random_device draws in hex, so that journals of different commits in the same engine
    // folder get different names.
    id << std::hex << random() << random();
    return id.str();
}

} // namespace

void commitBlocks(const std::vector<fs::path>& dbFiles, const std::vector<paradox::FilePatch>& patches, bool& committed)
{
    committed = false;
    if (dbFiles.empty())
        return;
    const bool sync = durable(dbFiles);
    if (dbFiles.size() == 1) {
        const fs::path journal = ownJournal(dbFiles.front());
        try {
            BlockJournal::commit(journal, patches, sync, &committed);
        } catch (const std::exception&) {
            // Once committed is set, putting the files back would undo a finished commit, so the
            // error is passed on unchanged.
            if (committed)
                throw;
            try {
                // A failed rollback is only logged: the journal stays for the next open, and the
                // error rethrown is still the commit's own.
                BlockJournal::recover(journal);
            } catch (const std::exception& e) {
                qWarning("Table engine: a failed save of %s is put back at the table's next open: %s",
                         dbFiles.front().string().c_str(), e.what());
            }
            throw;
        }
        return;
    }
    std::vector<fs::path> members(dbFiles);
    // After sorting, the journal lives in the engine folder of the first member by path, whatever
    // order the caller gave.
    std::sort(members.begin(), members.end());
    const Note note{engineFolder(members.front()) / ("transaction-" + transactionId() + ".rollback"), members};
    const std::string text = noteText(note);
    try {
        // Every note is written, and when syncing is on, synced with its folder, before the
        // journal exists, so a crash mid-commit leaves a note that leads to the journal.
        for (const auto& m : members) {
            fileOps().writeFile(noteOf(m), text);
            if (sync)
                fileOps().syncFile(noteOf(m));
        }
        if (sync)
            for (const auto& m : members)
                fileOps().syncFolder(engineFolder(m));
        BlockJournal::commit(note.journal, patches, sync, &committed);
    } catch (const std::exception&) {
        if (committed) {
            removeNotesAfterCommit(members, sync);
            throw;
        }
        try {
            BlockJournal::recover(note.journal);
            // The notes go only once the rollback has succeeded; if it throws they stay, so any
            // member's next open finds the journal.
            removeNotes(members, sync);
        } catch (const std::exception& e) {
            qWarning("Table engine: a failed commit over %zu tables is put back at the next open of any of them: %s",
                     members.size(), e.what());
        }
        throw;
    }
    removeNotesAfterCommit(members, sync);
}

bool hasUnfinishedBlockCommit(const fs::path& dbFile)
{
    std::error_code ec;
    return fs::exists(ownJournal(dbFile), ec) || fs::exists(noteOf(dbFile), ec);
}

void recoverBlockCommits(const fs::path& dbFile, TableLock& lock, bool guardHeld)
{
    const fs::path journal = ownJournal(dbFile);
    const fs::path note = noteOf(dbFile);
    std::error_code ec;
    // The same check as hasUnfinishedBlockCommit is made before any guard is taken, so a clean
    // table opens without locking.
    if (!fs::exists(journal, ec) && !fs::exists(note, ec))
        return;
    const std::string table = dbFile.filename().string();
    try {
        std::optional<TableLock::Guard> guard;
        if (!guardHeld)
            guard.emplace(lock.guardForWriting(table));
        if (fs::exists(journal, ec))
            BlockJournal::recover(journal);
        if (!fs::exists(note, ec))
            return;
        const std::optional<Note> n = readNote(note);
        if (!n || !fs::exists(n->journal, ec)) {
            fileOps().remove(note);  // stale: its commit ended, or never began
            return;
        }
        // The journal of a commit cut short: every member goes back, under every member's guard.
        std::vector<std::shared_ptr<TableLock>> locks;
        std::vector<TableLock::Guard> guards;
        for (const auto& m : n->members) {
            // This table's guard is already held, taken above or by the caller, so only the other
            // members' guards are taken here; locks keeps their locks alive as long as the guards.
            if (m == dbFile)
                continue;
            locks.push_back(TableLock::forTable(m));
            guards.push_back(locks.back()->guardForWriting(m.filename().string()));
        }
        // Checked again: the open of another member may have recovered the journal while these
        // guards were awaited.
        if (fs::exists(n->journal, ec))
            BlockJournal::recover(n->journal);
        removeNotes(n->members, true);
    } catch (const std::exception& e) {
        // Every failure, including a guard that cannot be taken, becomes one EngineError naming
        // this table.
        throw EngineError("Could not complete the interrupted save of table \"" + dbFile.string() + "\": " + e.what());
    }
}

} // namespace bde
