#include "BlobFile.h"

#include "Encoding.h"
#include "TableImage.h"

#include <cstring>

namespace paradox {
namespace {

using encoding::le16;
using encoding::le32;
using encoding::putLe16;
using encoding::putLe32;

constexpr int kSingleHeader = 9;
constexpr int kEntries = 64;
constexpr int kEntryTable = 12;
constexpr int kEntrySize = 5;
constexpr int kChunk = 16;
constexpr int kSubDataStart = 0x150;
constexpr int kSubChunks = (kBlobUnit - kSubDataStart) / kChunk;
constexpr std::uint16_t kModification = 1;

// The header block's constant part as the engine writes it: base and sub-block sizes, chunk size,
// entries per block and the large-blob threshold.
constexpr unsigned char kHeaderConstants[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00, 0x10,
                                              0x00, 0x10, 0x40, 0x00, 0x00, 0x08};

} // namespace

BlobWriter::BlobWriter() : file_(kBlobUnit, '\0')
{
    file_[0] = 0;
    putLe16(file_.data() + 1, 1);
    putLe16(file_.data() + 3, kModification);
    std::memcpy(file_.data() + 5, kHeaderConstants, sizeof kHeaderConstants);
    file_[0x29] = static_cast<char>(0xA1);
    file_[0x2A] = 0x02;
}

std::uint32_t BlobWriter::add(std::string_view data)
{
    if (data.size() > kBlobLargeThreshold) {
        const std::size_t units = (kSingleHeader + data.size() + kBlobUnit - 1) / kBlobUnit;
        if (units > 0xFFFF || file_.size() + units * kBlobUnit > 0xFFFFFF00u)
            throw std::invalid_argument("a blob of " + std::to_string(data.size()) + " bytes is too large for the memo file");
        const std::size_t at = file_.size();
        file_.resize(at + units * kBlobUnit, '\0');
        char* block = file_.data() + at;
        block[0] = 2;
        putLe16(block + 1, static_cast<std::uint32_t>(units));
        putLe32(block + 3, static_cast<std::uint32_t>(data.size()));
        putLe16(block + 7, kModification);
        std::memcpy(block + kSingleHeader, data.data(), data.size());
        return static_cast<std::uint32_t>(at) | 0xFF;
    }
    const int chunks = static_cast<int>((data.size() + kChunk - 1) / kChunk);
    if (subBlock_ == 0 || nextEntry_ < 0 || nextChunk_ + chunks > kSubChunks) {
        if (file_.size() + kBlobUnit > 0xFFFFFF00u)
            throw std::invalid_argument("the memo file would exceed its 4 GiB limit");
        subBlock_ = file_.size();
        file_.resize(subBlock_ + kBlobUnit, '\0');
        file_[subBlock_] = 3;
        putLe16(file_.data() + subBlock_ + 1, 1);
        nextEntry_ = kEntries - 1;
        nextChunk_ = 0;
    }
    char* block = file_.data() + subBlock_;
    const int offset = kSubDataStart + nextChunk_ * kChunk;
    char* entry = block + kEntryTable + nextEntry_ * kEntrySize;
    entry[0] = static_cast<char>(offset / kChunk);
    entry[1] = static_cast<char>(chunks);
    putLe16(entry + 2, kModification);
    entry[4] = static_cast<char>(data.size() - (chunks - 1) * kChunk);
    std::memcpy(block + offset, data.data(), data.size());
    const std::uint32_t pointer = static_cast<std::uint32_t>(subBlock_) | static_cast<std::uint32_t>(nextEntry_);
    nextChunk_ += chunks;
    --nextEntry_;
    return pointer;
}

BlobReader::BlobReader(std::string bytes, std::string what) : file_(std::move(bytes)), what_(std::move(what))
{
    if (file_.empty())
        return;
    if (file_.size() < 5 || file_[0] != 0)
        throw FormatError(what_ + ": the memo file does not start with its header block");
}

std::string BlobReader::read(std::uint32_t pointer, std::uint32_t length) const
{
    const auto fail = [&](const std::string& message) -> std::string {
        throw FormatError(what_ + ": " + message);
    };
    const std::uint32_t offset = pointer & ~0xFFu;
    const std::uint32_t index = pointer & 0xFFu;
    if (file_.empty())
        fail("a record points into the memo file, which is missing");
    if (offset == 0 || static_cast<std::uint64_t>(offset) + kSingleHeader > file_.size())
        fail("a memo pointer (" + std::to_string(offset) + ") lies outside the memo file of " +
             std::to_string(file_.size()) + " bytes");
    const char* block = file_.data() + offset;
    const std::size_t room = file_.size() - offset;
    const int type = static_cast<unsigned char>(block[0]);
    if (index == 0xFF) {
        if (type != 2)
            fail("a memo pointer reaches a block of type " + std::to_string(type) + " at " + std::to_string(offset) +
                 " instead of a single-blob block");
        const std::uint32_t stored = le32(block + 3);
        const std::uint64_t units = le16(block + 1);
        if (stored != length)
            fail("a record gives a memo " + std::to_string(length) + " bytes long, its block says " +
                 std::to_string(stored));
        if (kSingleHeader + static_cast<std::uint64_t>(length) > std::min<std::uint64_t>(room, units * kBlobUnit))
            fail("the memo at " + std::to_string(offset) + " runs past its block or the end of the file");
        return std::string(block + kSingleHeader, length);
    }
    if (type != 3)
        fail("a memo pointer reaches a block of type " + std::to_string(type) + " at " + std::to_string(offset) +
             " instead of a shared block");
    if (index >= kEntries || room < static_cast<std::size_t>(kEntryTable + kEntries * kEntrySize))
        fail("a memo pointer names entry " + std::to_string(index) + " of a damaged shared block");
    const char* entry = block + kEntryTable + index * kEntrySize;
    const std::uint32_t start = static_cast<unsigned char>(entry[0]) * kChunk;
    const int chunks = static_cast<unsigned char>(entry[1]);
    const int lastChunkBytes = static_cast<unsigned char>(entry[4]);
    if (start == 0 || chunks == 0 || lastChunkBytes < 1 || lastChunkBytes > kChunk)
        fail("a record points at an empty or deleted memo entry (" + std::to_string(offset) + ", entry " +
             std::to_string(index) + ")");
    const std::uint32_t stored = (chunks - 1) * kChunk + lastChunkBytes;
    if (stored != length)
        fail("a record gives a memo " + std::to_string(length) + " bytes long, its entry says " + std::to_string(stored));
    if (start < static_cast<std::uint32_t>(kEntryTable + kEntries * kEntrySize) || start + length > kBlobUnit ||
        start + length > room)
        fail("the memo entry at " + std::to_string(offset) + " runs past its block or the end of the file");
    return std::string(block + start, length);
}

} // namespace paradox
