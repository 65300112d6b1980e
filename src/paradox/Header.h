#pragma once
// The header of every file of a table family except the .mb: .db and .Xnn/.XGn files ("data" headers,
// which carry field names) and .px and .Ynn/.YGn files ("index" headers, which do not). This is the one
// place that knows the header's byte layout: parseHeader reads it into a Header, checking every count and
// length against the bytes it has (anything out of bounds or self-contradictory is a FormatError);
// buildHeader writes a Header out, sized by requiredHeaderSize when asked; patchHeaderCounts,
// patchHeaderChain and setHeaderKey rewrite the counts, the chain's ends and the key of existing header
// bytes, keeping every other byte; readHeaderBytes reads no more of a file than its header.

#include "Schema.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class InputFile;

enum class FileType : std::uint8_t {
    KeyedData = 0, PrimaryIndex = 1, UnkeyedData = 2, SingleIndexData = 3, SingleIndexTree = 4,
    SingleIndexDataMaintained = 5, NamedIndexData = 6, NamedIndexTree = 7, NamedIndexDataMaintained = 8,
};

bool hasFieldNames(FileType type);  // .db and the index data files

struct Header {
    FileType fileType = FileType::KeyedData;
    int version = 0x0C;
    int recordSize = 0;
    int headerSize = 2048;
    int blockSize = 2048;
    std::uint32_t numRecords = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int lastBlock = 0;
    int firstFreeBlock = 0;            // head of the free list, chained through the blocks' `next`, 0: none
    int freeBlocks = 0;                // blocks on the free list: fileBlocks less the header's "blocks in use"
    int rootBlock = 0;                 // index files
    int levels = 0;                    // index files
    int keyFields = 0;
    int sortOrderCode = 0;
    std::string sortOrder = "ascii";   // data headers only
    std::uint32_t autoIncrement = 0;
    int codepage = 1252;
    std::uint32_t encryptionKey = 0;   // the password checksum of a protected file (Encryption.h), 0: plain
    int indexFieldNumber = 0;          // .Xnn: the indexed field, 1-based
    int direction = 0;                 // index data files: 0x01 ascending, 0x11 descending
    std::vector<FieldDef> fields;      // names in UTF-8 (data headers only)
    std::vector<int> fieldNumbers;     // data headers: 1-based numbers in the table
    std::string tableName;             // as stored (code-page bytes)
    std::string indexName;             // index data files: the label after the sort order
    int indexFlags = -1;               // index data files: our flags byte after the label, -1 when absent
    int usedBytes = 0;                 // bytes of the header that hold something
};

// Flags this program keeps after an index's label (engines leave the rest of the header zero).
constexpr int kIndexCaseInsensitive = 0x01;
constexpr int kIndexUnique = 0x02;
constexpr int kIndexFlagsMarker = 0x80;  // tells our byte from the zero padding

// Checks the file type byte before anything else is read, so that a file of the wrong kind is reported
// as such; `kind` says what the file should be ("a table").
void requireFileType(std::string_view bytes, std::initializer_list<FileType> allowed, const std::string& what,
                     const char* kind);
// `what` names the file in error messages.
Header parseHeader(std::string_view bytes, const std::string& what);
// A headerSize of 0 asks for requiredHeaderSize(header).
std::string buildHeader(const Header& header);
// The smallest multiple of 2 KiB that holds the header's definitions; a protected data file's header also
// keeps room for its cryptInfo (a byte per field after the field names).
int requiredHeaderSize(const Header& header);
// The same for the .db header of a table of that schema.
int requiredHeaderSize(const TableSchema& schema);
// Rewrites the counts and block fields of an existing data header (a working copy keeps every other byte):
// numRecords, the block counts, firstBlock, lastBlock, the free list, autoIncrement and the code page.
void patchHeaderCounts(std::string& bytes, const Header& counts);
// The block fields of a file whose `blocks` blocks are packed one after the other on one chain, as the
// writers lay a file out: block 1 first, block `blocks` last, nothing free.
void setPackedBlocks(Header& header, int blocks);
// The header's bytes from the start of `file` (at least 0x78 of them when the file has them), for
// parseHeader; `what` names the file in the error raised when it is too short for any header.
std::string readHeaderBytes(InputFile& file, const std::string& what);
// Rewrites the record count and the chain's ends of an existing data header from `h`: a chain changed
// block by block no longer starts at block 1 nor ends at the file's last block, as patchHeaderCounts has it.
void patchHeaderChain(std::string& bytes, const Header& h);
// Rewrites the root block and the number of levels of an existing tree file's header.
void patchHeaderTree(std::string& bytes, const Header& h);
// Writes the key into the field where the file's kind and version keep it (0: not protected).
void setHeaderKey(std::string& bytes, std::uint32_t key);

int sortOrderCode(const std::string& sortOrder);  // throws std::invalid_argument for an unknown one
int fieldInfoOffset(FileType type, int version);
int tableNameLength(int version);

} // namespace paradox
