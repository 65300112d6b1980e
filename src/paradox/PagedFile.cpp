#include "PagedFile.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "Encryption.h"
#include "FileIo.h"
#include "TableImage.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <stdexcept>

namespace paradox {

using encoding::le16;
using encoding::putLe16;

PagedFile::PagedFile(std::filesystem::path file, BlockCache& cache) : path_(std::move(file)), cache_(cache)
{
    InputFile in(path_);
    const std::string bytes = readHeaderBytes(in, path_.string());
    onDisk_ = parseHeader(bytes, path_.string());
    headerBytes_ = bytes.substr(0, static_cast<std::size_t>(onDisk_.headerSize));
    header_ = onDisk_;
}

BlockReader& PagedFile::reader()
{
    if (!reader_) {
        reader_ = std::make_unique<BlockReader>(path_, onDisk_, cache_);
        reader_->setDiskReadGuard(guard_);
    }
    return *reader_;
}

void PagedFile::checkNumber(int number, const char* what) const
{
    if (number < 1 || number > header_.fileBlocks)
        throw FormatError(path_.string() + ": " + what + " " + std::to_string(number) + " lies beyond the " +
                          std::to_string(header_.fileBlocks) + " blocks of the file");
}

std::shared_ptr<const std::string> PagedFile::block(int number)
{
    checkNumber(number, "block");
    if (const auto it = changed_.find(number); it != changed_.end())
        return it->second;
    return reader().block(number).bytes;
}

std::string_view PagedFile::blockOnce(int number)
{
    checkNumber(number, "block");
    if (const auto it = changed_.find(number); it != changed_.end())
        return *it->second;
    return reader().bytesOnce(number);
}

std::unique_ptr<BlockStorage::SideReader> PagedFile::sideReader()
{
    if (!changed_.empty())
        return nullptr;
    return reader().sideReader();
}

void PagedFile::doneOnce()
{
    if (reader_)
        reader_->doneOnce();
}

void PagedFile::writeBlock(int number, std::string bytes)
{
    checkNumber(number, "block");
    if (bytes.size() != static_cast<std::size_t>(header_.blockSize))
        throw std::invalid_argument(path_.string() + ": " + std::to_string(bytes.size()) +
                                    " bytes do not make a block of " + std::to_string(header_.blockSize));
    changed_[number] = std::make_shared<std::string>(std::move(bytes));
    // Its bytes as the file holds them are not read again before the commit: a merge that changes
    // thousands of blocks would otherwise push every other block out of the cache with them.
    cache_.forget(path_.string(), static_cast<std::uint32_t>(number));
}

bool PagedFile::writeInPlace(int number, std::size_t offset, std::string_view bytes)
{
    const auto it = changed_.find(number);
    // Shared with a reader (a record a cursor holds) or a commit's patches, the block stays as they saw it.
    if (it == changed_.end() || it->second.use_count() != 1 || offset > it->second->size() ||
        bytes.size() > it->second->size() - offset)
        return false;
    std::memcpy(it->second->data() + offset, bytes.data(), bytes.size());
    return true;
}

int PagedFile::allocateBlock()
{
    int number = header_.firstFreeBlock;
    if (number != 0) {
        checkNumber(number, "the free block");
        const auto freed = block(number);
        if (static_cast<std::int16_t>(le16(freed->data() + 4)) >= 0)
            throw FormatError(path_.string() + ": block " + std::to_string(number) +
                              " is on the free list but holds records");
        const int next = le16(freed->data());
        if (next == number || next > header_.fileBlocks)
            throw FormatError(path_.string() + ": the free list leads from block " + std::to_string(number) +
                              " to block " + std::to_string(next));
        header_.firstFreeBlock = next;
        header_.freeBlocks = std::max(0, header_.freeBlocks - 1);
    } else {
        if (header_.fileBlocks >= kMaxBlocks)
            throw std::length_error(path_.string() + ": the file holds " + std::to_string(kMaxBlocks) +
                                    " blocks, the most a table file can hold");
        number = ++header_.fileBlocks;
    }
    changed_[number] = std::make_shared<std::string>(static_cast<std::size_t>(header_.blockSize), '\0');
    return number;
}

void PagedFile::freeBlock(int number)
{
    checkNumber(number, "block");
    if (number == header_.firstFreeBlock)
        throw std::logic_error(path_.string() + ": block " + std::to_string(number) + " is freed twice");
    // Zeroed, so that no record of it lingers in the file; empty, so that no reader counts any.
    std::string bytes(static_cast<std::size_t>(header_.blockSize), '\0');
    putLe16(bytes.data() + 4, static_cast<std::uint16_t>(-header_.recordSize));
    if (number == 1) {
        // The format never has block 1 on the free list: it stays an empty block that no chain names.
        changed_[number] = std::make_shared<std::string>(std::move(bytes));
        return;
    }
    putLe16(bytes.data(), static_cast<std::uint16_t>(header_.firstFreeBlock));
    changed_[number] = std::make_shared<std::string>(std::move(bytes));
    header_.firstFreeBlock = number;
    ++header_.freeBlocks;
}

std::string PagedFile::headerWithCounts(const Header& counts) const
{
    std::string bytes = headerBytes_;
    patchHeaderCounts(bytes, counts);
    return bytes;
}

std::vector<FilePatch> PagedFile::patches() const
{
    std::string headerBytes = headerWithCounts(header_);
    if (changed_.empty() && headerBytes == headerWithCounts(onDisk_))
        return {};
    FilePatch patch;
    patch.file = path_;
    patch.writes.push_back({0, std::move(headerBytes), {}});
    // Neighbouring blocks go out as one write (and are journaled as one range): a commit that changed a
    // run of blocks costs one call, not one per block. A plain file's blocks are written as they are held
    // here, not copied; a protected file's are copied once, to be encrypted.
    const std::size_t blockSize = static_cast<std::size_t>(header_.blockSize);
    std::vector<int> numbers;
    numbers.reserve(changed_.size());
    for (const auto& [number, bytes] : changed_)
        numbers.push_back(number);
    std::sort(numbers.begin(), numbers.end());
    for (auto it = numbers.begin(); it != numbers.end();) {
        auto end = std::next(it);
        while (end != numbers.end() && *end == *std::prev(end) + 1)
            ++end;
        FileWrite& run = patch.writes.emplace_back();
        run.offset = static_cast<std::uint64_t>(header_.headerSize) + static_cast<std::uint64_t>(*it - 1) * blockSize;
        const auto blocks = static_cast<std::size_t>(std::distance(it, end));
        if (header_.encryptionKey == 0) {
            run.blocks.reserve(blocks);
            for (; it != end; ++it)
                run.blocks.push_back(changed_.at(*it));
            continue;
        }
        run.bytes.reserve(blocks * blockSize);
        for (; it != end; ++it) {
            const std::size_t at = run.bytes.size();
            run.bytes += *changed_.at(*it);
            encryptBlock(run.bytes.data() + at, blockSize, header_.encryptionKey, *it);
        }
    }
    patch.newSize = static_cast<std::uint64_t>(header_.headerSize) +
                    static_cast<std::uint64_t>(header_.fileBlocks) * header_.blockSize;
    return {std::move(patch)};
}

void PagedFile::committed()
{
    const std::string key = path_.string();
    for (const auto& [number, plain] : changed_)
        cache_.put(key, static_cast<std::uint32_t>(number), plain);
    headerBytes_ = headerWithCounts(header_);
    onDisk_ = header_;
    changed_.clear();
    reader_.reset();  // its idea of the file's size is the old one
}

void PagedFile::discard()
{
    changed_.clear();
    header_ = onDisk_;
}

void PagedFile::setDiskReadGuard(DiskReadGuard guard)
{
    guard_ = std::move(guard);
    if (reader_)
        reader_->setDiskReadGuard(guard_);
}

void PagedFile::forgetCached()
{
    cache_.forget(path_.string());
    reader_.reset();
}

} // namespace paradox
