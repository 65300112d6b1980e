#pragma once
// The records of one data file (a keyed or unkeyed .db, an index data file .Xnn/.XGn) as its chain of
// blocks holds them, addressed by position 0..size()-1 in chain order, read and changed one block at a
// time through a BlockStorage. A directory holds one entry per non-empty block (its number, its record
// count and, for a keyed file, the first `keyBytes` bytes of its first record), so that a position or a
// key finds its block without reading any other data block: a look-up reads one block (and, when the
// directory's entries are left in the tree file, one tree block), a change reads and writes the blocks it
// touches and their neighbours' links. The directory comes from the tree file's level-1 entries (only the
// tree's blocks are read, and the entries may stay there: Level1List) or, for an unkeyed file or one
// without its tree, from a walk of the chain.
//
// A full block splits: an append past the chain's last record opens a new block (as an appending table
// fills its blocks one after the other); anywhere else the block's records are halved between it and a
// new block linked after it. A block that an erase empties leaves the chain and goes back to the storage.
// After every call the header's numRecords, firstBlock and lastBlock are right; fileBlocks and the free
// list are the storage's. level1Entries() is what the tree file is written again from. The directory
// trusts that nothing but this chain changes the storage's blocks while it lives.
//
// Every block read is checked: a damaged block header, or a block whose count or first key disagrees
// with the directory, is a FormatError naming the file.

#include "BlockStorage.h"
#include "ChangedRuns.h"
#include "DataBlocks.h"
#include "IndexTree.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class BlockChain {
public:
    // A record's bytes, valid while this is held (it keeps its block alive, whatever the chain does next).
    struct Record {
        std::shared_ptr<const std::string> block;
        const char* data = nullptr;
    };
    // Where a probe stands against a record: <0 when the record sorts before it, 0 when equal, >0 after.
    // It reads no more than the record's first `keyBytes` bytes.
    using Probe = std::function<int(const char* record)>;

    // The directory from a walk of the chain (each block's header read once).
    BlockChain(BlockStorage& storage, std::string what, int keyBytes);
    // The directory from the tree file's level-1 entries (readLevel1Entries, TreeImage::level1()); no data
    // block is read.
    BlockChain(BlockStorage& storage, std::string what, int keyBytes, const std::vector<TreeEntry>& level1);
    BlockChain(BlockStorage& storage, std::string what, int keyBytes, Level1List level1);

    std::size_t size() const { return static_cast<std::size_t>(directory_.records()); }
    // The number of non-empty blocks.
    std::size_t blocks() const { return directory_.size(); }

    // Throws std::out_of_range for a position at or past size().
    Record record(std::size_t position);
    // Every record in chain order with the number of its block, each block read once and past the cache
    // (BlockStorage::blockOnce): what a walk of the whole file costs without finding each position again.
    // `visit` must not change the chain.
    void forEachRecord(const std::function<void(const char* record, int block)>& visit);
    // The same walk from the record at `position` on: the blocks before its block are not read. None at or
    // past size().
    void forEachRecordFrom(std::size_t position, const std::function<void(const char* record, int block)>& visit);
    // The walk of forEachRecord split into up to `parts` runs of blocks side by side, each walked on a thread
    // of its own (the first on the caller's), every block read and checked as that walk does: visit(position,
    // record, block) is called from those threads at once, each position once, and what one part throws
    // comes out once all have stopped. A part has kBlocksPerPart blocks at least (a thread for fewer costs
    // more than it saves); where the storage cannot read on other threads, the caller's thread walks all.
    static constexpr std::size_t kBlocksPerPart = 128;
    void forEachRecordSplit(int parts, const std::function<void(std::size_t position, const char* record, int block)>& visit);
    // That walk moved on by its caller, for a walk beside another (two files in key order side by side).
    // The chain must not change while it lives, nor another walk of it run.
    class Walk {
    public:
        explicit Walk(BlockChain& chain, std::size_t from = 0);
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        // The record the walk stands on; nullptr past the last.
        const char* record() const { return record_; }
        int block() const { return block_; }  // the number of the block that holds it
        // The last record of that block; nullptr past the last.
        const char* lastOfBlock() const
        {
            return record_ ? records_ + static_cast<std::size_t>(count_ - 1) * chain_.recordSize_ : nullptr;
        }
        void next();
        // On to the block that holds the first record not before the probe, where that is past the block
        // after the walk's: the blocks between are not read, their first keys in the directory telling that
        // all their records come before it. Else the walk stays. For keyed files.
        void skipTowards(const Probe& probe);

    private:
        // Onto the first record of the directory's first block from `index` on that holds any, each block
        // on the way read and checked.
        void enter(std::size_t index);

        BlockChain& chain_;
        std::size_t index_ = 0;
        int offset_ = 0;
        int block_ = 0;
        int count_ = 0;  // of the block at index_
        const char* records_ = nullptr;  // of the block at index_, in the storage's buffer
        const char* record_ = nullptr;
    };
    // The number of the block that holds the record at `position` (below size()); no block is read.
    int blockNumberAt(std::size_t position) const;
    // The first position whose record is not before the probe / is after it (size() when none is); for
    // keyed files. Only the directory's first keys and one block are read.
    std::size_t lowerBound(const Probe& probe);
    std::size_t upperBound(const Probe& probe);
    // Whether a record equals the probe; for keyed files. What lowerBound reads, and no more: where the
    // bound falls at the start of a block, that block's first key is in the directory.
    bool contains(const Probe& probe);

    // `record` holds recordSize bytes (else std::invalid_argument). The caller keeps a keyed file's order.
    void insertAt(std::size_t position, std::string_view record);  // position up to size()
    void erase(std::size_t position);
    void overwrite(std::size_t position, std::string_view record);

    // One entry per non-empty block in chain order: its first key, number and count.
    std::vector<TreeEntry> level1Entries() const;
    const Level1List& level1() const { return directory_; }
    // The directory's keys are those of the tree file's level-1 blocks `placement`, which a commit just
    // wrote from level1(): they are left there (Level1List::keysLeftIn).
    void keysLeftIn(const Level1List::Placement& placement, Level1List::PageReader read);
    // Which of level1() may have changed since level1Taken() (or since the chain was made), so that the
    // tree over the chain looks at those alone.
    Level1Change level1Change() const { return changed_.change(); }
    void level1Taken();

private:
    using Entry = Level1List::Block;
    struct Located {
        std::size_t index;  // into the directory
        int offset;         // of the record in its block
    };

    Located locate(std::size_t position) const;
    std::shared_ptr<const std::string> load(std::size_t index);
    // A block read for the directory's entry `index` (`entry`) is a FormatError unless it agrees with it.
    void check(std::size_t index, const Entry& entry, std::string_view bytes) const;
    // The same against the entry and its first key; safe on any thread.
    void checkAgainst(const Entry& entry, const char* firstKey, std::string_view bytes) const;
    std::size_t boundary(const Probe& probe, bool after);
    // Where a boundary falls: in the `past`-th block of the directory (0: before the first record), at
    // `offset` (1 to its count, the count meaning the start of the next block), that block's bytes read.
    struct Bound {
        std::size_t past = 0;
        int offset = 0;
        std::shared_ptr<const std::string> bytes;
    };
    Bound findBound(const Probe& probe, bool after);
    void setCount(std::size_t index, int count);
    void store(std::size_t index, std::string block);
    void addBlock(std::size_t index, int after, int number, std::string_view records);
    void unlink(int next, int prev);
    DataBlockHeader relink(int number, int next, int prev);  // returns the links it replaced
    // The entries as the directory keeps them; a key of another size is a FormatError naming `what`.
    static Level1List sideBySide(const std::vector<TreeEntry>& level1, int keyBytes, int recordSize, const std::string& what);
    std::string makeBlock(int next, int prev, std::string_view records) const;
    static void requireKeyFits(int keyBytes, int recordSize, const std::string& what);
    [[noreturn]] void fail(const std::string& message) const;

    BlockStorage& storage_;
    std::string what_;
    int keyBytes_;
    int recordSize_;
    int blockSize_;
    int perBlock_;
    // The first key of the block at `index` of the directory.
    const char* firstKey(std::size_t index) const { return directory_.key(index); }

    Level1List directory_;  // a block costs nothing while its entry stays in the tree file, else 4 bytes and its key
    ChangedRuns changed_;  // the directory's entries since level1Taken()
    std::size_t lastIndex_ = 0;                     // the block load() read last, until a change
    // The block the last look-up by key ended in (a hint: checked against the keys before use), and whether
    // look-ups go in key order, each landing there or in the next block.
    std::size_t lastFound_ = 0;
    bool inOrder_ = false;
    std::shared_ptr<const std::string> lastBlock_;
};

} // namespace paradox
