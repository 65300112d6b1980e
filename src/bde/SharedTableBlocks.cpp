// The block-level paths of SharedTable: a keyed table's save, and its indexes added and dropped.
#include "SharedTable.h"

#include "BlockCommit.h"
#include "Errors.h"
#include "TablePath.h"

#include "paradox/FileIo.h"

#include <algorithm>

namespace bde {
namespace {

std::string inQuotes(const std::string& s)
{
    return "\"" + s + "\"";
}

} // namespace

void SharedTable::saveBlocks()
{
    auto guard = lock_->guardForWriting(name());
    prepareSave();
    bool committed = false;
    try {
        commitBlocks({dbFile_}, blocks_->patches(), committed);
    } catch (const std::exception& e) {
        if (committed) {
            afterBlockCommit();
            throw SaveError("Table " + inQuotes(dbFile_.string()) + " was saved, but the disk did not confirm it: " + e.what());
        }
        afterFailedBlockCommit();
        throw SaveError("Could not save table " + inQuotes(dbFile_.string()) + ": " + e.what());
    }
    afterBlockCommit();
}

void SharedTable::afterBlockCommit()
{
    if (blocks_->committed())
        ++schemaVersion_;  // the indexes were read again from the family, in its order
    afterCommit();
}

void SharedTable::afterFailedBlockCommit()
{
    // The files were put back as the last commit left them: what this image last saw, so they are its own
    // again. The changes stay here for another commit or a rollback.
    if (!hasUnfinishedBlockCommit(dbFile_)) {
        fingerprint_ = fingerprint(dbFile_);
        diskIsOursAfterRecovery_ = false;
    }
}

void SharedTable::addIndexByBlocks(const paradox::IndexDef& index)
{
    blocks_->addIndex(index, engineFolder(dbFile_));
    ++schemaVersion_;
    changed();
}

void SharedTable::dropIndexByBlocks(const std::string& indexName)
{
    blocks_->dropIndex(indexName);
    ++schemaVersion_;
    changed();
}

std::vector<paradox::FilePatch> SharedTable::imagePatches()
{
    namespace fs = std::filesystem;
    const fs::path work = engineFolder(dbFile_) / ("whole-" + name());
    fs::remove_all(work);
    fs::create_directories(work);
    paradox::TableImage out = lendRows();
    std::vector<fs::path> written;
    try {
        written = paradox::writeTable(out, work / dbFile_.filename());
    } catch (...) {
        returnRows(out);
        throw;
    }
    returnRows(out);
    std::vector<paradox::FilePatch> patches;
    std::vector<fs::path> targets;
    for (const auto& file : written) {
        paradox::FilePatch patch;
        patch.file = dbFile_.parent_path() / file.filename();
        std::string bytes = paradox::InputFile(file).readAll();
        patch.newSize = bytes.size();
        patch.writes.push_back({0, std::move(bytes), {}});
        std::error_code ec;
        patch.create = !fs::exists(patch.file, ec);
        targets.push_back(patch.file);
        patches.push_back(std::move(patch));
    }
    for (const auto& old : paradox::familyFiles(dbFile_))
        if (std::find(targets.begin(), targets.end(), old) == targets.end()) {
            paradox::FilePatch gone;
            gone.file = old;
            gone.remove = true;
            patches.push_back(std::move(gone));
        }
    fs::remove_all(work);
    return patches;
}

} // namespace bde
