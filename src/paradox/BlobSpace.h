#pragma once
// The .mb of a table, read and changed one blob at a time, never whole (layout: BlobLayout.h).
//
// Opening reads the header unit and the file's size. A read reads the units the blob lies in, through the
// process's block cache (keyed by the file's path; plain bytes: a protected table's memo file is
// transformed unit by unit with the table's key, the same for every unit). A new blob never goes over a
// live one: a large blob takes a free run of units (split when larger) or new units at the end; a small one
// takes an entry and free chunks of a shared block, else a new shared block in free space or at the end.
// A freed large blob's run, and a shared block whose last entry is freed, become free runs, joined with
// free neighbours. Changes stay in memory until the caller commits them: patches() says what to write,
// committed() is called once it is on disk, discard() forgets them.
//
// Where the free space is: what this object freed, and what it learns by walking the file's block heads
// from the front, a little at a time and only when a blob needs space, so that no job reads the whole
// file at once. A head the walk cannot make sense of ends the walk: the space after it is never reused,
// the file grows instead.
//
// One object per file and process; used from one thread. The cache is trusted for the file's units: a
// caller that learns another process changed the file forgets it there (BlockCache::forget) and opens
// a new object.

#include "BlobFreeSpace.h"
#include "BlobLayout.h"
#include "BlobPointer.h"
#include "BlockCache.h"
#include "BlockStorage.h"
#include "FileIo.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

class BlobSpace {
public:
    // Heads the walk for free space reads at the most for one blob.
    static constexpr int kWalkPerBlob = 64;

    // `key`: the table's encryption key, 0 when it has none. A missing (or empty) file is a memo file
    // without blobs, made by the first commit. A file that does not start with a header unit is a
    // FormatError; one that cannot be read a std::runtime_error. `walkPerBlob`: see kWalkPerBlob.
    explicit BlobSpace(std::filesystem::path file, std::uint32_t key = 0, BlockCache& cache = BlockCache::process(),
                       int walkPerBlob = kWalkPerBlob);

    const std::filesystem::path& file() const { return path_; }
    // The file's size as it is on disk, or once the changes are written (then a multiple of the unit).
    std::uint64_t size() const;

    // The blob a record points at (`place`, `length` as the record keeps them); a damaged pointer or
    // block is a FormatError naming the file. Blocks start at units: a pointer between them is damaged.
    std::string read(std::uint32_t place, std::uint32_t length);
    // Stores `data` (1 byte at least) in new space; the pointer for the record. Too large a blob, or a file
    // that would pass its 4 GiB limit, is a std::invalid_argument.
    BlobPointer add(std::string_view data);
    // Frees the blob a record points at; a damaged pointer is a FormatError and changes nothing.
    void free(std::uint32_t place, std::uint32_t length);

    // What the changes since the last commit write: nothing, or one patch of the file.
    std::vector<FilePatch> patches() const;
    // After the patches reached the disk: the changed units go into the cache.
    void committed();
    // Forgets the changes since the last commit.
    void discard();
    void setDiskReadGuard(DiskReadGuard guard) { guard_ = std::move(guard); }

private:
    using Unit = std::shared_ptr<const std::string>;

    std::string what() const { return path_.string(); }
    bool changed() const { return headerChanged_ || !changed_.empty(); }
    Unit unit(std::uint32_t number);
    // The plain bytes of a unit from the file, or its first `length` bytes.
    std::string loadUnit(std::uint32_t number, std::size_t length = kBlobUnit);
    // A unit's first bytes as the changes leave them, for the walk.
    std::string head(std::uint32_t number);
    void put(std::uint32_t number, std::string bytes);
    InputFile& input();
    // The unit a pointer reaches, checked to be in the file.
    std::uint32_t unitOf(std::uint32_t place);

    bool walkOne();
    template <typename Find>
    auto walkUntil(Find find);

    std::uint32_t placeLarge(std::string_view data, std::uint16_t modification);
    std::uint32_t placeSmall(std::string_view data, std::uint16_t modification);
    std::uint32_t takeRun(std::uint32_t units);
    std::uint32_t grow(std::uint32_t units);
    void freeRun(std::uint32_t first, std::uint32_t units);
    void noteShared(std::uint32_t number, const std::string& bytes);

    std::filesystem::path path_;
    std::string cacheKey_;
    std::uint32_t key_;
    BlockCache& cache_;
    std::unique_ptr<InputFile> input_;

    // As on disk (at opening or the last commit).
    bool exists_ = false;
    std::uint64_t diskSize_ = 0;
    std::uint32_t diskUnits_ = 0;
    std::string diskHeader_;

    // As the changes leave them.
    std::string header_;
    bool headerChanged_ = false;
    std::map<std::uint32_t, Unit> changed_;  // plain bytes of every unit but the header
    std::uint32_t units_ = 0;                // units of the file, the header's included
    std::uint64_t size_ = 0;                 // bytes a pointer may reach

    DiskReadGuard guard_;
    BlobFreeSpace free_;
    int walkPerBlob_;
    std::uint32_t walked_ = 1;   // the heads of the units before this one are known
    std::uint32_t walkEnd_ = 1;  // units the walk covers: those there were when it began
};

} // namespace paradox
