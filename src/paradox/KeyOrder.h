#pragma once
// Sorting rows on some of their fields, as RecordCodec::compare orders them. The sort keys of every row
// (OrderKeyWriter) are first laid side by side, so that a comparison is one memcmp over one
// small block of memory instead of a walk through two whole records (kilobytes, each in its own allocation).

#include "RecordCodec.h"
#include "TableImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

struct KeyOrder {
    std::vector<int> fields;        // fields kept in the record (no blob fields)
    bool caseInsensitive = false;
    bool descending = false;
    std::vector<int> tieFields;     // compared case-sensitively and ascending
};

// The sort key of a bare record of one schema in one order: the sort fields (their bytes inverted when
// descending), then the tie fields, each as compareRecords orders it (a dictionary order's weights, then
// the bytes, folded when the order ignores case; a NULL BCD value before every other), so that one memcmp
// orders two records. Every record's key has the same width. The fields' layout is worked out once for
// the order, since a sort makes a key for each of its records.
class OrderKeyWriter {
public:
    // A field outside the schema is a std::out_of_range, a blob field a std::invalid_argument.
    OrderKeyWriter(const TableSchema& schema, const KeyOrder& order);

    std::size_t width() const { return width_; }
    // Writes width() bytes at `out`; or only the first `atLeast` of them and perhaps a few more, for a
    // caller that compares no more (a sort that first orders by the keys' first eight bytes).
    void write(char* out, const char* record, std::size_t atLeast = std::size_t(-1)) const;
    // What sortKeyHead() reads from the key write() writes: straight from the record where the key's first
    // field gives all eight bytes, else through `scratch` (width() bytes). A sort asks it of every record.
    std::uint64_t head(const char* record, char* scratch) const;

private:
    struct Step {
        enum class Kind { Copy, Fold, Weigh, Bcd } kind;
        int offset;  // in the record
        int size;    // of the field's bytes there
        bool invert;
    };
    void add(Step step);

    std::vector<Step> steps_;
    std::size_t width_ = 0;
    const unsigned char* upper_ = nullptr;
    bool asciiFold_ = false;  // upper_ folds the bytes below 0x80 as plain ASCII does
    const std::uint16_t* weights_ = nullptr;
};

// A sort key's first eight bytes (zeros past a shorter key) as a number that orders as they do.
std::uint64_t sortKeyHead(const char* key, std::size_t width);

// The order of `count` sort keys of `width` bytes each, laid side by side in `keys`: by their bytes as
// unsigned (memcmp), equal keys in the order they come. The first eight bytes of each key are compared as
// one number, so that most comparisons read no key at all.
std::vector<std::uint32_t> orderOfSortKeys(std::string_view keys, std::size_t width, std::size_t count);
// The same order of `count` keys of `width` bytes that `keyAt(i, out, bytes)` writes at `out` when asked
// (at least their first `bytes` bytes), none of them held: each is written once for its first eight
// bytes, and again, whole, only where those tie.
std::vector<std::uint32_t> orderOfKeysWritten(std::size_t width, std::size_t count,
                                              const std::function<void(std::size_t, char*, std::size_t)>& keyAt);
// The same, each key's head (sortKeyHead()) given by `headAt` rather than written.
std::vector<std::uint32_t> orderOfKeysWritten(std::size_t width, std::size_t count,
                                              const std::function<std::uint64_t(std::size_t)>& headAt,
                                              const std::function<void(std::size_t, char*, std::size_t)>& keyAt);

// Sorts `ids` by the fields of the row that `rowAt` gives for each; equal rows keep the order of their ids.
void sortRowIds(const TableSchema& schema, const KeyOrder& order, const std::function<const Row&(std::uint32_t)>& rowAt,
                std::vector<std::uint32_t>& ids);

} // namespace paradox
