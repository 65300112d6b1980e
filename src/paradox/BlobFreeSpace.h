#pragma once
// What a memo file is known to have free, so that a new blob finds space without a look at the whole
// file: the free runs of units (by place, to join neighbours, and by size, to take the smallest that fits)
// and the shared blocks that have a free entry (by their largest run of free chunks, to take the tightest
// that fits). Only bookkeeping: the blocks themselves are the caller's.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace paradox {

class BlobFreeSpace {
public:
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t units = 0;
    };

    // Records a free run starting at `first`, replacing what was known of it.
    void addRun(std::uint32_t first, std::uint32_t units);
    void removeRun(std::uint32_t first);
    std::optional<Run> runAt(std::uint32_t first) const;
    std::optional<Run> runEndingAt(std::uint32_t end) const;
    std::optional<Run> smallestRun(std::uint32_t atLeast) const;

    // Records that a shared block has a free entry and at most `chunks` free chunks side by side; 0
    // (or a block without a free entry) forgets it.
    void setRoom(std::uint32_t block, int chunks);
    std::optional<std::uint32_t> tightestRoom(int chunks) const;

    void clear();

private:
    std::map<std::uint32_t, std::uint32_t> runs_;                   // first unit -> units
    std::set<std::pair<std::uint32_t, std::uint32_t>> runsBySize_;  // (units, first unit)
    std::map<std::uint32_t, int> room_;                             // shared block -> free chunks side by side
    std::set<std::pair<int, std::uint32_t>> roomBySize_;            // (chunks, block)
};

} // namespace paradox
