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
