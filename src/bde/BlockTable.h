#pragma once
// A keyed table read and changed by blocks, so that work costs what it touches and not what the table
// holds. Opening reads the headers, the level-1 entries of the primary index and those of every secondary
// index tree; a record is read when a cursor reaches it (through the process's block cache) and becomes a
// row that the table keeps while it lives, named by a RowId as cursors expect (RowOrder.h), and decoded
// when something needs it whole. In memory a decoded row is what the whole-table image holds
// (TableImage.h): blob values whole, a blob field's bytes the value's first bytes and its length.
//
// A walk over a large table would otherwise leave an id behind for every row it passed: once enough have
// piled up, the handles give up the ids of the rows none of them names (giveUpRowIdsExcept), and those
// ids serve the rows reached next. A deleted row, a decoded one and one a handle names keep theirs.
//
// A change goes at once into the blocks of the data file, the blob file and every secondary index file,
// held in memory (PagedFile, BlobSpace) until patches() describes the commit: the changed blocks, and
// those of the primary index and of the index trees, brought in step with the chains' directories in
// place (TreeImage; a new index's tree is written whole). The caller makes the patches durable
// (BlockJournal.h) and then calls committed(), or drops every change with discard(), which also ends
// every RowId handed out.
//
// The records of a secondary index name their row by its primary key and hint at the data block the row
// lived in when the entry was made; a split that moves rows leaves older hints as they were.
//
// Used from one thread.

#include "BlockOrders.h"
#include "KeyedIds.h"
#include "RowOrder.h"

#include "paradox/BlockChain.h"
#include "paradox/BlockStorage.h"
#include "paradox/IndexEntry.h"
#include "paradox/PagedFile.h"
#include "paradox/RecordCodec.h"
#include "paradox/SecondaryIndex.h"
#include "paradox/TableImage.h"
#include "paradox/TreeImage.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace paradox {
class BlobSpace;
}

namespace bde {

// Whether the .db file says it is keyed (and so is read by blocks); false for anything it cannot tell.
bool isKeyedOnDisk(const std::filesystem::path& dbFile);

// A block chain made when it is first used.
class LazyChain {
public:
    void reset(std::function<std::unique_ptr<paradox::BlockChain>()> make)
    {
        make_ = std::move(make);
        chain_.reset();
    }
    paradox::BlockChain* operator->() const { return &get(); }
    paradox::BlockChain& get() const
    {
        if (!chain_)
            chain_ = make_();
        return *chain_;
    }

private:
    std::function<std::unique_ptr<paradox::BlockChain>()> make_;
    mutable std::unique_ptr<paradox::BlockChain> chain_;
};

class BlockTable {
public:
    // Raises EngineError for an unkeyed table (kept whole, SharedTable.h), PasswordError when no key in
    // `keys` opens a protected table, FormatError for damaged files. `family`: the table's files as
    // paradox::familyFiles lists them, for a caller that listed them already.
    BlockTable(std::filesystem::path dbFile, const std::vector<std::uint32_t>& keys,
               const std::vector<std::filesystem::path>& family);
    BlockTable(const std::filesystem::path& dbFile, const std::vector<std::uint32_t>& keys)
        : BlockTable(dbFile, keys, paradox::familyFiles(dbFile))
    {
    }
    ~BlockTable();
    BlockTable(const BlockTable&) = delete;
    BlockTable& operator=(const BlockTable&) = delete;

    const std::filesystem::path& dbFile() const { return dbFile_; }
    std::string name() const { return dbFile_.filename().string(); }
    const paradox::TableSchema& schema() const { return schema_; }
    const paradox::RecordCodec& codec() const { return *codec_; }

    // The row's values. A row not used for a while may have been let go to bound memory; it is read again from
    // its block (by its key) when asked for. A reference stays good until a later call reads other rows.
    const paradox::Row& row(RowId id) const;
    // The record of a row not decoded, as the data file holds it, while it is the one a cursor reached last
    // and the table has not changed since; else null. A field kept in the record reads from there, so that
    // a walk that reads a few such fields of each row decodes none of them (nor reads their memos).
    const char* undecodedRecord(RowId id) const;
    // A blob field of such a record as a decoded row would hold it: its bytes (storageSize() of them) into
    // `bytes`, its whole value (read from the .mb when it lives there) into `value`.
    void blobFieldOfRecord(const char* record, int field, char* bytes, std::string& value) const;
    bool isLive(RowId id) const { return id < held_.size() && held_[id].live; }
    // Each record in the primary order as its block holds it, read past the block cache, without a row id
    // or a decoded row: for a walk that only reads. `visit` must not change the table; the table's read
    // lock is held from the walk's first block to its end.
    void forEachRecord(const std::function<void(const char* record)>& visit);
    // The same from the record at `position` of the primary order on, the blocks before its own unread.
    void forEachRecordFrom(std::size_t position, const std::function<void(const char* record)>& visit);
    // Whether the data file holds each of a run of keys handed in key order, the file walked once beside
    // them (PrimaryBlockOrder::KeySweep); the table must not change while the sweep lives.
    std::unique_ptr<PrimaryBlockOrder::KeySweep> keySweep() const { return std::make_unique<PrimaryBlockOrder::KeySweep>(*primary_); }
    std::size_t liveCount() const;
    std::size_t rowsHeld() const { return held_.size() - givenUp_.size(); }  // the ids in use

    // Whether enough rows got ids since the last giving up that it is worth going through them again.
    bool rowIdsPiledUp() const;
    // Gives up the id of every live row not decoded whose id is not in `named` (the rows the handles on
    // the table stand on or edit): its key is forgotten, and the id goes to a row reached later. stamp()
    // changes. The caller holds no other id of this table.
    void giveUpRowIdsExcept(std::vector<RowId> named);

    // -1 is the primary order; 0.. the secondary indexes of schema().indexes.
    RowOrder& order(int index);

    // Raise KeyViolation, leaving everything as it was, when the row would repeat the primary key or the
    // value of a unique index. An autoincrement field left NULL gets the next number.
    RowId insert(paradox::Row row);
    // The same, answering the text of the key violation (the row left as it came) where insert() raises.
    std::variant<RowId, std::string> tryInsert(paradox::Row& row);
    void update(RowId id, paradox::Row row);
    std::optional<std::string> tryUpdate(RowId id, paradox::Row row);  // the key violation where update() raises
    void remove(RowId id);

    // Ends every row (their ids stay, not live); the blocks go back to the files' free lists.
    void clear();
    // An index added is used at once; its files are made in `workFolder` and join the family at the commit
    // (which raises KeyViolation, adding nothing, when a unique index meets a repeated value). An index
    // dropped goes at once; its files go at the commit.
    void addIndex(const paradox::IndexDef& index, const std::filesystem::path& workFolder);
    void dropIndex(const std::string& indexName);

    bool dirty() const { return dirty_; }
    bool broken() const { return broken_; }
    // Changes whenever a RowId may come to name another place: every change, and the end of all ids.
    std::uint64_t stamp() const { return stamp_; }
    // Called before anything of the table's files is read after opening (BlockCache.h).
    void setDiskReadGuard(paradox::DiskReadGuard guard);
    std::vector<paradox::FilePatch> patches();
    // After the patches reached the disk; true when indexes came or went (their order in schema().indexes
    // is then the family's, read again).
    bool committed();
    // Drops every change since the last commit, and every row handed out (their ids end).
    void discard();

private:
    friend class PrimaryBlockOrder;
    friend class IndexBlockOrder;

    static std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

    // A row handed out: where its decoded values are in decoded_, if they are, and whether it lives. Its
    // key is kept apart (keys_), for every row alike, so that a row reached and never decoded costs its
    // key and these few bytes.
    static constexpr std::uint32_t kNotDecoded = 0xFFFFFFFFu;
    struct Held {
        std::uint32_t slot = kNotDecoded;
        bool live = true;
        bool givenUp = false;  // the id names no row: it waits in givenUp_ for the next new one
    };
    // At least this many new ids between two givings up, and at least as many as the last one kept, so
    // that going through every id costs a few steps for each new one.
    static constexpr std::size_t kRowIdsBeforeGivingUp = 1024;
    // Rows decoded beyond this many bytes of records are let go, the least recently decoded first (never the
    // rows of the last few hundred decodings, nor deleted rows, whose values cursors still need).
    static constexpr std::size_t kResidentBytes = std::size_t{4} << 20;
    static constexpr std::size_t kResidentRowsAtLeast = 512;
    bool decoded(RowId id) const { return held_[id].slot != kNotDecoded; }
    paradox::Row& values(RowId id) const { return decoded_[held_[id].slot]; }
    // A new id for the row of `key` (not one of keys_), not decoded yet.
    RowId newId(std::string_view key) { return newId(key, KeyedIds::hashOf(key)); }
    RowId newId(std::string_view key, std::uint32_t hash);  // hash: KeyedIds::hashOf(key)
    // The row's values decoded: into a slot of a row let go, or a new one.
    void placeValues(RowId id, paradox::Row row) const;
    void madeResident(RowId id) const;
    // Where a chain's directory entries will stand in its tree file once the patches the commit takes
    // reach it (nothing when the commit does not write the tree), so that their keys are left there.
    using TreePages = std::optional<paradox::Level1List::Placement>;
    struct Index {
        paradox::IndexDef def;
        std::filesystem::path dataPath, treePath;
        paradox::Header treeHeader;
        std::unique_ptr<paradox::IndexEntryLayout> layout;
        std::unique_ptr<paradox::PagedFile> file;
        std::unique_ptr<paradox::TreeImage> tree;           // not for a new index: its tree is made whole
        std::unique_ptr<paradox::BlockChain> chain;
        TreePages pages;                                  // see TreePages
        std::unique_ptr<IndexBlockOrder> order;
        bool changed = false;
        bool isNew = false;                               // added since the last commit: its files are work files
        std::filesystem::path workData, workTree;
    };

    void readIndexes(const std::vector<std::filesystem::path>& family);
    // A tree file's level-1 entries, their keys left in its blocks and read again under the guard.
    paradox::Level1List level1Of(const std::filesystem::path& treeFile, const paradox::Header& header) const;
    paradox::Level1List::PageReader pageReader(const std::filesystem::path& treeFile, const paradox::Header& header) const;
    // The tree brought to the chain's blocks, and where the chain's entries will stand in its file.
    static TreePages bringTreeTo(std::unique_ptr<paradox::TreeImage>& tree, const std::filesystem::path& treeFile,
                                 const paradox::Header& header, paradox::BlockChain& chain);
    void openChains();
    void openIndex(Index& index);
    void openAllIndexes();

    // The row of a data-file record, handed out once: the same record gives the same id while it lives.
    RowId idForRecord(const char* record);
    // The same for a record a cursor reached, which is not decoded: the row's key is kept, and the record
    // remembered, so that reading a field of the row next decodes it (or the field alone) from there instead
    // of finding its key again. So is a row let go that a cursor reaches again.
    RowId idForReachedRecord(const paradox::BlockChain::Record& record);
    // The row whose primary key is the first keyBytes() bytes of `key`; its record must exist.
    RowId idForKey(const char* key);
    // Where the record of that primary key (keyBytes() bytes) is or would be in the data file.
    std::size_t positionOfKey(const char* key) const;
    std::string keyOf(const paradox::Row& row) const { return row.record.substr(0, static_cast<std::size_t>(keyBytes_)); }
    paradox::Row rowFromDisk(const char* record) const;
    // A blob field's bytes as the data file holds them (`leader` bytes, then the blob pointer), brought in
    // place to what a decoded row holds, its value read into `value`.
    void decodeBlobField(char* p, int leader, std::string& value) const;
    // The record as the data file keeps it: blob values that changed from `old` (or all, without it) get
    // new space, unchanged ones keep their place, and the space of changed old values is freed.
    std::string diskRecord(const paradox::Row& row, const char* oldDisk, const paradox::Row* old);
    void freeBlobs(const char* disk, const paradox::Row* keep, const paradox::Row* now);
    std::size_t primaryPosition(const paradox::Row& row);
    int dataBlockOf(std::size_t position);
    std::optional<std::string> uniqueIndexClash(const paradox::Row& row, std::optional<RowId> self);
    // The text of the key violation that the row would make beside the rows other than `self`, or nothing.
    std::optional<std::string> keyClash(const paradox::Row& row, std::optional<RowId> self);
    // A change from its first write to the files' blocks to its end: one that raises on the way marks the
    // table broken, so that its half-made blocks are never committed (patches() raises until discard()).
    class Changing {
    public:
        explicit Changing(BlockTable& table) : table_(table) {}
        ~Changing();
        void done();

    private:
        BlockTable& table_;
        bool done_ = false;
    };
    void changed();
    paradox::FilePatch wholeFile(const std::filesystem::path& path, std::string bytes) const;
    static void removeWorkFiles(const Index& index) noexcept;
    // Blocks cached under these names belong to files that are gone or were made whole outside the cache.
    static void forgetCachedBlocks(const std::vector<std::filesystem::path>& files);

    std::filesystem::path dbFile_;
    std::filesystem::path pxFile_, mbFile_;
    paradox::TableSchema schema_;
    std::unique_ptr<paradox::RecordCodec> codec_;
    int keyBytes_ = 0;
    paradox::Header pxHeader_;
    std::unique_ptr<paradox::PagedFile> db_;
    std::unique_ptr<paradox::TreeImage> pxTree_;  // read with the chain
    TreePages pxPages_;
    LazyChain chain_;
    std::unique_ptr<paradox::BlobSpace> blobs_;
    std::unique_ptr<PrimaryBlockOrder> primary_;
    std::vector<Index> indexes_;
    mutable std::vector<Held> held_;
    std::string keys_;  // keyBytes_ of them for each id, side by side
    std::vector<RowId> givenUp_;
    std::size_t newIdsSinceGivingUp_ = 0;
    std::size_t keptByGivingUp_ = 0;
    // A deque: the values of a row stay where they are while later rows join.
    mutable std::deque<paradox::Row> decoded_;
    mutable std::vector<std::uint32_t> freeSlots_;  // of decoded_, left by rows let go
    mutable std::deque<RowId> resident_;  // in the order they were decoded
    mutable std::size_t residentBytes_ = 0;
    // The record a cursor reached last, when its row is not decoded (never yet, or let go since).
    struct UndecodedReached {
        RowId id;
        paradox::BlockChain::Record record;  // holds its block: valid while stamp_ is `stamp`
        std::uint64_t stamp;
    };
    mutable std::optional<UndecodedReached> undecodedReached_;
    // The key of a row with an id, as its record holds it.
    std::string_view keyView(RowId id) const
    {
        const auto bytes = static_cast<std::size_t>(keyBytes_);
        return {keys_.data() + std::size_t{id} * bytes, bytes};
    }
    KeyedIds idByKey_{[this](RowId id) { return keyView(id); }};
    std::size_t live_ = 0;
    std::vector<paradox::FilePatch> dropped_;  // the files of indexes dropped since the last commit
    bool indexesChanged_ = false;
    paradox::DiskReadGuard guard_;
    bool dirty_ = false;
    bool broken_ = false;
    std::uint64_t stamp_ = 0;
};

} // namespace bde
