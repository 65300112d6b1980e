#pragma once
// A whole table in memory, as read from or about to be written to its family of files (.db, .mb, .px,
// secondary index files). Rows keep the Paradox record encoding, so that key order is byte order for
// "ascii" tables and a table costs about its own size in memory; blob fields are held whole beside it.

#include "Schema.h"
#include "Value.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace paradox {

struct Row {
    std::string record;               // schema.recordSize() bytes; blob fields' bytes are rewritten on save
                                      // (in memory they hold the value's first bytes and its length only)
    std::vector<std::string> blobs;   // one per blob field, in field order: the whole value, raw (code-page) bytes; empty = NULL
};

struct TableImage {
    TableSchema schema;
    std::vector<Row> rows;            // stored order: key order for a keyed table
    // For the writer, optional: per secondary index (as in schema.indexes), the positions of the rows in
    // that index's order, from a caller that keeps the order already. Empty (or empty for one index):
    // the writer sorts.
    std::vector<std::vector<std::uint32_t>> indexOrders;
};

// Any damaged, truncated or contradictory file; the message names the table and what is wrong.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The engine's password error: a protected table whose key is the checksum of none of the passwords the
// reader was given (or the session holds). It names the table.
class PasswordError : public FormatError {
public:
    using FormatError::FormatError;
};

// Field access on encoded rows.
Value getField(const TableSchema& schema, const Row& row, int field);
void setField(const TableSchema& schema, Row& row, int field, const Value& value);  // throws std::invalid_argument on a type mismatch
Row emptyRow(const TableSchema& schema);                                             // every field NULL
// Orders two rows on the given fields as an index on them would (NULL first; alpha by the table's sort
// order, folded when `caseInsensitive`). Returns <0, 0 or >0.
int compareRows(const TableSchema& schema, const Row& a, const Row& b, const std::vector<int>& fields, bool caseInsensitive);

// The files of a table family that exist next to `dbFile` (matched without case): .db, .mb, .px, .Xnn,
// .Ynn, .XGn, .YGn, .VAL ...
std::vector<std::filesystem::path> familyFiles(const std::filesystem::path& dbFile);
// The member of `files` with that extension (upper case, no dot), matched without case; empty when none is.
std::filesystem::path familyMember(const std::vector<std::filesystem::path>& files, const std::string& extension);
// Where the member with that extension goes beside `dbFile`: family members follow the letter case of the
// .db's extension.
std::filesystem::path siblingFile(const std::filesystem::path& dbFile, std::string extension);

// Reads the family of `dbFile`: the data file, its blobs, and its secondary index files (so that the
// indexes' definitions survive a close). The primary index is checked against the data. A protected table
// is read when its key is among `keys` (password checksums, see Encryption.h), else refused with a
// PasswordError before anything else of it is read.
TableImage readTable(const std::filesystem::path& dbFile, const std::vector<std::uint32_t>& keys = {});
// The PasswordError for the protected table `what` (its path, for the message).
PasswordError passwordError(const std::string& what);
// Writes a Paradox 7 family for `image` under `dbFile` (data blocks in key order, .mb when the table has
// blob fields, .px when keyed, one pair of index files per secondary index) and returns the files written.
// A schema with an encryption key gives a protected family (which files, see Encryption.h).
// The caller decides where: the engine writes into a temporary folder and switches the files in.
std::vector<std::filesystem::path> writeTable(const TableImage& image, const std::filesystem::path& dbFile);

} // namespace paradox
