/*
 * Keeps a memo file's blob space as a map of changed units laid over the on-disk units, which are
 * read through the shared block cache, and reads, places and frees blobs against it. add chooses
 * placeLarge or placeSmall by size. Both get units from takeRun, which reuses a free run found by
 * the lazy head walk or else grows the file, and both store the new unit bytes with put. free
 * turns a large blob's run, or a shared block whose last entry goes, into a free run joined with
 * its free neighbours. patches turns the header and the changed units into file writes; committed
 * then makes them the disk state and puts them in the cache, while discard returns to the disk
 * state and restarts the walk.
 */
#include "BlobSpace.h"

#include "BlobLayout.h"
#include "Encryption.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace paradox {

using namespace blob;

namespace {

// What the walk reads of a unit it has not got: enough for a head and a shared block's entries, in whole
// chunks of the protection's transform.
constexpr std::size_t kHeadBytes = 512;
// 512 bytes covers the 332 bytes of head and entry table that SharedUse reads.
static_assert(kHeadBytes >= static_cast<std::size_t>(kEntryTableEnd) && kHeadBytes % 256 == 0);

std::uint64_t unitsFor(std::uint64_t bytes)
{
    // The byte count is rounded up to whole units: 4097 bytes give 2 units, and 0 bytes give 0.
    return (bytes + kBlobUnit - 1) / kBlobUnit;
}

} // namespace

BlobSpace::BlobSpace(std::filesystem::path file, std::uint32_t key, BlockCache& cache, int walkPerBlob)
    : path_(std::move(file)), cacheKey_(path_.string()), key_(key), cache_(cache), walkPerBlob_(walkPerBlob)
{
    exists_ = std::filesystem::exists(path_);
    // Only a file that exists is opened. A missing file counts as empty and gets a fresh header
    // held in memory.
    diskSize_ = exists_ ? input().size() : 0;
    if (diskSize_ == 0) {
        diskHeader_ = headerUnit();
    } else {
        // A shorter non-empty file cannot hold the type, the u16 and the modification count at
        // offset 3.
        if (diskSize_ < 5)
            throw FormatError(what() + ": the memo file does not start with its header block");
        // The header is read through the cache as unit 0. loadUnit pads a short unit with zeros.
        diskHeader_ = *cache_.get(cacheKey_, 0, [&] { return loadUnit(0); });
        if (blockType(diskHeader_.data()) != kHeaderType)
            throw FormatError(what() + ": the memo file does not start with its header block");
    }
    if (unitsFor(diskSize_) * kBlobUnit > kMaxFileBytes)
        throw FormatError(what() + ": the memo file is larger than a memo file can be");
    // There is at least one unit, the header, even for an empty file, so the first block placed
    // goes at unit 1.
    diskUnits_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, unitsFor(diskSize_)));
    // discard copies the disk state into the working fields and sets the range the walk covers.
    discard();
}

std::uint64_t BlobSpace::size() const
{
    // With no changes this is the size on disk, which need not be a whole number of units; after a
    // change it is units_ times the unit size.
    return !changed() ? diskSize_ : static_cast<std::uint64_t>(units_) * kBlobUnit;
}

InputFile& BlobSpace::input()
{
    if (!input_)
        input_ = std::make_unique<InputFile>(path_);
    return *input_;
}

std::string BlobSpace::loadUnit(std::uint32_t number, std::size_t length)
{
    // Whatever the guard returns is held until the read ends.
    const auto held = guard_ ? guard_() : nullptr;
    std::string bytes(length, '\0');
    // readAt returns the bytes it actually read, which are fewer near the end of the file, and
    // only those are decrypted.
    bytes.resize(input().readAt(static_cast<std::uint64_t>(number) * kBlobUnit, bytes.size(), bytes.data()));
    if (key_ != 0)
        decryptBlobBytes(bytes, key_);
    // Padding comes after decryption, so the padding stays as plain zeros.
    bytes.resize(length, '\0');  // past the end of the file
    return bytes;
}

BlobSpace::Unit BlobSpace::unit(std::uint32_t number)
{
    // A changed unit takes precedence over both the cache and the disk.
    if (const auto it = changed_.find(number); it != changed_.end())
        return it->second;
    return cache_.get(cacheKey_, number, [&] { return loadUnit(number); });
}

std::string BlobSpace::head(std::uint32_t number)
{
    if (const auto it = changed_.find(number); it != changed_.end())
        return *it->second;
    // An unchanged unit is read for its first 512 bytes only, bypassing the cache, so the walk
    // neither fills the cache nor reads whole units.
    return loadUnit(number, kHeadBytes);
}

void BlobSpace::put(std::uint32_t number, std::string bytes)
{
    // A later put replaces any earlier change to the same unit.
    changed_[number] = std::make_shared<const std::string>(std::move(bytes));
}

std::uint32_t BlobSpace::unitOf(std::uint32_t place)
{
    const std::uint32_t offset = unitOffset(place);
    // size_ is 0 only when there is no file and nothing has been added yet.
    if (size_ == 0)
        throw FormatError(what() + ": a record points into the memo file, which is missing");
    // Unit 0 is the header, and there must be room for at least a single-blob head. An offset of
    // 4096 therefore needs a file of at least 4105 bytes.
    if (offset == 0 || static_cast<std::uint64_t>(offset) + kSingleHeader > size_)
        throw FormatError(what() + ": a memo pointer (" + std::to_string(offset) + ") lies outside the memo file of " +
                          std::to_string(size_) + " bytes");
    if (offset % kBlobUnit != 0)
        throw FormatError(what() + ": a memo pointer (" + std::to_string(offset) +
                          ") does not lead to the start of a block");
    return offset / kBlobUnit;
}

std::string BlobSpace::read(std::uint32_t place, std::uint32_t length)
{
    const std::uint32_t number = unitOf(place);
    const Unit first = unit(number);
    const std::uint64_t room = size_ - static_cast<std::uint64_t>(number) * kBlobUnit;
    const std::uint32_t start = locateBlob(first->data(), room, place, length, what());
    // A shared value always lies within its one unit.
    if (pointerIndex(place) != kSingleIndex)
        return first->substr(start, length);
    // Checked above: the value lies within its run and the file.
    std::string value = first->substr(start, length);
    // The following units are appended, each contributing at most what is still missing. A
    // 5000-byte value starting at 9 takes 4087 bytes from the first unit and 913 from the next.
    for (std::uint32_t next = number + 1; value.size() < length; ++next)
        value.append(*unit(next), 0, length - value.size());
    return value;
}

template <typename Find>
auto BlobSpace::walkUntil(Find find)
{
    // The search is tried first. Further heads are walked only while it fails, at most
    // walkPerBlob_ per call, and the walk stops early when it reaches its end.
    auto found = find();
    for (int step = 0; !found && step < walkPerBlob_ && walkOne(); ++step)
        found = find();
    return found;
}

BlobPointer BlobSpace::add(std::string_view data)
{
    // A record marks an empty field with place 0 and length 0, so an empty value is never stored
    // as a blob.
    if (data.empty())
        throw std::invalid_argument("an empty value has no place in the memo file");
    if (data.size() > 0x7FFFFFFF)
        throw std::invalid_argument("a blob of " + std::to_string(data.size()) + " bytes is too large for the memo file");
    // The new count is stored in the header only after placement returns, so a placement that
    // throws leaves the header count as it was.
    const std::uint16_t modification = nextModification(modificationCount(header_.data()));
    const std::uint32_t place =
        data.size() > kBlobLargeThreshold ? placeLarge(data, modification) : placeSmall(data, modification);
    setModificationCount(header_.data(), modification);
    headerChanged_ = true;
    return {place, static_cast<std::uint32_t>(data.size()), modification};
}

std::uint32_t BlobSpace::placeLarge(std::string_view data, std::uint16_t modification)
{
    // A run above 0xFFFF units cannot be written into the head's u16.
    const std::uint64_t units = singleUnits(data.size());
    if (units > kMaxRunUnits)
        throw std::invalid_argument("a blob of " + std::to_string(data.size()) + " bytes is too large for the memo file");
    const std::uint32_t first = takeRun(static_cast<std::uint32_t>(units));
    // The run is built whole and then cut into units, so the head and the data span the units as
    // they will on disk; bytes past the data stay zero.
    std::string run(units * kBlobUnit, '\0');
    writeSingleHead(run.data(), static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(data.size()), modification);
    std::memcpy(run.data() + kSingleHeader, data.data(), data.size());
    for (std::uint32_t i = 0; i < units; ++i)
        put(first + i, run.substr(static_cast<std::size_t>(i) * kBlobUnit, kBlobUnit));
    // The unit's offset with 0xFF in the low byte: unit 3 gives 0x30FF.
    return first * kBlobUnit | kSingleIndex;
}

std::uint32_t BlobSpace::placeSmall(std::string_view data, std::uint16_t modification)
{
    const int chunks = sharedChunks(static_cast<std::uint32_t>(data.size()));
    // free_ is asked for a known shared block with room for the chunks, walking more heads when it
    // has none.
    const auto roomy = walkUntil([&] { return free_.tightestRoom(chunks); });
    // Without such a block, one unit is taken and becomes a new, empty shared block.
    const std::uint32_t number = roomy ? *roomy : takeRun(1);
    std::string bytes = roomy ? *unit(number) : sharedUnit();
    const SharedUse use(bytes.data());
    const int at = use.findChunks(chunks);
    // The block itself must agree with what free_ recorded for it. Disagreement is a logic_error,
    // not a FormatError, because the file was already read as sound.
    if (!use.sound || use.freeEntry < 0 || at < 0)
        throw std::logic_error(what() + ": the memo file's free space is out of step with its blocks");
    const int start = kSharedDataStart + at * kChunk;
    // lastChunkBytes is the data in the final chunk: 40 bytes take 3 chunks and leave 40 - 32 = 8.
    SharedEntry{start, chunks, modification, static_cast<int>(data.size()) - (chunks - 1) * kChunk}
        .write(bytes.data(), use.freeEntry);
    std::memcpy(bytes.data() + start, data.data(), data.size());
    noteShared(number, bytes);
    put(number, std::move(bytes));
    // The entry index is below 64, so it can never be taken for the single-blob index 0xFF.
    return number * kBlobUnit | static_cast<std::uint32_t>(use.freeEntry);
}

void BlobSpace::noteShared(std::uint32_t number, const std::string& bytes)
{
    const SharedUse use(bytes.data());
    // A block that is unsound, or has no free entry left, is recorded with no room, so placeSmall
    // never picks it.
    free_.setRoom(number, use.sound && use.freeEntry >= 0 ? use.largestRun() : 0);
}

bool BlobSpace::walkOne()
{
    // The walk covers only the units there were when it began; units added since then are already
    // known.
    if (walked_ >= walkEnd_)
        return false;
    const std::uint32_t at = walked_;
    // head shows changed bytes where there are any, so the walk sees the in-memory state.
    const std::string bytes = head(at);
    const std::uint32_t units = blockUnits(bytes.data());
    switch (blockType(bytes.data())) {
    case kSharedType:
        noteShared(at, bytes);
        walked_ = at + 1;
        return true;
    case kSingleType:
    case kFreeType:
        // A zero unit count, or a run that passes the walk's end, is a head that makes no sense.
        if (units == 0 || static_cast<std::uint64_t>(at) + units > walkEnd_)
            break;
        if (blockType(bytes.data()) == kFreeType)
            free_.addRun(at, units);
        // The walk skips the rest of the run, whose units hold data rather than heads.
        walked_ = at + units;
        return true;
    default:
        break;
    }
    walked_ = walkEnd_;  // a head that makes no sense: what follows it is left alone
    return false;
}

std::uint32_t BlobSpace::takeRun(std::uint32_t units)
{
    const auto run = walkUntil([&] { return free_.smallestRun(units); });
    if (!run)
        return grow(units);
    free_.removeRun(run->first);
    // A larger run is split: a 10-unit run asked for 3 leaves a 7-unit free run at first + 3, with
    // its own head written.
    if (run->units > units) {
        const std::uint32_t rest = run->first + units;
        put(rest, freeUnit(run->units - units));
        free_.addRun(rest, run->units - units);
    }
    return run->first;
}

std::uint32_t BlobSpace::grow(std::uint32_t units)
{
    // The file grows at units_, its working end. size_ follows, so pointers into the new units
    // pass unitOf.
    if ((static_cast<std::uint64_t>(units_) + units) * kBlobUnit > kMaxFileBytes)
        throw std::invalid_argument("the memo file would exceed its 4 GiB limit");
    const std::uint32_t first = units_;
    units_ += units;
    size_ = static_cast<std::uint64_t>(units_) * kBlobUnit;
    return first;
}

void BlobSpace::free(std::uint32_t place, std::uint32_t length)
{
    const std::uint32_t number = unitOf(place);
    // A copy is taken, so clearing an entry leaves the cached bytes untouched.
    std::string bytes = *unit(number);
    const std::uint64_t room = size_ - static_cast<std::uint64_t>(number) * kBlobUnit;
    // The pointer is checked before anything changes, so a damaged pointer throws with nothing
    // altered.
    locateBlob(bytes.data(), room, place, length, what());
    if (pointerIndex(place) == kSingleIndex) {
        const std::uint32_t units = blockUnits(bytes.data());
        if (static_cast<std::uint64_t>(number) + units > units_)
            throw FormatError(what() + ": the memo block at " + std::to_string(unitOffset(place)) + " claims " +
                              std::to_string(units) + " units, past the end of the file");
        freeRun(number, units);
        return;
    }
    SharedEntry::clear(bytes.data(), static_cast<int>(pointerIndex(place)));
    // With its last live entry gone, the whole unit becomes a one-unit free run.
    if (SharedUse(bytes.data()).liveEntries == 0) {
        freeRun(number, 1);
        return;
    }
    noteShared(number, bytes);
    put(number, std::move(bytes));
}

void BlobSpace::freeRun(std::uint32_t first, std::uint32_t units)
{
    // The unit may have been recorded as a shared block; its room is set to 0 so placeSmall stops
    // picking it.
    free_.setRoom(first, 0);
    // The following run is joined first, then the preceding one, each only while the total fits
    // kMaxRunUnits. Freeing units 5..6 between free runs 3..4 and 7..9 leaves one run covering
    // 3..9.
    if (const auto next = free_.runAt(first + units); next && units + next->units <= kMaxRunUnits) {
        free_.removeRun(next->first);
        units += next->units;
    }
    if (const auto prev = free_.runEndingAt(first); prev && prev->units + units <= kMaxRunUnits) {
        free_.removeRun(prev->first);
        first = prev->first;
        units += prev->units;
    }
    put(first, freeUnit(units));
    free_.addRun(first, units);
    // The walk never starts inside a run: a joined head it has not reached is stale.
    if (walked_ > first && walked_ < first + units)
        walked_ = first + units;
}

std::vector<FilePatch> BlobSpace::patches() const
{
    if (!changed())
        return {};
    FilePatch patch;
    patch.file = path_;
    // The patch creates the file when it did not exist at opening or at the last commit.
    patch.create = !exists_;
    patch.newSize = static_cast<std::uint64_t>(units_) * kBlobUnit;
    // Units side by side go out as one write; a plain file's units as they are held here, not copied.
    std::uint32_t last = 0;
    // changed_ is ordered by unit number, and a new write starts whenever a unit does not follow
    // the last one: units 0, 1, 2 and 5 give two writes.
    const auto writeAt = [&](std::uint32_t number) -> FileWrite& {
        if (patch.writes.empty() || number != last + 1)
            patch.writes.push_back({static_cast<std::uint64_t>(number) * kBlobUnit, {}, {}});
        last = number;
        return patch.writes.back();
    };
    if (headerChanged_)
        writeAt(0).bytes = header_;
    for (const auto& [number, bytes] : changed_) {
        FileWrite& w = writeAt(number);
        if (key_ == 0)
            w.blocks.push_back(bytes);
        else
            w.bytes += *bytes;
    }
    // With a key, each write is transformed once, over the bytes of all its units.
    if (key_ != 0)
        for (auto& w : patch.writes)
            encryptBlobBytes(w.bytes, key_);
    return {std::move(patch)};
}

void BlobSpace::committed()
{
    if (!changed())
        return;
    for (const auto& [number, bytes] : changed_)
        cache_.put(cacheKey_, number, bytes);
    // The header goes into the cache too, as unit 0, where the constructor reads it.
    cache_.put(cacheKey_, 0, header_);
    changed_.clear();
    diskHeader_ = header_;
    headerChanged_ = false;
    exists_ = true;
    diskUnits_ = units_;
    // After a commit, the file ends on a unit boundary.
    diskSize_ = size_ = static_cast<std::uint64_t>(units_) * kBlobUnit;
    input_.reset();  // a file made by the commit, or replaced, is opened afresh
}

void BlobSpace::discard()
{
    header_ = diskHeader_;
    headerChanged_ = false;
    changed_.clear();
    units_ = diskUnits_;
    size_ = diskSize_;
    // What was learnt of the free space may have changed with what is dropped: learn it again.
    free_.clear();
    // The walk restarts after the header and covers only the units on disk.
    walked_ = 1;
    walkEnd_ = diskUnits_;
}

} // namespace paradox
