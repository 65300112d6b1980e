#include "BlockTable.h"

#include "Errors.h"

#include <QtGlobal>

#include "paradox/BlobPointer.h"
#include "paradox/BlobSpace.h"
#include "paradox/CodePage.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/NoCase.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace fs = std::filesystem;

namespace bde {
namespace {

std::string inQuotes(const std::string& s)
{
    return "\"" + s + "\"";
}

std::string upperExtension(const fs::path& p)
{
    const std::string e = p.extension().string();
    return e.empty() ? e : paradox::upperName(e.substr(1));
}

fs::path member(const std::vector<fs::path>& family, const std::string& extension)
{
    for (const auto& f : family)
        if (upperExtension(f) == extension)
            return f;
    return {};
}

paradox::Header readHeaderOf(const fs::path& file)
{
    paradox::InputFile in(file);
    std::string bytes(std::min<std::uint64_t>(in.size(), 0xFFFF), '\0');
    bytes.resize(in.readAt(0, bytes.size(), bytes.data()));
    return paradox::parseHeader(bytes, file.string());
}

std::vector<paradox::TreeEntry> level1Of(const fs::path& treeFile, const paradox::Header& header)
{
    paradox::InputFile in(treeFile);
    return paradox::readLevel1Entries(in, header, treeFile.string());
}

// Puts a patch's writes into the bytes of the file it patches.
void applyPatch(std::string& bytes, const paradox::FilePatch& patch)
{
    bytes.resize(static_cast<std::size_t>(patch.newSize), '\0');
    for (const auto& w : patch.writes)
        bytes.replace(static_cast<std::size_t>(w.offset), w.bytes.size(), w.bytes);
}

} // namespace

bool isKeyedOnDisk(const fs::path& dbFile)
{
    std::ifstream in(dbFile, std::ios::binary);
    char start[5] = {};
    if (!in.read(start, sizeof start))
        return false;
    return static_cast<paradox::FileType>(start[4]) == paradox::FileType::KeyedData;
}

BlockTable::BlockTable(fs::path dbFile, const std::vector<std::uint32_t>& keys) : dbFile_(std::move(dbFile))
{
    db_ = std::make_unique<paradox::PagedFile>(dbFile_);
    const paradox::Header& h = db_->header();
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
        schema_.headerTemplate = paradox::readHeaderBytes(in, dbFile_.string()).substr(0, static_cast<std::size_t>(h.headerSize));
    }
    for (int k = 0; k < schema_.keyFieldCount; ++k)
        keyBytes_ += schema_.fields[static_cast<std::size_t>(k)].storageSize();

    const std::vector<fs::path> family = paradox::familyFiles(dbFile_);
    pxFile_ = member(family, "PX");
    if (pxFile_.empty())
        throw paradox::FormatError(dbFile_.string() + ": the keyed table has no primary index (.px)");
    pxHeader_ = readHeaderOf(pxFile_);
    schema_.plainPrimaryIndex = pxHeader_.encryptionKey == 0;
    if (schema_.blobFieldCount() > 0) {
        mbFile_ = member(family, "MB");
        if (mbFile_.empty())
            throw paradox::FormatError(dbFile_.string() + ": the table has memo or blob fields but no .mb file");
        blobs_ = std::make_unique<paradox::BlobSpace>(mbFile_, schema_.encryptionKey);
    }
    readIndexes(family);
    codec_ = std::make_unique<paradox::RecordCodec>(schema_);
    primary_ = std::make_unique<PrimaryBlockOrder>(*this);
    openChains();
}

BlockTable::~BlockTable()
{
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

void BlockTable::openChains()
{
    // Built when first used, with the tree it comes from: a table opened for its definition reads no index.
    pxTree_.reset();
    chain_.reset([this] {
        const auto held = guard_ ? guard_() : nullptr;
        pxTree_ = std::make_unique<paradox::TreeImage>(pxFile_, pxHeader_);
        return std::make_unique<paradox::BlockChain>(*db_, dbFile_.string(), keyBytes_, pxTree_->level1());
    });
    for (auto& index : indexes_) {
        index.order.reset();
        index.chain.reset();
        index.tree.reset();
        index.file.reset();
        index.changed = false;
    }
}

void BlockTable::setDiskReadGuard(paradox::DiskReadGuard guard)
{
    guard_ = std::move(guard);
    db_->setDiskReadGuard(guard_);
    if (blobs_)
        blobs_->setDiskReadGuard(guard_);
    for (auto& index : indexes_)
        if (index.file)
            index.file->setDiskReadGuard(guard_);
}

void BlockTable::openIndex(Index& index)
{
    if (index.chain)
        return;
    const auto held = guard_ ? guard_() : nullptr;
    if (index.dataPath.empty() || index.treePath.empty())
        throw paradox::FormatError(dbFile_.string() + ": the files of index " + inQuotes(index.def.name) + " are missing");
    const fs::path& data = index.isNew ? index.workData : index.dataPath;
    const fs::path& tree = index.isNew ? index.workTree : index.treePath;
    index.layout = std::make_unique<paradox::IndexEntryLayout>(schema_, index.def);
    index.file = std::make_unique<paradox::PagedFile>(data);
    index.file->setDiskReadGuard(guard_);
    index.treeHeader = readHeaderOf(tree);
    std::vector<paradox::TreeEntry> level1;
    if (index.isNew) {
        level1 = level1Of(tree, index.treeHeader);
    } else {
        index.tree = std::make_unique<paradox::TreeImage>(tree, index.treeHeader);
        level1 = index.tree->level1();
    }
    index.chain = std::make_unique<paradox::BlockChain>(*index.file, data.string(), index.layout->keyBytes(),
                                                        std::move(level1));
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
    if (index < 0)
        return *primary_;
    Index& i = indexes_.at(static_cast<std::size_t>(index));
    openIndex(i);
    return *i.order;
}

// ---- rows ------------------------------------------------------------------------------------------

const paradox::Row& BlockTable::row(RowId id) const
{
    Held& held = held_[id];
    if (!held.resident) {
        std::string probe(static_cast<std::size_t>(schema_.recordSize()), '\0');
        probe.replace(0, held.key.size(), held.key);
        const std::size_t p = chain_->lowerBound(
            [&](const char* record) { return codec_->compareRecords(record, probe.data(), primary_->key().fields, false); });
        const auto record = chain_->record(p);  // a live row is in the data file, where its key says
        held.row = rowFromDisk(record.data);
        held.resident = true;
        madeResident(id);
    }
    return held.row;
}

void BlockTable::madeResident(RowId id) const
{
    resident_.push_back(id);
    residentBytes_ += held_[id].row.record.size();
    while (residentBytes_ > kResidentBytes && resident_.size() > kResidentRowsAtLeast) {
        Held& old = held_[resident_.front()];
        resident_.pop_front();
        if (!old.resident)
            continue;
        residentBytes_ -= std::min(residentBytes_, old.row.record.size());
        if (!old.live)
            continue;  // a deleted row keeps its values: nothing could read them again
        old.key.assign(old.row.record, 0, static_cast<std::size_t>(keyBytes_));
        paradox::Row gone;
        std::swap(old.row, gone);  // its buffers go with `gone` (assigning an empty row would keep them)
        old.resident = false;
    }
}

RowId BlockTable::idForRecord(const char* record)
{
    const std::string_view key(record, static_cast<std::size_t>(keyBytes_));
    if (const auto it = idByKey_.find(key); it != idByKey_.end())
        return it->second;
    const auto id = static_cast<RowId>(held_.size());
    held_.push_back({rowFromDisk(record), true, true, {}});
    idByKey_.emplace(std::string(key), id);
    madeResident(id);
    return id;
}

RowId BlockTable::idForKey(const char* key)
{
    if (const auto it = idByKey_.find(std::string_view(key, static_cast<std::size_t>(keyBytes_))); it != idByKey_.end())
        return it->second;
    std::string probe(static_cast<std::size_t>(schema_.recordSize()), '\0');
    std::memcpy(probe.data(), key, static_cast<std::size_t>(keyBytes_));
    const std::size_t p = chain_->lowerBound(
        [&](const char* record) { return codec_->compareRecords(record, probe.data(), primary_->key().fields, false); });
    if (p >= chain_->size())
        throw paradox::FormatError(dbFile_.string() + ": an index names a row that the table does not hold");
    const auto record = chain_->record(p);
    if (std::memcmp(record.data, key, static_cast<std::size_t>(keyBytes_)) != 0)
        throw paradox::FormatError(dbFile_.string() + ": an index names a row that the table does not hold");
    return idForRecord(record.data);
}

paradox::Row BlockTable::rowFromDisk(const char* record) const
{
    paradox::Row row;
    row.record.assign(record, static_cast<std::size_t>(schema_.recordSize()));
    if (!blobs_)
        return row;
    row.blobs.resize(static_cast<std::size_t>(schema_.blobFieldCount()));
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot < 0)
            continue;
        const int leader = schema_.fields[f].size;
        char* p = row.record.data() + codec_->offset(static_cast<int>(f));
        const paradox::BlobPointer stored = paradox::BlobPointer::read(p + leader);
        std::string& value = row.blobs[static_cast<std::size_t>(slot)];
        if (stored.length != 0 && stored.inLeader()) {
            if (stored.length > static_cast<std::uint32_t>(leader))
                throw paradox::FormatError(dbFile_.string() + ": a memo of " + std::to_string(stored.length) +
                                           " bytes has no place in the memo file");
            value.assign(p, stored.length);
        } else if (stored.length != 0) {
            value = blobs_->read(stored.place, stored.length);
        }
        // In memory a blob field holds the value's first bytes and its length, as the codec leaves them.
        std::memset(p, 0, static_cast<std::size_t>(leader));
        std::memcpy(p, value.data(), std::min<std::size_t>(value.size(), static_cast<std::size_t>(leader)));
        paradox::BlobPointer{0, stored.length, 0}.write(p + leader);
    }
    return row;
}

std::string BlockTable::diskRecord(const paradox::Row& row, const char* oldDisk, const paradox::Row* old)
{
    std::string disk = row.record;
    if (!blobs_)
        return disk;
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot < 0)
            continue;
        const int leader = schema_.fields[f].size;
        const std::size_t pointerAt = static_cast<std::size_t>(codec_->offset(static_cast<int>(f)) + leader);
        static const std::string none;
        const auto valueOf = [&](const paradox::Row& r) -> const std::string& {
            return static_cast<std::size_t>(slot) < r.blobs.size() ? r.blobs[static_cast<std::size_t>(slot)] : none;
        };
        const std::string& value = valueOf(row);
        if (old && oldDisk && valueOf(*old) == value) {
            std::memcpy(disk.data() + pointerAt, oldDisk + pointerAt, paradox::BlobPointer::kSize);
            continue;
        }
        const bool inLeader = value.size() <= static_cast<std::size_t>(leader);
        const paradox::BlobPointer pointer = inLeader ? paradox::BlobPointer{0, static_cast<std::uint32_t>(value.size()), 0}
                                                      : blobs_->add(value);
        pointer.write(disk.data() + pointerAt);
    }
    return disk;
}

void BlockTable::freeBlobs(const char* disk, const paradox::Row* keep, const paradox::Row* now)
{
    if (!blobs_)
        return;
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        const int slot = codec_->blobSlot(static_cast<int>(f));
        if (slot < 0)
            continue;
        if (keep && now && keep->blobs.size() > static_cast<std::size_t>(slot) &&
            now->blobs.size() > static_cast<std::size_t>(slot) &&
            keep->blobs[static_cast<std::size_t>(slot)] == now->blobs[static_cast<std::size_t>(slot)])
            continue;  // the value stays where it is
        const int leader = schema_.fields[f].size;
        const paradox::BlobPointer stored =
            paradox::BlobPointer::read(disk + codec_->offset(static_cast<int>(f)) + leader);
        if (stored.length != 0 && !stored.inLeader())
            blobs_->free(stored.place, stored.length);
    }
}

std::size_t BlockTable::primaryPosition(const paradox::Row& row)
{
    return primary_->lowerBound(row, schema_.keyFieldCount);
}

int BlockTable::dataBlockOf(std::size_t position)
{
    return position < chain_->size() ? chain_->blockNumberAt(position) : 0;
}

// ---- changes ---------------------------------------------------------------------------------------

void BlockTable::checkKeys(const paradox::Row& row, std::optional<RowId> self)
{
    if (primary_->holdsOther(row, self))
        throw KeyViolation("Key violation in table " + inQuotes(name()) + ": a record with this key exists already");
    for (std::size_t i = 0; i < indexes_.size(); ++i)
        if (indexes_[i].def.unique && order(static_cast<int>(i)).holdsOther(row, self))
            throw KeyViolation("Key violation in table " + inQuotes(name()) + ": the unique index " +
                               inQuotes(indexes_[i].def.name) + " holds this value already");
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
    openAllIndexes();
    const std::uint32_t counterBefore = schema_.autoIncrement;
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        if (schema_.fields[f].type != paradox::FieldType::AutoInc)
            continue;
        const paradox::Value v = codec_->get(row, static_cast<int>(f));
        if (v.isNull())
            codec_->set(row, static_cast<int>(f), paradox::Value::integer(++schema_.autoIncrement));
        else if (v.asInteger() > static_cast<std::int64_t>(schema_.autoIncrement))
            schema_.autoIncrement = static_cast<std::uint32_t>(v.asInteger());
    }
    try {
        checkKeys(row, std::nullopt);
    } catch (const KeyViolation&) {
        schema_.autoIncrement = counterBefore;
        throw;
    }
    Changing change(*this);
    const std::string disk = diskRecord(row, nullptr, nullptr);
    chain_->insertAt(primaryPosition(row), disk);
    const auto id = static_cast<RowId>(held_.size());
    idByKey_[keyOf(row)] = id;
    held_.push_back({std::move(row), true, true, {}});
    madeResident(id);
    for (auto& index : indexes_)
        index.order->insert(id);
    change.done();
    return id;
}

void BlockTable::update(RowId id, paradox::Row row)
{
    if (!isLive(id))
        throw EngineError("The record was deleted by another user of table " + inQuotes(name()));
    openAllIndexes();
    checkKeys(row, id);
    Changing change(*this);
    this->row(id);  // its values, read again if they were let go
    paradox::Row& old = held_[id].row;
    const std::size_t at = primaryPosition(old);
    const std::string oldDisk(chain_->record(at).data, static_cast<std::size_t>(schema_.recordSize()));
    // Only the indexes whose fields changed move the row's entry: out while the row holds the old values.
    std::vector<IndexBlockOrder*> moving;
    for (auto& index : indexes_)
        if (!index.order->samePlace(old, row))
            moving.push_back(index.order.get());
    for (IndexBlockOrder* o : moving)
        o->erase(id);
    const std::string disk = diskRecord(row, oldDisk.data(), &old);
    freeBlobs(oldDisk.data(), &old, &row);
    if (primary_->samePlace(old, row)) {
        chain_->overwrite(at, disk);
    } else {
        chain_->erase(at);
        chain_->insertAt(primaryPosition(row), disk);
        idByKey_.erase(keyOf(old));
        idByKey_[keyOf(row)] = id;
    }
    old = std::move(row);
    for (IndexBlockOrder* o : moving)
        o->insert(id);
    change.done();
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
    idByKey_.erase(keyOf(row));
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
    // The entries come from every row's record; blob values play no part in them.
    std::vector<paradox::Row> rows(chain_->size());
    for (std::size_t p = 0; p < rows.size(); ++p)
        rows[p].record.assign(chain_->record(p).data, static_cast<std::size_t>(schema_.recordSize()));
    if (index.unique) {
        const paradox::IndexEntryLayout layout(schema_, index);
        std::vector<std::string> entries;
        entries.reserve(rows.size());
        for (const auto& row : rows)
            entries.push_back(layout.entryFor(row.record.data(), 0));
        const int n = layout.indexFieldCount();
        std::sort(entries.begin(), entries.end(),
                  [&](const std::string& a, const std::string& b) { return layout.compare(a.data(), b.data(), n, true) < 0; });
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (layout.compare(entries[i - 1].data(), entries[i].data(), n, false) == 0)
                throw KeyViolation("Key violation in table " + inQuotes(name()) + ": the unique index " +
                                   inQuotes(index.name) + " would hold a value twice");
    }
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
    added.dataPath = familyMember(names.dataExtension);
    added.treePath = familyMember(names.treeExtension);
    added.workData = workFolder / ("new-" + name() + "." + names.dataExtension);
    added.workTree = workFolder / ("new-" + name() + "." + names.treeExtension);
    std::vector<const paradox::Row*> stored;
    stored.reserve(rows.size());
    for (const auto& row : rows)
        stored.push_back(&row);
    paradox::TableSchema with = schema_;
    with.indexes.push_back(index);
    paradox::writeSecondaryIndex(with, db_->header(), stored,
                                 paradox::recordsPerBlock(schema_.blockSize, schema_.recordSize()), index, names,
                                 added.workData, added.workTree);
    rows.clear();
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

void BlockTable::removeWorkFiles(const Index& index) noexcept
{
    for (const fs::path& file : {index.workData, index.workTree}) {
        std::error_code ec;
        fs::remove(file, ec);
        if (ec)
            qWarning("Table engine: could not remove the work file %s: %s", file.string().c_str(), ec.message().c_str());
    }
}

fs::path BlockTable::familyMember(std::string extension) const
{
    // Family members follow the letter case of the .db's extension.
    const std::string dbExt = dbFile_.extension().string();
    const bool lower = std::any_of(dbExt.begin(), dbExt.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
    for (auto& c : extension)
        c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c)) : std::toupper(static_cast<unsigned char>(c)));
    fs::path p = dbFile_;
    p.replace_extension("." + extension);
    return p;
}

// ---- commit ----------------------------------------------------------------------------------------

paradox::FilePatch BlockTable::wholeFile(const fs::path& path, std::string bytes) const
{
    paradox::FilePatch patch;
    patch.file = path;
    patch.newSize = bytes.size();
    patch.writes.push_back({0, std::move(bytes)});
    return patch;
}

std::vector<paradox::FilePatch> BlockTable::patches()
{
    if (broken_)
        throw EngineError("Table " + inQuotes(name()) + ": a change failed half way, so its files cannot be written; "
                          "the changes must be rolled back");
    std::vector<paradox::FilePatch> out = dropped_;
    if (!dirty_)
        return out;
    db_->header().autoIncrement = schema_.autoIncrement;
    for (auto& p : db_->patches())
        out.push_back(std::move(p));
    const std::vector<paradox::TreeEntry> level1 = chain_->level1Entries();  // reads the tree when not yet read
    pxTree_->update(level1);
    for (auto& p : pxTree_->patches())
        out.push_back(std::move(p));
    if (blobs_)
        for (auto& p : blobs_->patches())
            out.push_back(std::move(p));
    for (auto& index : indexes_) {
        if (!index.changed || !index.chain)
            continue;
        if (index.isNew) {
            // The work file as the changes leave it, whole, as the new member of the family.
            std::string bytes = paradox::InputFile(index.workData).readAll();
            for (const auto& p : index.file->patches())
                applyPatch(bytes, p);
            paradox::FilePatch created = wholeFile(index.dataPath, std::move(bytes));
            created.create = true;
            out.push_back(std::move(created));
        } else {
            for (auto& p : index.file->patches())
                out.push_back(std::move(p));
        }
        if (index.tree) {
            index.tree->update(index.chain->level1Entries());
            for (auto& p : index.tree->patches())
                out.push_back(std::move(p));
            continue;
        }
        const auto& fields = index.layout->fields();
        const std::vector<paradox::FieldDef> treeFields(fields.begin(), fields.end() - 1);
        out.push_back(wholeFile(index.treePath,
                                paradox::treeFileBytes(index.treeHeader.fileType, treeFields, index.chain->level1Entries(),
                                                       schema_.version, index.treeHeader.blockSize,
                                                       index.treeHeader.sortOrderCode, index.treeHeader.tableName,
                                                       index.def.plainTree ? 0 : schema_.encryptionKey)));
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
    pxHeader_ = readHeaderOf(pxFile_);
    dirty_ = false;
    dropped_.clear();
    if (indexesChanged_) {
        // Index files came or went: the definitions are read again from the family, the entries when used.
        for (const auto& index : indexes_)
            if (index.isNew)
                removeWorkFiles(index);
        readIndexes(paradox::familyFiles(dbFile_));
        indexesChanged_ = false;
        return true;
    }
    for (auto& index : indexes_) {
        if (!index.file)
            continue;
        index.file->committed();
        if (index.tree)
            index.tree->committed();
        index.changed = false;
        index.treeHeader = readHeaderOf(index.treePath);
    }
    return false;
}

void BlockTable::discard()
{
    ++stamp_;
    broken_ = false;
    db_->discard();
    if (blobs_)
        blobs_->discard();
    schema_.autoIncrement = db_->header().autoIncrement;
    held_.clear();
    resident_.clear();
    residentBytes_ = 0;
    idByKey_.clear();
    for (const auto& index : indexes_)
        if (index.isNew)
            removeWorkFiles(index);
    dropped_.clear();
    readIndexes(paradox::familyFiles(dbFile_));
    indexesChanged_ = false;
    openChains();
    dirty_ = false;
}

} // namespace bde
