/*
 * Opens a keyed table for block-level access and turns its unwritten changes into file patches.
 * The constructor reads the data file's header, checks the password and the key, and copies the
 * header into the schema. It then finds the primary index and blob files among the family, reads
 * the index definitions, and builds the codec and the primary order. openChains then arranges for
 * the data chain and the index chains to be built lazily. patches() gathers the data file, primary
 * tree, blob and index patches, and new indexes are brought into the family by renaming their work
 * files. committed() brings the in-memory state level with the files, and discard() drops every
 * unwritten change and reopens from disk.
 */
#include "BlockTable.h"

#include "Errors.h"
#include "FileOps.h"

#include <QtGlobal>

#include "paradox/BlobPointer.h"
#include "paradox/BlobSpace.h"
#include "paradox/CodePage.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace bde {
namespace {

paradox::Header readHeaderOf(const fs::path& file)
{
    paradox::InputFile in(file);
    // The header's bytes are read and then parsed, with the file's name carried for error
    // messages.
    return paradox::parseHeader(paradox::readHeaderBytes(in, file.string()), file.string());
}

} // namespace

bool isKeyedOnDisk(const fs::path& dbFile)
{
    std::ifstream in(dbFile, std::ios::binary);
    char start[5] = {};
    // A file shorter than five bytes, or one that cannot be read, counts as not keyed. Otherwise
    // the byte at offset 4 gives the file type.
    if (!in.read(start, sizeof start))
        return false;
    return static_cast<paradox::FileType>(start[4]) == paradox::FileType::KeyedData;
}

BlockTable::BlockTable(fs::path dbFile, const std::vector<std::uint32_t>& keys, const std::vector<fs::path>& family)
    : dbFile_(std::move(dbFile))
{
    db_ = std::make_unique<paradox::PagedFile>(dbFile_);
    const paradox::Header& h = db_->header();
    // An encrypted table opens only when one of the keys handed in equals its key. A key of 0
    // means the table is not encrypted.
    if (h.encryptionKey != 0 && std::find(keys.begin(), keys.end(), h.encryptionKey) == keys.end())
        throw paradox::passwordError(dbFile_.string());
    if (h.fileType != paradox::FileType::KeyedData || h.keyFields < 1)
        throw EngineError("Table " + inQuotes(dbFile_.string()) + " has no key: it is not read by blocks");

    schema_.fields = h.fields;
    schema_.keyFieldCount = h.keyFields;
    schema_.version = h.version;
    schema_.codepage = h.codepage;
    schema_.sortOrder = h.sortOrder;
    schema_.blockSize = h.blockSize;
    schema_.headerSize = h.headerSize;
    schema_.autoIncrement = h.autoIncrement;
    schema_.encryptionKey = h.encryptionKey;
    {
        paradox::InputFile in(dbFile_);
        // The template is the first headerSize bytes of the header as read from disk.
        schema_.headerTemplate = paradox::readHeaderBytes(in, dbFile_.string()).substr(0, static_cast<std::size_t>(h.headerSize));
    }
    keyBytes_ = schema_.keyBytes();

    // An empty path means the family has no member with that extension.
    pxFile_ = paradox::familyMember(family, "PX");
    if (pxFile_.empty())
        throw paradox::FormatError(dbFile_.string() + ": the keyed table has no primary index (.px)");
    pxHeader_ = readHeaderOf(pxFile_);
    // The primary index counts as plain when its own header carries no encryption key.
    schema_.plainPrimaryIndex = pxHeader_.encryptionKey == 0;
    if (schema_.blobFieldCount() > 0) {
        mbFile_ = paradox::familyMember(family, "MB");
        if (mbFile_.empty())
            throw paradox::FormatError(dbFile_.string() + ": the table has memo or blob fields but no .mb file");
        blobs_ = std::make_unique<paradox::BlobSpace>(mbFile_, schema_.encryptionKey);
    }
    // The order of these steps matters. The codec is built from the schema once the index
    // definitions are in it, and PrimaryBlockOrder's constructor asks the codec for byte runs, so
    // codec_ must exist first.
    readIndexes(family);
    codec_ = std::make_unique<paradox::RecordCodec>(schema_);
    primary_ = std::make_unique<PrimaryBlockOrder>(*this);
    openChains();
}

BlockTable::~BlockTable()
{
    // Work files of indexes that were never committed are removed with the table.
    for (const auto& index : indexes_)
        if (index.isNew)
            removeWorkFiles(index);
}

void BlockTable::readIndexes(const std::vector<fs::path>& family)
{
    // The definitions from the index files' headers; their entries are read when used.
    indexes_.clear();
    schema_.indexes.clear();
    for (auto& found : paradox::readSecondaryIndexDefinitions(family, schema_)) {
        Index index;
        index.def = found.def;
        index.dataPath = found.data;
        index.treePath = found.tree;
        schema_.indexes.push_back(found.def);
        indexes_.push_back(std::move(index));
    }
}

paradox::Level1List BlockTable::level1Of(const fs::path& treeFile, const paradox::Header& header) const
{
    paradox::InputFile in(treeFile);
    return paradox::readLevel1Pages(in, header, treeFile.string(), pageReader(treeFile, header));
}

paradox::Level1List::PageReader BlockTable::pageReader(const fs::path& treeFile, const paradox::Header& header) const
{
    // The lambda reads guard_ each time it runs, so a guard set later still covers these reads.
    // With no guard set it holds nothing.
    return paradox::treeBlockReader(treeFile, header, [this] { return guard_ ? guard_() : nullptr; });
}

// Only the entries the chain changed since the last time are looked at. The tree's image is read when
// first needed: a chain changes nothing on disk until its first commit, so the file still holds the tree
// the chain's directory came from, and the keys the directory left there are still to be read.
BlockTable::TreePages BlockTable::bringTreeTo(std::unique_ptr<paradox::TreeImage>& tree, const fs::path& treeFile,
                                              const paradox::Header& header, paradox::BlockChain& chain)
{
    if (!tree)
        tree = std::make_unique<paradox::TreeImage>(treeFile, header);
    // The image takes the chain's level-1 changes, and level1Taken then clears them. The next call
    // therefore sees only newer changes.
    tree->update(chain.level1(), chain.level1Change());
    chain.level1Taken();
    return tree->level1Placement(chain.level1());
}

void BlockTable::openChains()
{
    // Tree blocks cached by the chains let go: the trees may have been put back or written since.
    forgetCachedBlocks({pxFile_});
    for (const auto& index : indexes_)
        forgetCachedBlocks({index.treePath});
    // Built when first used: a table opened for its definition reads no index, and one only read never
    // holds its tree's image (bringTreeTo).
    pxTree_.reset();
    pxPages_.reset();
    // The chain is built on first use. Any guard handle is held in held while the tree's level-1
    // pages are read.
    chain_.reset([this] {
        const auto held = guard_ ? guard_() : nullptr;
        return std::make_unique<paradox::BlockChain>(*db_, dbFile_.string(), keyBytes_, level1Of(pxFile_, pxHeader_));
    });
    for (auto& index : indexes_) {
        index.order.reset();
        index.chain.reset();
        index.tree.reset();
        index.pages.reset();
        index.file.reset();
        index.changed = false;
    }
}

void BlockTable::setDiskReadGuard(paradox::DiskReadGuard guard)
{
    guard_ = std::move(guard);
    // Every file already open gets the guard. Index files opened later get it in openIndex.
    db_->setDiskReadGuard(guard_);
    if (blobs_)
        blobs_->setDiskReadGuard(guard_);
    for (auto& index : indexes_)
        if (index.file)
            index.file->setDiskReadGuard(guard_);
}

void BlockTable::openIndex(Index& index)
{
    // The call does nothing once the index's chain exists.
    if (index.chain)
        return;
    const auto held = guard_ ? guard_() : nullptr;
    if (index.dataPath.empty() || index.treePath.empty())
        throw paradox::FormatError(dbFile_.string() + ": the files of index " + inQuotes(index.def.name) + " are missing");
    // A new index is read from its work files, because its family files do not exist yet.
    const fs::path& data = index.isNew ? index.workData : index.dataPath;
    const fs::path& tree = index.isNew ? index.workTree : index.treePath;
    index.layout = std::make_unique<paradox::IndexEntryLayout>(schema_, index.def);
    index.file = std::make_unique<paradox::PagedFile>(data);
    index.file->setDiskReadGuard(guard_);
    index.treeHeader = readHeaderOf(tree);
    index.chain = std::make_unique<paradox::BlockChain>(*index.file, data.string(), index.layout->keyBytes(),
                                                        level1Of(tree, index.treeHeader));
    // The index must hold one entry per row. For example, 10 entries for 12 rows is refused as out
    // of date.
    if (index.chain->size() != chain_->size())
        throw paradox::FormatError(index.dataPath.string() + ": the index holds " + std::to_string(index.chain->size()) +
                                   " entries for " + std::to_string(chain_->size()) + " rows: it is out of date");
    index.order = std::make_unique<IndexBlockOrder>(*this, index.def, *index.layout, *index.chain);
}

void BlockTable::openAllIndexes()
{
    for (auto& index : indexes_)
        openIndex(index);
}

std::size_t BlockTable::liveCount() const
{
    return chain_->size();
}

RowOrder& BlockTable::order(int index)
{
    // A negative number selects the primary order. Other numbers are checked by at(), which throws
    // when they are out of range.
    if (index < 0)
        return *primary_;
    Index& i = indexes_.at(static_cast<std::size_t>(index));
    openIndex(i);
    return *i.order;
}

void BlockTable::forgetCachedBlocks(const std::vector<fs::path>& files)
{
    for (const auto& file : files)
        paradox::BlockCache::process().forget(file.string());
}

void BlockTable::removeWorkFiles(const Index& index) noexcept
{
    for (const fs::path& file : {index.workData, index.workTree}) {
        std::error_code ec;
        fs::remove(file, ec);
        // A failed removal is only warned about, because this function is noexcept and also runs
        // from the destructor.
        if (ec)
            qWarning("Table engine: could not remove the work file %s: %s", file.string().c_str(), ec.message().c_str());
    }
}

// ---- commit ----------------------------------------------------------------------------------------

paradox::FilePatch BlockTable::wholeFile(const fs::path& path, std::string bytes) const
{
    paradox::FilePatch patch;
    patch.file = path;
    patch.newSize = bytes.size();
    // The patch is a single write at offset 0 of all the bytes, and the new size equals their
    // count.
    patch.writes.push_back({0, std::move(bytes), {}});
    return patch;
}

std::vector<paradox::FilePatch> BlockTable::patches()
{
    // A table broken by a failed change writes nothing until discard() clears broken_.
    if (broken_)
        throw EngineError("Table " + inQuotes(name()) + ": a change failed half way, so its files cannot be written; "
                          "the changes must be rolled back");
    // Patches for dropped files come first, and they are returned even when nothing else is dirty.
    std::vector<paradox::FilePatch> out = dropped_;
    if (!dirty_)
        return out;
    // The header takes the current autoIncrement before its patch is produced, so the header write
    // carries it.
    db_->header().autoIncrement = schema_.autoIncrement;
    for (auto& p : db_->patches())
        out.push_back(std::move(p));
    paradox::BlockChain& chain = chain_.get();  // reads the tree when not yet read
    // The placement is kept so that committed() can tell the chain which keys the rewritten tree
    // still holds.
    pxPages_ = bringTreeTo(pxTree_, pxFile_, pxHeader_, chain);
    for (auto& p : pxTree_->patches())
        out.push_back(std::move(p));
    if (blobs_)
        for (auto& p : blobs_->patches())
            out.push_back(std::move(p));
    for (auto& index : indexes_) {
        if (!index.changed || !index.chain)
            continue;
        if (index.isNew) {
            // The work file, brought up to date where it is (it is no table's yet), becomes the new member
            // of the family by a rename: the commit neither copies nor journals it.
            for (const auto& p : index.file->patches()) {
                // These writes go straight to the work file through fileOps, outside the journal.
                // The file only becomes the index's through the rename patch below.
                for (const auto& w : p.writes)
                    writeOut(fileOps(), index.workData, w);
                fileOps().resize(index.workData, p.newSize);
            }
            paradox::FilePatch created;
            created.file = index.dataPath;
            created.create = true;
            created.renamedFrom = index.workData;
            out.push_back(std::move(created));
        } else {
            for (auto& p : index.file->patches())
                out.push_back(std::move(p));
        }
        if (!index.isNew) {
            index.pages = bringTreeTo(index.tree, index.treePath, index.treeHeader, *index.chain);
            for (auto& p : index.tree->patches())
                out.push_back(std::move(p));
            continue;
        }
        // A tree no change reached since its work file was written joins as that file; any other is laid
        // out again from the chain.
        const paradox::Level1Change change = index.chain->level1Change();
        if (!change.all && change.runs.empty()) {
            paradox::FilePatch tree;
            tree.file = index.treePath;
            tree.create = true;
            tree.renamedFrom = index.workTree;
            out.push_back(std::move(tree));
            continue;
        }
        const auto& fields = index.layout->fields();
        // The tree file's fields are the entry layout's fields without the last one.
        const std::vector<paradox::FieldDef> treeFields(fields.begin(), fields.end() - 1);
        out.push_back(wholeFile(index.treePath,
                                paradox::treeFileBytes(index.treeHeader.fileType, treeFields, index.chain->level1Entries(),
                                                       schema_.version, index.treeHeader.blockSize,
                                                       index.treeHeader.sortOrderCode, index.treeHeader.tableName,
                                                       index.def.plainTree ? 0 : schema_.encryptionKey)));
        // The rebuilt tree replaces the file whole, as a file created anew.
        out.back().create = true;
    }
    return out;
}

bool BlockTable::committed()
{
    db_->committed();
    if (pxTree_)
        pxTree_->committed();
    if (blobs_)
        blobs_->committed();
    // The primary index header is read again because the commit may have rewritten it.
    pxHeader_ = readHeaderOf(pxFile_);
    // A tree the commit brought in step was written in place, past the cache.
    for (const auto& index : indexes_)
        if (index.pages)
            forgetCachedBlocks({index.treePath});
    if (pxPages_) {
        forgetCachedBlocks({pxFile_});
        // The cached tree blocks are dropped before the chain reads the keys left in the new
        // pages, so those reads come from the file.
        chain_.get().keysLeftIn(*pxPages_, pageReader(pxFile_, pxHeader_));
        pxPages_.reset();
    }
    dirty_ = false;
    for (const auto& gone : dropped_)
        forgetCachedBlocks({gone.file});
    dropped_.clear();
    // readIndexes replaces every Index entry, and their chains and orders go with them. Returning
    // true reports that the index set was read again.
    if (indexesChanged_) {
        // Index files came or went: the definitions are read again from the family, the entries when used.
        for (const auto& index : indexes_)
            if (index.isNew) {
                removeWorkFiles(index);
                // Made whole, not through the cache: blocks cached under these names are an older file's.
                forgetCachedBlocks({index.dataPath, index.workData, index.treePath, index.workTree});
            }
        readIndexes(paradox::familyFiles(dbFile_));
        indexesChanged_ = false;
        return true;
    }
    // Only indexes that were opened have files and chains to bring level with the disk.
    for (auto& index : indexes_) {
        if (!index.file)
            continue;
        index.file->committed();
        if (index.tree)
            index.tree->committed();
        index.changed = false;
        // The tree header is read again before keysLeftIn reads pages under it.
        index.treeHeader = readHeaderOf(index.treePath);
        if (index.pages) {
            index.chain->keysLeftIn(*index.pages, pageReader(index.treePath, index.treeHeader));
            index.pages.reset();
        }
    }
    return false;
}

void BlockTable::discard()
{
    // Bumping the stamp makes PrimaryBlockOrder's cached position lookup stale.
    ++stamp_;
    broken_ = false;
    db_->discard();
    if (blobs_)
        blobs_->discard();
    // The autoIncrement value is taken back from the header that discard restored.
    schema_.autoIncrement = db_->header().autoIncrement;
    held_.clear();
    keys_.clear();
    givenUp_.clear();
    newIdsSinceGivingUp_ = 0;
    keptByGivingUp_ = 0;
    decoded_.clear();
    freeSlots_.clear();
    resident_.clear();
    residentBytes_ = 0;
    idByKey_.clear();
    // Work files are removed before readIndexes clears the entries that name them. Doing it
    // afterwards would lose their paths.
    for (const auto& index : indexes_)
        if (index.isNew)
            removeWorkFiles(index);
    dropped_.clear();
    // The definitions are read from the family as it now stands on disk, and openChains then
    // rebuilds every chain lazily.
    readIndexes(paradox::familyFiles(dbFile_));
    indexesChanged_ = false;
    openChains();
    dirty_ = false;
}

} // namespace bde
