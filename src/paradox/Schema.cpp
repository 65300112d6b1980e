/*
 * Maps each field type to its letter and fixed size, and adds up storage sizes in field order to
 * get record size, key size and field offsets. Finds fields and indexes by name without regard to
 * case, picks a block size for new tables, and checks a definition against the format's rules.
 * validateSchema checks the fields, the key and each index (through validateIndex), then the block
 * size. Only after that does it check the record size against the block, so storageSize runs on
 * sizes already held in range. Every failure throws std::invalid_argument naming the broken rule.
 */
#include "Schema.h"

#include "CodePage.h"
#include "DataBlocks.h"
#include "Encoding.h"
#include "NoCase.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace paradox {
namespace {

// One row per FieldType; info and typeFromLetter scan the rows in order.
struct TypeInfo {
    FieldType type;
    char letter;
    int fixedSize;  // 0: the field's own size decides
};

// Each letter appears once, so typeFromLetter's first match is its only match. fixedSize is 0 for
// Alpha, Bytes and the blob types, whose size comes from the field.
constexpr TypeInfo kTypes[] = {
    {FieldType::Alpha, 'A', 0},    {FieldType::Date, 'D', 4},     {FieldType::Short, 'S', 2},
    {FieldType::Long, 'I', 4},     {FieldType::Currency, '$', 8}, {FieldType::Number, 'N', 8},
    {FieldType::Logical, 'L', 1},  {FieldType::Memo, 'M', 0},     {FieldType::Blob, 'B', 0},
    {FieldType::FmtMemo, 'F', 0},  {FieldType::Ole, 'O', 0},      {FieldType::Graphic, 'G', 0},
    {FieldType::Time, 'T', 4},     {FieldType::Timestamp, '@', 8}, {FieldType::AutoInc, '+', 4},
    {FieldType::Bcd, '#', 17},     {FieldType::Bytes, 'Y', 0},
};

// Throws for a FieldType value that matches no row, such as one cast from an unknown byte.
const TypeInfo& info(FieldType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return t;
    throw std::invalid_argument("unknown field type " + std::to_string(static_cast<int>(type)));
}

constexpr std::size_t kMaxFields = 255;

} // namespace

char typeLetter(FieldType type)
{
    return info(type).letter;
}

std::optional<FieldType> typeFromLetter(char letter)
{
    // Upper-casing lets 'a' find Alpha; the symbol letters '$', '@', '+' and '#' pass through
    // unchanged.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& t : kTypes)
        if (t.letter == upper)
            return t.type;
    return std::nullopt;
}

bool isBlobType(FieldType type)
{
    return type == FieldType::Memo || type == FieldType::Blob || type == FieldType::FmtMemo ||
           type == FieldType::Ole || type == FieldType::Graphic;
}

bool isTextType(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FmtMemo;
}

int FieldDef::storageSize() const
{
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Bytes: return size;
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::FmtMemo:
    case FieldType::Ole:
    // The bytes kept in the record plus the 10-byte pointer: a Memo field of size 40 takes 50
    // bytes.
    case FieldType::Graphic: return size + kBlobPointerSize;
    case FieldType::Logical: return 1;
    case FieldType::Short: return 2;
    case FieldType::Date:
    case FieldType::Long:
    case FieldType::Time:
    case FieldType::AutoInc: return 4;
    case FieldType::Currency:
    case FieldType::Number:
    case FieldType::Timestamp: return 8;
    case FieldType::Bcd: return 17;
    }
    // Reached only for a value outside the enumeration, for which info throws.
    return info(type).fixedSize;  // not a known type: reports it
}

int TableSchema::recordSize() const
{
    int total = 0;
    for (const auto& f : fields)
        total += f.storageSize();
    return total;
}

int TableSchema::keyBytes() const
{
    int total = 0;
    // Stops at the field count, so an unchecked keyFieldCount larger than the field list cannot
    // index past it.
    for (int k = 0; k < keyFieldCount && k < static_cast<int>(fields.size()); ++k)
        total += fields[static_cast<std::size_t>(k)].storageSize();
    return total;
}

// Each offset is the sum of the sizes before it: fields A10, S and $ give offsets 0, 10 and 12, in
// a 20-byte record.
std::vector<int> TableSchema::fieldOffsets() const
{
    std::vector<int> offsets;
    offsets.reserve(fields.size());
    int at = 0;
    for (const auto& f : fields) {
        offsets.push_back(at);
        at += f.storageSize();
    }
    return offsets;
}

std::optional<int> TableSchema::fieldIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, name))
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> TableSchema::indexPosition(const std::string& name) const
{
    for (std::size_t i = 0; i < indexes.size(); ++i)
        if (sameName(indexes[i].name, name))
            return static_cast<int>(i);
    return std::nullopt;
}

int TableSchema::blobFieldCount() const
{
    return static_cast<int>(std::count_if(fields.begin(), fields.end(), [](const FieldDef& f) { return isBlobType(f.type); }));
}

// The loop takes the first size with room for three records after the 6-byte header. A 700-byte
// record gets 4096, since 2042 / 700 = 2 but 4090 / 700 = 5. An 11000-byte record fits three in no
// size, so it falls to the single-record test and gets 32768. A record of 40000 bytes throws.
int chooseBlockSize(int recordSize)
{
    if (recordSize <= 0)
        throw std::invalid_argument("a record needs at least one byte");
    constexpr int kBlockHeader = 6;
    for (int kib : {2, 4, 8, 16, 32})
        if ((kib * 1024 - kBlockHeader) / recordSize >= 3)
            return kib * 1024;
    if (32 * 1024 - kBlockHeader >= recordSize)
        return 32 * 1024;
    throw std::invalid_argument("a record of " + std::to_string(recordSize) + " bytes does not fit in a 32 KiB block");
}

void validateIndex(const TableSchema& s, const IndexDef& index)
{
    const auto bad = [](const std::string& message) { throw std::invalid_argument(message); };
    if (index.name.empty())
        bad("an index needs a name");
    // Secondary indexes exist only on a keyed table.
    if (s.keyFieldCount == 0)
        bad("the index '" + index.name + "' needs a primary key, which the table lacks");
    if (index.fields.empty())
        bad("the index '" + index.name + "' names no field");
    // Each indexed position must name a field of the table, and that field must not be a blob.
    for (int f : index.fields)
        if (f < 0 || f >= static_cast<int>(s.fields.size()) || isBlobType(s.fields[static_cast<std::size_t>(f)].type))
            bad("the index '" + index.name + "' names a field that cannot be indexed");
}

void validateSchema(const TableSchema& s)
{
    const auto bad = [](const std::string& message) { throw std::invalid_argument(message); };
    if (s.fields.empty() || s.fields.size() > kMaxFields)
        bad("a table needs 1 to 255 fields, not " + std::to_string(s.fields.size()));
    if (!isSupportedCodePage(s.codepage))
        bad("code page " + std::to_string(s.codepage) + " is not supported");
    std::set<std::string> names;
    for (const auto& f : s.fields) {
        // all_of is true on an empty range, so an empty name is refused along with one made only
        // of spaces.
        if (std::all_of(f.name.begin(), f.name.end(), [](unsigned char c) { return std::isspace(c); }))
            bad("a field has no name");
        if (f.name.find('\0') != std::string::npos)
            bad("field name '" + f.name + "' holds a NUL character");
        // Names are stored upper-cased, so "Name" and "NAME" collide.
        if (!names.insert(upperName(f.name)).second)
            bad("the field name '" + f.name + "' appears twice");
        const bool sized = f.type == FieldType::Alpha || f.type == FieldType::Bytes;
        if (sized && (f.size < 1 || f.size > 255))
            bad("field '" + f.name + "' has the size " + std::to_string(f.size) + " (1 to 255 allowed)");
        // Memo and FmtMemo must keep at least one byte in the record; Blob, Ole and Graphic may
        // keep none. Every blob type keeps at most 240.
        if (isBlobType(f.type) && (f.size < (f.type == FieldType::Memo || f.type == FieldType::FmtMemo ? 1 : 0) ||
                                   f.size > 240))
            bad("blob field '" + f.name + "' keeps " + std::to_string(f.size) + " bytes in the record (0 to 240 allowed)");
        if (f.type == FieldType::Bcd && (f.size < 0 || f.size > encoding::kBcdDigits))
            bad("BCD field '" + f.name + "' has " + std::to_string(f.size) + " decimals");
    }
    if (s.keyFieldCount < 0 || s.keyFieldCount > static_cast<int>(s.fields.size()))
        bad("the key has " + std::to_string(s.keyFieldCount) + " fields");
    // The key is the leading keyFieldCount fields, so only those are checked for blobs.
    for (int k = 0; k < s.keyFieldCount; ++k)
        if (isBlobType(s.fields[static_cast<std::size_t>(k)].type))
            bad("the blob field '" + s.fields[static_cast<std::size_t>(k)].name + "' cannot be part of the key");
    std::set<std::string> indexNames;
    for (const auto& index : s.indexes) {
        validateIndex(s, index);
        if (!indexNames.insert(upperName(index.name)).second)
            bad("the index name '" + index.name + "' appears twice");
    }
    // Accepted sizes are 1024, 2048, …, 32768.
    if (s.blockSize < 1024 || s.blockSize > 32 * 1024 || s.blockSize % 1024 != 0)
        bad("block size " + std::to_string(s.blockSize) + " is not 1 to 32 KiB");
    // At least one record must fit in a block after its header.
    if (s.recordSize() > s.blockSize - kBlockHeaderSize)
        bad("records of " + std::to_string(s.recordSize()) + " bytes do not fit blocks of " + std::to_string(s.blockSize));
}

} // namespace paradox
