#pragma once
// Data blocks of .db and index data files: `u16 next, u16 prev, i16 addDataSize`, then the records,
// packed and in key order. Blocks are numbered from 1 and chained in key order. The reader walks the
// chain from the header's first block and trusts no count it cannot check against the bytes.

#include "FileIo.h"
#include "Header.h"

#include <functional>
#include <string>
#include <vector>

namespace paradox {

constexpr int kBlockHeaderSize = 6;
constexpr int kMaxBlocks = 65535;

inline int recordsPerBlock(int blockSize, int recordSize)
{
    return (blockSize - kBlockHeaderSize) / recordSize;
}

// Block `block` (0-based) of `total` blocks filled to capacity, its `count` records (at least one) already
// in place at `bytes`: its header written (each block chained to the next, the last to none) and the
// bytes after its records cleared.
void closePackedBlock(char* bytes, int blockSize, int block, int total, int count, int recordSize);
// Writes `count` records (record(i) gives the bytes of the i-th) into blocks filled to capacity.
std::string packDataBlocks(int count, int recordSize, int blockSize, const std::function<const char*(int)>& record);
// The same for `blocks` of those blocks from the 0-based `firstBlock` on, into `out` (reused between calls),
// so that a large file can be written a piece at a time.
void packDataBlockRange(int count, int recordSize, int blockSize, int firstBlock, int blocks,
                        const std::function<const char*(int)>& record, std::string& out);
inline int blocksFor(int count, int recordSize, int blockSize)
{
    const int perBlock = recordsPerBlock(blockSize, recordSize);
    return (count + perBlock - 1) / perBlock;
}

// The header of one data block, checked: `addDataSize` negative (an empty block, count 0) or a whole number
// of records, no more than a block holds. Anything else is a FormatError naming `what` and the block.
struct DataBlockHeader {
    int next = 0;
    int prev = 0;
    int count = 0;
};
DataBlockHeader parseDataBlockHeader(const char* block, const Header& header, int number, const std::string& what);

struct ChainBlock {
    int number;            // 1-based block number
    int count;             // records in it
    std::string firstKey;  // the first `keyBytes` bytes of its first record
};

// Walks the chain of `file` whose header is `header`, calling onRecord for every record in stored order.
// A truncated last block is padded with zeros; records beyond the end of the file are a FormatError. The
// blocks of a file whose header holds a key are decrypted with it.
std::vector<ChainBlock> walkDataBlocks(InputFile& file, const Header& header, int keyBytes, const std::string& what,
                                       const std::function<void(const char*)>& onRecord);

} // namespace paradox
