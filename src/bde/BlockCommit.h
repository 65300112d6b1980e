#pragma once
// The commits of tables read by blocks (BlockTable.h), made durable under a rollback journal
// (BlockJournal.h) in the engine folder (TablePath.h).
//
// A table saved on its own keeps its journal as "<table>.rollback". A commit over several tables keeps
// one journal, in the engine folder of the first of them by path, and first leaves beside every member a
// note "<table>.in-commit" naming the journal and all members, so that the open of any member finds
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

// The caller holds every table's guard for writing. What the file operations raise passes through; with
// `committed` false the files were put back as they were before the commit (or, when even that failed,
// are put back at the next open of any of the tables; logged), with `committed` true the commit point was
// passed and the files are new (only the disk's confirmation failed).
void commitBlocks(const std::vector<std::filesystem::path>& dbFiles, const std::vector<paradox::FilePatch>& patches,
                  bool& committed);

// Whether a commit of the table left its journal or its note behind.
bool hasUnfinishedBlockCommit(const std::filesystem::path& dbFile);
// Finishes what a commit of the table at `dbFile` (its lock `lock`) left when it was cut short, taking the
// table's guard for writing unless the caller holds it. Raises EngineError naming the table when the files
// cannot be put back.
void recoverBlockCommits(const std::filesystem::path& dbFile, TableLock& lock, bool guardHeld = false);

} // namespace bde
