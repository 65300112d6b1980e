#pragma once
// The one image of a table in this process, shared by every handle on it (see TableRegistry).
//
// A keyed table is held by a BlockTable (BlockTable.h): its rows are read from their blocks when a cursor
// reaches them and changed in those blocks; save() commits the changed blocks under a rollback journal
// (BlockCommit.h). An unkeyed table is held whole: its rows live in TableImage::rows, its orders are kept
// as RowIndex, and save() writes the whole family durably (FamilySwitch.h).
//
// Either way rows are named by RowId; a deleted row keeps its values (so a cursor that stood on it can find
// its place again) and its id is never reused while the image lives. A live row that a walk passed and no
// handle names may give up its id (BlockTable.h), to get another when reached again. Every change of rows
// bumps changeCount(), a change of indexes bumps schemaVersion(), and a reload or emptying, which ends all
// row ids, bumps generation(); cursors compare these to know when to find their place again.
//
// Changes stay in memory (dirty()) until save(), which is refused (ExternalChange) when another process
// committed the table since this image read it: the files' fingerprint or the table's change counter
// (TableLock.h) differs from what this image last saw.
//
// Used from one thread.

#include "BlockTable.h"
#include "FamilyFiles.h"
#include "RowIndex.h"
#include "TableLock.h"

#include "paradox/RecordCodec.h"
#include "paradox/TableImage.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace bde {

class SharedTable {
public:
    SharedTable(std::filesystem::path dbFile, std::shared_ptr<TableLock> lock);
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;

    // Reads the family, finishing or undoing an interrupted save first. Raises EngineError for a table that
    // does not exist, and what the reader raises for a damaged one.
    void load();

    const std::filesystem::path& dbFile() const { return dbFile_; }
    std::string name() const { return dbFile_.filename().string(); }  // for messages
    TableLock& lock() { return *lock_; }
    const paradox::TableSchema& schema() const { return blocks_ ? blocks_->schema() : image_.schema; }
    const paradox::RecordCodec& codec() const { return blocks_ ? blocks_->codec() : *codec_; }
    bool keyed() const { return schema().keyFieldCount > 0; }
    // Whether the table is read and changed by blocks (a keyed table: BlockTable.h), or held whole.
    bool byBlocks() const { return blocks_ != nullptr; }

    const paradox::Row& row(RowId id) const { return blocks_ ? blocks_->row(id) : image_.rows[id]; }
    // A row's record as its data file holds it, when the row is not decoded (BlockTable.h); else null.
    const char* undecodedRecord(RowId id) const { return blocks_ ? blocks_->undecodedRecord(id) : nullptr; }
    // A blob field of a record undecodedRecord() gave, as a decoded row holds it (BlockTable.h).
    void blobFieldOfRecord(const char* record, int field, char* bytes, std::string& value) const
    {
        blocks_->blobFieldOfRecord(record, field, bytes, value);
    }
    bool isLive(RowId id) const { return blocks_ ? blocks_->isLive(id) : id < live_.size() && live_[id]; }
    // Each record in the primary order as the table holds it (BlockTable::forEachRecord); `visit` must not
    // change the table.
    void forEachRecord(const std::function<void(const char* record)>& visit);
    // The same from the record at `position` of the primary order (order(-1)) on.
    void forEachRecordFrom(std::size_t position, const std::function<void(const char* record)>& visit);
    std::size_t liveCount() const { return blocks_ ? blocks_->liveCount() : primary_->size(); }
    // The ids of rows that walks passed, given up but for the rows the handles name (BlockTable.h); an
    // image held whole hands out one id per row it holds, and gives none up.
    bool rowIdsPiledUp() const { return blocks_ && blocks_->rowIdsPiledUp(); }
    void giveUpRowIdsExcept(std::vector<RowId> named) { blocks_->giveUpRowIdsExcept(std::move(named)); }

    // The position of the field of that name (without case), as schema().fieldIndex finds it, by a look-up
    // instead of a walk over every field's name.
    std::optional<int> fieldPosition(const std::string& name) const;
    // The same for a name in capitals already (as paradox::upperName gives it).
    std::optional<int> fieldPositionOfUpper(const std::string& upper) const;

    // -1 is the primary order; 0.. the secondary indexes of schema().indexes.
    RowOrder& order(int index);
    std::optional<int> findIndex(const std::string& name) const;

    std::uint64_t changeCount() const { return changeCount_; }
    std::uint64_t schemaVersion() const { return schemaVersion_; }
    std::uint64_t generation() const { return generation_; }

    // Raise KeyViolation, leaving everything as it was, when the row would repeat the primary key or the
    // value of a unique index. An autoincrement field left NULL gets the next number. In an unkeyed table
    // a new row goes before `before` when given, else at the end.
    RowId insert(paradox::Row row, std::optional<RowId> before = std::nullopt);
    // The same, answering the text of the key violation (the row left as it came) where insert() raises.
    std::variant<RowId, std::string> tryInsert(paradox::Row& row, std::optional<RowId> before = std::nullopt);
    // Whether tryInsert would refuse `row` for its primary key alone, judged from its key fields: false for
    // an unkeyed table and for a row whose key takes an autoincrement number at its insert.
    bool keyTaken(const paradox::Row& row);
    // keyTaken for each of a run of keys handed in key order (the leading key fields of records laid out
    // as this table's), the data file walked once beside them (BlockTable::keySweep); the table must not
    // change while the sweep lives. nullptr where keys are looked up one by one instead: a table held
    // whole, and a key with an autoincrement field (which keyTaken treats apart).
    std::unique_ptr<PrimaryBlockOrder::KeySweep> keySweep() const;
    void update(RowId id, paradox::Row row);
    std::optional<std::string> tryUpdate(RowId id, paradox::Row row);  // the key violation where update() raises
    void remove(RowId id);
    void clear();

    // Raise EngineError for a bad definition and KeyViolation when a unique index meets a repeated value.
    void addIndex(paradox::IndexDef index);
    void dropIndex(const std::string& name);

    // A table read by blocks whose change failed half way counts as holding changes: its save raises, so
    // that it is rolled back and never kept.
    bool dirty() const { return dirty_ || (blocks_ && blocks_->broken()); }
    // Writes the changes durably. Inside a transaction (joinTransaction) it does nothing: the transaction's
    // commit writes them, together with the other tables'.
    void save();

    // The steps of save() for a transaction's commit (Transaction.h), which holds the guard for writing of
    // every table around them: prepareSave() finishes an interrupted save and raises ExternalChange when
    // another process committed since this image read the files; lendRows() hands the rows in stored order
    // to the writer and returnRows() takes them back; afterCommit() records a switch that went through,
    // failedCommit() one that raised (committed: the journal was in place, so the files become the new
    // ones). afterCommit() raises SaveError when only the change counter could not be bumped.
    void prepareSave();
    paradox::TableImage lendRows();
    void returnRows(paradox::TableImage& lent);
    void afterCommit();
    void failedCommit(bool committed);
    // The same for a table read by blocks: what its commit writes, and what follows the commit (made by
    // BlockCommit.h) or its failure (the files were put back; the changes stay for another commit).
    std::vector<paradox::FilePatch> blockPatches() { return blocks_->patches(); }
    // A table held whole, in a commit with tables read by blocks: its new family as patches of whole files
    // (old files it lacks removed). afterCommit() follows the commit.
    std::vector<paradox::FilePatch> imagePatches();
    void afterBlockCommit();
    void afterFailedBlockCommit();
    void joinTransaction() { inTransaction_ = true; }
    void leaveTransaction() { inTransaction_ = false; }
    bool inTransaction() const { return inTransaction_; }
    // Reads the files again when another process has changed them (or left a save unfinished) and this
    // image holds nothing unsaved and no handle is editing; true when it did.
    bool reloadIfChanged();
    // What the image costs in memory, roughly: the files last read or written and the row slots.
    std::size_t memoryEstimate() const;

    // Handles in edit or insert state, which a reload must not pull the rows from under.
    void beginEdit() { ++editing_; }
    void endEdit() { --editing_; }

private:
    void rebuild();
    OrderKey keyOf(const paradox::IndexDef& index) const;
    std::unique_ptr<RowIndex> buildIndex(const paradox::IndexDef& index) const;
    // The text of the key violation that the row would make beside the rows other than `self`, or nothing.
    std::optional<std::string> keyClash(const paradox::Row& row, std::optional<RowId> self);
    std::vector<RowIndex*> builtOrders();
    // The block-level paths of save(), addIndex() and dropIndex() (SharedTableBlocks.cpp).
    void saveBlocks();
    void addIndexByBlocks(const paradox::IndexDef& index);
    void dropIndexByBlocks(const std::string& indexName);
    void changed();

    std::filesystem::path dbFile_;
    std::shared_ptr<TableLock> lock_;
    std::unique_ptr<BlockTable> blocks_;  // a keyed table; the image below is then unused
    paradox::TableImage image_;
    std::unique_ptr<paradox::RecordCodec> codec_;
    std::vector<bool> live_;
    std::unique_ptr<RowIndex> primary_;
    std::vector<std::unique_ptr<RowIndex>> secondary_;  // parallel to schema().indexes; null until used
    FamilyFingerprint fingerprint_;
    std::uint64_t seenCounter_ = 0;  // the lock file's change counter as last read or written
    std::unordered_map<std::string, int> fieldByName_;  // upper-case name -> position
    bool diskIsOursAfterRecovery_ = false;
    bool dirty_ = false;
    bool inTransaction_ = false;
    int editing_ = 0;
    std::uint64_t changeCount_ = 0;
    std::uint64_t schemaVersion_ = 0;
    std::uint64_t generation_ = 0;
};

} // namespace bde
