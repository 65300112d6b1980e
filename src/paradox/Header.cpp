/*
 * Reads and writes the fixed-offset header shared by a table's data and index files. parseHeader
 * first checks the fixed fields in the opening 0x58 or 0x78 bytes. It then uses a Cursor to walk
 * the variable part: field types and sizes, pointer slots, table name, field names, any password
 * data, field numbers, sort order, and an index label with its flags. buildHeader writes that
 * layout back into a zero-filled buffer. requiredHeaderSize sizes a header by building it once
 * into an oversized probe and reading back the used-bytes field. The patch functions and
 * setHeaderKey rewrite chosen fields of existing bytes. They pick the new or old layout from the
 * file type and version bytes already in those bytes, so those bytes must be set before these
 * functions are called.
 */
#include "Header.h"

#include "CodePage.h"
#include "Encoding.h"
#include "FileIo.h"
#include "NoCase.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>

namespace paradox {
namespace {

using encoding::le16;
using encoding::le32;
using encoding::putLe16;
using encoding::putLe32;

// Fixed offsets of the first 0x78 bytes.
enum Offset {
    kRecordSize = 0x00, kHeaderSize = 0x02, kFileType = 0x04, kBlockSizeK = 0x05, kNumRecords = 0x06,
    kBlocksInUse = 0x0A, kFileBlocks = 0x0C, kFirstBlock = 0x0E, kLastBlock = 0x10, kChangeCount = 0x12,
    kModified1 = 0x14, kIndexFieldNumber = 0x15, kRootBlock = 0x1E, kLevels = 0x20, kNumFields = 0x21,
    kKeyFields = 0x23, kEncryption1 = 0x25, kSortOrder = 0x29, kModified2 = 0x2A, kVersion = 0x39,
    kMaxBlocks = 0x3A, kAuxPasswords = 0x3D, kMagic3E = 0x3E, kAutoInc = 0x49, kFirstFreeBlock = 0x4D, kIndexUpdate = 0x4F,
    kUsedBytes = 0x51, kDirection = 0x55, kFlag56 = 0x56, kFileVersion1 = 0x58, kFileVersion2 = 0x5A,
    kEncryption2 = 0x5C, kHiFieldId = 0x64, kCodepage = 0x6A, kFlags6C = 0x6C, kChangeCount4 = 0x70,
};

constexpr std::uint32_t kNotEncryptedHere = 0xFF00FF00;  // encryption1 of v4+ data files: see encryption2
constexpr int kFirstNewVersion = 5;                      // 4.x: the 0x58..0x77 block appears
constexpr int kVersion7 = 0x0C;

struct SortOrderName {
    const char* id;
    int code;
};
// sortOrderCode compares these ids with sameName and returns the code of the first match.
constexpr SortOrderName kSortOrders[] = {{"ascii", 0x00}, {"intl850", 0x54}, {"ANSII850", 0x11}, {"ANSIINTL", 0x62}};

// Reads NUL-terminated strings and fixed fields with a bounds check on each step.
class Cursor {
public:
    // The cursor keeps a reference to `what`, so the caller's string must outlive the cursor.
    Cursor(std::string_view bytes, int at, const std::string& what) : bytes_(bytes), at_(at), what_(what) {}
    std::string_view take(int n, const char* item)
    {
        // A negative n is rejected before the cast, which would otherwise turn it into a huge size
        // and pass the check.
        if (n < 0 || at_ + static_cast<std::size_t>(n) > bytes_.size())
            fail(std::string(item) + " runs past the end of the header");
        const auto out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }
    std::string cString(const char* item)
    {
        // The search starts at the cursor. A missing NUL, or a cursor already past the end, gives
        // npos and fails.
        const auto end = bytes_.find('\0', at_);
        if (end == std::string_view::npos)
            fail(std::string(item) + " runs past the end of the header");
        std::string out(bytes_.substr(at_, end - at_));
        // The cursor moves past the NUL, so the next string starts right after it.
        at_ = end + 1;
        return out;
    }
    bool atEnd() const { return at_ >= bytes_.size(); }
    std::size_t at() const { return at_; }
    // Because fail never returns, callers can keep going after a failed check without an else
    // branch.
    [[noreturn]] void fail(const std::string& message) const { throw FormatError(what_ + ": " + message); }

private:
    std::string_view bytes_;
    std::size_t at_;
    const std::string& what_;
};

// A BCD field's size byte on disk holds its number of decimals, not its storage size;
// fieldFromDisk reads it back the same way. Every other type writes storageSize.
int diskFieldSize(const FieldDef& f)
{
    if (f.type == FieldType::Bcd)
        return f.size;
    return f.storageSize();
}

// Turns one type byte and size byte into a FieldDef. The Cursor is used only so that errors name
// the file and the field, counted from 1.
FieldDef fieldFromDisk(int type, int size, int index, const Cursor& c)
{
    const auto fail = [&](const std::string& why) {
        c.fail("field " + std::to_string(index + 1) + " " + why);
    };
    const bool known = type == 0x01 || type == 0x02 || type == 0x03 || type == 0x04 || type == 0x05 ||
                       type == 0x06 || type == 0x09 || (type >= 0x0C && type <= 0x10) ||
                       (type >= 0x14 && type <= 0x18);
    if (!known)
        fail("has the unknown type " + std::to_string(type));
    FieldDef f;
    f.type = static_cast<FieldType>(type);
    if (f.type == FieldType::Alpha || f.type == FieldType::Bytes) {
        if (size < 1)
            fail("has the size 0");
        f.size = size;
    } else if (isBlobType(f.type)) {
        // The disk size counts the 10-byte pointer and f.size does not. For example, a stored size
        // of 14 gives f.size 4, and a stored size of 10 gives 0.
        if (size < kBlobPointerSize)
            fail("is a blob field of " + std::to_string(size) + " bytes, less than its 10-byte pointer");
        f.size = size - kBlobPointerSize;
    } else if (f.type == FieldType::Bcd) {
        if (size > encoding::kBcdDigits)
            fail("has " + std::to_string(size) + " decimals, more than a BCD field holds");
        f.size = size;
    } else if (size != f.storageSize()) {
        fail("of type " + std::string(1, typeLetter(f.type)) + " has the size " + std::to_string(size));
    }
    return f;
}

// Whether the field numbers 1..n of a .db stand at `at`.
bool fieldNumbersFollow(std::string_view header, std::size_t at, int numFields)
{
    // The bounds check comes before any read, so a field list that would run past the header gives
    // false rather than reading past it.
    if (at + 2 * static_cast<std::size_t>(numFields) > header.size())
        return false;
    for (int i = 0; i < numFields; ++i)
        if (le16(header.data() + at + 2 * i) != i + 1)
            return false;
    return true;
}

} // namespace

bool hasFieldNames(FileType type)
{
    switch (type) {
    case FileType::KeyedData:
    case FileType::UnkeyedData:
    case FileType::SingleIndexData:
    case FileType::SingleIndexDataMaintained:
    case FileType::NamedIndexData:
    case FileType::NamedIndexDataMaintained: return true;
    default: return false;
    }
}

int fieldInfoOffset(FileType type, int version)
{
    // For example, a version-4 .db gives 0x58, a version-0x0C keyed .db gives 0x78, and an index
    // tree file gives 0x58 at any version.
    return hasFieldNames(type) && version >= kFirstNewVersion ? 0x78 : 0x58;
}

int tableNameLength(int version)
{
    // This length includes the NUL padding: at version 0x0C and above a name gets 261 bytes, below
    // it 79.
    return version >= kVersion7 ? 261 : 79;
}

int sortOrderCode(const std::string& sortOrder)
{
    for (const auto& s : kSortOrders)
        if (sameName(s.id, sortOrder))
            return s.code;
    throw std::invalid_argument("unknown sort order \"" + sortOrder + "\"");
}

void requireFileType(std::string_view bytes, std::initializer_list<FileType> allowed, const std::string& what,
                     const char* kind)
{
    // Only the type byte at 0x04 is needed, so any input of five bytes or more reaches the type
    // check.
    if (bytes.size() <= kFileType)
        throw FormatError(what + ": the file is too short for a header (" + std::to_string(bytes.size()) + " bytes)");
    const auto type = static_cast<FileType>(bytes[kFileType]);
    if (std::find(allowed.begin(), allowed.end(), type) == allowed.end())
        throw FormatError(what + ": the file is not " + kind + " (file type " +
                          std::to_string(static_cast<unsigned char>(bytes[kFileType])) + ")");
}

Header parseHeader(std::string_view bytes, const std::string& what)
{
    Cursor c(bytes, 0, what);
    if (bytes.size() < 0x58)
        c.fail("the file is too short for a header (" + std::to_string(bytes.size()) + " bytes)");
    const char* p = bytes.data();
    Header h;
    const int type = static_cast<unsigned char>(p[kFileType]);
    // Type bytes above 8, the last FileType, are rejected before the cast.
    if (type > static_cast<int>(FileType::NamedIndexDataMaintained))
        c.fail("unknown file type " + std::to_string(type));
    h.fileType = static_cast<FileType>(type);
    h.version = static_cast<unsigned char>(p[kVersion]);
    // Only versions 3 through 0x0C are accepted.
    if (h.version < 3 || h.version > kVersion7)
        c.fail("unknown file version " + std::to_string(h.version));
    h.recordSize = le16(p + kRecordSize);
    h.headerSize = le16(p + kHeaderSize);
    const int blockK = static_cast<unsigned char>(p[kBlockSizeK]);
    if (blockK < 1 || blockK > 32)
        c.fail("impossible block size code " + std::to_string(blockK));
    h.blockSize = blockK * 1024;
    // A record must leave 6 bytes of its block free. For example, a block-size code of 2 gives
    // 2048-byte blocks and allows record sizes up to 2042.
    if (h.recordSize < 1 || h.recordSize > h.blockSize - 6)
        c.fail("record size " + std::to_string(h.recordSize) + " does not fit a block of " +
               std::to_string(h.blockSize) + " bytes");
    if (h.headerSize < 0x58)
        c.fail("header size " + std::to_string(h.headerSize) + " is too small");
    if (bytes.size() < static_cast<std::size_t>(h.headerSize))
        c.fail("the file ends inside its " + std::to_string(h.headerSize) + "-byte header");
    h.numRecords = le32(p + kNumRecords);
    h.fileBlocks = le16(p + kFileBlocks);
    h.firstBlock = le16(p + kFirstBlock);
    h.lastBlock = le16(p + kLastBlock);
    h.firstFreeBlock = le16(p + kFirstFreeBlock);
    // If the header claims more blocks in use than the file has, the free count is clamped to 0
    // instead of going negative.
    h.freeBlocks = std::max(0, h.fileBlocks - le16(p + kBlocksInUse));
    h.indexFieldNumber = static_cast<unsigned char>(p[kIndexFieldNumber]);
    h.rootBlock = le16(p + kRootBlock);
    h.levels = static_cast<unsigned char>(p[kLevels]);
    // The counts are read as signed 16-bit values, so stored values of 0x8000 and above turn
    // negative and fail the range checks below.
    const int numFields = static_cast<std::int16_t>(le16(p + kNumFields));
    h.keyFields = static_cast<std::int16_t>(le16(p + kKeyFields));
    if (numFields < 1 || numFields > 255)
        c.fail("impossible field count " + std::to_string(numFields));
    if (h.keyFields < 0 || h.keyFields > numFields)
        c.fail("key field count " + std::to_string(h.keyFields) + " does not fit " + std::to_string(numFields) +
               " fields");
    h.sortOrderCode = static_cast<unsigned char>(p[kSortOrder]);
    h.autoIncrement = le32(p + kAutoInc);
    h.direction = static_cast<unsigned char>(p[kDirection]);
    const bool newLayout = fieldInfoOffset(h.fileType, h.version) == 0x78;
    if (newLayout) {
        if (h.headerSize < 0x78)
            c.fail("header size " + std::to_string(h.headerSize) + " is too small");
        h.codepage = le16(p + kCodepage);
        h.encryptionKey = le32(p + kEncryption2);
    } else {
        h.codepage = 437;  // tables before 4.0 are DOS tables and do not say
        h.encryptionKey = le32(p + kEncryption1);
    }
    // This applies only to new-layout .db files whose second key field is zero. A nonzero value in
    // the first field other than the not-here marker is then taken as the key. In old-layout files
    // the key already came from that field, so nothing changes.
    if (h.encryptionKey == 0 && (h.fileType == FileType::KeyedData || h.fileType == FileType::UnkeyedData))
        if (le32(p + kEncryption1) != 0 && le32(p + kEncryption1) != kNotEncryptedHere)
            h.encryptionKey = le32(p + kEncryption1);

    // The cursor is limited to headerSize bytes, so no parse step can read into the blocks that
    // follow the header.
    const std::string_view header = bytes.substr(0, h.headerSize);
    Cursor in(header, fieldInfoOffset(h.fileType, h.version), what);
    // Each field takes two bytes: its type, then its size.
    const auto info = in.take(2 * numFields, "the field list");
    for (int i = 0; i < numFields; ++i)
        h.fields.push_back(fieldFromDisk(static_cast<unsigned char>(info[2 * i]),
                                         static_cast<unsigned char>(info[2 * i + 1]), i, in));
    int total = 0;
    for (const auto& f : h.fields)
        total += f.storageSize();
    // Index files store 6 more bytes per record than their fields take. For example, key fields
    // totalling 10 bytes need a record size of 16.
    const int expected = total + (hasFieldNames(h.fileType) ? 0 : 6);
    if (expected != h.recordSize)
        c.fail("the fields take " + std::to_string(expected) + " bytes but the header says records have " +
               std::to_string(h.recordSize));
    // The pointer slots hold nothing useful on disk and are only skipped.
    in.take(4, "the table name pointer");
    if (hasFieldNames(h.fileType))
        in.take(4 * numFields, "the field name pointers");
    const auto name = in.take(tableNameLength(h.version), "the table name");
    // The name is cut at its first NUL. If there is none, all the bytes are kept.
    h.tableName = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
    // Files without field names end after the table name, and usedBytes records where that is.
    if (!hasFieldNames(h.fileType)) {
        h.usedBytes = static_cast<int>(in.at());
        return h;
    }
    // Field names of a code page not supported here are decoded as 1252.
    const int cp = isSupportedCodePage(h.codepage) ? h.codepage : 1252;
    for (auto& f : h.fields) {
        const std::string raw = in.cString("the field names");
        if (raw.empty())
            in.fail("a field name is empty");
        f.name = toUtf8(raw, cp);
    }
    // A protected table may keep password data (cryptInfo: a byte per field, or 256 bytes with auxiliary
    // passwords) between the names and the field numbers; the engine-written samples do not. It stays in
    // the header bytes that a working copy keeps.
    const int auxPasswords = static_cast<unsigned char>(p[kAuxPasswords]);
    // This runs only for .db files. It tries skipping a byte per field, then 256 bytes, and takes
    // a skip only when the numbers 1..n are not at the cursor but are right after it. For example,
    // with 3 fields and numbers found 3 bytes on, 3 bytes are skipped.
    if (h.fileType == FileType::KeyedData || h.fileType == FileType::UnkeyedData)
        for (int cryptInfo : {numFields, auxPasswords > 0 ? 256 : 0})
            if (cryptInfo > 0 && !fieldNumbersFollow(header, in.at(), numFields) &&
                fieldNumbersFollow(header, in.at() + cryptInfo, numFields)) {
                in.take(cryptInfo, "the password data");
                break;
            }
    const auto numbers = in.take(2 * numFields, "the field numbers");
    for (int i = 0; i < numFields; ++i)
        h.fieldNumbers.push_back(le16(numbers.data() + 2 * i));
    h.sortOrder = in.cString("the sort order");
    // An index label is read only for index data files, and only if bytes remain after the sort
    // order.
    if (h.fileType != FileType::KeyedData && h.fileType != FileType::UnkeyedData && !in.atEnd()) {
        h.indexName = toUtf8(in.cString("the index name"), cp);
        if (!in.atEnd()) {
            const int flags = static_cast<unsigned char>(in.take(1, "the index flags")[0]);
            // Without the marker bit the byte is padding, and indexFlags keeps its -1.
            if (flags & kIndexFlagsMarker)
                h.indexFlags = flags & ~kIndexFlagsMarker;
        }
    }
    h.usedBytes = static_cast<int>(in.at());
    return h;
}

int requiredHeaderSize(const Header& h)
{
    // 0xF800 leaves room for buildHeader to write every definition; the used-bytes field it writes
    // gives the real need.
    Header probe = h;
    probe.headerSize = 0xF800;
    int used = encoding::le16(buildHeader(probe).data() + kUsedBytes);
    if (h.encryptionKey != 0 && hasFieldNames(h.fileType))
        used += static_cast<int>(h.fields.size());
    // The result rounds up to a multiple of 2048. For example, 1900 used bytes give 2048 and 2049
    // give 4096.
    return (used + 2047) / 2048 * 2048;
}

int requiredHeaderSize(const TableSchema& schema)
{
    Header h;
    // A schema with any key fields gets a keyed .db header, otherwise an unkeyed one.
    h.fileType = schema.keyFieldCount > 0 ? FileType::KeyedData : FileType::UnkeyedData;
    h.version = schema.version;
    h.fields = schema.fields;
    h.keyFields = schema.keyFieldCount;
    h.sortOrder = schema.sortOrder;
    h.codepage = schema.codepage;
    h.encryptionKey = schema.encryptionKey;
    return requiredHeaderSize(h);
}

std::string buildHeader(const Header& h)
{
    // The recursion ends because requiredHeaderSize builds with a nonzero probe size and the
    // result passed back is nonzero.
    if (h.headerSize == 0) {
        Header sized = h;
        sized.headerSize = requiredHeaderSize(h);
        return buildHeader(sized);
    }
    // The buffer starts zero-filled, so every byte not written below stays zero.
    std::string out(h.headerSize, '\0');
    char* p = out.data();
    const bool data = hasFieldNames(h.fileType);
    const int n = static_cast<int>(h.fields.size());
    putLe16(p + kRecordSize, h.recordSize);
    putLe16(p + kHeaderSize, h.headerSize);
    p[kFileType] = static_cast<char>(h.fileType);
    p[kBlockSizeK] = static_cast<char>(h.blockSize / 1024);
    // The version byte is still zero at this point, so patchHeaderCounts skips the code page; the
    // new-layout branch below writes it.
    patchHeaderCounts(out, h);
    putLe16(p + kChangeCount, 1);
    p[kIndexFieldNumber] = static_cast<char>(h.indexFieldNumber);
    putLe16(p + kRootBlock, h.rootBlock);
    p[kLevels] = static_cast<char>(h.levels);
    putLe16(p + kNumFields, n);
    putLe16(p + kKeyFields, h.keyFields);
    const bool newLayout = fieldInfoOffset(h.fileType, h.version) == 0x78;
    // New-layout data files get the marker here. setHeaderKey must come after this line, because
    // old-layout files keep the key in this same field.
    putLe32(p + kEncryption1, newLayout && data ? kNotEncryptedHere : 0);
    p[kSortOrder] = static_cast<char>(h.sortOrderCode);
    p[kVersion] = static_cast<char>(h.version);
    setHeaderKey(out, h.encryptionKey);
    if (data) {
        p[kMagic3E] = 0x1F;
        p[kMagic3E + 1] = 0x0F;
        p[kFlag56] = 0x20;
    }
    p[kDirection] = static_cast<char>(h.direction);
    if (newLayout) {
        // For example, version 0x0C is written as 0x010C.
        putLe16(p + kFileVersion1, 0x0100 | h.version);
        putLe16(p + kFileVersion2, 0x0100 | h.version);
        putLe16(p + kHiFieldId, n + 1);
        putLe16(p + kCodepage, h.codepage);
        p[kFlags6C] = 1;
        p[kFlags6C + 1] = 1;
        putLe16(p + kChangeCount4, 1);
    }

    std::string tail;
    for (const auto& f : h.fields) {
        tail += static_cast<char>(f.type);
        tail += static_cast<char>(diskFieldSize(f));
    }
    tail.append(4, '\0');  // table name pointer, only meaningful in memory
    if (data)
        tail.append(4 * n, '\0');
    // The name is cut to one byte less than its slot and padded with NULs, so at least one NUL
    // always ends it.
    std::string name = h.tableName.substr(0, tableNameLength(h.version) - 1);
    name.resize(tableNameLength(h.version), '\0');
    tail += name;
    if (data) {
        for (const auto& f : h.fields) {
            tail += fromUtf8(f.name, h.codepage);
            tail += '\0';
        }
        for (int i = 0; i < n; ++i) {
            char num[2];
            // Entries missing from fieldNumbers default to the field's position, counted from 1.
            putLe16(num, i < static_cast<int>(h.fieldNumbers.size()) ? h.fieldNumbers[i] : i + 1);
            tail.append(num, 2);
        }
        tail += h.sortOrder;
        tail += '\0';
        if (h.fileType != FileType::KeyedData && h.fileType != FileType::UnkeyedData) {
            tail += fromUtf8(h.indexName, h.codepage);
            tail += '\0';
            // An indexFlags of -1 writes no byte. Otherwise the marker bit is set so parseHeader
            // can tell the byte from padding.
            if (h.indexFlags >= 0)
                tail += static_cast<char>(kIndexFlagsMarker | h.indexFlags);
        }
    }
    const int start = fieldInfoOffset(h.fileType, h.version);
    const int used = start + static_cast<int>(tail.size());
    // A header too small for its definitions throws instead of being cut short.
    if (used > h.headerSize)
        throw std::invalid_argument("a header of " + std::to_string(h.headerSize) + " bytes cannot hold " +
                                    std::to_string(used) + " bytes of field definitions");
    std::memcpy(p + start, tail.data(), tail.size());
    // requiredHeaderSize reads this value back from its probe build.
    putLe16(p + kUsedBytes, used);
    return out;
}

void patchHeaderCounts(std::string& bytes, const Header& h)
{
    char* p = bytes.data();
    p[kBlockSizeK] = static_cast<char>(h.blockSize / 1024);
    putLe32(p + kNumRecords, h.numRecords);
    // Blocks in use are the file's blocks less the free ones, clamped at 0; the block count is
    // also written as the maximum.
    putLe16(p + kBlocksInUse, std::max(0, h.fileBlocks - h.freeBlocks));
    putLe16(p + kFileBlocks, h.fileBlocks);
    putLe16(p + kFirstBlock, h.firstBlock);
    putLe16(p + kLastBlock, h.lastBlock);
    putLe16(p + kMaxBlocks, h.fileBlocks);
    p[kModified1] = 0;
    p[kModified2] = 0;
    p[kIndexUpdate] = 0;
    putLe16(p + kFirstFreeBlock, h.firstFreeBlock);
    putLe32(p + kAutoInc, h.autoIncrement);
    // The layout comes from the type and version bytes already in `bytes`, not from `h`.
    if (fieldInfoOffset(static_cast<FileType>(p[kFileType]), static_cast<unsigned char>(p[kVersion])) == 0x78)
        putLe16(p + kCodepage, h.codepage);
}

void setPackedBlocks(Header& h, int blocks)
{
    h.fileBlocks = blocks;
    // An empty file gets 0 for both chain ends; otherwise block 1 through `blocks`.
    h.firstBlock = blocks > 0 ? 1 : 0;
    h.lastBlock = blocks;
    h.firstFreeBlock = 0;
    h.freeBlocks = 0;
}

std::string readHeaderBytes(InputFile& file, const std::string& what)
{
    // The first read takes at most 0x78 bytes, only to learn headerSize.
    std::string start(std::min<std::uint64_t>(file.size(), 0x78), '\0');
    start.resize(file.readAt(0, start.size(), start.data()));
    if (start.size() < 0x58)
        throw FormatError(what + ": the file is too short for a header (" + std::to_string(start.size()) + " bytes)");
    const int headerSize = le16(start.data() + kHeaderSize);
    // The second read takes at least 0x78 bytes even when headerSize claims fewer, capped at the
    // file's size. A file shorter than its stated header comes back short, and parseHeader then
    // rejects it.
    std::string bytes(std::min<std::uint64_t>(file.size(), std::max(headerSize, 0x78)), '\0');
    bytes.resize(file.readAt(0, bytes.size(), bytes.data()));
    return bytes;
}

void patchHeaderChain(std::string& bytes, const Header& h)
{
    char* p = bytes.data();
    // Only the record count and the chain's ends change here; the block counts and the free list
    // keep their bytes.
    putLe32(p + kNumRecords, h.numRecords);
    putLe16(p + kFirstBlock, h.firstBlock);
    putLe16(p + kLastBlock, h.lastBlock);
}

void patchHeaderTree(std::string& bytes, const Header& h)
{
    char* p = bytes.data();
    putLe16(p + kRootBlock, h.rootBlock);
    p[kLevels] = static_cast<char>(h.levels);
}

void setHeaderKey(std::string& bytes, std::uint32_t key)
{
    char* p = bytes.data();
    const auto type = static_cast<FileType>(p[kFileType]);
    // The field is chosen from the type and version bytes already present, so they must be written
    // before this call.
    if (fieldInfoOffset(type, static_cast<unsigned char>(p[kVersion])) == 0x78)
        putLe32(p + kEncryption2, key);
    else
        putLe32(p + kEncryption1, key);
}

} // namespace paradox
