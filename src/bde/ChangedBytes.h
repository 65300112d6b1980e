#pragma once
// What a commit writes of its blocks: only the bytes that differ from what the file holds. A merge that
// changes one field of a contact changes a few dozen bytes of its 16 KiB block; written whole, and kept
// whole in the rollback journal first, the block would go to the disk twice for each such change.
//
// A write over the file's present bytes is compared with them a granule at a time; the differing granules,
// joined where only a few equal ones lie between, become the writes. Where most of a piece (a block, or a
// slice of a long run) differs it is written whole. Bytes past the file's old end are written as they came.
// Nothing is copied: the runs view the patch's own bytes, and are valid while the patch is.

#include "FileOps.h"
#include "paradox/BlockStorage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bde {

struct ChangedWrites {
    std::vector<WriteRun> runs;
    // Per run, the file's bytes it overwrites, where they were read here and are short; empty where not.
    std::vector<std::string> oldBytes;
};

// Puts the file's `length` bytes at `offset` (all within its old size) at `out`, or raises.
using ReadOldBytes = std::function<void(std::uint64_t offset, std::size_t length, char* out)>;

// `writes` cut down to what differs from the file's first `oldSize` bytes.
ChangedWrites changedBytesOf(const std::vector<paradox::FileWrite>& writes, std::uint64_t oldSize,
                             const ReadOldBytes& readOld);

// `writes` as they are, as runs.
ChangedWrites allOf(const std::vector<paradox::FileWrite>& writes);

} // namespace bde
