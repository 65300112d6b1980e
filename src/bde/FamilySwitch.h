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

#include <filesystem>

namespace paradox {
struct TableImage;
}

namespace bde {

// Raises what the file operations raise. `committed` tells whether the journal was in place when it
// raised, that is, whether the files on disk now become the new family (at the latest on recovery).
void saveFamily(const paradox::TableImage& image, const std::filesystem::path& dbFile, bool& committed);

// Something of an interrupted save is left (a journal or a temporary folder).
bool hasInterruptedSave(const std::filesystem::path& dbFile);
// Finishes a committed switch or removes the traces of one that was not committed. Raises SaveError when a
// journal names a new file that is neither waiting nor in place, and what the file operations raise.
void recoverFamily(const std::filesystem::path& dbFile);

} // namespace bde
