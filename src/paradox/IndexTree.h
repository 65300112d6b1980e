#pragma once
// The tree files (.px over a .db, .Ynn/.YGn over an index data file). Their blocks have the data-block
// format; each entry is the key bytes followed by three shorts: the child block, a record count and 0.
// Level-1 entries point at data blocks, one per block, holding that block's first key; each higher level
// points at the blocks of the level below. The root block and the number of levels are in the header.
// Every block of the file, the root included, is on the file's one block chain, as the engine keeps it;
// the chain's order says nothing about the levels, so a reader finds the tree through the root alone.

#include "BlockCache.h"
#include "DataBlocks.h"
#include "FileIo.h"
#include "Header.h"
#include "Level1List.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

struct TreeEntry {
    std::string key;
    int child = 0;
    int count = 0;
};

// The entries side by side; a key of other than `keyBytes` bytes is a std::invalid_argument.
Level1List level1List(const std::vector<TreeEntry>& entries, int keyBytes);

// Which entries of a level-1 list may differ from those of the list it was taken from earlier: in each
// run (in order, apart) the taken entries [oldFrom, oldTo) gave way to the entries [nowFrom, nowTo), and
// around the runs the two lists hold the same entries. `all` (the default): any of them may differ.
struct Level1Change {
    struct Run {
        std::size_t oldFrom = 0, oldTo = 0;
        std::size_t nowFrom = 0, nowTo = 0;
    };
    bool all = true;
    std::vector<Run> runs;
};

struct TreeFile {
    std::string blocks;    // the bytes after the header
    int fileBlocks = 0;
    int rootBlock = 0;
    int levels = 0;
    std::uint32_t entries = 0;
};

// One entry as a tree block keeps it (keyBytes of key, then child, count and 0 as shorts), and back; a
// count above what a short holds is kept as 32767.
std::string treeEntryBytes(const TreeEntry& entry, int keyBytes);
TreeEntry treeEntryAt(const char* bytes, int keyBytes);
// The same without a string: writes the entry's keyBytes + 6 bytes at `out`; reads its child or count.
void putTreeEntry(char* out, const char* key, int child, int count, int keyBytes);
// (Inline: a directory left in the tree file reads them for every block a walk or look-up reaches.)
inline int treeEntryShort(const char* p)
{
    return ((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1])) ^ 0x8000;
}
inline int treeEntryChild(const char* entry, int keyBytes)
{
    return treeEntryShort(entry + keyBytes);
}
inline int treeEntryCount(const char* entry, int keyBytes)
{
    return treeEntryShort(entry + keyBytes + 2);
}
// Whether putTreeEntry would write the entry's bytes as they are: its count within what it writes, its
// last short 0.
bool treeEntryAsWritten(const char* entry, int keyBytes);
// The count an upper entry keeps for its child block: the sum of the child's entries' counts, clamped.
int clampedTreeCount(long long sum);

// Builds the tree over the given level-1 entries (one per data block, in key order).
TreeFile buildIndexTree(const std::vector<TreeEntry>& level1, int keyBytes, int blockSize);

// The level-1 entries over blocks made by packDataBlocks: each block's first key, number and count. The
// first of `packedBlocks` is block number `firstNumber` of the file.
std::vector<TreeEntry> level1Entries(std::string_view packedBlocks, int blockSize, int recordSize, int keyBytes,
                                     int firstNumber = 1);

// A whole tree file: header (no field names) and blocks. `keyFields` are the fields of each entry's key.
// A non-zero `encryptionKey` goes into the header and transforms the blocks.
std::string treeFileBytes(FileType type, const std::vector<FieldDef>& keyFields, const std::vector<TreeEntry>& level1,
                          int version, int blockSize, int sortOrderCode, const std::string& tableName,
                          std::uint32_t encryptionKey = 0);

// Walks a tree from the root down in key order, checking each block before its entries are followed:
// `read(number, level)` gives block `number`'s plain bytes as far as the file holds them (the view may be
// short; blockSize bytes must be readable behind its start, zero past its end), valid until another block
// of the same level is read; `visit(number, level, entries, count)` sees the block's entries, recordSize
// each, before its children are walked. A header that counts no entries walks nothing; a block outside
// the file (of `blocksInFile`) or reached twice, an impossible fill or a missing root is a FormatError
// naming `what`.
using TreeBlockReader = std::function<std::string_view(int number, int level)>;
using TreeBlockVisitor = std::function<void(int number, int level, const char* entries, int count)>;
void walkIndexTree(const Header& header, int blocksInFile, const TreeBlockReader& read, const TreeBlockVisitor& visit,
                   const std::string& what);

// The level-1 entries of a tree file in key order, found from the root down: only the tree's blocks are
// read, never the data file's. A header that counts no entries gives none; a tree that cannot be walked
// (a block outside the file or reached twice, an impossible fill) is a FormatError naming `what`. The
// blocks of a file whose header holds a key are decrypted with it.
std::vector<TreeEntry> readLevel1Entries(InputFile& file, const Header& header, const std::string& what);
// The same side by side, one tree block in memory a level: what a chain's directory is made from.
Level1List readLevel1List(InputFile& file, const Header& header, const std::string& what);
// The same with the keys left in the file's level-1 blocks, read again through `read` when asked for:
// the list holds the first key of each level-1 block.
Level1List readLevel1Pages(InputFile& file, const Header& header, const std::string& what, Level1List::PageReader read);
// Reads a block of the tree file `file` (its plain bytes) for a list of its level-1 entries, through the
// process's block cache as a data file's blocks are read (`guard` held while the disk is read); the file
// is opened at the first read and stays open while the reader lives. Whoever writes the file lets go of
// its cached blocks (BlockCache::forget).
Level1List::PageReader treeBlockReader(std::filesystem::path file, const Header& header, DiskReadGuard guard = {});

// Reads the tree and checks it against the data file's chain: one level-1 entry per non-empty data block,
// in chain order, holding its first key, its number and its record count. Any disagreement is a
// FormatError naming `what`. The blocks of a file whose header holds a key are decrypted with it.
void checkIndexTree(InputFile& file, const Header& header, const std::vector<ChainBlock>& data, const std::string& what);

} // namespace paradox
