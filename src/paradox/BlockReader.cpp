#include "BlockReader.h"

#include "Encoding.h"
#include "Encryption.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>

namespace paradox {

using encoding::le16;

BlockReader::BlockReader(const std::filesystem::path& file, const Header& header, BlockCache& cache)
    : path_(file), key_(file.string()), header_(header), cache_(cache), file_(file)
{
    const std::uint64_t size = file_.size();
    const std::uint64_t dataBytes = size - std::min<std::uint64_t>(size, static_cast<std::uint64_t>(header_.headerSize));
    blocksInFile_ = static_cast<int>(
        std::min<std::uint64_t>((dataBytes + header_.blockSize - 1) / header_.blockSize, kMaxBlocks));
}

std::string BlockReader::load(int number)
{
    const auto held = guard_ ? guard_() : nullptr;
    // When the reads go front to back (a walk), the blocks after this one come along in the same read and
    // wait in the cache: one read of many blocks costs about what one read of one block costs. Reads here and
    // there (look-ups) read their block alone, so that they fill the cache with nothing they do not use.
    const std::size_t blockSize = static_cast<std::size_t>(header_.blockSize);
    const int run = walks_.blocksToRead(number, BlockWindow::runFrom(header_, blocksInFile_, number));
    // Each block is read straight into the bytes the cache keeps, in one call for the run: nothing is copied
    // after the read. A block the file cuts off keeps zeros where it ends.
    std::vector<std::string> blocks(static_cast<std::size_t>(run));
    std::vector<char*> outs;
    for (std::string& b : blocks) {
        b = cache_.spareBuffer(blockSize);
        outs.push_back(b.data());
    }
    const std::size_t got = file_.readAt(offsetOf(number), blockSize, outs);
    if (got < blockSize)
        std::fill(blocks.front().begin() + static_cast<std::ptrdiff_t>(got), blocks.front().end(), '\0');
    for (int i = 1; i < run && (static_cast<std::size_t>(i) + 1) * blockSize <= got; ++i) {
        std::string& next = blocks[static_cast<std::size_t>(i)];
        if (header_.encryptionKey != 0)
            decryptBlock(next.data(), next.size(), header_.encryptionKey, number + i);
        cache_.put(key_, static_cast<std::uint32_t>(number + i), std::move(next));
    }
    std::string& first = blocks.front();
    if (header_.encryptionKey != 0)
        decryptBlock(first.data(), first.size(), header_.encryptionKey, number);
    checkCutOff(number, first.data(), std::min(got, blockSize));
    return std::move(first);
}

void BlockReader::checkCutOff(int number, const char* plain, std::size_t got) const
{
    const std::size_t blockSize = static_cast<std::size_t>(header_.blockSize);
    if (got >= blockSize)
        return;
    if (got < static_cast<std::size_t>(kBlockHeaderSize))
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " is cut off");
    // Checked here, while the length read is known: a block that claims records past the file's end.
    const int addDataSize = static_cast<std::int16_t>(le16(plain + 4));
    if (addDataSize >= 0 && static_cast<std::size_t>(kBlockHeaderSize) + addDataSize + header_.recordSize > got)
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " is cut off by the end of the file");
}

std::uint64_t BlockReader::offsetOf(int number) const
{
    return header_.headerSize + static_cast<std::uint64_t>(number - 1) * header_.blockSize;
}

void BlockReader::checkNumber(int number) const
{
    if (number < 1 || number > blocksInFile_)
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " lies beyond the end of the file (" +
                          std::to_string(blocksInFile_) + " blocks)");
}

DataBlockHeader BlockReader::parsedHeader(int number, const char* plain) const
{
    return parseDataBlockHeader(plain, header_, number, key_);  // the path as a string, made once
}

BlockReader::Block BlockReader::parsed(int number, std::shared_ptr<const std::string> bytes) const
{
    const DataBlockHeader h = parsedHeader(number, bytes->data());
    return {number, h.next, h.prev, h.count, header_.recordSize, std::move(bytes)};
}

BlockReader::Block BlockReader::block(int number)
{
    checkNumber(number);
    return parsed(number, cache_.get(key_, static_cast<std::uint32_t>(number), [&] { return load(number); }));
}

BlockReader::BlockView BlockReader::blockOnce(int number)
{
    return viewOf(number, bytesOnce(number).data());
}

std::string_view BlockReader::bytesOnce(int number)
{
    checkNumber(number);
    if (!onceHold_ && guard_)
        onceHold_ = guard_();
    const auto [plain, got] = window_.block(file_, header_, blocksInFile_, number);
    checkCutOff(number, plain, got);
    return {plain, static_cast<std::size_t>(header_.blockSize)};
}

std::pair<const char*, std::size_t> BlockWindow::block(InputFile& file, const Header& header, int blocksInFile, int number)
{
    const auto blockSize = static_cast<std::size_t>(header.blockSize);
    const bool inWindow = first_ > 0 && number >= first_ && static_cast<std::size_t>(number - first_) * blockSize < length_;
    if (!inWindow) {
        const bool onward = first_ == 0 || static_cast<std::size_t>(number - first_) * blockSize == length_;
        const int run = onward ? runFrom(header, blocksInFile, number) : 1;
        // The read fills the window, whose buffer only grows; only what the file's end leaves of the window
        // is cleared, so that a walk does not clear each window it is about to read into.
        length_ = blockSize * static_cast<std::size_t>(run);
        if (window_.size() < length_)
            window_.resize(length_);
        first_ = 0;  // none until the read is through: a read that raises leaves no window behind
        bytes_ = file.readAt(header.headerSize + static_cast<std::uint64_t>(number - 1) * header.blockSize, length_,
                             window_.data());
        std::fill(window_.begin() + static_cast<std::ptrdiff_t>(std::min(bytes_, length_)),
                  window_.begin() + static_cast<std::ptrdiff_t>(length_), '\0');
        if (header.encryptionKey != 0)
            for (int i = 0; i < run; ++i)
                decryptBlock(window_.data() + static_cast<std::size_t>(i) * blockSize, blockSize, header.encryptionKey, number + i);
        first_ = number;
    }
    const std::size_t offset = static_cast<std::size_t>(number - first_) * blockSize;
    return {window_.data() + offset, std::min(blockSize, bytes_ - std::min(bytes_, offset))};
}

void BlockWindow::clear()
{
    window_ = std::string();
    length_ = 0;
    first_ = 0;
    bytes_ = 0;
}

BlockReader::BlockView BlockReader::viewOf(int number, const char* plain) const
{
    const DataBlockHeader h = parsedHeader(number, plain);
    return {number, h.next, h.prev, h.count, header_.recordSize,
            std::string_view(plain, static_cast<std::size_t>(header_.blockSize))};
}

class BlockReader::Side : public BlockStorage::SideReader {
public:
    explicit Side(BlockReader& reader) : reader_(reader) {}
    std::string_view blockOnce(int number) override
    {
        // Only what stays put while the walk lasts is shared: the open file (read with pread), the header.
        reader_.checkNumber(number);
        const auto [plain, got] = window_.block(reader_.file_, reader_.header_, reader_.blocksInFile_, number);
        reader_.checkCutOff(number, plain, got);
        return {plain, static_cast<std::size_t>(reader_.header_.blockSize)};
    }

private:
    BlockReader& reader_;
    BlockWindow window_;
};

std::unique_ptr<BlockStorage::SideReader> BlockReader::sideReader()
{
    return std::make_unique<Side>(*this);
}

void BlockReader::doneOnce()
{
    window_.clear();
    onceHold_.reset();
}

} // namespace paradox
