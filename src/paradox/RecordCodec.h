#pragma once
// Typed access to encoded rows with the field offsets worked out once per schema: what getField,
// setField and compareRows do, for callers that touch many rows of one table.

#include "Encoding.h"
#include "TableImage.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace paradox {

class RecordCodec {
public:
    explicit RecordCodec(const TableSchema& schema);  // the schema must outlive the codec

    Value get(const Row& row, int field) const;
    // A text field's (A, M, F) bytes as the table's code page has them, without the alpha field's NUL end
    // (empty for NULL): what get() decodes, for a caller that decodes them itself. std::invalid_argument
    // for a field of another type.
    std::string_view storedText(const Row& row, int field) const;
    // The same two for a field kept in the record (std::invalid_argument for a blob field), read from a
    // bare record of this schema: such a field's bytes are the same in a row and on disk.
    Value getInRecord(const char* record, int field) const;
    std::string_view storedTextInRecord(const char* record, int field) const;
    // A short, long or autoincrement field of a bare record as getInRecord's Value reads it (0 when NULL),
    // without the Value; std::invalid_argument for a field of another type.
    std::int64_t wholeNumberInRecord(const char* record, int field) const;
    void set(Row& row, int field, const Value& value) const;
    Row emptyRow() const;
    // `row` made the empty row in the buffers it has: a handle that starts record after record (most of
    // them refused, in a copy) allocates for the first alone.
    void makeEmpty(Row& row) const;
    int compare(const Row& a, const Row& b, const std::vector<int>& fields, bool caseInsensitive) const;
    // The same on bare records of this schema, for fields kept in the record only (no blob fields).
    int compareRecords(const char* a, const char* b, const std::vector<int>& fields, bool caseInsensitive) const;
    // Where compareRecords over `fields` is one memcmp of a run of the record's bytes: the fields lie side
    // by side in that order and each is ordered by its bytes (no blob, no BCD, alpha in a byte order and
    // with case). A look-up that compares a key again and again finds this once.
    struct ByteRun {
        int offset = 0;
        int length = 0;
    };
    std::optional<ByteRun> byteRun(const std::vector<int>& fields, bool caseInsensitive) const;

    // The same two reads for a walk that reads a field or two of every record, answered from what the
    // codec keeps of each field: a Short, Long or AutoInc field's number (NULL as 0), an alpha field's
    // bytes; std::nullopt for a field of another type, or none.
    std::optional<std::int64_t> wholeNumberIfOne(const char* record, int field) const
    {
        if (field < 0 || static_cast<std::size_t>(field) >= kept_.size() || kept_[field].kind != Kept::Whole)
            return std::nullopt;
        const char* p = record + kept_[field].offset;
        if (kept_[field].size == 2) {
            std::uint16_t raw;
            std::memcpy(&raw, p, sizeof raw);
            return raw == 0 ? 0 : encoding::getInteger(p, sizeof raw);
        }
        std::uint32_t raw;  // tested for NULL as one word
        std::memcpy(&raw, p, sizeof raw);
        return raw == 0 ? 0 : encoding::getInteger(p, sizeof raw);
    }
    std::optional<std::string_view> alphaIfOne(const char* record, int field) const
    {
        if (field < 0 || static_cast<std::size_t>(field) >= kept_.size() || kept_[field].kind != Kept::Alpha)
            return std::nullopt;
        const char* p = record + kept_[field].offset;
        const auto size = static_cast<std::size_t>(kept_[field].size);
        const void* end = std::memchr(p, '\0', size);
        return std::string_view(p, end ? static_cast<std::size_t>(static_cast<const char*>(end) - p) : size);
    }

    int recordSize() const { return recordSize_; }  // the schema's, added up once
    int offset(int field) const { return offsets_[field]; }
    int blobSlot(int field) const { return blobSlots_[field]; }  // -1 for fields kept in the record only

private:
    // What the reads for walks need of a field, side by side for each.
    struct Kept {
        enum Kind : std::uint8_t { Other, Whole, Alpha };
        int offset = 0;
        int size = 0;
        Kind kind = Other;
    };

    const TableSchema& schema_;
    std::vector<Kept> kept_;
    std::vector<int> offsets_;
    std::vector<int> blobSlots_;
    int recordSize_ = 0;
    bool byteOrder_;
    Row empty_;  // made once: every new row and every key looked up starts from it
};

// Whether alpha keys of this sort order compare as plain bytes ("ascii").
bool isByteOrderSortOrder(const std::string& sortOrder);

} // namespace paradox
