/*
 * Builds and checks the fixed parts of the memo file's blocks: the header unit and its
 * modification count, the heads of single-blob, free and shared blocks, and a shared block's
 * five-byte entries. SharedUse rebuilds a shared block's chunk map from its entries, and
 * findChunks and largestRun use that map to say where a new small blob can go. locateBlob checks a
 * record's pointer against the block it reaches before any bytes are taken from it. Every
 * multi-byte field goes through the little-endian helpers of Encoding.h.
 */
#include "BlobLayout.h"

#include "Encoding.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>

namespace paradox::blob {
namespace {

using encoding::le16;
using encoding::le32;
using encoding::putLe16;
using encoding::putLe32;

// The header block's constant part as the engine writes it: base and sub-block sizes, chunk size,
// entries per block and the large-blob threshold.
constexpr unsigned char kHeaderConstants[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00, 0x00, 0x10, 0x00, 0x10,
                                              0x00, 0x10, 0x40, 0x00, 0x00, 0x08};

} // namespace

std::string headerUnit(std::uint16_t modification)
{
    // The unit starts zeroed, so every byte these writes leave alone reads as zero.
    std::string unit(kBlobUnit, '\0');
    unit[0] = static_cast<char>(kHeaderType);
    // Offset 1 holds the fixed u16 1. The modification count follows at offset 3, where
    // modificationCount and setModificationCount also read and write it.
    putLe16(unit.data() + 1, 1);
    putLe16(unit.data() + 3, modification);
    std::memcpy(unit.data() + 5, kHeaderConstants, sizeof kHeaderConstants);
    unit[0x29] = static_cast<char>(0xA1);
    unit[0x2A] = 0x02;
    return unit;
}

std::uint16_t modificationCount(const char* headerUnit)
{
    return le16(headerUnit + 3);
}

void setModificationCount(char* headerUnit, std::uint16_t count)
{
    putLe16(headerUnit + 3, count);
}

std::uint16_t nextModification(std::uint16_t count)
{
    // The count wraps past 0 to 1: 0xFFFF gives 1, and 5 gives 6.
    return count == 0xFFFF ? 1 : static_cast<std::uint16_t>(count + 1);
}

std::uint64_t singleUnits(std::uint64_t length)
{
    // The 9-byte head and the data are rounded up to whole units. A 4087-byte blob needs 4096
    // bytes, which is 1 unit; a 4088-byte blob needs 4097 bytes, which is 2 units.
    return (kSingleHeader + length + kBlobUnit - 1) / kBlobUnit;
}

int sharedChunks(std::uint32_t length)
{
    // The length is rounded up to 16-byte chunks: 17 bytes take 2 chunks, and 2048 bytes take 128.
    return static_cast<int>((length + kChunk - 1) / kChunk);
}

void writeSingleHead(char* block, std::uint32_t units, std::uint32_t length, std::uint16_t modification)
{
    block[0] = static_cast<char>(kSingleType);
    // The unit count goes into a u16 field, so placeLarge keeps a run within kMaxRunUnits before
    // calling this.
    putLe16(block + 1, units);
    putLe32(block + 3, length);
    putLe16(block + 7, modification);
}

std::string freeUnit(std::uint32_t units)
{
    std::string unit(kBlobUnit, '\0');
    unit[0] = static_cast<char>(kFreeType);
    putLe16(unit.data() + 1, units);
    return unit;
}

std::string sharedUnit()
{
    std::string unit(kBlobUnit, '\0');
    unit[0] = static_cast<char>(kSharedType);
    // The head's unit count is 1. The entry table is all zeros, so no entry reads as live.
    putLe16(unit.data() + 1, 1);
    return unit;
}

SharedEntry SharedEntry::read(const char* block, int index)
{
    // Entry `index` sits at 12 + 5 * index, so entry 63 covers bytes 327..331 and ends at
    // kEntryTableEnd = 332. The offset byte counts chunks: a byte of 0x15 gives a start of 0x150.
    const char* e = block + kEntryTable + index * kEntrySize;
    return {static_cast<unsigned char>(e[0]) * kChunk, static_cast<unsigned char>(e[1]), le16(e + 2),
            static_cast<unsigned char>(e[4])};
}

void SharedEntry::write(char* block, int index) const
{
    char* e = block + kEntryTable + index * kEntrySize;
    // start must be a multiple of 16 for the offset byte to hold it. The highest data chunk starts
    // at 4080, which is stored as 255.
    e[0] = static_cast<char>(start / kChunk);
    e[1] = static_cast<char>(chunks);
    putLe16(e + 2, modification);
    e[4] = static_cast<char>(lastChunkBytes);
}

void SharedEntry::clear(char* block, int index)
{
    // Zeroing all five bytes makes start 0, so live() is false for this entry afterwards.
    std::memset(block + kEntryTable + index * kEntrySize, 0, kEntrySize);
}

SharedUse::SharedUse(const char* block)
{
    // Entries are walked from 63 down, so freeEntry ends on the highest free index. That is the
    // entry placeSmall fills next.
    for (int i = kEntries - 1; i >= 0; --i) {
        const SharedEntry e = SharedEntry::read(block, i);
        if (!e.live()) {
            if (freeEntry < 0)
                freeEntry = i;
            continue;
        }
        ++liveEntries;
        // first is the chunk index within the data area: a start of 0x150 gives 0, and 0x160 gives
        // 1.
        const int first = (e.start - kSharedDataStart) / kChunk;
        // An entry that starts before 0x150 or runs past chunk 235 only marks the block unsound.
        // Its chunks are never set, which keeps `used` indexed in range.
        if (e.start < kSharedDataStart || first + e.chunks > kSharedChunks) {
            sound = false;
            continue;
        }
        for (int c = first; c < first + e.chunks; ++c) {
            // Overlapping entries make the block unsound, but their chunks still count as used.
            if (used[c])
                sound = false;
            used[c] = true;
        }
    }
}

int SharedUse::findChunks(int chunks) const
{
    // bestRun starts above the largest possible run, so the first run that fits always wins at
    // first.
    int best = -1, bestRun = kSharedChunks + 1;
    for (int c = 0; c < kSharedChunks;) {
        if (used[c]) {
            ++c;
            continue;
        }
        const int start = c;
        while (c < kSharedChunks && !used[c])
            ++c;
        // The strict < keeps the first of equally small runs. With free runs of 5, 3 and 3 chunks
        // and 3 chunks wanted, the first 3-chunk run is chosen.
        if (c - start >= chunks && c - start < bestRun) {
            best = start;
            bestRun = c - start;
        }
    }
    return best;
}

int SharedUse::largestRun() const
{
    int run = 0, largest = 0;
    for (int c = 0; c < kSharedChunks; ++c) {
        run = used[c] ? 0 : run + 1;
        largest = std::max(largest, run);
    }
    return largest;
}

std::uint32_t locateBlob(const char* block, std::uint64_t room, std::uint32_t pointer, std::uint32_t length,
                         const std::string& what)
{
    // fail always throws. It is typed to return uint32_t only so that each branch can end with
    // `return fail(...)`.
    const auto fail = [&](const std::string& message) -> std::uint32_t {
        throw FormatError(what + ": " + message);
    };
    const std::uint32_t offset = unitOffset(pointer);
    const std::uint32_t index = pointerIndex(pointer);
    const int type = blockType(block);
    if (index == kSingleIndex) {
        if (type != kSingleType)
            return fail("a memo pointer reaches a block of type " + std::to_string(type) + " at " +
                        std::to_string(offset) + " instead of a single-blob block");
        const std::uint32_t stored = le32(block + 3);
        if (stored != length)
            return fail("a record gives a memo " + std::to_string(length) + " bytes long, its block says " +
                        std::to_string(stored));
        const std::uint64_t units = blockUnits(block);
        // The value must fit inside both the block's own unit count and the file from the block
        // on. A 1-unit block holding 4088 bytes fails, since 9 + 4088 > 4096.
        if (kSingleHeader + static_cast<std::uint64_t>(length) > std::min<std::uint64_t>(room, units * kBlobUnit))
            return fail("the memo at " + std::to_string(offset) + " runs past its block or the end of the file");
        return kSingleHeader;
    }
    if (type != kSharedType)
        return fail("a memo pointer reaches a block of type " + std::to_string(type) + " at " + std::to_string(offset) +
                    " instead of a shared block");
    // The entry index and the file's reach past the entry table are checked before the entry is
    // read.
    if (index >= static_cast<std::uint32_t>(kEntries) || room < static_cast<std::uint64_t>(kEntryTableEnd))
        return fail("a memo pointer names entry " + std::to_string(index) + " of a damaged shared block");
    const SharedEntry entry = SharedEntry::read(block, static_cast<int>(index));
    if (!entry.live())
        return fail("a record points at an empty or deleted memo entry (" + std::to_string(offset) + ", entry " +
                    std::to_string(index) + ")");
    if (entry.length() != length)
        return fail("a record gives a memo " + std::to_string(length) + " bytes long, its entry says " +
                    std::to_string(entry.length()));
    const std::uint64_t start = static_cast<std::uint64_t>(entry.start);
    // A shared value must lie between the entry table's end and its unit's end, and inside the
    // file. A start of 4080 with 17 bytes fails, since 4097 > 4096.
    if (start < static_cast<std::uint64_t>(kEntryTableEnd) || start + length > kBlobUnit || start + length > room)
        return fail("the memo entry at " + std::to_string(offset) + " runs past its block or the end of the file");
    return static_cast<std::uint32_t>(start);
}

} // namespace paradox::blob
