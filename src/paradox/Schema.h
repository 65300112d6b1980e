#pragma once
// The shape of a Paradox table: its fields, primary key, secondary indexes and the header facts that a
// copy must keep. Invariants: the primary key is the first `keyFieldCount` fields; field and index names
// compare without case; `headerTemplate`, when not empty, holds the header bytes of the file the schema
// was read from, so that a working copy made from it keeps every byte the original engine wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace paradox {

enum class FieldType : std::uint8_t {
    Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Currency = 0x05, Number = 0x06,
    Logical = 0x09, Memo = 0x0C, Blob = 0x0D, FmtMemo = 0x0E, Ole = 0x0F, Graphic = 0x10,
    Time = 0x14, Timestamp = 0x15, AutoInc = 0x16, Bcd = 0x17, Bytes = 0x18,
};

char typeLetter(FieldType type);                        // 'A', 'D', 'S', 'I', '$', 'N', 'L', 'M', 'B', 'F', 'O', 'G', 'T', '@', '+', '#', 'Y'
std::optional<FieldType> typeFromLetter(char letter);
bool isBlobType(FieldType type);                        // M, B, F, O, G: value kept in the .mb file
bool isTextType(FieldType type);                        // A, M, F: text in the table's code page on disk, UTF-8 in memory

// A blob field's record bytes end in `u32 offset|index, u32 length, u16 modification number`.
constexpr int kBlobPointerSize = 10;

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Alpha;
    int size = 0;  // A: characters; M/B/F/O/G: bytes kept in the record (leader); #: decimals; Y: bytes; others 0
    int storageSize() const;                            // bytes the field takes in a record
};

struct IndexDef {
    std::string name;                                   // e.g. "LastFirst", "pyluneno"
    std::vector<int> fields;                            // field positions, 0-based
    bool caseInsensitive = false;
    bool unique = false;
    bool descending = false;
    // Of a protected table: its files were read without the transform and are written back so (the
    // original engine leaves some index files plain). Index files made anew get the table's key.
    bool plainData = false;
    bool plainTree = false;
};

struct TableSchema {
    std::vector<FieldDef> fields;
    int keyFieldCount = 0;                              // 0: unkeyed table
    std::vector<IndexDef> indexes;                      // secondary indexes

    int version = 0x0C;                                 // header byte 0x39; 0x0C is Paradox 7
    int codepage = 1252;
    std::string sortOrder = "ascii";                    // sort-order ID; "ascii" compares alpha keys by bytes
    int blockSize = 2048;                               // bytes per data block
    int headerSize = 2048;
    std::uint32_t autoIncrement = 0;                    // last value handed out, never recomputed
    std::uint32_t encryptionKey = 0;                    // a protected table's password checksum (Encryption.h); 0: plain
    bool plainPrimaryIndex = false;                     // a protected table's .px was read plain, and is written so
    std::string headerTemplate;                         // see the invariants above

    int recordSize() const;
    int keyBytes() const;                               // what the primary key's fields take at a record's head
    std::vector<int> fieldOffsets() const;              // byte offset of each field in a record
    std::optional<int> fieldIndex(const std::string& name) const;   // case-insensitive
    std::optional<int> indexPosition(const std::string& name) const; // case-insensitive, in `indexes`
    int blobFieldCount() const;
};

// The format's rules for a table definition, the one check every writer and the engine apply: 1 to 255
// fields with names (not blank, distinct without case), the sizes each type allows, a key that leads the
// fields and holds no blob, secondary indexes only on a keyed table, each named (distinct without case)
// over indexable fields, a supported code page and records that fit the blocks. Throws
// std::invalid_argument saying which rule the definition breaks.
void validateSchema(const TableSchema& schema);
// The index rules alone, for an index about to join `schema` (its name not checked against the others).
void validateIndex(const TableSchema& schema, const IndexDef& index);

// The rule for tables we create: the smallest of 2, 4, 8, 16, 32 KiB that holds at least three records
// (the header's size is Header.h's to find).
int chooseBlockSize(int recordSize);

} // namespace paradox
