#pragma once
// One existing data file of a table family (.db, .Xnn/.XGn) as block storage: opening reads its header
// and size only; a block is read when asked for, through the process's block cache, and decrypted when
// the header holds a key. Changes (written, allocated and freed blocks, the header's counts) stay in an
// overlay in memory that reads see first, until the caller commits them: patches() describes the commit
// as file writes for the layer that makes it durable, committed() is called once they reached the disk,
// discard() forgets them.
//
// The free list: a freed block is chained through its `next` field from the header's firstFreeBlock and
// marked empty (negative addDataSize), so that it is never mistaken for records; it is never on the data
// chain, which the chain's owner unlinks it from before freeing it. allocateBlock hands the head of the
// free list out again before the file grows.

#include "BlockCache.h"
#include "BlockReader.h"
#include "BlockStorage.h"
#include "Header.h"

#include <filesystem>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

namespace paradox {

class PagedFile : public BlockStorage {
public:
    // Throws std::runtime_error when the file cannot be opened and FormatError when its header is damaged.
    explicit PagedFile(std::filesystem::path file, BlockCache& cache = BlockCache::process());

    const std::filesystem::path& path() const { return path_; }

    const Header& header() const override { return header_; }
    Header& header() override { return header_; }
    // A block beyond header().fileBlocks, or one the file cuts off, is a FormatError.
    std::shared_ptr<const std::string> block(int number) override;
    // A block not in the cache is read without being kept there (what a one-time walk reads would only
    // push out what others will read again).
    std::string_view blockOnce(int number) override;
    void doneOnce() override;
    // None while the file has changes not committed: those blocks are this thread's.
    std::unique_ptr<SideReader> sideReader() override;
    // Throws std::invalid_argument for bytes that are not one block, FormatError for a block beyond the file.
    void writeBlock(int number, std::string bytes) override;
    bool writeInPlace(int number, std::size_t offset, std::string_view bytes) override;
    // A free list that leads to a block holding records, or out of the file, is a FormatError; a file
    // that holds the most blocks a block number can name raises std::length_error. The block handed out
    // reads as zeros until the caller writes it.
    int allocateBlock() override;
    void freeBlock(int number) override;

    // The commit of every change since opening (or since the last commit): nothing when nothing changed,
    // else one patch of this file with the header, every changed block (shared, or copied and encrypted
    // when the file is protected) and the file's size for its blocks.
    std::vector<FilePatch> patches() const;
    // The patches reached the disk: the changed blocks become the cached ones, the overlay is emptied.
    void committed();
    // Drops every change since the last commit, the header's included.
    void discard();
    // Another process changed the file: what the cache holds of it is stale, and so is the open file's size.
    void forgetCached();
    void setDiskReadGuard(DiskReadGuard guard);

private:
    BlockReader& reader();
    void checkNumber(int number, const char* what) const;
    std::string headerWithCounts(const Header& counts) const;

    std::filesystem::path path_;
    BlockCache& cache_;
    std::string headerBytes_;  // the header as on disk, headerSize bytes
    Header onDisk_;            // the same, parsed
    Header header_;            // as the job changes it
    std::unique_ptr<BlockReader> reader_;  // opened when a block is first read from the file
    // Plain bytes by block number. Hashed: a large commit changes thousands of blocks, and every read of
    // the file looks here first.
    std::unordered_map<int, std::shared_ptr<std::string>> changed_;
    DiskReadGuard guard_;
};

} // namespace paradox
