#include "paradox/GroupedCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using paradox::GroupedCounts;

namespace {

// The place of `position` among `counts`, added up one by one.
std::pair<std::size_t, std::uint64_t> placeIn(const std::vector<int>& counts, std::uint64_t position)
{
    std::uint64_t start = 0;
    std::size_t i = 0;
    while (start + static_cast<std::uint64_t>(counts[i]) <= position)
        start += static_cast<std::uint64_t>(counts[i++]);
    return {i, start};
}

} // namespace

// Counts that come anywhere (pushed at the end, or inserted with the counts after them assigned again),
// go, and change, across many groups and down to none: every sum before a count and every place, found
// one after the other as a walk finds them or anywhere, is what adding the counts up one by one gives.
TEST(GroupedCounts, SumsAndPlacesAreThoseOfTheCountsAddedUpOneByOne)
{
    std::mt19937 random(23);
    std::vector<int> counts;
    GroupedCounts sums;
    const auto countAt = [&counts](std::size_t i) { return counts[i]; };
    std::uint64_t walked = 0;
    std::size_t largest = 0;
    bool emptied = false;
    for (int step = 0; step < 3000; ++step) {
        const int what = static_cast<int>(random() % 10);
        const bool shrinking = step >= 1800 && step < 2700;
        if (what < 3 && !shrinking) {  // a block opened at the end
            counts.push_back(static_cast<int>(random() % 9) + 1);
            sums.push(counts.back());
        } else if (what < 5 && !shrinking) {  // a block split anywhere
            const std::size_t at = random() % (counts.size() + 1);
            counts.insert(counts.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(random() % 9) + 1);
            sums.reassignFrom(at, counts.size(), countAt);
        } else if (what < 7 && !counts.empty()) {  // a block emptied
            const std::size_t at = random() % counts.size();
            counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(at));
            sums.reassignFrom(at, counts.size(), countAt);
        } else if (!counts.empty()) {  // a record in or out (never down to nothing)
            const std::size_t i = random() % counts.size();
            const int delta = counts[i] > 1 && random() % 2 ? -1 : 1;
            sums.add(i, delta);
            counts[i] += delta;
        }
        std::uint64_t total = 0;
        for (const int c : counts)
            total += static_cast<std::uint64_t>(c);
        ASSERT_EQ(sums.size(), counts.size()) << "step " << step;
        ASSERT_EQ(sums.total(), total) << "step " << step;
        largest = std::max(largest, counts.size());
        emptied = emptied || counts.empty();
        if (total == 0)
            continue;
        walked = what < 8 ? (walked + 1) % total : random() % total;
        const GroupedCounts::Place place = sums.find(walked, countAt);
        ASSERT_EQ(std::pair(place.index, place.start), placeIn(counts, walked)) << "step " << step << ", position " << walked;
        if (step % 50 == 0) {
            std::uint64_t before = 0;
            for (std::size_t i = 0; i <= counts.size(); ++i) {
                ASSERT_EQ(sums.before(i, countAt), before) << "step " << step << ", before " << i;
                if (i < counts.size())
                    before += static_cast<std::uint64_t>(counts[i]);
            }
            for (std::uint64_t p = 0; p < total; p += 3) {
                const GroupedCounts::Place at = sums.find(p, countAt);
                ASSERT_EQ(std::pair(at.index, at.start), placeIn(counts, p)) << "step " << step << ", position " << p;
            }
        }
    }
    EXPECT_GT(largest, 5 * GroupedCounts::kGroup);
    EXPECT_TRUE(emptied);
    EXPECT_GT(counts.size(), GroupedCounts::kGroup);
}
