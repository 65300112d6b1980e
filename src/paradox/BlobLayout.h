#pragma once
// The .mb file's layout, in this one place, for the whole-file writer and reader (BlobFile.h) and for the
// blob-by-blob space (BlobSpace.h).
//
// 4 KiB units. Unit 0 is the header block (u8 0, u16 1, u16 modification count, then the engine's
// constants). A blob of more than 2 KiB gets a run of units of its own (type 2: u8 2, u16 units, u32
// length, u16 modification, data); smaller ones share sub-allocated blocks (type 3: u8 3, u16 1, 9 bytes,
// 64 entries of {u8 offset/16, u8 chunks, u16 modification, u8 bytes in the last chunk}, data from 0x150
// in 16-byte chunks; entries used from 63 down). A free run is u8 4, u16 units; several free runs side by
// side may be joined under the first one's head. A record points at a blob with `u32 blockOffset | index`
// (index 0xFF for type 2), `u32 length`, `u16 modification`.
//
// The header's modification count goes up by one with every blob stored, and the blob keeps the count it
// was stored under; a file written whole starts again at 1.

#include <bitset>
#include <cstdint>
#include <string>

namespace paradox {

constexpr int kBlobUnit = 4096;
constexpr std::uint32_t kBlobLargeThreshold = 2048;  // blobs above this get a block of their own

namespace blob {

constexpr std::uint8_t kHeaderType = 0, kSingleType = 2, kSharedType = 3, kFreeType = 4;
constexpr std::uint32_t kSingleIndex = 0xFF;   // the index of a pointer at a type-2 block
constexpr int kSingleHeader = 9;
constexpr int kEntries = 64;
constexpr int kEntryTable = 12;
constexpr int kEntrySize = 5;
constexpr int kEntryTableEnd = kEntryTable + kEntries * kEntrySize;
constexpr int kChunk = 16;
constexpr int kSharedDataStart = 0x150;
constexpr int kSharedChunks = (kBlobUnit - kSharedDataStart) / kChunk;
constexpr std::uint16_t kFirstModification = 1;
constexpr std::uint64_t kMaxFileBytes = 0xFFFFFF00u;  // a block's offset must leave the pointer's low byte free
constexpr std::uint32_t kMaxRunUnits = 0xFFFF;

inline std::uint32_t unitOffset(std::uint32_t pointer) { return pointer & ~0xFFu; }
inline std::uint32_t pointerIndex(std::uint32_t pointer) { return pointer & 0xFFu; }

// The header unit of a new file, its count at `modification`.
std::string headerUnit(std::uint16_t modification = kFirstModification);
std::uint16_t modificationCount(const char* headerUnit);
void setModificationCount(char* headerUnit, std::uint16_t count);
// The count after `count`; 0 is never used, as a pointer's 0 means the value lives in the record.
std::uint16_t nextModification(std::uint16_t count);

// Units a type-2 block of a blob of `length` bytes takes.
std::uint64_t singleUnits(std::uint64_t length);
// Chunks a blob of `length` bytes (1..2048) takes in a shared block.
int sharedChunks(std::uint32_t length);

inline int blockType(const char* block) { return static_cast<unsigned char>(block[0]); }
inline std::uint32_t blockUnits(const char* block)
{
    return static_cast<unsigned char>(block[1]) | static_cast<unsigned char>(block[2]) << 8;
}
// Writes the head of a type-2 block (the data follows at kSingleHeader).
void writeSingleHead(char* block, std::uint32_t units, std::uint32_t length, std::uint16_t modification);
// A unit holding the head of a free run of `units` units, zeros elsewhere.
std::string freeUnit(std::uint32_t units);
// An empty shared block.
std::string sharedUnit();

struct SharedEntry {
    int start = 0;  // from the block's start, in bytes
    int chunks = 0;
    std::uint16_t modification = 0;
    int lastChunkBytes = 0;

    static SharedEntry read(const char* block, int index);
    void write(char* block, int index) const;
    static void clear(char* block, int index);
    bool live() const { return start != 0 && chunks != 0 && lastChunkBytes >= 1 && lastChunkBytes <= kChunk; }
    std::uint32_t length() const { return static_cast<std::uint32_t>((chunks - 1) * kChunk + lastChunkBytes); }
};

// What a shared block's entries leave free. `sound` is false when a live entry lies outside the data area
// or over another one: such a block is read but never written into.
struct SharedUse {
    std::bitset<kSharedChunks> used;
    int liveEntries = 0;
    int freeEntry = -1;  // the highest entry not in use, -1 when all are
    bool sound = true;

    explicit SharedUse(const char* block);
    // Where `chunks` free chunks side by side start, in the smallest free run that holds them (the first
    // of those); -1 when there is none.
    int findChunks(int chunks) const;
    int largestRun() const;
};

// Checks a pointer against the block it reaches (`block`: the block's first bytes, at least the smaller
// of `room` and one unit; `room`: the bytes the file holds from the block on) and returns where the
// value starts, from the block's start. Anything damaged is a FormatError naming `what`.
std::uint32_t locateBlob(const char* block, std::uint64_t room, std::uint32_t pointer, std::uint32_t length,
                         const std::string& what);

} // namespace blob
} // namespace paradox
