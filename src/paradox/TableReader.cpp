// readTable and familyFiles: a whole family from disk into a table image, checked on the way.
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
#include <cstring>
#include <dirent.h>
#include <memory>
#include <numeric>
#include <sys/stat.h>
#include <system_error>

namespace paradox {
namespace {

using encoding::le16;

// The name upper-cased through upperName, so that the stem and extension comparisons in this file
// ignore letter case.
std::string upper(std::string_view s)
{
    return upperName(s);
}

// The extension without its dot, upper-cased. It is empty when the path has none, so familyMember
// never matches an extensionless file against "DB", "MB" or "PX".
std::string extensionOf(const std::filesystem::path& p)
{
    const std::string e = p.extension().string();
    return e.empty() ? e : upper(e.substr(1));
}

// Compares exactly, so the caller must pass the extension upper-cased and without its dot. The
// fixed names cover the non-index members, and the index names are left to the secondary index
// code.
bool isFamilyExtension(const std::string& ext)
{
    static const char* const kFamily[] = {"DB", "MB", "PX", "VAL", "TV", "FAM", "SET"};
    return std::find(std::begin(kFamily), std::end(kFamily), ext) != std::end(kFamily) ||
           isIndexDataExtension(ext) || isIndexTreeExtension(ext);
}

// Keeps the first headerSize bytes as headerTemplate, which dataHeader in the writer reuses. A
// table read and saved unchanged therefore keeps its header bytes, with only counts and key
// patched.
TableSchema schemaFrom(const Header& h, const std::string& headerBytes)
{
    TableSchema s;
    s.fields = h.fields;
    s.keyFieldCount = h.keyFields;
    s.version = h.version;
    s.codepage = h.codepage;
    s.sortOrder = h.sortOrder;
    s.blockSize = h.blockSize;
    s.headerSize = h.headerSize;
    s.autoIncrement = h.autoIncrement;
    s.encryptionKey = h.encryptionKey;
    s.headerTemplate = headerBytes.substr(0, h.headerSize);
    return s;
}

// Returns whether the index was read plain.
bool checkPrimaryIndex(const std::filesystem::path& pxFile, const TableSchema& s, const std::vector<ChainBlock>& chain)
{
    const std::string what = pxFile.string();
    InputFile px(pxFile);
    const std::string headerBytes = readHeaderBytes(px, what);
    requireFileType(headerBytes, {FileType::PrimaryIndex}, what, "a primary index");
    const Header h = parseHeader(headerBytes, what);
    // The .px must carry exactly the table's key fields, in order, matched on type and size only;
    // field names are not compared.
    bool fits = static_cast<int>(h.fields.size()) == s.keyFieldCount;
    for (int k = 0; fits && k < s.keyFieldCount; ++k)
        fits = h.fields[k].type == s.fields[k].type && h.fields[k].size == s.fields[k].size;
    if (!fits)
        throw FormatError(what + ": the primary index's fields do not match the table's key");
    // The data file's block chain, walked while reading rows, is passed so the tree is checked
    // against the blocks actually read.
    checkIndexTree(px, h, chain, what);
    // The result goes to schema.plainPrimaryIndex, which writeTable uses to write the .px
    // unencrypted again.
    return h.encryptionKey == 0;
}

} // namespace

// Returns the first match. familyFiles sorts its list, so among names differing only in case the
// first in sort order wins.
std::filesystem::path familyMember(const std::vector<std::filesystem::path>& files, const std::string& extension)
{
    for (const auto& f : files)
        if (extensionOf(f) == extension)
            return f;
    return {};
}

std::vector<std::filesystem::path> familyFiles(const std::filesystem::path& dbFile)
{
    // Read with readdir, not a directory_iterator: every open of a table lists its folder (a reopen to see
    // whether another program changed the files too), and a path object for each of the folder's entries
    // cost more than the listing itself. Names are split as std::filesystem splits a file name.
    std::vector<std::filesystem::path> files;
    // An empty parent means the working folder. Entries are then returned as bare file names, so
    // the paths keep the form the caller gave.
    const std::filesystem::path dir = dbFile.parent_path().empty() ? "." : dbFile.parent_path();
    const std::string stem = upper(dbFile.stem().string());
    // closedir as the deleter closes the listing on every exit, including an exception thrown by
    // push_back.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    // A folder that cannot be opened gives an empty list rather than an error.
    if (!listing)
        return files;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        const std::size_t dot = name.rfind('.');
        // A name splits at its last dot unless that dot leads it, as std::filesystem splits stem
        // and extension: "T.DB" gives "T" and "DB", while ".DB", "." and ".." are stems alone.
        const bool split = dot != std::string_view::npos && dot != 0 && name != "..";
        if (upper(split ? name.substr(0, dot) : name) != stem)
            continue;
        // A name without a split has an empty extension, which no fixed family extension matches.
        if (!isFamilyExtension(split ? upper(name.substr(dot + 1)) : std::string()))
            continue;
        const std::filesystem::path p = dir / name;
        bool regular = entry->d_type == DT_REG;
        // Some file systems leave d_type unknown, and a link must be followed. stat follows links,
        // so a link to a regular file is kept and a broken link is not.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            regular = ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            files.push_back(dbFile.parent_path().empty() ? p.filename() : p);
    }
    // Sorted so that the list, and familyMember's choice among case variants, do not depend on the
    // folder's listing order.
    std::sort(files.begin(), files.end());
    return files;
}

PasswordError passwordError(const std::string& what)
{
    return PasswordError(what + ": the table is password protected, and no password given opens it");
}

TableImage readTable(const std::filesystem::path& requested, const std::vector<std::uint32_t>& keys)
{
    // The family is listed from the requested path, so when that exact spelling does not exist, a
    // .db in another letter case is found by familyMember instead.
    const std::vector<std::filesystem::path> family = familyFiles(requested);
    std::filesystem::path dbFile = requested;
    // With an error_code, exists does not throw; a failed check counts as not existing.
    std::error_code ec;
    if (!std::filesystem::exists(requested, ec))
        if (const auto found = familyMember(family, "DB"); !found.empty())
            dbFile = found;
    const std::string what = dbFile.string();
    InputFile db(dbFile);
    const std::string headerBytes = readHeaderBytes(db, what);
    requireFileType(headerBytes, {FileType::KeyedData, FileType::UnkeyedData}, what, "a table");
    const Header h = parseHeader(headerBytes, what);
    // Refused before any record or blob is read. A nonzero header key must equal one of the
    // caller's checksums, and a zero key means unprotected.
    if (h.encryptionKey != 0 && std::find(keys.begin(), keys.end(), h.encryptionKey) == keys.end())
        throw passwordError(what);
    // The file type and the key field count must agree both ways.
    if ((h.fileType == FileType::KeyedData) != (h.keyFields > 0))
        throw FormatError(what + ": the header calls the table " +
                          (h.fileType == FileType::KeyedData ? "keyed but names no key fields" : "unkeyed but names key fields"));
    if (!isSupportedCodePage(h.codepage))
        throw FormatError(what + ": the table's code page " + std::to_string(h.codepage) + " is not supported");

    TableImage image;
    image.schema = schemaFrom(h, headerBytes);
    const TableSchema& s = image.schema;
    for (int k = 0; k < s.keyFieldCount; ++k)
        if (isBlobType(s.fields[k].type))
            throw FormatError(what + ": the key field '" + s.fields[k].name + "' is a blob field");

    const RecordCodec codec(s);
    // offset is the field's place in the record, leader its declared size (the value's bytes kept
    // in the record ahead of the pointer), and slot its index in Row::blobs.
    struct BlobField {
        int offset;
        int leader;
        int slot;
    };
    std::vector<BlobField> blobFields;
    for (int f = 0; f < static_cast<int>(s.fields.size()); ++f)
        if (codec.blobSlot(f) >= 0)
            blobFields.push_back({codec.offset(f), s.fields[f].size, codec.blobSlot(f)});
    std::string mbBytes;
    std::filesystem::path mbFile;
    // A missing .mb leaves the bytes empty. The whole file is decrypted before any record is read,
    // so every blobs.read below sees plain bytes.
    if (!blobFields.empty()) {
        mbFile = familyMember(family, "MB");
        if (!mbFile.empty())
            mbBytes = InputFile(mbFile).readAll();
        if (s.encryptionKey != 0)
            decryptBlobBytes(mbBytes, s.encryptionKey);
    }
    const BlobReader blobs(std::move(mbBytes), mbFile.empty() ? what : mbFile.string());

    const int keyBytes = s.keyBytes();
    // Caps the reservation by what the file can hold, so an oversized record count in the header
    // cannot force a huge allocation. With header 2048, record size 100 and a 6144-byte file:
    // 4096/100+1 = 41. The min keeps a file shorter than its header from underflowing.
    const std::uint64_t maxRows = (db.size() - std::min<std::uint64_t>(db.size(), h.headerSize)) / h.recordSize + 1;
    image.rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(h.numRecords, maxRows)));
    // Stored order is checked only where key order is byte order; other sort orders are read as
    // stored.
    const bool checkOrder = s.keyFieldCount > 0 && isByteOrderSortOrder(s.sortOrder);
    std::vector<int> key(static_cast<std::size_t>(s.keyFieldCount));
    std::iota(key.begin(), key.end(), 0);
    // The lambda runs once per record in block-chain order, and the returned chain serves
    // checkPrimaryIndex later.
    const auto chain = walkDataBlocks(db, h, keyBytes, what, [&](const char* record) {
        Row row;
        row.record.assign(record, h.recordSize);
        if (!blobFields.empty()) {
            row.blobs.resize(blobFields.size());
            for (const auto& b : blobFields) {
                const char* p = record + b.offset;
                const BlobPointer stored = BlobPointer::read(p + b.leader);
                const std::uint32_t length = stored.length;
                std::string& value = row.blobs[b.slot];
                // A value the pointer places in the leader must fit it; a longer length means a
                // damaged record.
                if (length != 0 && stored.inLeader()) {
                    if (length > static_cast<std::uint32_t>(b.leader))
                        throw FormatError(what + ": a memo of " + std::to_string(length) +
                                          " bytes has no place in the memo file");
                    value.assign(p, length);
                } else if (length != 0) {
                    value = blobs.read(stored.place, length);
                }
                // In memory a blob field's bytes are the value's first bytes and its length, as setField
                // leaves them; where the value lived in the old file does not matter any more.
                char* q = row.record.data() + b.offset;
                std::memset(q, 0, b.leader);
                std::memcpy(q, value.data(), std::min<std::size_t>(value.size(), b.leader));
                BlobPointer{0, length, 0}.write(q + b.leader);
            }
        }
        // Checked while both records are fresh in the cache: a later pass over all rows costs a cache miss each.
        if (checkOrder && !image.rows.empty() && codec.compare(image.rows.back(), row, key, false) >= 0)
            throw FormatError(what + ": records " + std::to_string(image.rows.size()) + " and " +
                              std::to_string(image.rows.size() + 1) + " are not in key order");
        image.rows.push_back(std::move(row));
    });

    if (s.keyFieldCount > 0) {
        // The primary index only mirrors the data; a table copied without it is still whole.
        if (const auto px = familyMember(family, "PX"); !px.empty())
            image.schema.plainPrimaryIndex = checkPrimaryIndex(px, s, chain);
    }
    // Read last, since each index is checked for one entry per row and needs the final row count.
    image.schema.indexes = readSecondaryIndexes(family, s, image.rows.size());
    return image;
}

} // namespace paradox
