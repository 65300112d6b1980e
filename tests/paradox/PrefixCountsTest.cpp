#include "paradox/PrefixCounts.h"

#include <gtest/gtest.h>

#include <random>

using paradox::PrefixCounts;

// Counts added one after the other give the sums and places that counts assigned at once give, at every size.
TEST(PrefixCounts, PushedCountsSumAsAssignedOnes)
{
    std::mt19937 random(5);
    std::vector<int> counts;
    PrefixCounts pushed;
    for (int n = 0; n < 300; ++n) {
        counts.push_back(static_cast<int>(random() % 9) + 1);
        pushed.push(counts.back());
        PrefixCounts assigned;
        assigned.assign(counts);
        ASSERT_EQ(pushed.size(), counts.size());
        ASSERT_EQ(pushed.total(), assigned.total());
        for (std::size_t i = 0; i <= counts.size(); ++i)
            ASSERT_EQ(pushed.before(i), assigned.before(i)) << n << " counts, before " << i;
        for (std::uint64_t p = 0; p < pushed.total(); p += 7)
            ASSERT_EQ(pushed.find(p).index, assigned.find(p).index) << n << " counts, position " << p;
    }
}

// Counts that join or leave anywhere, the counts after them assigned again, sum and place as counts
// assigned at once do: down to none and up again.
TEST(PrefixCounts, CountsReassignedAfterOneThatCameOrWentSumAsAssignedOnes)
{
    std::mt19937 random(17);
    std::vector<int> counts;
    PrefixCounts sums;
    const auto countAt = [&counts](std::size_t i) { return counts[i]; };
    for (int step = 0; step < 1500; ++step) {
        const bool grow = step < 600 ? random() % 4 != 0 : (step < 1100 ? random() % 4 == 0 : random() % 2 == 0);
        if (grow || counts.empty()) {
            const std::size_t at = random() % (counts.size() + 1);
            counts.insert(counts.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(random() % 9) + 1);
            sums.reassignFrom(at, counts.size(), countAt);
        } else {
            const std::size_t at = random() % counts.size();
            counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(at));
            sums.reassignFrom(at, counts.size(), countAt);
        }
        PrefixCounts assigned;
        assigned.assign(counts);
        ASSERT_EQ(sums.size(), counts.size()) << "step " << step;
        ASSERT_EQ(sums.total(), assigned.total()) << "step " << step;
        for (std::size_t i = 0; i <= counts.size(); ++i)
            ASSERT_EQ(sums.before(i), assigned.before(i)) << "step " << step << ", before " << i;
        for (std::uint64_t p = 0; p < sums.total(); p += 5)
            ASSERT_EQ(sums.find(p).index, assigned.find(p).index) << "step " << step << ", position " << p;
    }
}

// Places found one after the other, as a walk finds them, stay right while counts change between them.
TEST(PrefixCounts, PlacesFoundAgainAfterChangesAreTheChangedCountsPlaces)
{
    std::mt19937 random(9);
    std::vector<int> counts(50);
    for (int& c : counts)
        c = static_cast<int>(random() % 6) + 1;
    PrefixCounts sums;
    sums.assign(counts);
    const auto expectedPlace = [&](std::uint64_t position) {
        std::uint64_t start = 0;
        std::size_t i = 0;
        while (start + static_cast<std::uint64_t>(counts[i]) <= position)
            start += static_cast<std::uint64_t>(counts[i++]);
        return std::pair(i, start);
    };
    std::uint64_t position = 0;
    for (int step = 0; step < 3000; ++step) {
        const int what = static_cast<int>(random() % 10);
        if (what == 0) {  // a count changes (never to nothing, as a chain's blocks never hold nothing)
            const std::size_t i = random() % counts.size();
            const int delta = counts[i] > 1 && random() % 2 ? -1 : 1;
            counts[i] += delta;
            sums.add(i, delta);
        } else if (what == 1) {
            counts.push_back(static_cast<int>(random() % 6) + 1);
            sums.push(counts.back());
        }
        std::uint64_t total = 0;
        for (const int c : counts)
            total += static_cast<std::uint64_t>(c);
        // Mostly the position after the last, now and then anywhere.
        position = what < 8 ? (position + 1) % total : random() % total;
        const PrefixCounts::Place place = sums.find(position);
        ASSERT_EQ(std::pair(place.index, place.start), expectedPlace(position)) << "step " << step << ", position " << position;
    }
}
