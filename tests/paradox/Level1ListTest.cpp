// A directory's keys left in the tree file: read back as the file holds them, brought into memory only for
// the runs a change reaches, and refused when the file's block no longer holds what it held.
#include "TestTables.h"
#include "TempDir.h"

#include "paradox/BlockCache.h"
#include "paradox/Encoding.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/Level1List.h"
#include "paradox/TableImage.h"
#include "paradox/TreeImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace paradox;
using namespace paradox::test;

namespace {

// 40-byte keys in blocks of 1 KiB: 22 entries a tree block.
constexpr int kKey = 40;
constexpr int kBlockSize = 1024;

std::string keyOf(int number)
{
    char text[kKey + 1] = {};
    std::snprintf(text, sizeof text, "key %08d", number);
    return std::string(text, kKey);
}

struct Tree {
    std::filesystem::path file;
    std::string bytes;
    std::vector<TreeEntry> entries;
    Header header() const { return parseHeader(bytes, file.string()); }
    Level1List pages() const
    {
        InputFile in(file);
        return readLevel1Pages(in, header(), file.string(), treeBlockReader(file, header()));
    }
};

Tree treeOf(const TempDir& dir, int entries)
{
    Tree t;
    t.file = dir / "t.px";
    for (int i = 0; i < entries; ++i)
        t.entries.push_back({keyOf(i * 10), i + 1, 1 + i % 5});
    t.bytes = treeFileBytes(FileType::PrimaryIndex, {{"Key", FieldType::Alpha, kKey}}, t.entries, 0x0C, kBlockSize, 0, "t.db");
    writeBytes(t.file, t.bytes);
    return t;
}

void expectKeys(const Level1List& list, const std::vector<TreeEntry>& want)
{
    ASSERT_EQ(list.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(std::string(list.key(i), kKey), want[i].key) << i;
        ASSERT_EQ(list.block(i).number, want[i].child) << i;
        ASSERT_EQ(list.block(i).count, want[i].count) << i;
    }
}

// Every position's entry and the records before each entry are those of the counts added up one by one.
void expectPlaces(const Level1List& list, const std::vector<TreeEntry>& want)
{
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(list.recordsBefore(i), before) << i;
        for (int j = 0; j < want[i].count; ++j) {
            const Level1List::Place place = list.find(before + static_cast<std::uint64_t>(j));
            ASSERT_EQ(place.index, i) << "position " << before + j;
            ASSERT_EQ(place.start, before) << "position " << before + j;
        }
        before += static_cast<std::uint64_t>(want[i].count);
        if (i + 2 < want.size()) {  // from the end of one entry past the whole of the next
            const std::uint64_t past = before + static_cast<std::uint64_t>(want[i + 1].count);
            ASSERT_EQ(list.find(past).index, i + 2) << "position " << past;
        }
    }
    ASSERT_EQ(list.records(), before);
    ASSERT_EQ(list.recordsBefore(want.size()), before);
}

} // namespace

TEST(Level1List, KeysLeftInTheFileReadBackAsItHoldsThemAndOnlyTheRunsAChangeReachesComeIntoMemory)
{
    TempDir dir;
    const Tree tree = treeOf(dir, 600);  // 28 level-1 blocks under a root
    Level1List list = tree.pages();
    std::vector<TreeEntry> model = tree.entries;
    EXPECT_EQ(list.keyBytesHeld(), 0u);
    expectKeys(list, model);

    std::mt19937 random(99);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    int fresh = 10000;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Changes gather in the first half, so that the runs of the second stay in the file.
        const std::size_t at = below(model.size() / 2);
        switch (below(4)) {
        case 0: {  // a block splits: the new one takes a key between its neighbours'
            const int number = std::stoi(model[at].key.substr(4)) + 1 + static_cast<int>(below(8));
            if (at + 1 < model.size() && keyOf(number) >= model[at + 1].key)
                break;
            const TreeEntry entry{keyOf(number), ++fresh, 2};
            list.insert(at + 1, {static_cast<std::uint16_t>(entry.child), 2}, entry.key.data());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at) + 1, entry);
            break;
        }
        case 1:
            list.erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        case 2: {  // a block's first record goes: its first key grows, short of the next block's
            const int number = std::stoi(model[at].key.substr(4)) + 1;
            if (at + 1 < model.size() && keyOf(number) >= model[at + 1].key)
                break;
            model[at].key = keyOf(number);
            list.setKey(at, model[at].key.data());
            break;
        }
        default:  // a count alone, and a key set to what it was: the run stays where it is
        {
            const bool inFile = list.keyInFile(at);
            model[at].count = static_cast<int>(1 + below(30));
            list.setCount(at, model[at].count);
            list.setKey(at, model[at].key.data());
            EXPECT_EQ(list.keyInFile(at), inFile);
            break;
        }
        }
        expectKeys(list, model);
        expectPlaces(list, model);
        for (int probe = 0; probe < 20; ++probe) {
            const std::string key = keyOf(static_cast<int>(below(7000)));
            const auto want = static_cast<std::size_t>(
                std::count_if(model.begin(), model.end(), [&](const TreeEntry& e) { return e.key < key; }));
            ASSERT_EQ(list.countBefore([&](const char* k) { return std::string(k, kKey) < key; }), want) << key;
        }
        if (HasFatalFailure())
            return;
    }
    for (std::size_t i = model.size() * 3 / 4; i < model.size(); ++i)
        EXPECT_TRUE(list.keyInFile(i)) << i;
    EXPECT_LT(list.keyBytesHeld(), model.size() * kKey * 3 / 4);
}

TEST(Level1List, ARunWhoseBlockNoLongerHoldsWhatItHeldIsRefused)
{
    struct Damage {
        const char* what;
        std::function<void(std::string& bytes, std::size_t block)> apply;
    };
    const std::vector<Damage> damages = {
        {"another child", [](std::string& b, std::size_t at) { b[at + 6 + kKey] ^= 0x40; }},
        {"another entry count",
         [](std::string& b, std::size_t at) {
             const int count = static_cast<std::int16_t>(u16(b, at + 4)) / (kKey + 6) + 1;
             encoding::putLe16(b.data() + at + 4, static_cast<std::uint16_t>((count > 1 ? count - 2 : count) * (kKey + 6)));
         }},
        {"another count", [](std::string& b, std::size_t at) { b[at + 6 + kKey + 2] ^= 0x01; }},
        {"another first key", [](std::string& b, std::size_t at) { b[at + 6] = 'z'; }},
        {"cut off", [](std::string& b, std::size_t at) { b.resize(at + 100); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        TempDir dir;
        Tree tree = treeOf(dir, 600);
        Level1List list = tree.pages();
        // The level-1 block of the last entry: the one naming its data block.
        const Header h = tree.header();
        const std::size_t last = tree.entries.size() - 1;
        std::size_t at = 0;
        for (std::size_t b = h.headerSize; b + kBlockSize <= tree.bytes.size(); b += kBlockSize) {
            const int count = static_cast<std::int16_t>(u16(tree.bytes, b + 4)) / (kKey + 6) + 1;
            for (int i = 0; i < count; ++i)
                if (indexShort(tree.bytes.substr(b + 6 + static_cast<std::size_t>(i) * (kKey + 6), kKey + 6), kKey) ==
                    tree.entries[last].child)
                    at = b;
        }
        ASSERT_NE(at, 0u);
        damage.apply(tree.bytes, at);
        writeBytes(tree.file, tree.bytes);
        BlockCache::process().forget(tree.file.string());  // written past the cache
        try {
            (void)list.key(last);
            ADD_FAILURE() << "read a damaged block";
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(tree.file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::string(list.key(0), kKey), tree.entries[0].key);  // the other runs read on
    }
}

TEST(Level1List, RunsMovedToBlocksThatHoldOtherThanTheListAreRefusedAndTheListStays)
{
    TempDir dir;
    const Tree tree = treeOf(dir, 100);
    Level1List list = tree.pages();
    const auto reader = treeBlockReader(tree.file, tree.header());
    using Run = Level1List::Placement::Run;
    for (const std::uint32_t entries : {99u, 101u}) {
        EXPECT_THROW(list.keysLeftIn({{Run{1, entries, list.summaryOf(0, std::min<std::size_t>(entries, 100))}}}, reader),
                     std::invalid_argument);
        expectKeys(list, tree.entries);
    }
    // Runs that count other records than the list's.
    Level1List::RunSummary fewer = list.summaryOf(0, 100);
    --fewer.records;
    EXPECT_THROW(list.keysLeftIn({{Run{1, 100, fewer}}}, reader), std::invalid_argument);
    EXPECT_THROW(list.keysLeftIn({{Run{1, 10, list.summaryOf(0, 10)}, Run{0, 90, list.summaryOf(10, 90)}}}, reader),
                 std::invalid_argument);
    expectKeys(list, tree.entries);
    expectPlaces(list, tree.entries);
}

// A list held in memory, as a walk of an unkeyed chain makes it: entries come at the end or anywhere
// (runs growing past their longest are cut in two), go, down to none, and change their counts. Every
// place, found one after the other as a walk finds them or anywhere, and every sum before an entry, is
// what adding the counts up one by one gives.
TEST(Level1List, PlacesInAListHeldInMemoryAreThoseOfTheCountsAddedUpOneByOne)
{
    std::mt19937 random(23);
    const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    Level1List list(kKey);
    std::vector<TreeEntry> model;
    const std::string key = keyOf(0);  // not searched by key here
    std::uint16_t fresh = 0;
    std::uint64_t walked = 0;
    std::size_t largest = 0;
    bool emptied = false;
    for (int step = 0; step < 3600; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const std::size_t what = below(10);
        const bool shrinking = step >= 1800 && step < 2700;
        const auto count = static_cast<std::uint16_t>(1 + below(9));
        if (what < 3 && !shrinking) {  // a block opened at the end
            list.push_back({++fresh, count}, key.data());
            model.push_back({key, fresh, count});
        } else if (what < 5 && !shrinking) {  // a block split anywhere
            // Half of them among the first entries, so that runs there grow past their longest.
            const std::size_t at = below(what == 3 ? std::min<std::size_t>(model.size() + 1, 40) : model.size() + 1);
            list.insert(at, {++fresh, count}, key.data());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), {key, fresh, count});
        } else if (what < 7 && !model.empty()) {  // a block emptied
            const std::size_t at = below(model.size());
            list.erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (!model.empty()) {  // a record in or out (never down to nothing)
            const std::size_t at = below(model.size());
            model[at].count += model[at].count > 1 && below(2) == 0 ? -1 : 1;
            list.setCount(at, model[at].count);
        }
        largest = std::max(largest, model.size());
        emptied = emptied || model.empty();
        std::uint64_t total = 0;
        for (const TreeEntry& e : model)
            total += static_cast<std::uint64_t>(e.count);
        ASSERT_EQ(list.size(), model.size());
        ASSERT_EQ(list.records(), total);
        if (total == 0)
            continue;
        walked = what < 8 ? (walked + 1) % total : below(total);
        std::uint64_t start = 0;
        std::size_t index = 0;
        while (start + static_cast<std::uint64_t>(model[index].count) <= walked)
            start += static_cast<std::uint64_t>(model[index++].count);
        const Level1List::Place place = list.find(walked);
        ASSERT_EQ(place.index, index) << "position " << walked;
        ASSERT_EQ(place.start, start) << "position " << walked;
        if (step % 50 == 0)
            expectPlaces(list, model);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(largest, 3 * Level1List::kMaxHeldRun);
    EXPECT_TRUE(emptied);
    EXPECT_GT(model.size(), Level1List::kMaxHeldRun);
    expectKeys(list, model);
}

// A search keeps the first keys of the runs its first steps compare with; runs that go and come between
// two searches, as many again, leave none of those keys standing for another run.
TEST(Level1List, SearchesAfterRunsWentAndCameFindWhatTheEntriesSay)
{
    TempDir dir;
    const Tree tree = treeOf(dir, 600);  // runs of 22 entries left in the file
    Level1List list = tree.pages();
    std::vector<TreeEntry> model = tree.entries;
    const auto expectSearches = [&] {
        for (int number = -5; number < 6100; number += 7) {
            const std::string key = keyOf(number);
            const auto want = static_cast<std::size_t>(
                std::count_if(model.begin(), model.end(), [&](const TreeEntry& e) { return e.key < key; }));
            ASSERT_EQ(list.countBefore([&](const char* k) { return std::string(k, kKey) < key; }), want) << key;
        }
    };
    expectSearches();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < 22; ++i) {  // the second run goes whole
            list.erase(22);
            model.erase(model.begin() + 22);
        }
        const TreeEntry last{keyOf(7000 + round), 5000 + round, 3};  // and a run comes at the end
        list.push_back({static_cast<std::uint16_t>(last.child), 3}, last.key.data());
        model.push_back(last);
        expectKeys(list, model);
        expectSearches();
        if (HasFatalFailure())
            return;
    }
}

// The block cache serves a tree block as the same bytes until the file changes through it. A run left in
// that block again with other counts (the file written past the cache, say) is checked against the bytes
// again, though they passed for the run as it was.
TEST(Level1List, BytesThatPassedForARunAreCheckedAgainWhenTheRunChanges)
{
    TempDir dir;
    const Tree tree = treeOf(dir, 100);
    Level1List list = tree.pages();
    const Level1List::Placement before = TreeImage(tree.file, tree.header()).level1Placement(list);
    ASSERT_GT(before.runs.size(), 1u);
    EXPECT_EQ(std::string(list.key(0), kKey), tree.entries[0].key);  // passes, and the cache keeps the bytes
    EXPECT_EQ(std::string(list.key(0), kKey), tree.entries[0].key);

    list.setCount(0, list.block(0).count + 1);
    Level1List::Placement after = before;
    after.runs[0].summary = list.summaryOf(0, after.runs[0].entries);
    list.keysLeftIn(after, treeBlockReader(tree.file, tree.header()));
    EXPECT_THROW((void)list.key(0), FormatError) << "the block still holds the old count";
    EXPECT_EQ(std::string(list.key(after.runs[0].entries), kKey), tree.entries[after.runs[0].entries].key)
        << "the other runs read on";
}
