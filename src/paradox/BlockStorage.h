#pragma once
// The blocks of one file of a table family (.db, .Xnn/.XGn) as a job changes them: read when asked for,
// changed in memory, and written back only by a commit (or dropped). Block numbers are 1-based as on disk:
// block n sits at headerSize + (n - 1) * blockSize. A freed block goes onto the file's free list and is
// handed out again before the file grows.
//
// Who keeps what of the header: the chain's owner (BlockChain) keeps numRecords, firstBlock and
// lastBlock; the storage keeps fileBlocks and the free list.
//
// A commit is described as patches of whole files (FilePatch), so that the layer that makes commits
// durable can journal what each patch overwrites before it writes.

#include "Header.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class BlockStorage {
public:
    virtual ~BlockStorage() = default;

    virtual const Header& header() const = 0;
    virtual Header& header() = 0;
    // The whole block (blockSize bytes), decrypted. A block beyond the file's blocks is a FormatError.
    virtual std::shared_ptr<const std::string> block(int number) = 0;
    // The same block for a caller that reads the file through once (an index build), valid until the next
    // call or change: it need not stay in any cache, so a storage with one may read it past the cache, and
    // need not be copied out of the buffer it was read into. The walk calls doneOnce() when it ends (also
    // when it fails), so that what the storage held for it goes.
    virtual std::string_view blockOnce(int number)
    {
        lastOnce_ = block(number);
        return *lastOnce_;
    }
    virtual void doneOnce() { lastOnce_.reset(); }
    // Reads blocks as blockOnce does, on another thread, into a buffer of its own: for a walk split among
    // threads, while nothing changes the storage and the walk's own thread holds what blockOnce holds
    // (it reads first). Its bytes are valid until its next call.
    class SideReader {
    public:
        virtual ~SideReader() = default;
        virtual std::string_view blockOnce(int number) = 0;
    };
    // nullptr where the storage has none to give: the walk then stays on one thread.
    virtual std::unique_ptr<SideReader> sideReader() { return nullptr; }
    // Replaces a block's bytes (blockSize of them, plain) until the commit.
    virtual void writeBlock(int number, std::string bytes) = 0;
    // Puts `bytes` at `offset` of a block already changed since the commit, where nobody else holds it:
    // true when done; false, with nothing done, when the caller must write the whole block.
    virtual bool writeInPlace(int /*number*/, std::size_t /*offset*/, std::string_view /*bytes*/) { return false; }
    // A block for the caller to fill: one from the free list, else a new one after the last. Its bytes
    // mean nothing until the caller writes them.
    virtual int allocateBlock() = 0;
    virtual void freeBlock(int number) = 0;

private:
    std::shared_ptr<const std::string> lastOnce_;  // what blockOnce gave last
};

// Bytes to put at an offset of a file: `bytes`, then `blocks` laid end to end after them. Blocks are
// shared with whoever changed them, so that a commit of many changed blocks holds no second copy of them.
struct FileWrite {
    std::uint64_t offset = 0;
    std::string bytes;
    std::vector<std::shared_ptr<const std::string>> blocks;

    std::uint64_t size() const
    {
        std::uint64_t n = bytes.size();
        for (const auto& b : blocks)
            n += b->size();
        return n;
    }
    // The bytes written, one after the other, as views into this write.
    std::vector<std::string_view> pieces() const
    {
        std::vector<std::string_view> out;
        out.reserve(blocks.size() + 1);
        if (!bytes.empty() || blocks.empty())
            out.emplace_back(bytes);
        for (const auto& b : blocks)
            out.emplace_back(*b);
        return out;
    }
    std::string joined() const
    {
        std::string out = bytes;
        for (const auto& b : blocks)
            out += *b;
        return out;
    }
};

// What a commit does to one file: the writes, in any order and not overlapping, then the file's new size
// (a file may grow or shrink). `create`: the file does not exist yet; `remove`: it goes (no writes).
// `renamedFrom`: the file is created whole by renaming that one (in the same file system) into its place,
// with no writes; a rollback renames it back.
struct FilePatch {
    std::filesystem::path file;
    std::vector<FileWrite> writes;
    std::uint64_t newSize = 0;
    bool create = false;
    bool remove = false;
    std::filesystem::path renamedFrom;
};

} // namespace paradox
