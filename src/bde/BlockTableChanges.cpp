// The changes of a block-level table: each row inserted, updated or removed goes into the blocks of the
// data file, the .mb and every secondary index at once; indexes added and dropped wait for the commit.
#include "BlockTable.h"

#include "AutoNumbers.h"
#include "Errors.h"

#include "paradox/IndexBuild.h"
#include "paradox/IndexEntry.h"
#include "paradox/SecondaryIndex.h"

#include <QScopeGuard>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <variant>

namespace fs = std::filesystem;

namespace bde {

// ---- changes ---------------------------------------------------------------------------------------

std::optional<std::string> BlockTable::keyClash(const paradox::Row& row, std::optional<RowId> self)
{
    if (primary_->holdsOther(row, self))
        return repeatedKeyText(name());
    return uniqueIndexClash(row, self);
}

std::optional<std::string> BlockTable::uniqueIndexClash(const paradox::Row& row, std::optional<RowId> self)
{
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].def.unique && order(static_cast<int>(i)).holdsOther(row, self))
            return repeatedUniqueValueText(name(), indexes_[i].def.name);
    return std::nullopt;
}

BlockTable::Changing::~Changing()
{
    // A change that raised half way left the files' blocks out of step with each other.
    if (!done_)
        table_.broken_ = true;
}

void BlockTable::Changing::done()
{
    done_ = true;
    table_.changed();
}

void BlockTable::changed()
{
    ++stamp_;
    dirty_ = true;
    for (auto& index : indexes_)
        index.changed = true;
}

RowId BlockTable::insert(paradox::Row row)
{
    std::variant<RowId, std::string> outcome = tryInsert(row);
    if (const std::string* clash = std::get_if<std::string>(&outcome))
        throw KeyViolation(*clash);
    return std::get<RowId>(outcome);
}

std::variant<RowId, std::string> BlockTable::tryInsert(paradox::Row& row)
{
    openAllIndexes();
    AutoNumbers numbers(*codec_, schema_, row);
    // One look-up finds both whether the key is taken and where the row goes. A refusal is an answer here,
    // not an error: copying rows into a table that has most of them already refuses most of them.
    const std::size_t at = primaryPosition(row);
    std::optional<std::string> clash;
    if (at < chain_->size() && primary_->matchesAt(at, row, schema_.keyFieldCount))
        clash = repeatedKeyText(name());
    else
        clash = uniqueIndexClash(row, std::nullopt);
    if (clash) {
        numbers.undo();
        return std::move(*clash);
    }
    Changing change(*this);
    const std::string disk = diskRecord(row, nullptr, nullptr);
    chain_->insertAt(at, disk);
    const int block = chain_->blockNumberAt(at);
    const RowId id = newId(std::string_view(row.record.data(), static_cast<std::size_t>(keyBytes_)));
    placeValues(id, std::move(row));
    for (auto& index : indexes_)
        index.order->insertEntry(id, block);
    change.done();
    return id;
}

void BlockTable::update(RowId id, paradox::Row row)
{
    if (const std::optional<std::string> clash = tryUpdate(id, std::move(row)))
        throw KeyViolation(*clash);
}

std::optional<std::string> BlockTable::tryUpdate(RowId id, paradox::Row row)
{
    if (!isLive(id))
        throw EngineError("The record was deleted by another user of table " + inQuotes(name()));
    openAllIndexes();
    if (std::optional<std::string> clash = keyClash(row, id))
        return clash;
    Changing change(*this);
    this->row(id);  // its values, read again if they were let go
    paradox::Row& old = values(id);
    const std::size_t at = primaryPosition(old);
    const std::string oldDisk(chain_->record(at).data, static_cast<std::size_t>(codec_->recordSize()));
    // Only the indexes whose fields changed move the row's entry: out while the row holds the old values.
    std::vector<IndexBlockOrder*> moving;
    for (auto& index : indexes_)
        if (!index.order->samePlace(old, row))
            moving.push_back(index.order.get());
    for (IndexBlockOrder* o : moving)
        o->erase(id);
    const std::string disk = diskRecord(row, oldDisk.data(), &old);
    freeBlobs(oldDisk.data(), &old, &row);
    // A key that sorts where the old one did may still differ in its bytes, which name the row.
    const auto keyBytes = static_cast<std::size_t>(keyBytes_);
    const bool keyChanges = std::memcmp(keyView(id).data(), row.record.data(), keyBytes) != 0;
    if (keyChanges)
        idByKey_.erase(keyView(id));  // while it is still the row's key
    if (primary_->samePlace(old, row)) {
        chain_->overwrite(at, disk);
    } else {
        chain_->erase(at);
        chain_->insertAt(primaryPosition(row), disk);
    }
    old = std::move(row);
    if (keyChanges) {
        keys_.replace(std::size_t{id} * keyBytes, keyBytes, old.record.data(), keyBytes);
        idByKey_.insert(keyView(id), id);
    }
    if (!moving.empty()) {
        const int block = dataBlockOf(primaryPosition(old));
        for (IndexBlockOrder* o : moving)
            o->insertEntry(id, block);
    }
    change.done();
    return std::nullopt;
}

void BlockTable::remove(RowId id)
{
    if (!isLive(id))
        throw EngineError("The record was deleted by another user of table " + inQuotes(name()));
    openAllIndexes();
    Changing change(*this);
    const paradox::Row& row = this->row(id);
    const std::size_t at = primaryPosition(row);
    freeBlobs(chain_->record(at).data, nullptr, nullptr);
    chain_->erase(at);
    for (auto& index : indexes_)
        index.order->erase(id);
    idByKey_.erase(keyView(id));
    held_[id].live = false;  // its values stay, so that a cursor that stood on it finds its place
    change.done();
}

void BlockTable::clear()
{
    openAllIndexes();
    Changing change(*this);
    for (std::size_t n = chain_->size(); n-- > 0;) {
        freeBlobs(chain_->record(n).data, nullptr, nullptr);
        chain_->erase(n);
    }
    for (auto& index : indexes_)
        for (std::size_t n = index.chain->size(); n-- > 0;)
            index.chain->erase(n);
    for (auto& held : held_)
        held.live = false;
    idByKey_.clear();
    change.done();
}

void BlockTable::addIndex(const paradox::IndexDef& index, const fs::path& workFolder)
{
    // The entries straight from the records, each pointing at its row's block, sorted as the index orders
    // them a run at a time: a large table's entries are never all in memory.
    paradox::IndexBuild build(schema_, index, workFolder / ("new-" + name() + ".runs"));
    const auto scratchGone = qScopeGuard([&build] {
        if (const std::error_code ec = build.removeScratch())
            qWarning("Table engine: could not remove the work file of an index being built: %s", ec.message().c_str());
    });
    // The walk holds the read guard from its first block read to its end (BlockReader::blockOnce): the
    // records are read as one state.
    build.addAll(chain_.get());

    // Its files are made in the work folder and join the family at the commit; until then the index is
    // kept up to date there like any other.
    std::vector<fs::path> taken = paradox::familyFiles(dbFile_);
    for (const auto& other : indexes_)
        if (other.isNew)
            taken.insert(taken.end(), {other.dataPath, other.treePath});
    const paradox::IndexFileNames names = paradox::freeIndexFiles(schema_, index, taken);
    Index added;
    added.def = index;
    added.isNew = true;
    added.changed = true;
    added.dataPath = paradox::siblingFile(dbFile_, names.dataExtension);
    added.treePath = paradox::siblingFile(dbFile_, names.treeExtension);
    added.workData = workFolder / ("new-" + name() + "." + names.dataExtension);
    added.workTree = workFolder / ("new-" + name() + "." + names.treeExtension);
    const int n = build.layout().indexFieldCount();
    paradox::IndexBuild::Visit unique;
    if (index.unique)
        unique = [&](const char* previous, const char* entry) {
            if (previous && build.layout().compare(previous, entry, n, false) == 0)
                throw KeyViolation("Key violation in table " + inQuotes(name()) + ": the unique index " +
                                   inQuotes(index.name) + " would hold a value twice");
        };
    // Files written in part, when the writing stops, go again.
    auto partGone = qScopeGuard([&added] { removeWorkFiles(added); });
    build.write(db_->header(), names, added.workData, added.workTree, unique);
    partGone.dismiss();
    forgetCachedBlocks({added.workData, added.workTree});  // an earlier index may have had the same work files
    openIndex(added);
    schema_.indexes.push_back(index);
    indexes_.push_back(std::move(added));
    indexesChanged_ = true;
    dirty_ = true;
}

void BlockTable::dropIndex(const std::string& indexName)
{
    const auto at = schema_.indexPosition(indexName);
    if (!at)
        throw EngineError("Table " + inQuotes(name()) + " has no index named " + inQuotes(indexName));
    Index& index = indexes_[static_cast<std::size_t>(*at)];
    if (index.isNew) {
        removeWorkFiles(index);
    } else {
        for (const fs::path& file : {index.dataPath, index.treePath}) {
            paradox::FilePatch patch;
            patch.file = file;
            patch.remove = true;
            dropped_.push_back(std::move(patch));
        }
    }
    indexes_.erase(indexes_.begin() + *at);
    schema_.indexes.erase(schema_.indexes.begin() + *at);
    indexesChanged_ = true;
    dirty_ = true;
}

} // namespace bde
