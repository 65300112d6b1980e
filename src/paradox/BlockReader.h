#pragma once
// The data blocks of one .db (or index data) file, read one at a time when asked for, through the
// process's block cache (BlockCache.h), decrypted when the header holds a key. Each block's header
// (`u16 next, u16 prev, i16 addDataSize`) is checked when the block is read: a block beyond the file's
// end, cut short, or claiming more or other than whole records is a FormatError naming the file. Nothing
// is read at construction beyond what the caller already parsed (the header).
//
// The cache knows a file by its path; a caller that learns another process changed the file forgets it
// there (BlockCache::forget) before reading again.

#include "BlockCache.h"
#include "BlockStorage.h"
#include "DataBlocks.h"
#include "FileIo.h"
#include "Header.h"
#include "WalkSpotter.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace paradox {

// Blocks of a file read into a window of their own, for a reader that looks at one block at a time: the
// window is read kReadAheadBytes at a time where the reads go on past it (or start), the block alone where
// they jump elsewhere, and decrypted when the header holds a key.
class BlockWindow {
public:
    static constexpr int kReadAheadBytes = 64 * 1024;

    // How many blocks one read takes from block `number` on where the reads go on: kReadAheadBytes of
    // them, at least one, none past the file's last block.
    static int runFrom(const Header& header, int blocksInFile, int number)
    {
        return std::max(1, std::min(kReadAheadBytes / header.blockSize, blocksInFile - number + 1));
    }

    // The plain bytes of block `number` (1..blocksInFile) and how many of them the file held: fewer where
    // it ends, the rest zeros. Valid until the next call.
    std::pair<const char*, std::size_t> block(InputFile& file, const Header& header, int blocksInFile, int number);
    void clear();

private:
    std::string window_;     // its buffer, at least length_ long
    std::size_t length_ = 0; // the blocks of the window, in bytes
    int first_ = 0;          // the window's first block; 0: none read
    std::size_t bytes_ = 0;  // what the file held of it
};

class BlockReader {
public:
    static constexpr int kReadAheadBytes = BlockWindow::kReadAheadBytes;  // read at once from a block not yet cached

    struct Block {
        int number = 0;                            // 1-based
        int next = 0, prev = 0;                    // 0: none
        int count = 0;                             // records in it
        int recordSize = 0;
        std::shared_ptr<const std::string> bytes;  // the whole block, decrypted
        const char* record(int i) const { return bytes->data() + kBlockHeaderSize + static_cast<std::size_t>(i) * recordSize; }
    };
    // The same, its bytes where they were read (blockOnce).
    struct BlockView {
        int number = 0;
        int next = 0, prev = 0;
        int count = 0;
        int recordSize = 0;
        std::string_view bytes;  // the whole block, decrypted, valid until the next blockOnce
        const char* record(int i) const { return bytes.data() + kBlockHeaderSize + static_cast<std::size_t>(i) * recordSize; }
    };

    // Throws std::runtime_error when the file cannot be opened.
    BlockReader(const std::filesystem::path& file, const Header& header, BlockCache& cache = BlockCache::process());

    const Header& header() const { return header_; }
    void setDiskReadGuard(DiskReadGuard guard) { guard_ = std::move(guard); }
    int blocksInFile() const { return blocksInFile_; }
    Block block(int number);
    // The same block read without the cache, for a walk that reads the file through once: nothing is put
    // into the cache, and the bytes stay where they were read, valid until the next call. (The cache only
    // ever holds what the file holds, so the bytes are the same.) The blocks are read into a window of the
    // walk's own, kReadAheadBytes at a time where the walk goes on past the window, the block alone where
    // it jumps, and decrypted there: a walk over a large file holds one window, where a mapping of the file
    // would count as the process's every page the system maps in around the blocks touched. The read
    // guard is held from the first call until doneOnce(), so that no other process changes the file under
    // the walk: a walk calls doneOnce() when it ends.
    BlockView blockOnce(int number);
    // The same block's bytes alone, its header not parsed: for a walk that checks each block against its
    // directory entry, which parses the header anyway.
    std::string_view bytesOnce(int number);
    void doneOnce();
    // Reads as bytesOnce does, for another thread, through a window of its own and without the guard,
    // which the walk's own thread holds (BlockStorage::sideReader).
    std::unique_ptr<BlockStorage::SideReader> sideReader();

private:
    class Side;
    std::string load(int number);
    void checkNumber(int number) const;
    std::uint64_t offsetOf(int number) const;
    // A block of which only `got` bytes were in the file is a FormatError unless its records were.
    void checkCutOff(int number, const char* plain, std::size_t got) const;
    DataBlockHeader parsedHeader(int number, const char* plain) const;
    Block parsed(int number, std::shared_ptr<const std::string> bytes) const;
    BlockView viewOf(int number, const char* plain) const;

    std::filesystem::path path_;
    std::string key_;
    Header header_;
    BlockCache& cache_;
    InputFile file_;
    int blocksInFile_ = 0;
    DiskReadGuard guard_;
    WalkSpotter walks_;
    std::shared_ptr<void> onceHold_;      // the read guard from a walk's first block to its end
    BlockWindow window_;                  // a walk's read-ahead
};

} // namespace paradox
