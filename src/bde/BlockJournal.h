#pragma once
// Makes the patches of several files (the blocks and headers of several tables, in one folder or more)
// durable all together, under a rollback journal: before anything is written, the journal keeps what the
// writes will overwrite, so that after a crash at any point the files can be put back as they were.
//
// commit's steps, every one through fileOps():
//   1. cut each patch's writes down to the bytes that differ from the file's (ChangedBytes.h), and note
//      what they will overwrite: the ranges under its writes (within the file's old size), the
//      range a shrink cuts off, each file's old size and whether it existed; a file to remove is not
//      read but moved aside (a rename into its folder's engine folder), a file renamed into place needs
//      nothing kept;
//   2. write all that into the journal a piece at a time, each range's old bytes read as its turn comes
//      (or taken from the comparison of step 1, where that read them),
//      ending in a trailer (the length and checksum of what precedes it) by which a journal cut short is
//      known; sync it and its folder;
//   3. write, resize and create the files, move the removed ones aside and rename the new ones into
//      place; sync each file that changed, and each folder whose entries changed;
//   4. remove the journal and sync its folder: this is the commit point; then the files moved aside go.
// Without `sync` (scratch tables) the same steps run without the syncs. No patches, no journal: nothing
// is done.
//
// recover: a whole journal means the commit may have written some of the files: every file is put back
// (old bytes, old size, a removed file back from aside, a created one removed, one renamed in renamed
// back), synced, and the journal removed, leaving the files as they were before the commit. A journal
// cut short means nothing was written yet: it is removed. Recovery is safe to repeat when it is itself
// interrupted. The journal names the files from its own folder, so a folder moved with its journal is
// still recovered (with the engine folders beside its files).
//
// The caller holds every file's write lock from before commit until it returns, or until recover has run.

#include "paradox/BlockStorage.h"

#include <filesystem>
#include <vector>

namespace bde {

class BlockJournal {
public:
    // Raises what the file operations raise. A commit that raised may have left the journal (whole or not)
    // and changed some of the files: the caller must call recover(journal) before the files are read or
    // written again, now or at the next open. A journal already in place (an earlier commit not yet
    // recovered), or a file to write that is missing and not to be created, raises std::runtime_error
    // before anything is done; malformed patches (one file twice, a write past the new size, a removal
    // with writes) raise std::invalid_argument.
    // `committed`, when given, is set once the journal is removed: a failure after that (syncing its folder)
    // leaves the files new.
    static void commit(const std::filesystem::path& journal, const std::vector<paradox::FilePatch>& patches, bool sync,
                       bool* committed = nullptr);
    // Returns whether a whole journal was rolled back. A journal whose checksum holds but whose contents
    // make no sense, or that names a file that the commit kept but is now missing, raises
    // std::runtime_error before any file is touched, and stays in place; so does a failed file operation.
    static bool recover(const std::filesystem::path& journal);
};

} // namespace bde
