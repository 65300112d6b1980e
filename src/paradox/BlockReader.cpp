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
    std::string bytes(static_cast<std::size_t>(header_.blockSize), '\0');
    const std::uint64_t at = header_.headerSize + static_cast<std::uint64_t>(number - 1) * header_.blockSize;
    const std::size_t got = file_.readAt(at, bytes.size(), bytes.data());
    if (got < static_cast<std::size_t>(kBlockHeaderSize))
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " is cut off");
    std::memset(bytes.data() + got, 0, bytes.size() - got);
    if (header_.encryptionKey != 0)
        decryptBlock(bytes.data(), bytes.size(), header_.encryptionKey, number);
    // Checked here, while the length read is known: a block that claims records past the file's end.
    const int addDataSize = static_cast<std::int16_t>(le16(bytes.data() + 4));
    if (got < bytes.size() && addDataSize >= 0 &&
        static_cast<std::size_t>(kBlockHeaderSize) + addDataSize + header_.recordSize > got)
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " is cut off by the end of the file");
    return bytes;
}

BlockReader::Block BlockReader::block(int number)
{
    if (number < 1 || number > blocksInFile_)
        throw FormatError(path_.string() + ": block " + std::to_string(number) + " lies beyond the end of the file (" +
                          std::to_string(blocksInFile_) + " blocks)");
    Block b;
    b.number = number;
    b.recordSize = header_.recordSize;
    b.bytes = cache_.get(key_, static_cast<std::uint32_t>(number), [&] { return load(number); });
    const DataBlockHeader parsed = parseDataBlockHeader(b.bytes->data(), header_, number, path_.string());
    b.next = parsed.next;
    b.prev = parsed.prev;
    b.count = parsed.count;
    return b;
}

} // namespace paradox
