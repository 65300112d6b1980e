#pragma once
// A BlockStorage over a plain data file's bytes held in memory, for the tests of what works block by
// block: loaded from a file's bytes, it gives the file's bytes back (the header's counts and chain ends
// patched in), counts the blocks read, and is strict where a file would be forgiving: a freed block read,
// written or freed again is a logic_error, so that a caller that forgets a block's fate is caught. Freed
// blocks stay in the file as empty blocks off the chain and are handed out again, last freed first,
// before the file grows. Side readers (for a walk split among threads) read the same blocks, and are
// counted.

#include "paradox/BlockStorage.h"
#include "paradox/DataBlocks.h"
#include "paradox/Encoding.h"
#include "paradox/TableImage.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace paradox::test {

class MemoryBlockStorage : public BlockStorage {
public:
    MemoryBlockStorage(const std::string& file, std::string what) : what_(std::move(what))
    {
        header_ = parseHeader(file, what_);
        headerBytes_ = file.substr(0, static_cast<std::size_t>(header_.headerSize));
        const std::size_t blockSize = static_cast<std::size_t>(header_.blockSize);
        for (std::size_t at = headerBytes_.size(); at < file.size(); at += blockSize) {
            std::string block = file.substr(at, blockSize);
            block.resize(blockSize, '\0');
            blocks_.push_back(std::make_shared<const std::string>(std::move(block)));
        }
        free_.assign(blocks_.size(), false);
        header_.fileBlocks = static_cast<int>(blocks_.size());
    }

    const Header& header() const override { return header_; }
    Header& header() override { return header_; }

    std::shared_ptr<const std::string> block(int number) override
    {
        if (number < 1 || number > static_cast<int>(blocks_.size()))
            throw FormatError(what_ + ": block " + std::to_string(number) + " lies beyond the end of the file");
        requireInUse(number, "read");
        ++reads_;
        return blocks_[number - 1];
    }

    std::unique_ptr<SideReader> sideReader() override
    {
        class Side : public SideReader {
        public:
            explicit Side(MemoryBlockStorage& storage) : storage_(storage) {}
            std::string_view blockOnce(int number) override
            {
                if (number < 1 || number > static_cast<int>(storage_.blocks_.size()))
                    throw FormatError(storage_.what_ + ": block " + std::to_string(number) + " lies beyond the end of the file");
                return *storage_.blocks_[number - 1];
            }

        private:
            MemoryBlockStorage& storage_;
        };
        ++sideReaders_;
        return std::make_unique<Side>(*this);
    }

    void writeBlock(int number, std::string bytes) override
    {
        if (number < 1 || number > static_cast<int>(blocks_.size()) || bytes.size() != static_cast<std::size_t>(header_.blockSize))
            throw std::invalid_argument("no block " + std::to_string(number) + " of " + std::to_string(bytes.size()) +
                                        " bytes to write");
        requireInUse(number, "written");
        blocks_[number - 1] = std::make_shared<const std::string>(std::move(bytes));
    }

    int allocateBlock() override
    {
        ++allocations_;
        if (!freeList_.empty()) {
            const int number = freeList_.back();
            freeList_.pop_back();
            free_[number - 1] = false;
            return number;
        }
        if (static_cast<int>(blocks_.size()) >= kMaxBlocks)
            throw std::runtime_error(what_ + ": the file holds as many blocks as it can");
        blocks_.push_back(std::make_shared<const std::string>(static_cast<std::size_t>(header_.blockSize), '\0'));
        free_.push_back(false);
        header_.fileBlocks = static_cast<int>(blocks_.size());
        return header_.fileBlocks;
    }

    void freeBlock(int number) override
    {
        requireInUse(number, "freed");
        ++frees_;
        std::string empty(static_cast<std::size_t>(header_.blockSize), '\0');
        encoding::putLe16(empty.data() + 4, static_cast<std::uint16_t>(-header_.recordSize));
        blocks_[number - 1] = std::make_shared<const std::string>(std::move(empty));
        free_[number - 1] = true;
        freeList_.push_back(number);
    }

    std::string fileBytes() const
    {
        std::string bytes = headerBytes_;
        patchHeaderCounts(bytes, header_);
        patchHeaderChain(bytes, header_);
        for (const auto& block : blocks_)
            bytes += *block;
        return bytes;
    }

    int reads() const { return reads_; }
    int allocations() const { return allocations_; }
    int frees() const { return frees_; }
    int sideReaders() const { return sideReaders_; }
    int blocksInUse() const { return static_cast<int>(blocks_.size() - freeList_.size()); }

private:
    void requireInUse(int number, const char* what) const
    {
        if (number < 1 || number > static_cast<int>(blocks_.size()) || free_[number - 1])
            throw std::logic_error("block " + std::to_string(number) + " " + what + " while it is free or outside the file");
    }

    std::string what_;
    Header header_;
    std::string headerBytes_;
    std::vector<std::shared_ptr<const std::string>> blocks_;
    std::vector<bool> free_;
    std::vector<int> freeList_;
    int reads_ = 0, allocations_ = 0, frees_ = 0, sideReaders_ = 0;
};

} // namespace paradox::test
