// The runs of changed entries against a list that changes at random, each entry a label that a change in
// place gives anew: whatever no run covers must be the entry taken, at the place the runs say.
#include "paradox/ChangedRuns.h"
#include "paradox/IndexTree.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using paradox::ChangedRuns;
using paradox::Level1Change;

namespace {

// Entries outside the runs are those taken, one for one, and the runs cover the lists' ends exactly.
void expectOnlyRunsDiffer(const std::vector<int>& taken, const std::vector<int>& now, const Level1Change& change)
{
    ASSERT_FALSE(change.all);
    std::size_t oldAt = 0, nowAt = 0;
    const auto alike = [&](std::size_t oldTo, std::size_t nowTo) {
        ASSERT_EQ(oldTo - oldAt, nowTo - nowAt);
        for (std::size_t k = 0; oldAt + k < oldTo; ++k)
            ASSERT_EQ(taken[oldAt + k], now[nowAt + k]) << "entry " << nowAt + k << " changed outside every run";
    };
    for (const Level1Change::Run& r : change.runs) {
        ASSERT_LE(oldAt, r.oldFrom);
        ASSERT_LE(r.oldFrom, r.oldTo);
        ASSERT_LE(nowAt, r.nowFrom);
        ASSERT_LE(r.nowFrom, r.nowTo);
        ASSERT_TRUE(r.oldTo > r.oldFrom || r.nowTo > r.nowFrom) << "a run of nothing";
        alike(r.oldFrom, r.nowFrom);
        oldAt = r.oldTo, nowAt = r.nowTo;
    }
    ASSERT_LE(oldAt, taken.size());
    ASSERT_LE(nowAt, now.size());
    alike(taken.size(), now.size());
}

} // namespace

TEST(ChangedRuns, EverythingOutsideTheRunsIsAsTakenWhateverChangesWhere)
{
    std::mt19937 random(977);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int label = 0;
    std::vector<int> now;
    for (int i = 0; i < 2000; ++i)
        now.push_back(++label);
    std::vector<int> taken = now;
    ChangedRuns runs;
    std::size_t mostRuns = 0;
    bool joinedAll = false;
    for (int round = 0; round < 60; ++round) {
        // Few changes far apart, many close together, or so many that the runs must become one.
        const std::size_t changes = round % 10 == 9 ? 4 * ChangedRuns::kMostRuns : 1 + below(round % 3 == 0 ? 300 : 12);
        const bool close = round % 4 == 1;
        const std::size_t near = below(now.size());
        for (std::size_t c = 0; c < changes; ++c) {
            const std::size_t pick = below(3);
            std::size_t at = close ? std::min(now.size(), near + below(20)) : below(now.size() + 1);
            if (pick == 0 || now.empty()) {
                now.insert(now.begin() + static_cast<std::ptrdiff_t>(at), ++label);
                runs.inserted(at);
            } else {
                at = std::min(at, now.size() - 1);
                if (pick == 1) {
                    now.erase(now.begin() + static_cast<std::ptrdiff_t>(at));
                    runs.erased(at);
                } else {
                    now[at] = ++label;
                    runs.changed(at);
                }
            }
            ASSERT_LE(runs.runs(), ChangedRuns::kMostRuns);
        }
        mostRuns = std::max(mostRuns, runs.runs());
        joinedAll = joinedAll || (changes > ChangedRuns::kMostRuns && runs.runs() == 1);
        expectOnlyRunsDiffer(taken, now, runs.change());
        ASSERT_FALSE(testing::Test::HasFatalFailure()) << "round " << round;
        if (round % 2 == 1) {  // taken now and then, so that changes also pile up over several rounds
            runs.clear();
            taken = now;
            EXPECT_TRUE(runs.change().runs.empty());
        }
    }
    EXPECT_GE(mostRuns, 100u);
    EXPECT_TRUE(joinedAll);
}

TEST(ChangedRuns, AnEntryPutInAndTakenOutAgainIsNoChangeAndRunsThatTouchBecomeOne)
{
    ChangedRuns runs;
    runs.inserted(5);
    runs.erased(5);
    EXPECT_TRUE(runs.empty());  // nothing replaced nothing
    // Entries 3 and 5 changed, then 4 goes: one run from 3 that replaces three old entries with two.
    runs.changed(3);
    runs.changed(5);
    runs.erased(4);
    ASSERT_EQ(runs.change().runs.size(), 1u);
    const Level1Change::Run r = runs.change().runs.front();
    EXPECT_EQ(r.oldFrom, 3u);
    EXPECT_EQ(r.oldTo, 6u);
    EXPECT_EQ(r.nowFrom, 3u);
    EXPECT_EQ(r.nowTo, 5u);
}
