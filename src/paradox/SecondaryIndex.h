#pragma once
// Secondary indexes on disk. Each index is a pair of files beside the table: a data file (.Xnn for a
// single-field case-sensitive index named after its field, nn = the field's number in hex; .XGn for any
// other, n = 0-9 then A-Z) whose records are [index fields][primary key fields]["Blk Num": the data block
// of the row], keyed on all but the hint, and a tree file (.Ynn / .YGn) over it in the .px format. The
// fields keep the table's names. The index's label follows the sort order in the data file's header, and
// our flags byte (case-insensitive, unique) follows the label; the direction is at 0x55.

#include "FileIo.h"
#include "Header.h"
#include "TableImage.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace paradox {

class IndexEntryLayout;
struct TreeEntry;

struct IndexFileNames {
    std::string dataExtension;  // without the dot, upper case: "X03", "XG0"
    std::string treeExtension;  // "Y03", "YG0"
    bool singleField = false;
};

// The files each of `schema.indexes` is kept in, in the same order; throws std::invalid_argument when an
// index cannot be stored (no fields, a blob field, too many named indexes).
std::vector<IndexFileNames> assignIndexFiles(const TableSchema& schema);

// Writes the pair of files for `index`. `stored` is the table's rows in stored order and `perBlock` the
// records per data block, so that each entry's Hint names the block its row lives in. `knownOrder`, when
// not empty, is the positions in `stored` in index order; otherwise the rows are sorted here.
std::vector<std::filesystem::path> writeSecondaryIndex(const TableSchema& schema, const Header& table,
                                                       const std::vector<const Row*>& stored, int perBlock,
                                                       const IndexDef& index, const IndexFileNames& names,
                                                       const std::filesystem::path& dataPath,
                                                       const std::filesystem::path& treePath,
                                                       const std::vector<std::uint32_t>& knownOrder = {});

// The pair of files of a new index written front to back from its entries (IndexEntry.h) in the index's
// order, a few blocks at a time, so that neither file is ever whole in memory. Exactly `count` entries
// must come before finish(), else std::logic_error; a file that cannot be written is a std::runtime_error.
class IndexFileWriter {
public:
    IndexFileWriter(const TableSchema& schema, const Header& table, const IndexDef& index, const IndexFileNames& names,
                    std::size_t count, std::filesystem::path dataPath, std::filesystem::path treePath);
    ~IndexFileWriter();
    IndexFileWriter(const IndexFileWriter&) = delete;
    IndexFileWriter& operator=(const IndexFileWriter&) = delete;

    void append(const char* entry);  // recordSize bytes
    std::vector<std::filesystem::path> finish();

private:
    static constexpr int kBytesAtOnce = 64 * 1024;  // written at once, at least a block
    void writePending();

    std::unique_ptr<IndexEntryLayout> layout_;
    std::vector<FieldDef> treeFields_;
    Header table_;
    FileType treeType_;
    std::uint32_t dataKey_ = 0, treeKey_ = 0;
    int recordSize_ = 0, blockSize_ = 0, perBlock_ = 0, blocks_ = 0, blocksAtOnce_ = 1;
    std::size_t count_ = 0, appended_ = 0;
    int nextBlock_ = 0;               // the first block of packed_, from 0
    std::unique_ptr<char[]> packed_;  // the blocks not written yet, their entries put in place as they come
    int pendingBlock_ = 0;            // where the next entry goes in packed_: its block
    int pendingInBlock_ = 0;          // and its place in that block
    std::vector<TreeEntry> level1_;
    std::filesystem::path dataPath_, treePath_;
    std::unique_ptr<OutputFile> data_;
};

// The same from the index's entries (IndexEntry.h), already in its order, side by side in `records`.
std::vector<std::filesystem::path> writeIndexFiles(const TableSchema& schema, const Header& table, const IndexDef& index,
                                                   const IndexFileNames& names, const std::string& records,
                                                   const std::filesystem::path& dataPath,
                                                   const std::filesystem::path& treePath);

// Reads the definitions of the index files found beside `dbFile` and checks each against the table
// (field layout, one entry per row) and its tree file. `files` is the family's file list.
std::vector<IndexDef> readSecondaryIndexes(const std::vector<std::filesystem::path>& files, const TableSchema& schema,
                                           std::size_t rowCount);

// The same definitions from the files' headers alone, with the files each lives in, for a reader that reads
// the entries when it needs them: nothing beyond the headers is read or checked.
struct IndexOnDisk {
    IndexDef def;
    std::filesystem::path data, tree;
};
std::vector<IndexOnDisk> readSecondaryIndexDefinitions(const std::vector<std::filesystem::path>& files,
                                                       const TableSchema& schema);
// The files a new index would go into beside `dbFile`, whose family holds `files`: a single-field index
// named after its field takes that field's pair when free; anything else the first free named pair.
// Throws std::invalid_argument when no named pair is free.
IndexFileNames freeIndexFiles(const TableSchema& schema, const IndexDef& index, const std::vector<std::filesystem::path>& files);

// Whether an extension (without the dot, any case) is that of an index data or tree file.
bool isIndexDataExtension(const std::string& extension);
bool isIndexTreeExtension(const std::string& extension);

} // namespace paradox
