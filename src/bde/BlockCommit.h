#pragma once
// The commits of tables read by blocks (BlockTable.h), made durable under a rollback journal
// (BlockJournal.h) in the engine folder (TablePath.h).
//
// A table saved on its own keeps its journal as "<table>.rollback". A commit over several tables keeps
// one journal, in the engine folder of the first of them by path, and first leaves beside every member a
// note "<table>.transaction" naming the journal and all members, so that the open of any member finds
// the journal wherever it is. The notes are written and synced before the journal and removed after it,
// so a note whose journal is gone is stale and is removed. The commit point is the journal's removal.
//
// Recovery runs before a table is read: a journal of its own, or one its note names, puts back every
// file of the commit, under the guards for writing of every table it concerns (a live commit holds them,
// so its journal is never taken for a crashed one's).
//
// Tables in scratch folders (ScratchFolders.h) are committed without syncs when every table of the
// commit is one.

#include "TableLock.h"

#include "paradox/BlockStorage.h"

#include <filesystem>
#include <vector>

namespace bde {

// The caller holds every table's guard for writing. On failure the files are put back as they were
// before the commit (or, when even that fails, at the next open of any of the tables; logged) and what
// the file operations raised passes through.
void commitBlocks(const std::vector<std::filesystem::path>& dbFiles, const std::vector<paradox::FilePatch>& patches);

// Finishes what a commit of the table at `dbFile` (its lock `lock`) left when it was cut short. Raises
// EngineError naming the table when the files cannot be put back.
void recoverBlockCommits(const std::filesystem::path& dbFile, TableLock& lock);

} // namespace bde
