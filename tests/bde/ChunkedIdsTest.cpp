/*
 * Checks ChunkedIds against a plain std::vector used as a model: each insert and erase goes to
 * both, and expectSame compares size, the flattened contents and sampled positions. The first test
 * starts from 3 * kChunk + 5 ids, inserts 6000 more at the front, at the end and anywhere, then
 * erases down to nothing, checking along the way and at each end. The second test checks
 * partitionPoint over sorted ids and indexOf over shuffled ones, including an absent id and an
 * empty container.
 */
#include "bde/ChunkedIds.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

using bde::ChunkedIds;

namespace {

// Size and flat() are compared first, so a mismatch stops the test before at() is asked. at() is
// then sampled every 97th position plus the last one, which keeps the check cheap over thousands
// of ids while still reaching positions spread over the whole range.
void expectSame(const ChunkedIds& ids, const std::vector<ChunkedIds::Id>& model)
{
    ASSERT_EQ(ids.size(), model.size());
    ASSERT_EQ(ids.flat(), model);
    for (std::size_t i = 0; i < model.size(); i += 97)
        ASSERT_EQ(ids.at(i), model[i]) << i;
    if (!model.empty())
        ASSERT_EQ(ids.at(model.size() - 1), model.back());
}

} // namespace

TEST(ChunkedIds, BehavesAsAVectorThroughGrowingSplittingAndEmptying)
{
    std::mt19937 random(11);
    std::vector<ChunkedIds::Id> model(3 * ChunkedIds::kChunk + 5);
    std::iota(model.begin(), model.end(), 0u);
    ChunkedIds ids;
    ids.assign(model);
    expectSame(ids, model);

    ChunkedIds::Id next = static_cast<ChunkedIds::Id>(model.size());
    // Grow well past a split of every chunk (insertions at the front, the end and anywhere), then shrink to
    // nothing, which removes chunks at the front, in the middle and at the end.
    for (int step = 0; step < 6000; ++step) {
        // Every seventh step inserts at the front and the next one at the end. An insert position
        // equal to size() is valid and appends. The other steps pick any position from 0 to size()
        // inclusive.
        const std::size_t at = step % 7 == 0 ? 0 : step % 7 == 1 ? model.size() : random() % (model.size() + 1);
        ids.insert(at, next);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), next++);
        if (step % 500 == 0)
            expectSame(ids, model);
    }
    expectSame(ids, model);
    while (!model.empty()) {
        // When the size is a multiple of 5 the front is erased; otherwise a random existing
        // position is. Unlike insert, erase needs a position below size().
        const std::size_t at = model.size() % 5 == 0 ? 0 : random() % model.size();
        ids.erase(at);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        // Checks whenever the size lands on a multiple of 401, which includes size 0 on the last
        // pass.
        if (model.size() % 401 == 0)
            expectSame(ids, model);
    }
    expectSame(ids, model);
    // Once empty, at(0) and erase(0) both throw out_of_range, but insert at position 0 is still
    // allowed.
    EXPECT_THROW(ids.at(0), std::out_of_range);
    EXPECT_THROW(ids.erase(0), std::out_of_range);
    ids.insert(0, 42);
    expectSame(ids, {42});
}

TEST(ChunkedIds, FindsPartitionPointsAndIdsAcrossChunks)
{
    std::vector<ChunkedIds::Id> model(2500);
    std::iota(model.begin(), model.end(), 0u);
    std::shuffle(model.begin(), model.end(), std::mt19937(5));
    std::vector<ChunkedIds::Id> sorted(model);
    std::sort(sorted.begin(), sorted.end());
    ChunkedIds ids;
    ids.assign(sorted);
    // The ids 0..2499 are sorted, so the first id not below bound sits at index bound. The result
    // is capped at 2500 for bounds past the last id; for example, bound 9999 gives 2500.
    for (ChunkedIds::Id bound : {0u, 1u, 511u, 512u, 513u, 1024u, 2499u, 2500u, 9999u}) {
        EXPECT_EQ(ids.partitionPoint([&](ChunkedIds::Id id) { return id < bound; }), std::min<std::size_t>(bound, 2500));
    }
    // Reassigned in shuffled order, each id's index no longer equals its value, so indexOf must
    // actually search. Position i holds model[i].
    ids.assign(model);
    for (std::size_t i : {0, 511, 512, 1300, 2499})
        EXPECT_EQ(ids.indexOf(model[i]), i);
    // An absent id answers size(), as end() would. On an empty container that is 0.
    EXPECT_EQ(ids.indexOf(2500), ids.size());
    ChunkedIds none;
    EXPECT_EQ(none.partitionPoint([](ChunkedIds::Id) { return true; }), 0u);
    EXPECT_EQ(none.indexOf(1), 0u);
}
