/*
 * Names, writes and reads a table's secondary index files. A one-field, case-sensitive index named
 * after its field gets the extensions X and Y plus the field's number in two hex digits; every
 * other index gets XG and YG plus one of 36 suffixes. writeSecondaryIndex orders row ids, builds
 * each entry with IndexEntryLayout and passes the bytes through writeIndexFiles to
 * IndexFileWriter. The writer packs entries into blocks, writes the data file in batches, gathers
 * level-1 tree entries from each batch, and writes the tree file in finish; it needs exactly
 * `count` appends before finish. On reading, findIndexFiles pairs data and tree files,
 * definitionOf rebuilds each IndexDef from the data header and checks it against the table, and
 * readSecondaryIndexes also counts the entries and checks the tree.
 */
#include "SecondaryIndex.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "Encryption.h"
#include "IndexEntry.h"
#include "IndexTree.h"
#include "KeyOrder.h"
#include "NoCase.h"
#include "RecordCodec.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>

namespace paradox {
namespace {

// Size of the trailing block-hint field of each entry, left out of the key.
constexpr int kHintSize = IndexEntryLayout::kHintSize;
// Its 36 characters cap the number of named indexes at 36.
constexpr const char* kNamedSuffixes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Direction byte written to the data header; definitionOf treats only kDescending as descending.
constexpr int kAscending = 0x01;
constexpr int kDescending = 0x11;

std::string upper(std::string_view s)
{
    return upperName(s);
}

// Two upper-case hex digits of the low byte: field number 11 gives "0B", so the field at position
// 10 is kept in .X0B and .Y0B.
std::string hex2(int n)
{
    static const char* digits = "0123456789ABCDEF";
    return {digits[(n >> 4) & 0xF], digits[n & 0xF]};
}

bool isHex(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool isNamedSuffix(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The primary key's positions 0 … keyFieldCount-1, given to KeyOrder along with the index fields.
std::vector<int> keyFieldPositions(const TableSchema& schema)
{
    std::vector<int> key(schema.keyFieldCount);
    std::iota(key.begin(), key.end(), 0);
    return key;
}

// Names are not compared, so a file matches a field of the same type and size under another name.
bool sameLayout(const FieldDef& a, const FieldDef& b)
{
    return a.type == b.type && a.size == b.size;
}

} // namespace

// The extension is upper-cased first, so "xg3" is accepted like "XG3". Two hex digits after X mark
// a one-field file; G plus a letter or digit marks a named one.
bool isIndexDataExtension(const std::string& extension)
{
    const std::string e = upper(extension);
    return e.size() == 3 && e[0] == 'X' &&
           ((e[1] == 'G' && isNamedSuffix(e[2])) || (isHex(e[1]) && isHex(e[2])));
}

bool isIndexTreeExtension(const std::string& extension)
{
    const std::string e = upper(extension);
    return e.size() == 3 && e[0] == 'Y' &&
           ((e[1] == 'G' && isNamedSuffix(e[2])) || (isHex(e[1]) && isHex(e[2])));
}

// Processes indexes in schema order. singleTaken is indexed by field number (position + 1), so
// only the first qualifying index on a field gets its X## name; a later one on the same field
// takes the next named suffix. Named suffixes run 0–9 and then A–Z. For example, a case-sensitive
// index "City" on position 2 gets X03/Y03.
std::vector<IndexFileNames> assignIndexFiles(const TableSchema& schema)
{
    std::vector<IndexFileNames> names;
    std::vector<bool> singleTaken(schema.fields.size() + 1, false);
    int named = 0;
    for (const auto& index : schema.indexes) {
        if (index.fields.empty())
            throw std::invalid_argument("index '" + index.name + "' has no fields");
        if (index.name.empty())
            throw std::invalid_argument("a secondary index has no name");
        for (int f : index.fields) {
            if (f < 0 || f >= static_cast<int>(schema.fields.size()))
                throw std::invalid_argument("index '" + index.name + "' names field position " + std::to_string(f) +
                                            ", outside the table");
            if (isBlobType(schema.fields[f].type))
                throw std::invalid_argument("index '" + index.name + "' cannot include the blob field '" +
                                            schema.fields[f].name + "'");
        }
        const int first = index.fields[0];
        // Qualifies only with one field, case-sensitive, a name equal to the field's without
        // regard to case, and that field's slot still free.
        const bool single = index.fields.size() == 1 && !index.caseInsensitive &&
                            sameName(index.name, schema.fields[first].name) && !singleTaken[first + 1];
        IndexFileNames n;
        n.singleField = single;
        if (single) {
            singleTaken[first + 1] = true;
            n.dataExtension = "X" + hex2(first + 1);
            n.treeExtension = "Y" + hex2(first + 1);
        } else {
            if (named >= static_cast<int>(std::strlen(kNamedSuffixes)))
                throw std::invalid_argument("a table can keep at most 36 named secondary indexes");
            n.dataExtension = std::string("XG") + kNamedSuffixes[named];
            n.treeExtension = std::string("YG") + kNamedSuffixes[named];
            ++named;
        }
        names.push_back(n);
    }
    return names;
}

std::vector<std::filesystem::path> writeSecondaryIndex(const TableSchema& schema, const Header& table,
                                                       const std::vector<const Row*>& stored, int perBlock,
                                                       const IndexDef& index, const IndexFileNames& names,
                                                       const std::filesystem::path& dataPath,
                                                       const std::filesystem::path& treePath,
                                                       const std::vector<std::uint32_t>& knownOrder)
{
    const RecordCodec codec(schema);
    const std::vector<int> key = keyFieldPositions(schema);
    std::vector<std::uint32_t> order;
    if (!knownOrder.empty()) {
        // Trusted for its order, but it must name every row once: anything else would write a broken index.
        bool everyRowOnce = knownOrder.size() == stored.size();
        std::vector<bool> named(stored.size(), false);
        for (std::size_t i = 0; everyRowOnce && i < knownOrder.size(); ++i) {
            // The check fails on an id out of range or named twice: for three rows, {0, 2, 2}
            // fails at the third id, and a size mismatch fails before the loop starts.
            everyRowOnce = knownOrder[i] < named.size() && !named[knownOrder[i]];
            if (everyRowOnce)
                named[knownOrder[i]] = true;
        }
        if (!everyRowOnce)
            throw std::invalid_argument("the order given for index '" + index.name + "' does not name every row once");
        order = knownOrder;
    } else {
        order.resize(stored.size());
        std::iota(order.begin(), order.end(), 0u);
        // Sorts ids 0 … n-1 by the index's fields, case rule and direction, with the primary key
        // fields passed as well.
        sortRowIds(schema, KeyOrder{index.fields, index.caseInsensitive, index.descending, key},
                   [&](std::uint32_t i) -> const Row& { return *stored[i]; }, order);
    }

    const IndexEntryLayout layout(schema, index);
    std::string records;
    records.reserve(static_cast<std::size_t>(stored.size()) * static_cast<std::size_t>(layout.recordSize()));
    for (std::uint32_t i : order)
        records += layout.entryFor(stored[i]->record.data(), static_cast<int>(i) / perBlock + 1);
    return writeIndexFiles(schema, table, index, names, records, dataPath, treePath);
}

IndexFileWriter::IndexFileWriter(const TableSchema& schema, const Header& table, const IndexDef& index,
                                 const IndexFileNames& names, std::size_t count, std::filesystem::path dataPath,
                                 std::filesystem::path treePath)
    : layout_(std::make_unique<IndexEntryLayout>(schema, index)), table_(table),
      treeType_(names.singleField ? FileType::SingleIndexTree : FileType::NamedIndexTree), count_(count),
      dataPath_(std::move(dataPath)), treePath_(std::move(treePath))
{
    const std::vector<FieldDef>& fields = layout_->fields();
    treeFields_.assign(fields.begin(), fields.end() - 1);
    recordSize_ = layout_->recordSize();
    // At least the table's block size and large enough for chooseBlockSize's three entries: a
    // table at 2048 with 700-byte entries gets 4096.
    blockSize_ = std::max(table.blockSize, chooseBlockSize(recordSize_));
    perBlock_ = recordsPerBlock(blockSize_, recordSize_);
    // Throws before the data file is opened, so a count that cannot fit leaves no file behind.
    if (count > static_cast<std::size_t>(kMaxBlocks) * static_cast<std::size_t>(perBlock_))
        throw std::invalid_argument(std::to_string(count) + " index entries need more blocks than a table file can hold");
    blocks_ = blocksFor(static_cast<int>(count), recordSize_, blockSize_);
    // An index read without the transform stays plain; a key of 0 means no encryption in both
    // files.
    dataKey_ = index.plainData ? 0 : schema.encryptionKey;
    treeKey_ = index.plainTree ? 0 : schema.encryptionKey;

    Header h;
    h.fileType = names.singleField ? FileType::SingleIndexDataMaintained : FileType::NamedIndexDataMaintained;
    h.version = table.version;
    h.recordSize = recordSize_;
    h.headerSize = 0;
    h.blockSize = blockSize_;
    h.numRecords = static_cast<std::uint32_t>(count);
    setPackedBlocks(h, blocks_);
    // Every field but the trailing hint is part of the entry's key.
    h.keyFields = static_cast<int>(fields.size()) - 1;
    h.sortOrderCode = table.sortOrderCode;
    h.sortOrder = table.sortOrder;
    h.codepage = table.codepage;
    h.indexFieldNumber = index.fields[0] + 1;
    h.direction = index.descending ? kDescending : kAscending;
    h.fields = fields;
    // The indexed fields by their numbers in the table; the key fields and the hint by their places in
    // this file, as the engine numbers them.
    for (int f : index.fields)
        h.fieldNumbers.push_back(f + 1);
    // The fields after the indexed ones are numbered by their place in this file. An index on
    // table positions 3 and 1, with one key field and the hint, gets the numbers 4, 2, 3, 4.
    for (std::size_t i = index.fields.size(); i < fields.size(); ++i)
        h.fieldNumbers.push_back(static_cast<int>(i) + 1);
    h.tableName = dataPath_.filename().string();
    // A single-field index is named after its field, and the engine writes no label for it.
    const bool namedAfterField = names.singleField && index.name == schema.fields[index.fields[0]].name;
    h.indexName = namedAfterField ? std::string() : index.name;
    h.indexFlags = (index.caseInsensitive ? kIndexCaseInsensitive : 0) | (index.unique ? kIndexUnique : 0);
    h.encryptionKey = dataKey_;
    data_ = std::make_unique<OutputFile>(dataPath_);
    data_->write(buildHeader(h));
    level1_.reserve(static_cast<std::size_t>(blocks_));
    // A batch holds as many blocks as fit in kBytesAtOnce, and at least one.
    blocksAtOnce_ = std::max(1, kBytesAtOnce / blockSize_);
    // Left as allocated: each block is filled (header, entries, zeros after them) before it is written.
    packed_.reset(new char[static_cast<std::size_t>(blocksAtOnce_) * static_cast<std::size_t>(blockSize_)]);
}

IndexFileWriter::~IndexFileWriter() = default;

void IndexFileWriter::append(const char* entry)
{
    // Throws logic_error on an append beyond the announced count.
    if (appended_ == count_)
        throw std::logic_error(dataPath_.string() + ": more than the " + std::to_string(count_) + " index entries announced");
    const auto size = static_cast<std::size_t>(recordSize_);
    // Entry slot pendingInBlock_ of batch block pendingBlock_, after that block's header.
    std::memcpy(packed_.get() + static_cast<std::size_t>(pendingBlock_) * static_cast<std::size_t>(blockSize_) +
                    kBlockHeaderSize + static_cast<std::size_t>(pendingInBlock_) * size,
                entry, size);
    ++appended_;
    if (++pendingInBlock_ == perBlock_) {
        pendingInBlock_ = 0;
        // A batch is written only when all its blocks are full; finish writes a partial one.
        if (++pendingBlock_ == blocksAtOnce_)
            writePending();
    }
}

void IndexFileWriter::writePending()
{
    // A started but partial block counts as one block.
    const int blocks = pendingBlock_ + (pendingInBlock_ > 0 ? 1 : 0);
    if (blocks == 0)
        return;
    for (int b = 0; b < blocks; ++b) {
        char* block = packed_.get() + static_cast<std::size_t>(b) * static_cast<std::size_t>(blockSize_);
        // Only the last block of the batch can be partial.
        const int n = b < pendingBlock_ ? perBlock_ : pendingInBlock_;
        closePackedBlock(block, blockSize_, nextBlock_ + b, blocks_, n, recordSize_);
    }
    const std::string_view written(packed_.get(), static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blockSize_));
    // Level-1 entries are taken from the unencrypted bytes, because `written` views the same
    // buffer that encryptBlock transforms in place. Moving this after the encryption would put
    // transformed keys into the tree. Block numbers are 1-based, so the batch starts at nextBlock_
    // + 1.
    for (TreeEntry& e : level1Entries(written, blockSize_, recordSize_, layout_->keyBytes(), nextBlock_ + 1))
        level1_.push_back(std::move(e));
    if (dataKey_ != 0)
        for (int b = 0; b < blocks; ++b)
            encryptBlock(packed_.get() + static_cast<std::size_t>(b) * blockSize_, blockSize_, dataKey_, nextBlock_ + b + 1);
    data_->write(written);
    data_->startWriteBack();  // a large index's file is on the disk by the time its commit syncs it
    nextBlock_ += blocks;
    pendingBlock_ = 0;
    pendingInBlock_ = 0;
}

// Throws if fewer entries than announced arrived. The tree is written last, since it needs the
// level-1 entries of every batch.
std::vector<std::filesystem::path> IndexFileWriter::finish()
{
    if (appended_ != count_)
        throw std::logic_error(dataPath_.string() + ": " + std::to_string(appended_) + " index entries of the " +
                               std::to_string(count_) + " announced");
    writePending();
    data_->close();
    writeWholeFile(treePath_, treeFileBytes(treeType_, treeFields_, level1_, table_.version, blockSize_,
                                            table_.sortOrderCode, treePath_.filename().string(), treeKey_));
    return {dataPath_, treePath_};
}

std::vector<std::filesystem::path> writeIndexFiles(const TableSchema& schema, const Header& table, const IndexDef& index,
                                                   const IndexFileNames& names, const std::string& records,
                                                   const std::filesystem::path& dataPath,
                                                   const std::filesystem::path& treePath)
{
    // The count is the whole entries in `records`; the loop below also stops before a trailing
    // partial entry.
    const auto size = static_cast<std::size_t>(IndexEntryLayout(schema, index).recordSize());
    IndexFileWriter writer(schema, table, index, names, records.size() / size, dataPath, treePath);
    for (std::size_t at = 0; at + size <= records.size(); at += size)
        writer.append(records.data() + at);
    return writer.finish();
}

namespace {

struct IndexFiles {
    std::filesystem::path data;
    std::filesystem::path tree;
    std::string suffix;  // upper-case extension after the X
};

// The index data files found among `files`, each with its tree file: single-field ones first by field
// number, then the named ones in their order.
std::vector<IndexFiles> findIndexFiles(const std::vector<std::filesystem::path>& files)
{
    using Found = IndexFiles;
    std::vector<Found> found;
    for (const auto& file : files) {
        // The extension without its dot; the min() keeps substr within range for a file with no
        // extension.
        const std::string ext = file.extension().string().substr(std::min<std::size_t>(1, file.extension().string().size()));
        if (isIndexDataExtension(ext))
            found.push_back({file, {}, upper(ext.substr(1))});
    }
    // Pairs each data file with the tree file of the same suffix. If several match, the last one
    // listed wins; if none does, `tree` stays empty, and definitionOf rejects that.
    for (auto& f : found)
        for (const auto& file : files) {
            const std::string ext = file.extension().string().substr(std::min<std::size_t>(1, file.extension().string().size()));
            if (isIndexTreeExtension(ext) && upper(ext.substr(1)) == f.suffix)
                f.tree = file;
        }
    // Single-field files first by field number, then the named ones in their order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Hex suffixes compare in field-number order ("03" < "0B" < "11"), since upper-case hex
        // digits sort that way in ASCII. Named suffixes follow in kNamedSuffixes order.
        const bool namedA = a.suffix[0] == 'G', namedB = b.suffix[0] == 'G';
        return namedA != namedB ? namedB : a.suffix < b.suffix;
    });
    return found;
}

// The definition that an index data file's header gives, checked against the table; `header` gets the
// file's header.
IndexDef definitionOf(const IndexFiles& f, const TableSchema& schema, Header& header)
{
    const std::string what = f.data.string();
    const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
    if (f.tree.empty())
        fail("the index has no tree file (.Y" + f.suffix + ")");
    InputFile data(f.data);
    // Parses the header from at most the first 0xFFFF bytes of the file.
    std::string headerBytes(std::min<std::uint64_t>(data.size(), 0xFFFF), '\0');
    headerBytes.resize(data.readAt(0, headerBytes.size(), headerBytes.data()));
    // The file kind is decided by the file name, and the header's file type must agree with it.
    const bool single = f.suffix[0] != 'G';
    if (single)
        requireFileType(headerBytes, {FileType::SingleIndexData, FileType::SingleIndexDataMaintained}, what,
                        "a secondary index data file");
    else
        requireFileType(headerBytes, {FileType::NamedIndexData, FileType::NamedIndexDataMaintained}, what,
                        "a secondary index data file");
    header = parseHeader(headerBytes, what);
    const Header& h = header;
    const int n = static_cast<int>(h.fields.size());
    // The fields left after the hint and the key fields: 4 fields with one key field leave 2
    // indexed fields.
    const int own = n - 1 - schema.keyFieldCount;
    if (own < 1 || static_cast<int>(h.fieldNumbers.size()) != n)
        fail("its " + std::to_string(n) + " fields do not fit a table with " + std::to_string(schema.keyFieldCount) +
             " key fields");
    if (h.keyFields != n - 1)
        fail("the index is keyed on " + std::to_string(h.keyFields) + " of its " + std::to_string(n) + " fields");
    // The block hint must be a Short in the last place.
    if (h.fields.back().type != FieldType::Short)
        fail("the last field is not the block hint");
    IndexDef def;
    // The first `own` field numbers are 1-based table fields; each is kept as a 0-based position.
    for (int i = 0; i < own; ++i) {
        const int number = h.fieldNumbers[i];
        if (number < 1 || number > static_cast<int>(schema.fields.size()))
            fail("field number " + std::to_string(number) + " is not a field of the table");
        if (!sameLayout(h.fields[i], schema.fields[number - 1]))
            fail("field " + std::to_string(i + 1) + " does not match the table's field '" +
                 schema.fields[number - 1].name + "'");
        def.fields.push_back(number - 1);
    }
    // The key fields follow the indexed ones and must match the table's leading fields.
    for (int k = 0; k < schema.keyFieldCount; ++k)
        if (!sameLayout(h.fields[own + k], schema.fields[k]))
            fail("key field " + std::to_string(k + 1) + " does not match the table's");
    // A one-field file must index exactly one field, and its suffix must be that field's number in
    // hex.
    if (single && (own != 1 || upper(f.suffix) != hex2(def.fields[0] + 1)))
        fail("the file name does not match the indexed field");
    // A file with no label is named after its field, as the writer leaves it.
    def.name = !h.indexName.empty() ? h.indexName : schema.fields[def.fields[0]].name;
    // A negative indexFlags leaves both caseInsensitive and unique false.
    if (h.indexFlags >= 0) {
        def.caseInsensitive = (h.indexFlags & kIndexCaseInsensitive) != 0;
        def.unique = (h.indexFlags & kIndexUnique) != 0;
    }
    def.descending = h.direction == kDescending;
    def.plainData = h.encryptionKey == 0;
    return def;
}

Header readTreeHeader(const IndexFiles& f)
{
    const std::string what = f.tree.string();
    InputFile tree(f.tree);
    std::string bytes(std::min<std::uint64_t>(tree.size(), 0xFFFF), '\0');
    bytes.resize(tree.readAt(0, bytes.size(), bytes.data()));
    requireFileType(bytes, {f.suffix[0] != 'G' ? FileType::SingleIndexTree : FileType::NamedIndexTree}, what,
                    "a secondary index tree");
    return parseHeader(bytes, what);
}

} // namespace

// Builds definitions only; unlike readSecondaryIndexes, it neither counts entries nor checks the
// tree.
std::vector<IndexOnDisk> readSecondaryIndexDefinitions(const std::vector<std::filesystem::path>& files,
                                                       const TableSchema& schema)
{
    std::vector<IndexOnDisk> indexes;
    for (const auto& f : findIndexFiles(files)) {
        Header h;
        IndexDef def = definitionOf(f, schema, h);
        def.plainTree = readTreeHeader(f).encryptionKey == 0;
        indexes.push_back({std::move(def), f.data, f.tree});
    }
    return indexes;
}

// Only data extensions are tested against `files`. An empty field list sets `first` to -1, but the
// size test then short-circuits before schema.fields is indexed. Otherwise the first named suffix
// with no data file is taken.
IndexFileNames freeIndexFiles(const TableSchema& schema, const IndexDef& index, const std::vector<std::filesystem::path>& files)
{
    const auto taken = [&](const std::string& dataExtension) {
        for (const auto& f : files) {
            const std::string ext = f.extension().string();
            if (ext.size() > 1 && upper(ext.substr(1)) == dataExtension)
                return true;
        }
        return false;
    };
    const int first = index.fields.empty() ? -1 : index.fields[0];
    if (index.fields.size() == 1 && !index.caseInsensitive && sameName(index.name, schema.fields[first].name) &&
        !taken("X" + hex2(first + 1)))
        return {"X" + hex2(first + 1), "Y" + hex2(first + 1), true};
    for (const char* c = kNamedSuffixes; *c; ++c)
        if (!taken(std::string("XG") + *c))
            return {std::string("XG") + *c, std::string("YG") + *c, false};
    throw std::invalid_argument("a table can keep at most 36 named secondary indexes");
}

std::vector<IndexDef> readSecondaryIndexes(const std::vector<std::filesystem::path>& files, const TableSchema& schema,
                                           std::size_t rowCount)
{
    std::vector<IndexDef> indexes;
    for (const auto& f : findIndexFiles(files)) {
        const std::string what = f.data.string();
        const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
        Header h;
        IndexDef def = definitionOf(f, schema, h);
        InputFile data(f.data);
        std::size_t entries = 0;
        // Counts the entries, using the key length (record size less the hint), and keeps the
        // block chain for the tree check.
        const auto chain = walkDataBlocks(data, h, h.recordSize - kHintSize, what, [&](const char*) { ++entries; });
        // An index whose entry count differs from the table's rows is refused as out of date.
        if (entries != rowCount)
            fail("the index holds " + std::to_string(entries) + " entries for " + std::to_string(rowCount) +
                 " rows: it is out of date");

        const Header t = readTreeHeader(f);
        // A tree record is the data entry's key plus 6 bytes: a 14-byte entry with its 2-byte hint
        // gives 12 key bytes and an 18-byte tree record.
        if (t.recordSize != h.recordSize - kHintSize + 6)
            throw FormatError(f.tree.string() + ": its entries do not fit the index data file's key");
        InputFile tree(f.tree);
        // The tree is checked against the data file's block chain gathered above.
        checkIndexTree(tree, t, chain, f.tree.string());
        def.plainTree = t.encryptionKey == 0;
        indexes.push_back(def);
    }
    return indexes;
}

} // namespace paradox
