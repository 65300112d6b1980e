/*
 * Checks that WalkSpotter::blocksToRead answers a whole run for blocks that continue a sequential
 * walk and a single block for anything else. Each case feeds a fresh spotter a list of block
 * numbers and checks every answer. After a run of 8 from block 42, the walk's next read is block
 * 50. The last case shows a fifth walk pushing out the walk read longest ago.
 */
#include "paradox/WalkSpotter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using paradox::WalkSpotter;

// Each case: block reads in turn, each with the number of blocks it reads (a walk's run is 8 here).
TEST(WalkSpotter, WalksReadAheadAndLookUpsReadTheirBlockAlone)
{
    constexpr int kRun = 8;
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> reads;  // block, blocks read
    };
    const Case cases[] = {
        {"a walk from the first block reads ahead at once", {{1, 8}, {9, 8}, {17, 8}}},
        {"a walk elsewhere reads ahead from its third block", {{40, 1}, {41, 1}, {42, 8}, {50, 8}}},
        {"look-ups that land next to the last read stay alone", {{40, 1}, {41, 1}, {7, 1}, {8, 1}, {90, 1}}},
        {"two walks in turn each read ahead",
         {{100, 1}, {500, 1}, {101, 1}, {501, 1}, {102, 8}, {502, 8}, {110, 8}, {510, 8}}},
        {"a look-up between the steps of a walk leaves it going", {{40, 1}, {41, 1}, {42, 8}, {7, 1}, {50, 8}}},
        {"a fifth walk puts out the one that read longest ago, which starts again; the others go on",
         {{100, 1}, {200, 1}, {300, 1}, {400, 1}, {500, 1}, {101, 1}, {102, 1}, {301, 1}, {302, 8}}},
    };
    for (const Case& c : cases) {
        // A new spotter per case, so no walk seen in one case carries into the next.
        WalkSpotter spotter;
        for (const auto& [block, read] : c.reads)
            EXPECT_EQ(spotter.blocksToRead(block, kRun), read) << c.what << ", block " << block;
    }
}
