#pragma once
// Durable saves: a table family is written whole into a temporary folder inside the engine folder (the
// same file system as the table) and then switched in under a journal, so that after a crash at any point
// the table is either its old or its new whole self.
//
// The steps, every one through fileOps():
//   1. clear and create the temporary folder; write the new family there; sync each file and the folder;
//   2. write the journal (new files, stale files) beside it, sync it, rename it into place, sync the engine
//      folder: from here on the switch is committed;
//   3. rename each new file into the table folder; remove the stale files (old family files that the new
//      family lacks, such as a dropped index's files); sync the table folder;
//   4. remove the journal, sync the engine folder, remove the temporary folder.
// A crash before the journal is in place leaves the old family untouched and a temporary folder that the
// next open removes; after it, the next open finishes steps 3 and 4 (each is safe to repeat).
// Tables in a scratch folder (ScratchFolders.h) take the same steps without the syncs.
//
// The caller holds the table's guard for writing (TableLock) around both functions.
//
// A transaction switches several families as one (saveFamilies): every table's new family is written
// into its own temporary folder (with a mark naming the transaction), then one transaction journal naming
// every switch is written and synced once in the engine folder of the first table: the commit point of
// them all. Then each table is switched as above and the transaction journal removed last. Recovery,
// from the open of any table of the transaction, rolls the whole transaction forward when its journal is
// in place and whole, and back otherwise (a journal never finished is never acted on; each table's
// temporary folder then goes at its next open). So every table of a transaction is its old self or its
// new self, all alike.

#include <filesystem>
#include <vector>

namespace paradox {
struct TableImage;
}

namespace bde {

// Raises what the file operations raise. `committed` tells whether the journal was in place when it
// raised, that is, whether the files on disk now become the new family (at the latest on recovery).
void saveFamily(const paradox::TableImage& image, const std::filesystem::path& dbFile, bool& committed);

// One family of a transaction; the caller holds every table's guard for writing.
struct FamilySave {
    const paradox::TableImage* image;
    std::filesystem::path dbFile;  // absolute
};
// As saveFamily, for several tables as one. `committed` tells whether the transaction journal was in place;
// `failing` names the table whose new family could not be written, when that is what raised.
void saveFamilies(const std::vector<FamilySave>& saves, bool& committed, std::filesystem::path& failing);

// Something of an interrupted save is left (a journal or a temporary folder, or what a block-level commit
// leaves: BlockCommit.h).
bool hasInterruptedSave(const std::filesystem::path& dbFile);
// Finishes a committed switch or removes the traces of one that was not committed; for a table of an
// interrupted transaction, finishes or undoes the whole transaction, taking the other tables' guards. Raises SaveError when a
// journal names a new file that is neither waiting nor in place, and what the file operations raise.
void recoverFamily(const std::filesystem::path& dbFile);

} // namespace bde
