#pragma once
// The level-1 entries of a tree (one per data block: its first key, number and record count) as a chain
// of data blocks keeps its directory. A large table's entries are megabytes, of which a job reads or
// changes a few: so a run of entries that one tree block of the file holds may leave them there, keys,
// numbers and counts alike, the list keeping the sum of the run's counts (to find it by position) and a
// check over its first key, numbers and counts, and reading the rest back when asked for (a key's run is
// found by the first keys of the runs, read back as the search reaches them). A run whose key changes,
// or that gains or loses an entry, is read into memory first; a run whose count changes keeps its keys in
// the file and its numbers and counts in memory.
//
// A record's position is found by the runs' sums (a PrefixCounts over the runs), then by adding up the
// counts of the run it falls in: runs in memory are kept short (a run that grows past kMaxHeldRun entries
// is cut in two), and a run in the file holds what one tree block holds.
//
// A run left in the file trusts the tree block to hold what it held when the run was made: the block is
// checked when read back (its entry count, and its first key, numbers and counts against the run's
// check), and one that disagrees is a FormatError naming the file. Whoever writes the tree file (from
// this list) then hands the list the blocks its entries stand in (keysLeftIn()), or drops the list;
// blocks of the file that a cache holds must be let go then too.

#include "PrefixCounts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace paradox {

struct TreeEntry;

class Level1List {
public:
    // A block number and a block's record count each fit 16 bits.
    struct Block {
        std::uint16_t number = 0;
        std::uint16_t count = 0;
    };
    // A tree block's plain bytes (decrypted) as the file keeps them: at least the header and the entries.
    using PageReader = std::function<std::shared_ptr<const std::string>(int treeBlock)>;
    // A run of entries that tree block `treeBlock` holds, its first key `head`.
    struct Page {
        int treeBlock = 0;
        std::size_t entries = 0;
        std::string head;
    };
    // What the list keeps of a run it leaves in the file: the sum of its counts and a check over its first
    // key, numbers and counts.
    struct RunSummary {
        std::uint32_t records = 0;
        std::uint32_t check = 0;
    };

    // Where the entries stand in a tree file written from this list: its level-1 blocks in key order,
    // each with its entry count and the summary of those entries (summaryOf(), taken before the file is
    // written, while the entries left in the file can still be read).
    struct Placement {
        struct Run {
            int treeBlock = 0;
            std::uint32_t entries = 0;
            RunSummary summary;
        };
        std::vector<Run> runs;
    };
    // Where a record's position falls: the entry and the records of the entries before it.
    using Place = PrefixCounts::Place;

    // A run in memory is cut in two past this many entries (and a list built entry by entry starts a new
    // run after half as many): the counts of one run are added up to find a position in it.
    static constexpr std::size_t kMaxHeldRun = 128;

    Level1List() = default;
    explicit Level1List(int keyBytes) : keyBytes_(keyBytes) {}

    int keyBytes() const { return keyBytes_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    Block block(std::size_t i) const;
    // Changes entry i's count; its run's numbers and counts come into memory, its keys stay where they are.
    void setCount(std::size_t i, int count);
    // The records of all entries, of the entries before i, and the entry that `position` (below records())
    // falls into. A walk's positions, going from one entry to the next, find theirs without a search.
    std::uint64_t records() const { return sums_.total(); }
    std::uint64_t recordsBefore(std::size_t i) const;
    Place find(std::uint64_t position) const;
    // The largest count of the entries read from the file (pushPage), and its block: a chain refuses a
    // count its blocks cannot hold.
    Block largestPushed() const { return largestPushed_; }
    // The entries held in memory, in order, each with its place.
    void forEachHeld(const std::function<void(std::size_t i, Block block)>& visit) const;

    // Entry i's key, keyBytes of them: valid until the next call on this list.
    const char* key(std::size_t i) const;
    // Whether entry i's key is left in the tree file, as the tree block holds it.
    bool keyInFile(std::size_t i) const { return segments_[segmentOf(i)].treeBlock != 0; }
    // The number of leading entries whose key `before` holds for (it holds for a leading run of them).
    template <class Before>
    std::size_t countBefore(const Before& before) const;

    // Appends an entry held in memory.
    void push_back(Block block, const char* key);
    void reserve(std::size_t entries);
    // Appends the entries of `page`, left in tree block page.treeBlock: `blocks` gives their numbers and
    // counts, as the block holds them. Every run left in the file is read through `read` (set before the
    // first), `what` naming the file in errors.
    void pushPage(Page page, const Block* blocks);
    void reservePages(std::size_t pages) { segments_.reserve(pages); }
    void setPageReader(PageReader read, std::string what);
    // The summary of entries [from, from + n), to be left in one tree block.
    RunSummary summaryOf(std::size_t from, std::size_t n) const;
    // The entries move from the runs they are in to the tree blocks of `placement` (in key order, as many
    // entries and records as this list holds; else std::invalid_argument and nothing changes), to be read
    // through `read`: for a tree file just written from this list.
    void keysLeftIn(const Placement& placement, PageReader read);

    void insert(std::size_t i, Block block, const char* key);
    void erase(std::size_t i);
    void setKey(std::size_t i, const char* key);

    std::vector<TreeEntry> entries() const;
    // The bytes of keys held in memory.
    std::size_t keyBytesHeld() const;

private:
    static constexpr std::uint32_t kInFile = ~std::uint32_t{0};
    // A run of entries (a large table's directory has thousands). Its keys are in tree block `treeBlock`,
    // or, 0, in held_[key]; its numbers and counts in heldBlocks_[blocks], or, kInFile, in the tree block.
    // `check` vouches for the tree block as it was when the run was left there. Keys in memory come with
    // numbers and counts in memory.
    struct Segment {
        std::uint32_t start = 0;  // its first entry's place in the list (a list has at most kMaxBlocks)
        std::uint32_t count = 0;
        std::uint32_t records = 0;  // the sum of its entries' counts
        std::uint32_t key = 0;
        std::uint32_t blocks = kInFile;
        std::uint32_t check = 0;  // summarize().check of the tree block's entries, for a run in the file
        std::uint16_t treeBlock = 0;  // 0: the keys are in memory
    };
    // A run's tree block read back, the most recent few kept.
    struct Read {
        int treeBlock = 0;
        std::shared_ptr<const std::string> block;
        std::uint64_t used = 0;
    };
    // A run's entries in a tree block, or its keys in memory: the first at `base`, each `stride` bytes after
    // the one before.
    struct Keys {
        const char* base = nullptr;
        std::size_t stride = 0;
        const char* at(std::size_t j) const { return base + j * stride; }
    };

    std::size_t segmentOf(std::size_t i) const;
    // visit(count) for the run's counts in order, until it returns false.
    template <class Visit>
    void eachCount(const Segment& s, const Visit& visit) const;
    Keys keysOf(const Segment& segment) const;
    Block blockIn(const Segment& segment, std::size_t j) const;
    // The segment's numbers and counts, then also its keys, brought into memory.
    Segment& blocksInMemory(std::size_t s);
    Segment& inMemory(std::size_t s);
    // For an entry added at i: the segment that takes it, in memory.
    std::size_t segmentTaking(std::size_t i);
    // A run in memory grown past kMaxHeldRun is cut in two.
    void splitIfLong(std::size_t s);
    void shiftFrom(std::size_t s, std::ptrdiff_t by);
    // The sums of the segments from `from` on changed, came or went.
    void sumsChangedFrom(std::size_t from);
    // A segment after the last.
    void appendRun(const Segment& run);
    void forgetReads() const;
    void forgetFound() const { found_ = {}, foundEnd_ = 0; }
    [[noreturn]] void fail(const std::string& message) const;

    const char* firstKey(const Segment& s) const { return s.treeBlock != 0 ? keysOf(s).base : held_[s.key].data(); }
    // The first key of run `s`, which a search's step `node` compares with. The first steps of every search
    // over the runs compare with the same few runs: their keys are kept (kSearchKeys of them, from the first
    // search on, until the runs change), so that a search reads only the tree blocks of its last steps.
    static constexpr std::size_t kSearchKeys = 63;
    const char* searchKey(std::size_t node, std::size_t s) const;
    RunSummary summarize(const char* firstKey, const Block* blocks, std::size_t n) const;
    // Keeps the keys / the numbers and counts of a run in memory; gives the run's `key` / `blocks`.
    std::uint32_t hold(std::string keys);
    std::uint32_t holdBlocks(std::vector<Block> blocks);

    int keyBytes_ = 0;
    std::size_t size_ = 0;
    std::vector<Segment> segments_;  // none empty, side by side
    PrefixCounts sums_;              // the segments' records
    std::vector<std::string> held_;  // the keys of runs in memory (a run gone leaves its place empty)
    std::vector<std::vector<Block>> heldBlocks_;  // the same for numbers and counts
    Block largestPushed_;
    PageReader read_;
    std::string what_;
    mutable std::array<Read, 8> reads_;
    // Tree blocks whose bytes passed their run's check, a few by block number: the same bytes again (the
    // block cache's own, which nobody changes) for a run of the same check are not looked through again.
    struct Verified {
        std::weak_ptr<const std::string> bytes;
        std::uint32_t check = 0;
        std::uint16_t treeBlock = 0;
    };
    mutable std::array<Verified, 64> verified_;
    mutable std::uint64_t clock_ = 0;
    mutable std::size_t lastRead_ = 0;  // of reads_: the one asked for last
    mutable std::size_t lastSegment_ = 0;
    mutable std::string searchKeys_;           // by node - 1, kSearchKeys keys, for searchKeysFor_ runs
    mutable std::vector<bool> searchKeyKept_;  // by node - 1
    mutable std::size_t searchKeysFor_ = 0;    // how many runs the kept keys are of; 0: none kept
    mutable Place found_;                 // what find() found last, until a count changes
    mutable std::uint64_t foundEnd_ = 0;  // its records, its own included
};

template <class Before>
std::size_t Level1List::countBefore(const Before& before) const
{
    // The runs by their first keys, then the keys of the one run the boundary falls in.
    std::size_t past = 0;
    std::size_t node = 1;  // of the search's steps, as a tree: the first, then 2 node or 2 node + 1
    for (std::size_t hi = segments_.size(); past < hi;) {
        const std::size_t mid = past + (hi - past) / 2;
        if (before(searchKey(node, mid))) {
            past = mid + 1;
            node = 2 * node + 1;
        } else {
            hi = mid;
            node = 2 * node;
        }
    }
    if (past == 0)
        return 0;
    const Segment& s = segments_[past - 1];
    std::size_t lo = 1, hi = s.count;
    const Keys keys = s.count > 1 ? keysOf(s) : Keys{};
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(keys.at(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return s.start + lo;
}

} // namespace paradox
