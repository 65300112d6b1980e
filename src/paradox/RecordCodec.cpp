/*
 * Converts a table's records between their stored bytes and Values, and orders records by chosen
 * fields. A Row pairs the fixed-size record bytes with one string per blob-type field, kept in
 * field order. Each field sits at the sum of the storage sizes of the fields before it.
 * RecordCodec works these offsets and blob slots out once per schema. The free functions at the
 * end compute them again on every call. Text is stored in the schema's code page and decoded to
 * UTF-8. Orders other than byte order, and orders that ignore case, use that code page's tables.
 */
#include "RecordCodec.h"

#include "BlobPointer.h"
#include "CodePage.h"
#include "Encoding.h"
#include "NoCase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace paradox {
namespace {

using namespace encoding;

// Where one field lives: its byte offset in the record and, for blob types, its index among the
// row's blob strings.
struct Slot {
    int offset;
    int blob;  // index into Row::blobs, or -1
};

// Walks the fields before `field`, so each call costs O(field). Example: with fields Alpha, Memo,
// Short and Blob, field 3 gets blob index 1, because one blob field comes before it.
Slot locate(const TableSchema& schema, int field)
{
    if (field < 0 || field >= static_cast<int>(schema.fields.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table's " +
                                std::to_string(schema.fields.size()) + " fields");
    Slot s{0, -1};
    int blobs = 0;
    for (int i = 0; i < field; ++i) {
        s.offset += schema.fields[i].storageSize();
        blobs += isBlobType(schema.fields[i].type) ? 1 : 0;
    }
    if (isBlobType(schema.fields[field].type))
        s.blob = blobs;
    return s;
}

// Checks only that the record reaches the end of this one field, not that it is a whole record.
void checkRecord(const TableSchema& schema, const Row& row, const Slot& slot, int field)
{
    if (static_cast<int>(row.record.size()) < slot.offset + schema.fields[field].storageSize())
        throw std::invalid_argument("row of " + std::to_string(row.record.size()) +
                                    " bytes is too short for field '" + schema.fields[field].name + "'");
}

// Indexes the names by the Value's kind, so the array follows the order of Value::Kind.
[[noreturn]] void mismatch(const FieldDef& f, const Value& v)
{
    static const char* const kinds[] = {"NULL", "text", "integer", "floating point", "logical", "bytes"};
    throw std::invalid_argument(std::string("cannot store a ") + kinds[static_cast<int>(v.kind())] +
                                " value in " + typeLetter(f.type) + " field '" + f.name + "'");
}

// Boolean and Bytes values are refused outright. Every other kind goes through asInteger and must
// then fall inside [lowest, highest].
std::int64_t integerFor(const FieldDef& f, const Value& v, std::int64_t lowest, std::int64_t highest)
{
    if (v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Bytes)
        mismatch(f, v);
    const std::int64_t n = v.asInteger();
    if (n < lowest || n > highest)
        throw std::invalid_argument("value " + std::to_string(n) + " is out of range for " + typeLetter(f.type) +
                                    " field '" + f.name + "'");
    return n;
}

// Only NaN is refused here. Infinities pass through to the record.
double doubleFor(const FieldDef& f, const Value& v)
{
    if (v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Bytes)
        mismatch(f, v);
    const double d = v.asDouble();
    if (std::isnan(d))
        throw std::invalid_argument("NaN cannot be stored in field '" + f.name + "'");
    return d;
}

// Bytes of a text or bytes value as they go to disk: UTF-8 text in the table's code page.
std::string diskBytes(const TableSchema& schema, const FieldDef& f, const Value& v)
{
    // Bytes values go out unchanged. Text is converted to the code page only for text-type fields;
    // any other field gets its UTF-8 bytes as they are. Other kinds are accepted only by text
    // fields, through asText.
    switch (v.kind()) {
    case Value::Kind::Bytes: return v.rawBytes();
    case Value::Kind::Text: return isTextType(f.type) ? fromUtf8(v.rawBytes(), schema.codepage) : v.rawBytes();
    default:
        if (!isTextType(f.type))
            mismatch(f, v);
        return fromUtf8(v.asText(), schema.codepage);
    }
}

// An alpha field's text: its bytes up to the NUL that ends a shorter value.
std::string_view alphaBytes(const FieldDef& f, const char* p)
{
    // With no NUL, the whole f.size bytes are the text: a value of full width has no terminator.
    return {p, static_cast<std::size_t>(std::find(p, p + f.size, '\0') - p)};
}

// Reads one field at p. For blob types it reads the row's blob string at index `blob` instead of
// the record bytes.
Value decode(const TableSchema& schema, const FieldDef& f, const char* p, const Row& row, int blob)
{
    switch (f.type) {
    case FieldType::Alpha: {
        const std::string_view text = alphaBytes(f, p);
        // An empty alpha reads as NULL, so an empty string and NULL cannot be told apart.
        if (text.empty())
            return {};
        return Value::text(toUtf8(text, schema.codepage));
    }
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: {
        const int size = f.storageSize();
        // All-zero bytes are the stored NULL of these types.
        return allZero(p, size) ? Value() : Value::integer(getInteger(p, size));
    }
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Timestamp: return allZero(p, 8) ? Value() : Value::real(getDouble(p));
    case FieldType::Logical: {
        const auto b = static_cast<unsigned char>(*p);
        // 0 is NULL and 0x80 is false. Any other byte reads as true.
        return b == 0 ? Value() : Value::boolean(b != 0x80);
    }
    // Goes through the field's decimal text, then strtod.
    case FieldType::Bcd: return isBcdNull(p) ? Value() : Value::real(std::strtod(getBcdText(p).c_str(), nullptr));
    case FieldType::Bytes: return allZero(p, f.size) ? Value() : Value::bytes(std::string(p, f.size));
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic: {
        // A blob slot that is missing or empty reads as NULL.
        if (blob >= static_cast<int>(row.blobs.size()) || row.blobs[blob].empty())
            return {};
        const std::string& raw = row.blobs[blob];
        return isTextType(f.type) ? Value::text(toUtf8(raw, schema.codepage)) : Value::bytes(raw);
    }
    }
    return {};
}

void encode(const TableSchema& schema, const FieldDef& f, char* p, Row& row, int blob, const Value& v)
{
    const int size = f.storageSize();
    // NULL is all zeros, except for BCD, which has its own NULL pattern. A blob field also empties
    // its slot.
    if (v.isNull()) {
        if (f.type == FieldType::Bcd)
            putBcdNull(p, f.size);
        else
            std::memset(p, 0, size);
        if (blob >= 0 && blob < static_cast<int>(row.blobs.size()))
            row.blobs[blob].clear();
        return;
    }
    switch (f.type) {
    case FieldType::Alpha: {
        const std::string bytes = diskBytes(schema, f, v);
        // The text stops at its first NUL and at f.size bytes. npos from find loses to the other
        // two. Example: "AB\0C" in a 10-byte field stores "AB" and eight zeros.
        const auto len = std::min<std::size_t>(std::min<std::size_t>(bytes.size(), f.size), bytes.find('\0'));
        std::memset(p, 0, size);
        std::memcpy(p, bytes.data(), len);
        return;
    }
    // Both ranges leave out the lowest value of their width.
    case FieldType::Short: putInteger(p, 2, integerFor(f, v, -32767, 32767)); return;
    case FieldType::Long:
    case FieldType::AutoInc:
    case FieldType::Date:
    case FieldType::Time: putInteger(p, 4, integerFor(f, v, -2147483647, 2147483647)); return;
    case FieldType::Number:
    case FieldType::Currency:
    case FieldType::Timestamp: putDouble(p, doubleFor(f, v)); return;
    case FieldType::Logical:
        // Text and integer values reach asBool. Bytes and doubles do not.
        if (v.kind() == Value::Kind::Bytes || v.kind() == Value::Kind::Double)
            mismatch(f, v);
        *p = static_cast<char>(v.asBool() ? 0x81 : 0x80);
        return;
    case FieldType::Bcd:
        if (v.kind() == Value::Kind::Boolean || v.kind() == Value::Kind::Bytes)
            mismatch(f, v);
        if (v.kind() == Value::Kind::Double) {
            const double d = doubleFor(f, v);
            // The largest finite double prints as 309 whole digits, a point and at most 32
            // decimals. That fits in 400 bytes.
            char text[400];
            // Prints with f.size digits after the point, capped at 32.
            std::snprintf(text, sizeof text, "%.*f", std::min(f.size, 32), d);
            putBcd(p, f.size, text);
        } else {
            putBcd(p, f.size, v.asText());
        }
        return;
    case FieldType::Bytes: {
        // Text is stored as its UTF-8 bytes, not converted. Anything longer than f.size is cut
        // off.
        if (v.kind() != Value::Kind::Bytes && v.kind() != Value::Kind::Text)
            mismatch(f, v);
        const std::string& raw = v.rawBytes();
        std::memset(p, 0, size);
        std::memcpy(p, raw.data(), std::min<std::size_t>(raw.size(), f.size));
        return;
    }
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic: {
        // Text fields take any kind diskBytes accepts. Other blob fields take only Bytes or Text.
        if (!isTextType(f.type) && v.kind() != Value::Kind::Bytes && v.kind() != Value::Kind::Text)
            mismatch(f, v);
        std::string bytes = diskBytes(schema, f, v);
        if (bytes.size() > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument("value too large for field '" + f.name + "'");
        // The record keeps the leading bytes and the length; the writer fills in where the rest lives.
        std::memset(p, 0, size);
        std::memcpy(p, bytes.data(), std::min<std::size_t>(bytes.size(), f.size));
        // The pointer follows the f.size leading bytes. Only the length is known here, so the
        // other two parts are written as 0.
        BlobPointer{0, static_cast<std::uint32_t>(bytes.size()), 0}.write(p + f.size);
        // The blob list grows to reach this slot, so a row built with fewer slots still takes the
        // value.
        if (row.blobs.size() <= static_cast<std::size_t>(blob))
            row.blobs.resize(blob + 1);
        row.blobs[blob] = std::move(bytes);
        return;
    }
    }
}

int compareBytes(const unsigned char* a, const unsigned char* b, int n)
{
    // Folds memcmp's result to -1, 0 or 1, matching the other comparisons.
    const int c = std::memcmp(a, b, n);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compareAlpha(const TableSchema& schema, bool byteOrder, const unsigned char* a, const unsigned char* b, int n,
                 bool caseInsensitive)
{
    // Byte order with case counted is a plain memcmp. Every other combination needs the code
    // page's tables.
    if (byteOrder && !caseInsensitive)
        return compareBytes(a, b, n);
    // Bytes alike weigh alike and fold alike: both passes start where the two first differ. Keys that
    // sit side by side in a table share most of their bytes, and a look-up compares with such neighbours.
    const int from = static_cast<int>(std::mismatch(a, a + n, b).first - a);
    if (from == n)
        return 0;
    const unsigned char* upper = upperCaseTable(schema.codepage);
    // The weight pass decides first. The byte pass below then decides only between texts whose
    // weights are equal throughout.
    if (!byteOrder) {
        // Dictionary orders: base letters first, then case and accents by byte.
        const std::uint16_t* weight = dictionaryWeights(schema.codepage);
        for (int i = from; i < n; ++i)
            if (weight[a[i]] != weight[b[i]])
                return weight[a[i]] < weight[b[i]] ? -1 : 1;
    }
    // With case ignored, both bytes go through the upper-case table. Texts that differ only in
    // case then compare equal.
    for (int i = from; i < n; ++i) {
        const unsigned char x = caseInsensitive ? upper[a[i]] : a[i];
        const unsigned char y = caseInsensitive ? upper[b[i]] : b[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// A field kept in the record, compared on its stored bytes.
int compareStored(const TableSchema& schema, bool byteOrder, const FieldDef& f, const unsigned char* x,
                  const unsigned char* y, bool caseInsensitive)
{
    if (f.type == FieldType::Alpha)
        return compareAlpha(schema, byteOrder, x, y, f.size, caseInsensitive);
    // Other BCD values compare by their bytes. Only NULL needs this test, since its pattern is not
    // the lowest byte string.
    if (f.type == FieldType::Bcd) {
        // NULL first however its decimals byte is written.
        const bool nx = isBcdNull(reinterpret_cast<const char*>(x)), ny = isBcdNull(reinterpret_cast<const char*>(y));
        if (nx || ny)
            return nx == ny ? 0 : nx ? -1 : 1;
    }
    // Every type except alpha and a non-NULL BCD compares by memcmp on its stored bytes.
    return compareBytes(x, y, f.storageSize());
}

int compareField(const TableSchema& schema, bool byteOrder, const FieldDef& f, const Row& a, const Row& b,
                 const Slot& slot, bool caseInsensitive)
{
    // Blob fields compare their stored code-page bytes as strings. The sort order and
    // caseInsensitive are ignored. A missing slot counts as empty and sorts first.
    if (slot.blob >= 0) {
        static const std::string none;
        const std::string& x = slot.blob < static_cast<int>(a.blobs.size()) ? a.blobs[slot.blob] : none;
        const std::string& y = slot.blob < static_cast<int>(b.blobs.size()) ? b.blobs[slot.blob] : none;
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const int end = slot.offset + f.storageSize();
    if (static_cast<int>(a.record.size()) < end || static_cast<int>(b.record.size()) < end)
        throw std::invalid_argument("row is too short for field '" + f.name + "'");
    return compareStored(schema, byteOrder, f, reinterpret_cast<const unsigned char*>(a.record.data()) + slot.offset,
                         reinterpret_cast<const unsigned char*>(b.record.data()) + slot.offset, caseInsensitive);
}

} // namespace

bool isByteOrderSortOrder(const std::string& sortOrder)
{
    // No sort order, or "ascii" in any case, means byte order.
    return sortOrder.empty() || sameName(sortOrder, "ascii");
}

RecordCodec::RecordCodec(const TableSchema& schema)
    : schema_(schema), byteOrder_(isByteOrderSortOrder(schema.sortOrder))
{
    // Precomputes, per field, its offset, its blob slot or -1, and its Kept class. Whole is Short,
    // Long and AutoInc; Alpha is Alpha; the rest are Other.
    int offset = 0, blobs = 0;
    for (const auto& f : schema.fields) {
        const bool whole = f.type == FieldType::Short || f.type == FieldType::Long || f.type == FieldType::AutoInc;
        kept_.push_back({offset, f.storageSize(), whole ? Kept::Whole : f.type == FieldType::Alpha ? Kept::Alpha : Kept::Other});
        offsets_.push_back(offset);
        blobSlots_.push_back(isBlobType(f.type) ? blobs++ : -1);
        offset += f.storageSize();
    }
    // The whole record's size. Rows at least this long skip the per-field length check.
    recordSize_ = offset;
    // Built once, so emptyRow and makeEmpty copy it instead of redoing the BCD NULL patterns.
    empty_ = paradox::emptyRow(schema);
}

Value RecordCodec::get(const Row& row, int field) const
{
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    const Slot slot{offsets_[field], blobSlots_[field]};
    if (static_cast<int>(row.record.size()) < recordSize_)  // a whole record holds every field
        checkRecord(schema_, row, slot, field);
    // Same as getField, but with the offset and blob slot looked up instead of summed.
    return decode(schema_, schema_.fields[field], row.record.data() + slot.offset, row, slot.blob);
}

std::string_view RecordCodec::storedText(const Row& row, int field) const
{
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    const FieldDef& f = schema_.fields[field];
    if (!isTextType(f.type))
        throw std::invalid_argument("field '" + f.name + "' does not hold text");
    const Slot slot{offsets_[field], blobSlots_[field]};
    if (static_cast<int>(row.record.size()) < recordSize_)  // a whole record holds every field
        checkRecord(schema_, row, slot, field);
    // Returns the stored code-page bytes, not UTF-8. The view points into the row and holds only
    // while the row is unchanged.
    if (f.type != FieldType::Alpha) {
        // A slot beyond the row's blob list gives an empty view.
        if (slot.blob >= static_cast<int>(row.blobs.size()))
            return {};
        return row.blobs[slot.blob];
    }
    return alphaBytes(f, row.record.data() + slot.offset);
}

Value RecordCodec::getInRecord(const char* record, int field) const
{
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    // A bare record holds no blobs, so blob fields are refused. Passing empty_ with slot -1 keeps
    // decode away from any blob list.
    if (blobSlots_[field] >= 0)
        throw std::invalid_argument("field '" + schema_.fields[field].name + "' keeps its value outside the record");
    return decode(schema_, schema_.fields[field], record + offsets_[field], empty_, -1);
}

std::int64_t RecordCodec::wholeNumberInRecord(const char* record, int field) const
{
    // The fast check runs first. The range check afterwards only chooses which error to throw.
    if (const std::optional<std::int64_t> number = wholeNumberIfOne(record, field))
        return *number;
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    throw std::invalid_argument("field '" + schema_.fields[field].name + "' does not hold a whole number");
}

std::string_view RecordCodec::storedTextInRecord(const char* record, int field) const
{
    // As with wholeNumberInRecord, alphaIfOne answers first. The checks after it pick the error.
    if (const std::optional<std::string_view> text = alphaIfOne(record, field))
        return *text;
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    throw std::invalid_argument("field '" + schema_.fields[field].name + "' is not text kept in the record");
}

void RecordCodec::set(Row& row, int field, const Value& value) const
{
    if (field < 0 || field >= static_cast<int>(offsets_.size()))
        throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
    const Slot slot{offsets_[field], blobSlots_[field]};
    // When the record is short, the check throws before encode writes past it.
    if (static_cast<int>(row.record.size()) < recordSize_)  // a whole record holds every field
        checkRecord(schema_, row, slot, field);
    encode(schema_, schema_.fields[field], row.record.data() + slot.offset, row, slot.blob, value);
}

Row RecordCodec::emptyRow() const
{
    return empty_;
}

void RecordCodec::makeEmpty(Row& row) const
{
    // Uses assign on the row's existing strings, so a row that is reused keeps its buffers.
    row.record.assign(empty_.record);
    row.blobs.resize(empty_.blobs.size());
    for (std::size_t i = 0; i < empty_.blobs.size(); ++i)
        row.blobs[i].assign(empty_.blobs[i]);
}

int RecordCodec::compare(const Row& a, const Row& b, const std::vector<int>& fields, bool caseInsensitive) const
{
    // The first field that differs decides. An empty field list makes every pair equal.
    for (int field : fields) {
        if (field < 0 || field >= static_cast<int>(offsets_.size()))
            throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
        const Slot slot{offsets_[field], blobSlots_[field]};
        if (const int c = compareField(schema_, byteOrder_, schema_.fields[field], a, b, slot, caseInsensitive))
            return c;
    }
    return 0;
}

// Works on raw records at the stored offsets, with no length check: each pointer must reach a
// whole record. Blob fields are refused.
int RecordCodec::compareRecords(const char* a, const char* b, const std::vector<int>& fields, bool caseInsensitive) const
{
    for (int field : fields) {
        if (field < 0 || field >= static_cast<int>(offsets_.size()))
            throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
        if (blobSlots_[field] >= 0)
            throw std::invalid_argument("field '" + schema_.fields[field].name + "' keeps its value outside the record");
        const int at = offsets_[field];
        if (const int c = compareStored(schema_, byteOrder_, schema_.fields[field], reinterpret_cast<const unsigned char*>(a) + at,
                                        reinterpret_cast<const unsigned char*>(b) + at, caseInsensitive))
            return c;
    }
    return 0;
}

// Gives one byte range when the listed fields sit back to back in the record. One memcmp over that
// range then orders records as compareRecords would. Example: a Short at offset 0 then a Long at
// offset 2 gives offset 0, length 6. The list {1, 0} fails, since field 0 does not start at 2 + 4.
std::optional<RecordCodec::ByteRun> RecordCodec::byteRun(const std::vector<int>& fields, bool caseInsensitive) const
{
    if (fields.empty())
        return std::nullopt;
    ByteRun run;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int field = fields[i];
        if (field < 0 || field >= static_cast<int>(offsets_.size()) || blobSlots_[field] >= 0)
            return std::nullopt;
        const FieldDef& f = schema_.fields[field];
        // BCD NULLs, dictionary orders and case folding cannot be settled by memcmp, so these
        // fields give no range.
        if (f.type == FieldType::Bcd || (f.type == FieldType::Alpha && (!byteOrder_ || caseInsensitive)))
            return std::nullopt;
        if (i == 0)
            run.offset = offsets_[field];
        else if (offsets_[field] != run.offset + run.length)
            return std::nullopt;
        run.length += f.storageSize();
    }
    return run;
}

// Unlike RecordCodec::get, locates the field afresh each call and always checks the row's length.
Value getField(const TableSchema& schema, const Row& row, int field)
{
    const Slot slot = locate(schema, field);
    checkRecord(schema, row, slot, field);
    return decode(schema, schema.fields[field], row.record.data() + slot.offset, row, slot.blob);
}

void setField(const TableSchema& schema, Row& row, int field, const Value& value)
{
    const Slot slot = locate(schema, field);
    checkRecord(schema, row, slot, field);
    encode(schema, schema.fields[field], row.record.data() + slot.offset, row, slot.blob, value);
}

Row emptyRow(const TableSchema& schema)
{
    Row row;
    // Zeros everywhere except BCD fields, which get their NULL pattern. There is one empty blob
    // slot per blob field.
    row.record.assign(schema.recordSize(), '\0');
    row.blobs.resize(schema.blobFieldCount());
    int offset = 0;
    for (const auto& f : schema.fields) {
        if (f.type == FieldType::Bcd)
            putBcdNull(row.record.data() + offset, f.size);
        offset += f.storageSize();
    }
    return row;
}

int compareRows(const TableSchema& schema, const Row& a, const Row& b, const std::vector<int>& fields,
                bool caseInsensitive)
{
    // Worked out from the schema on each call. RecordCodec keeps it instead.
    const bool byteOrder = isByteOrderSortOrder(schema.sortOrder);
    for (int field : fields) {
        const Slot slot = locate(schema, field);
        if (const int c = compareField(schema, byteOrder, schema.fields[field], a, b, slot, caseInsensitive))
            return c;
    }
    return 0;
}

} // namespace paradox
