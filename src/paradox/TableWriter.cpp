// writeTable: a whole Paradox 7 family from a table image.
#include "BlobFile.h"
#include "BlobPointer.h"
#include "CodePage.h"
#include "DataBlocks.h"
#include "Encoding.h"
#include "Encryption.h"
#include "FileIo.h"
#include "Header.h"
#include "IndexTree.h"
#include "NoCase.h"
#include "RecordCodec.h"
#include "SecondaryIndex.h"
#include "TableImage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <set>

namespace paradox {
namespace {


constexpr int kPieceBytes = 1 << 20;  // of data blocks packed and written at a time

// Header of the .db: the caller's template with fresh counts, or one built from the schema.
std::string dataHeader(const TableSchema& s, Header& facts, const std::filesystem::path& dbFile)
{
    // A template is reused only if it describes exactly these fields (type, size and name), key
    // count, file type and sort order, and is as long as its own header size. Otherwise the schema
    // has changed and the template would misdescribe it.
    if (!s.headerTemplate.empty()) {
        const Header t = parseHeader(s.headerTemplate, "the header template");
        bool matches = t.fields.size() == s.fields.size() && t.keyFields == s.keyFieldCount &&
                       (t.fileType == FileType::KeyedData || t.fileType == FileType::UnkeyedData) &&
                       (t.fileType == FileType::KeyedData) == (s.keyFieldCount > 0) &&
                       t.sortOrder == s.sortOrder && t.headerSize == static_cast<int>(s.headerTemplate.size());
        for (std::size_t i = 0; matches && i < s.fields.size(); ++i)
            matches = t.fields[i].type == s.fields[i].type && t.fields[i].size == s.fields[i].size &&
                      t.fields[i].name == s.fields[i].name;
        if (!matches)
            throw std::invalid_argument("the header template does not describe the table's fields and key");
        // The template's version and sort-order code go back into facts, so the .px and the index
        // files written later carry the same ones.
        facts.version = t.version;
        facts.sortOrderCode = t.sortOrderCode;
        std::string bytes = s.headerTemplate;
        patchHeaderCounts(bytes, facts);
        setHeaderKey(bytes, s.encryptionKey);
        return bytes;
    }
    // Without a template the header is built: version 0x0C, the file name in the table's code page
    // as the table name, and the schema's header size raised to what the fields require.
    Header h = facts;
    h.fileType = s.keyFieldCount > 0 ? FileType::KeyedData : FileType::UnkeyedData;
    h.version = 0x0C;
    h.sortOrderCode = sortOrderCode(s.sortOrder);
    h.fields = s.fields;
    h.keyFields = s.keyFieldCount;
    h.tableName = fromUtf8(dbFile.filename().string(), s.codepage);
    h.encryptionKey = s.encryptionKey;
    h.headerSize = std::max(s.headerSize, requiredHeaderSize(h));
    facts.version = h.version;
    facts.sortOrderCode = h.sortOrderCode;
    return buildHeader(h);
}

// The rows in the order they go to disk: key order for a keyed table, as given otherwise.
std::vector<const Row*> storedOrder(const TableImage& image)
{
    const TableSchema& s = image.schema;
    const int recordSize = s.recordSize();
    const int blobFields = s.blobFieldCount();
    std::vector<const Row*> rows;
    rows.reserve(image.rows.size());
    for (const auto& row : image.rows) {
        // Each record must be exactly recordSize bytes. A row may carry fewer blob values than
        // there are blob fields; placeBlobs treats the missing ones as NULL.
        if (static_cast<int>(row.record.size()) != recordSize)
            throw std::invalid_argument("a row of " + std::to_string(row.record.size()) + " bytes does not fit records of " +
                                        std::to_string(recordSize));
        if (static_cast<int>(row.blobs.size()) > blobFields)
            throw std::invalid_argument("a row carries more blob values than the table has blob fields");
        rows.push_back(&row);
    }
    // Unkeyed rows go out in image order, which also makes rowsAsGiven true in writeTable.
    if (s.keyFieldCount == 0)
        return rows;
    const RecordCodec codec(s);
    std::vector<int> key(s.keyFieldCount);
    std::iota(key.begin(), key.end(), 0);
    const auto less = [&](const Row* a, const Row* b) { return codec.compare(*a, *b, key, false) < 0; };
    // is_sorted skips the sort for rows already in key order, as after a read. stable_sort leaves
    // equal keys adjacent for the check below.
    if (!std::is_sorted(rows.begin(), rows.end(), less))
        std::stable_sort(rows.begin(), rows.end(), less);
    // Duplicates are found by comparing neighbours after sorting. For example, keys 3, 1, 3 sort
    // to 1, 3, 3, and the second pair throws.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (codec.compare(*rows[i - 1], *rows[i], key, false) == 0)
            throw std::invalid_argument("two rows have the same primary key");
    return rows;
}

// Fills in where each blob lives for the records of `blocks`, which begin with row `firstRow`: the record
// keeps the first bytes and a pointer into the .mb, or the whole value when it fits the leader.
void placeBlobs(const TableSchema& s, const std::vector<const Row*>& rows, std::size_t firstRow, std::string& blocks,
                BlobWriter& mb)
{
    const RecordCodec codec(s);
    const int recordSize = s.recordSize();
    const int perBlock = recordsPerBlock(s.blockSize, recordSize);
    // A piece's last block may be partly empty, so end is clipped to the row count. With 40
    // records per block, 3 blocks from row 80 cover rows 80 to 199 at most.
    const std::size_t end = std::min(rows.size(), firstRow + blocks.size() / s.blockSize * perBlock);
    for (std::size_t i = firstRow; i < end; ++i) {
        const std::size_t j = i - firstRow;
        // Block j/perBlock, past its header, at slot j%perBlock. For example, j = 41 with 40 per
        // block is block 1, slot 1.
        char* record = blocks.data() + (j / perBlock) * s.blockSize + kBlockHeaderSize + (j % perBlock) * recordSize;
        for (std::size_t f = 0; f < s.fields.size(); ++f) {
            const int slot = codec.blobSlot(static_cast<int>(f));
            if (slot < 0)
                continue;
            const FieldDef& def = s.fields[f];
            char* p = record + codec.offset(static_cast<int>(f));
            // The packed bytes, which held the in-memory prefix and length, are cleared first, so
            // a NULL value is all zeros.
            std::memset(p, 0, def.storageSize());
            if (slot >= static_cast<int>(rows[i]->blobs.size()) || rows[i]->blobs[slot].empty())
                continue;
            const std::string& value = rows[i]->blobs[slot];
            if (value.size() > 0x7FFFFFFF)
                throw std::invalid_argument("a value of field '" + def.name + "' is too large");
            std::memcpy(p, value.data(), std::min<std::size_t>(value.size(), def.size));
            // A value no longer than the leader lives in the record alone, with place 0. A longer
            // one is appended to the .mb by mb.add, and the pointer names it, with 1 in its last
            // field.
            const bool inLeader = value.size() <= static_cast<std::size_t>(def.size);
            BlobPointer{inLeader ? 0 : mb.add(value), static_cast<std::uint32_t>(value.size()),
                        static_cast<std::uint16_t>(inLeader ? 0 : 1)}
                .write(p + def.size);
        }
    }
}

} // namespace

std::filesystem::path siblingFile(const std::filesystem::path& dbFile, std::string extension)
{
    const std::string dbExt = dbFile.extension().string();
    // Any lower-case letter in the .db's extension makes the member lower case: "t.db" gives
    // "t.mb", "T.Db" gives "T.mb", and "T.DB" gives "T.MB".
    const bool lower = std::any_of(dbExt.begin(), dbExt.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
    for (auto& c : extension)
        c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c)) : std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::path p = dbFile;
    p.replace_extension("." + extension);
    return p;
}

std::vector<std::filesystem::path> writeTable(const TableImage& image, const std::filesystem::path& dbFile)
{
    const TableSchema& s = image.schema;
    // The schema is checked, index files named and rows ordered before any file is opened. A table
    // that cannot be stored therefore fails without writing part of a family.
    validateSchema(s);
    const std::vector<IndexFileNames> indexFiles = assignIndexFiles(s);
    const std::vector<const Row*> rows = storedOrder(image);
    const int recordSize = s.recordSize();
    const int count = static_cast<int>(rows.size());
    // Counts and row numbers below are ints, so a larger table is refused.
    if (rows.size() > 0x7FFFFFFF)
        throw std::invalid_argument("too many rows for one table");

    const int blockCount = blocksFor(count, recordSize, s.blockSize);
    // facts gathers the counts for the header; dataHeader adds the version and sort-order code
    // that the .px and the index files reuse.
    Header facts;
    facts.recordSize = recordSize;
    facts.blockSize = s.blockSize;
    facts.numRecords = static_cast<std::uint32_t>(count);
    setPackedBlocks(facts, blockCount);
    facts.autoIncrement = s.autoIncrement;
    facts.codepage = s.codepage;
    facts.sortOrder = s.sortOrder;

    // The data file goes out a piece at a time through one small buffer: a whole table in memory would
    // double what a save of a large table costs.
    const int keyBytes = s.keyBytes();
    const int perBlock = recordsPerBlock(s.blockSize, recordSize);
    // Blocks per piece, at least one. With 4096-byte blocks that is 256.
    const int piece = std::max(1, kPieceBytes / s.blockSize);
    BlobWriter mb;
    std::vector<TreeEntry> level1;
    std::string blocks;
    OutputFile db(dbFile);
    db.write(dataHeader(s, facts, dbFile));
    for (int first = 0; first < blockCount; first += piece) {
        packDataBlockRange(count, recordSize, s.blockSize, first, std::min(piece, blockCount - first),
                           [&](int i) { return rows[i]->record.data(); }, blocks);
        if (s.blobFieldCount() > 0)
            placeBlobs(s, rows, static_cast<std::size_t>(first) * perBlock, blocks, mb);
        if (s.keyFieldCount > 0)
            for (auto& entry : level1Entries(blocks, s.blockSize, recordSize, keyBytes, first + 1))
                level1.push_back(std::move(entry));
        if (s.encryptionKey != 0)
            for (std::size_t b = 0; b * s.blockSize < blocks.size(); ++b)
                encryptBlock(blocks.data() + b * s.blockSize, s.blockSize, s.encryptionKey, first + static_cast<int>(b) + 1);
        db.write(blocks);
    }
    db.close();

    std::vector<std::filesystem::path> written;
    written.push_back(dbFile);
    // Written whole after the data file, because placeBlobs filled the .mb while the blocks were
    // packed.
    if (s.blobFieldCount() > 0) {
        const auto path = siblingFile(dbFile, "MB");
        std::string bytes = mb.release();
        if (s.encryptionKey != 0)
            encryptBlobBytes(bytes, s.encryptionKey);
        writeWholeFile(path, bytes);
        written.push_back(path);
    }
    if (s.keyFieldCount > 0) {
        const std::vector<FieldDef> key(s.fields.begin(), s.fields.begin() + s.keyFieldCount);
        const auto path = siblingFile(dbFile, "PX");
        writeWholeFile(path, treeFileBytes(FileType::PrimaryIndex, key, level1,
                                           facts.version, s.blockSize, facts.sortOrderCode,
                                           fromUtf8(path.filename().string(), s.codepage),
                                           s.plainPrimaryIndex ? 0 : s.encryptionKey));
        written.push_back(path);
    }
    Header table = facts;
    // A caller's index orders are positions in image.rows, which hold only while the rows stand as given.
    const bool rowsAsGiven = std::equal(rows.begin(), rows.end(), image.rows.begin(), image.rows.end(),
                                        [](const Row* a, const Row& b) { return a == &b; });
    // An empty order asks writeSecondaryIndex to sort. An index without a given order, or with an
    // empty one, is sorted the same way.
    static const std::vector<std::uint32_t> sortHere;
    for (std::size_t i = 0; i < s.indexes.size(); ++i) {
        const bool known = rowsAsGiven && i < image.indexOrders.size();
        const auto files = writeSecondaryIndex(s, table, rows, perBlock, s.indexes[i], indexFiles[i],
                                               siblingFile(dbFile, indexFiles[i].dataExtension),
                                               siblingFile(dbFile, indexFiles[i].treeExtension),
                                               known ? image.indexOrders[i] : sortHere);
        written.insert(written.end(), files.begin(), files.end());
    }
    return written;
}

} // namespace paradox
