#include "paradox/BlockCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <stdexcept>

using paradox::BlockCache;

namespace {

// A loader that counts its reads and gives `size` bytes naming the block.
struct Disk {
    int reads = 0;
    std::size_t size = 100;
    std::function<std::string()> block(const std::string& file, std::uint32_t n)
    {
        return [this, file, n] {
            ++reads;
            std::string bytes = file + "#" + std::to_string(n);
            bytes.resize(size, '.');
            return bytes;
        };
    }
};

} // namespace

TEST(BlockCache, ReadsABlockOnceAndKeepsTheRecentlyUsedWithinItsCapacity)
{
    BlockCache cache(300);
    Disk disk;
    for (std::uint32_t n = 0; n < 3; ++n)
        EXPECT_EQ(cache.get("a.db", n, disk.block("a.db", n))->substr(0, 6), "a.db#" + std::to_string(n));
    EXPECT_EQ(*cache.get("a.db", 0, disk.block("a.db", 0)), disk.block("a.db", 0)());
    EXPECT_EQ(disk.reads, 4);  // three loads and the comparison's own
    EXPECT_EQ(cache.hits(), 1u);

    // A fourth block pushes out the one used longest ago: block 1, since block 0 was just read again.
    cache.get("a.db", 3, disk.block("a.db", 3));
    EXPECT_LE(cache.bytes(), cache.capacity());
    disk.reads = 0;
    cache.get("a.db", 0, disk.block("a.db", 0));
    cache.get("a.db", 2, disk.block("a.db", 2));
    EXPECT_EQ(disk.reads, 0);
    cache.get("a.db", 1, disk.block("a.db", 1));
    EXPECT_EQ(disk.reads, 1);

    // A smaller capacity evicts at once; a block larger than the whole cache is handed out but not kept.
    cache.setCapacity(150);
    EXPECT_LE(cache.bytes(), 150u);
    disk.size = 1000;
    disk.reads = 0;
    EXPECT_EQ(cache.get("big.db", 1, disk.block("big.db", 1))->size(), 1000u);
    cache.get("big.db", 1, disk.block("big.db", 1));
    EXPECT_EQ(disk.reads, 2);
    EXPECT_LE(cache.bytes(), 150u);
}

TEST(BlockCache, WrittenBlocksReplaceTheCachedOnesAndAChangedFileOrBlockIsForgottenAlone)
{
    BlockCache cache(10'000);
    Disk disk;
    cache.get("a.db", 1, disk.block("a.db", 1));
    cache.get("b.db", 1, disk.block("b.db", 1));
    cache.put("a.db", 1, "new bytes");
    EXPECT_EQ(*cache.get("a.db", 1, disk.block("a.db", 1)), "new bytes");
    EXPECT_EQ(cache.bytes(), 9u + 100u);

    cache.forget("a.db");
    disk.reads = 0;
    EXPECT_EQ(cache.get("a.db", 1, disk.block("a.db", 1))->substr(0, 6), "a.db#1");
    cache.get("b.db", 1, disk.block("b.db", 1));
    EXPECT_EQ(disk.reads, 1);

    // One block forgotten leaves at once, its room free; the file's other blocks and other files stay.
    cache.get("a.db", 2, disk.block("a.db", 2));
    const std::size_t before = cache.bytes();
    cache.forget("a.db", 1);
    cache.forget("a.db", 7);  // not cached: nothing happens
    EXPECT_EQ(cache.bytes(), before - 100);
    disk.reads = 0;
    cache.get("a.db", 2, disk.block("a.db", 2));
    cache.get("b.db", 1, disk.block("b.db", 1));
    EXPECT_EQ(disk.reads, 0);
    cache.get("a.db", 1, disk.block("a.db", 1));
    EXPECT_EQ(disk.reads, 1);

    // A failed read passes its error on and leaves nothing behind.
    EXPECT_THROW(cache.get("c.db", 1, [] () -> std::string { throw std::runtime_error("unreadable"); }), std::runtime_error);
    disk.reads = 0;
    cache.get("c.db", 1, disk.block("c.db", 1));
    EXPECT_EQ(disk.reads, 1);
}

TEST(BlockCache, AFullCacheKeepsExactlyTheBlocksALeastRecentlyUsedListKeeps)
{
    // Blocks of one size, and of sizes that make one new block push out two or none; the model is a list
    // of the blocks, most recently used first, cut to the capacity.
    for (const bool mixed : {false, true}) {
        BlockCache cache(1000);
        std::list<std::pair<std::uint32_t, std::size_t>> model;
        std::mt19937 random(11);
        std::uint64_t misses = 0;
        for (int step = 0; step < 5000; ++step) {
            const auto n = static_cast<std::uint32_t>(random() % 40);
            const std::size_t size = mixed ? 50 + 50 * (n % 4) : 100;
            const auto it = std::find_if(model.begin(), model.end(), [&](const auto& b) { return b.first == n; });
            if (it != model.end()) {
                model.splice(model.begin(), model, it);
            } else {
                ++misses;
                model.emplace_front(n, size);
                std::size_t held = 0;
                for (auto b = model.begin(); b != model.end(); ++b)
                    if ((held += b->second) > 1000) {
                        model.erase(b, model.end());
                        break;
                    }
            }
            const auto got = cache.get("t.db", n, [&] { return std::string(size, static_cast<char>('a' + n % 26)); });
            ASSERT_EQ(*got, std::string(size, static_cast<char>('a' + n % 26))) << "step " << step;
            ASSERT_EQ(cache.misses(), misses) << "step " << step;
            std::size_t bytes = 0;
            for (const auto& b : model)
                bytes += b.second;
            ASSERT_EQ(cache.bytes(), bytes) << "step " << step;
        }
    }
}

// Hundreds of blocks of several files, files forgotten now and then (their blocks leave as the least
// recently used do), blocks written over: every look-up finds what a list of the blocks, most recently used
// first, holds, however the blocks' keys crowd one another in the cache's look-up.
TEST(BlockCache, ManyBlocksOfSeveralFilesAreFoundExactlyAsTheListHoldsThem)
{
    BlockCache cache(300 * 64);
    struct Held {
        std::string file;
        int generation;
        std::uint32_t block;
        std::string bytes;
    };
    std::list<Held> model;  // most recently used first
    std::map<std::string, int> generation;
    const auto touch = [&](const std::string& file, std::uint32_t block, std::string bytes) {
        const auto it = std::find_if(model.begin(), model.end(), [&](const Held& h) {
            return h.file == file && h.generation == generation[file] && h.block == block;
        });
        if (it != model.end())
            model.erase(it);
        model.push_front({file, generation[file], block, std::move(bytes)});
        if (model.size() > 300)
            model.pop_back();
    };
    std::mt19937 random(5);
    const char* const files[] = {"a.db", "b.px", "c.xg0"};
    std::uint64_t misses = 0;
    for (int step = 0; step < 20000; ++step) {
        const std::string file = files[random() % 3];
        const auto block = static_cast<std::uint32_t>(random() % 500);
        const std::string bytes = file + "#" + std::to_string(block) + "/" + std::to_string(generation[file]);
        const std::string padded = bytes + std::string(64 - bytes.size(), '.');
        const int pick = static_cast<int>(random() % 100);
        if (pick == 0) {
            cache.forget(file);
            ++generation[file];
            continue;
        }
        if (pick < 10) {
            const std::string written = "w" + padded.substr(1);
            cache.put(file, block, written);
            touch(file, block, written);
            continue;
        }
        const auto it = std::find_if(model.begin(), model.end(), [&](const Held& h) {
            return h.file == file && h.generation == generation[file] && h.block == block;
        });
        const std::string expected = it != model.end() ? it->bytes : padded;
        if (it == model.end())
            ++misses;
        const auto got = cache.get(file, block, [&] { return padded; });
        ASSERT_EQ(*got, expected) << "step " << step;
        ASSERT_EQ(cache.misses(), misses) << "step " << step;
        touch(file, block, expected);
        ASSERT_EQ(cache.bytes(), model.size() * 64) << "step " << step;
    }
}

// A full cache hands the buffer of a block that leaves it to the next block read, but only when nobody
// holds the block that leaves: a block a reader holds keeps its bytes.
TEST(BlockCache, TheBuffersOfBlocksThatLeaveServeAgainButNeverUnderAReader)
{
    BlockCache cache(200);
    Disk disk;
    const auto held = cache.get("a.db", 1, disk.block("a.db", 1));
    const std::string heldBytes = *held;
    for (std::uint32_t n = 2; n < 50; ++n) {
        auto buffer = cache.spareBuffer(100);
        ASSERT_EQ(buffer.size(), 100u);
        buffer.replace(0, 6, "spare!");  // as a read would fill it
        cache.put("a.db", n, std::move(buffer));
        ASSERT_EQ(*held, heldBytes) << "after block " << n;
    }
    // Blocks nobody held came back as spares: their buffers, not new ones (each of the right size).
    const auto recycled = cache.spareBuffer(100);
    EXPECT_EQ(recycled.substr(0, 6), "spare!");
    EXPECT_EQ(cache.spareBuffer(40).size(), 40u);
}

// The spares follow the block size being read: after a file of large blocks filled them, the buffers of
// smaller blocks that leave still serve again, the oldest spares giving way.
TEST(BlockCache, SparesGiveWayWhenTheReadsTurnToBlocksOfAnotherSize)
{
    BlockCache cache(8192);
    for (std::uint32_t n = 1; n <= 100; ++n)  // more large buffers than the spares take
        cache.put("large.db", n, std::string(4096, 'L'));
    for (std::uint32_t n = 1; n <= 20; ++n) {
        auto buffer = cache.spareBuffer(2048);
        buffer.replace(0, 6, "small!");  // as a read would fill it
        cache.put("small.db", n, std::move(buffer));
    }
    EXPECT_EQ(cache.spareBuffer(2048).substr(0, 6), "small!");
}
