/*
 * Keeps the level-1 entries of an index tree (each a key, a data block number and a record count)
 * as consecutive runs, each either held in memory or left in one tree-file block. A run left in
 * the file is read again through the PageReader when asked for. Its bytes are kept in a small
 * least-recently-used set of reads and checked once against the hash summary taken when the run
 * was pushed. Per-run record totals live in sums_, so recordsBefore and find jump to a run and
 * then walk only its counts; the last place found is remembered for walks in key order. Any edit
 * to a run's keys first copies that run into memory, and held runs longer than kMaxHeldRun are
 * split in two.
 */
#include "Level1List.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "IndexTree.h"
#include "TableImage.h"
#include "WordHash.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace paradox {

namespace {

// A hash over a run's first key, then its numbers and counts (blockAt(j)): a tree block that begins with
// another key, names other blocks, or counts otherwise than when its run was left there does not pass for
// it.
template <class BlockAt>
Level1List::RunSummary summarizeRun(int keyBytes, const char* firstKey, std::size_t n, const BlockAt& blockAt)
{
    Level1List::RunSummary summary;
    WordHash hash(n);
    // An empty run hashes no key bytes, so firstKey may then be null, as summaryOf passes it for n
    // of 0.
    hash.addBytes(firstKey, n > 0 ? static_cast<std::size_t>(keyBytes) : 0);
    for (std::size_t j = 0; j < n; ++j) {
        const Level1List::Block b = blockAt(j);
        // The number goes above the count's 16 bits: block 7 counting 40 records adds 0x70028.
        hash.add(std::uint64_t{b.number} << 16 | b.count);
        summary.records += b.count;
    }
    const std::uint64_t value = hash.value();
    // The 64-bit hash is folded into the 32 bits a run keeps as its check.
    summary.check = static_cast<std::uint32_t>(value ^ (value >> 32));
    return summary;
}

} // namespace

std::size_t Level1List::segmentOf(std::size_t i) const
{
    // Look-ups tend to stay in one run, so the run found last is tried before a search.
    if (lastSegment_ < segments_.size()) {
        const Segment& s = segments_[lastSegment_];
        if (i >= s.start && i - s.start < s.count)
            return lastSegment_;
    }
    // The first run starting after i is found, and the run before it holds i. This needs at least
    // one run, with the first starting at 0. An i at or past the end lands on the last run.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), i,
                                        [](std::size_t at, const Segment& s) { return at < s.start; });
    lastSegment_ = static_cast<std::size_t>(after - segments_.begin()) - 1;
    return lastSegment_;
}

const char* Level1List::key(std::size_t i) const
{
    const Segment& s = segments_[segmentOf(i)];
    return keysOf(s).at(i - s.start);
}

const char* Level1List::searchKey(std::size_t node, std::size_t s) const
{
    const Segment& segment = segments_[s];
    // A run held in memory answers directly. Only a run left in the file has its first key copied
    // out, so a search need not read its tree block again.
    if (segment.treeBlock == 0 || node > kSearchKeys)
        return firstKey(segment);
    const auto width = static_cast<std::size_t>(keyBytes_);
    // The copies are tied to the run count and are dropped when appendRun or sumsChangedFrom zero
    // searchKeysFor_. A slot is filled from the first run asked for under that node and is
    // returned for that node afterwards, whatever s is.
    if (searchKeysFor_ != segments_.size()) {
        searchKeys_.assign(kSearchKeys * width, '\0');
        searchKeyKept_.assign(kSearchKeys, false);
        searchKeysFor_ = segments_.size();
    }
    char* kept = searchKeys_.data() + (node - 1) * width;
    if (!searchKeyKept_[node - 1]) {
        std::memcpy(kept, firstKey(segment), width);
        searchKeyKept_[node - 1] = true;
    }
    return kept;
}

Level1List::Block Level1List::block(std::size_t i) const
{
    const Segment& s = segments_[segmentOf(i)];
    return blockIn(s, i - s.start);
}

Level1List::Block Level1List::blockIn(const Segment& s, std::size_t j) const
{
    // Blocks held in memory win over the entries in the file, since setCount may have changed them
    // there.
    if (s.blocks != kInFile)
        return heldBlocks_[s.blocks][j];
    const char* entry = keysOf(s).at(j);
    return {static_cast<std::uint16_t>(treeEntryChild(entry, keyBytes_)),
            static_cast<std::uint16_t>(treeEntryCount(entry, keyBytes_))};
}

Level1List::RunSummary Level1List::summarize(const char* firstKey, const Block* blocks, std::size_t n) const
{
    return summarizeRun(keyBytes_, firstKey, n, [blocks](std::size_t j) { return blocks[j]; });
}

Level1List::RunSummary Level1List::summaryOf(std::size_t from, std::size_t n) const
{
    // A run that stays as it was answers from what the list kept of it.
    if (n > 0) {
        // Only a whole run still wholly in the file reuses its stored summary; any other range is
        // summarized afresh from its current blocks.
        const Segment& s = segments_[segmentOf(from)];
        if (s.start == from && s.count == n && s.blocks == kInFile)
            return {s.records, s.check};
    }
    std::vector<Block> blocks;
    blocks.reserve(n);
    for (std::size_t i = from; i < from + n; ++i)
        blocks.push_back(block(i));
    return summarize(n > 0 ? key(from) : nullptr, blocks.data(), blocks.size());
}

template <class Visit>
void Level1List::eachCount(const Segment& s, const Visit& visit) const
{
    // The visitor returns false to stop the walk early.
    if (s.blocks != kInFile) {
        for (const Block& b : heldBlocks_[s.blocks])
            if (!visit(static_cast<int>(b.count)))
                return;
        return;
    }
    const Keys entries = keysOf(s);
    for (std::size_t j = 0; j < s.count; ++j)
        if (!visit(treeEntryCount(entries.at(j), keyBytes_)))
            return;
}

Level1List::Keys Level1List::keysOf(const Segment& s) const
{
    const auto width = static_cast<std::size_t>(keyBytes_);
    // Keys held in memory lie back to back, keyBytes apart; keys in a tree block lie an entry
    // apart, keyBytes + 6.
    if (s.treeBlock == 0)
        return {held_[s.key].data(), width};
    const std::size_t recordSize = width + 6;
    // The block read last is tried first, then every slot, while the one least recently used is
    // noted as the slot to take.
    if (reads_[lastRead_].treeBlock == s.treeBlock)
        return {reads_[lastRead_].block->data() + kBlockHeaderSize, recordSize};
    Read* slot = &reads_[0];
    for (Read& r : reads_) {
        if (r.treeBlock == s.treeBlock) {
            r.used = ++clock_;
            lastRead_ = static_cast<std::size_t>(&r - reads_.data());
            return {r.block->data() + kBlockHeaderSize, recordSize};
        }
        if (r.used < slot->used)
            slot = &r;
    }
    if (!read_)
        throw std::logic_error(what_ + ": keys left in the tree file with no way to read them");
    std::shared_ptr<const std::string> bytes = read_(s.treeBlock);
    const auto block = [&] { return "index block " + std::to_string(s.treeBlock); };  // named only to fail
    if (!bytes || bytes->size() < static_cast<std::size_t>(kBlockHeaderSize))
        fail(block() + " is cut off");
    // The fill counts the bytes after the first entry. For example, 3 entries of a 10-byte key (16
    // bytes each) give a fill of 32, and 32 / 16 + 1 is 3.
    const int fill = static_cast<std::int16_t>(encoding::le16(bytes->data() + 4));
    if (fill < 0 || static_cast<std::size_t>(fill) % recordSize != 0 ||
        static_cast<std::size_t>(fill) / recordSize + 1 != s.count ||
        bytes->size() < kBlockHeaderSize + s.count * recordSize)
        fail(block() + " no longer holds the " + std::to_string(s.count) + " entries it held");
    const char* entries = bytes->data() + kBlockHeaderSize;
    const auto inFile = [&](std::size_t j) {
        const char* entry = entries + j * recordSize;
        return Block{static_cast<std::uint16_t>(treeEntryChild(entry, keyBytes_)),
                     static_cast<std::uint16_t>(treeEntryCount(entry, keyBytes_))};
    };
    // The hash is taken again only when these very bytes have not yet passed for this run's check.
    // The weak pointer tells whether the reader still hands out the same bytes.
    Verified& known = verified_[s.treeBlock % verified_.size()];
    if (known.treeBlock != s.treeBlock || known.check != s.check || known.bytes.lock() != bytes) {
        if (summarizeRun(keyBytes_, entries, s.count, inFile).check != s.check)
            fail(block() + " no longer holds the key, blocks and counts it held");
        known = {bytes, s.check, s.treeBlock};
    }
    // Pointers handed out stay valid while this slot holds the bytes, which is until a later read
    // takes the slot.
    slot->block = std::move(bytes);
    slot->treeBlock = s.treeBlock;
    slot->used = ++clock_;
    lastRead_ = static_cast<std::size_t>(slot - reads_.data());
    return {entries, recordSize};
}

Level1List::Segment& Level1List::blocksInMemory(std::size_t s)
{
    Segment& segment = segments_[s];
    if (segment.blocks != kInFile)
        return segment;
    // Only the block numbers and counts come into memory; the keys stay in the tree block, whose
    // bytes still match the run's check.
    std::vector<Block> blocks(segment.count);
    for (std::size_t j = 0; j < segment.count; ++j)
        blocks[j] = blockIn(segment, j);
    segment.blocks = holdBlocks(std::move(blocks));
    return segment;
}

Level1List::Segment& Level1List::inMemory(std::size_t s)
{
    Segment& segment = blocksInMemory(s);
    if (segment.treeBlock == 0)
        return segment;
    const Keys keys = keysOf(segment);
    const auto width = static_cast<std::size_t>(keyBytes_);
    std::string held(segment.count * width, '\0');
    for (std::size_t j = 0; j < segment.count; ++j)
        std::memcpy(held.data() + j * width, keys.at(j), width);
    // Cached reads of the block are dropped once its keys are held, as the run no longer reads it.
    for (Read& r : reads_)
        if (r.treeBlock == segment.treeBlock)
            r = Read{};
    segment.key = hold(std::move(held));
    segment.treeBlock = 0;
    return segment;
}

void Level1List::push_back(Block block, const char* key)
{
    // A new held run is opened when the list is empty, when the last run lies in the file, or when
    // the last run has half of kMaxHeldRun entries, leaving room for inserts before a split.
    if (segments_.empty() || segments_.back().treeBlock != 0 || segments_.back().count >= kMaxHeldRun / 2) {
        std::string keys;
        keys.reserve(kMaxHeldRun / 2 * static_cast<std::size_t>(keyBytes_));
        std::vector<Block> blocks;
        blocks.reserve(kMaxHeldRun / 2);
        Segment s;
        s.start = static_cast<std::uint32_t>(size_);
        s.key = hold(std::move(keys));
        s.blocks = holdBlocks(std::move(blocks));
        appendRun(s);
    }
    Segment& s = segments_.back();
    held_[s.key].append(key, static_cast<std::size_t>(keyBytes_));
    heldBlocks_[s.blocks].push_back(block);
    ++s.count;
    s.records += block.count;
    sums_.add(segments_.size() - 1, block.count);
    ++size_;
    forgetFound();
}

void Level1List::reserve(std::size_t entries)
{
    // This is enough runs for entries pushed one by one, kMaxHeldRun / 2 to a run.
    const std::size_t runs = entries / (kMaxHeldRun / 2) + 1;
    segments_.reserve(runs);
    held_.reserve(runs);
    heldBlocks_.reserve(runs);
}

void Level1List::pushPage(Page page, const Block* entries)
{
    // Neither keys nor blocks of the page are copied. Its summary is what keysOf later checks the
    // tree block's bytes against.
    if (page.entries == 0 || page.treeBlock < 1 || page.head.size() != static_cast<std::size_t>(keyBytes_))
        throw std::invalid_argument(what_ + ": a run of " + std::to_string(page.entries) + " entries in index block " +
                                    std::to_string(page.treeBlock) + " with a first key of " +
                                    std::to_string(page.head.size()) + " bytes");
    if (page.treeBlock > kMaxBlocks || page.entries > kMaxBlocks)
        throw std::invalid_argument(what_ + ": a run of " + std::to_string(page.entries) + " entries in index block " +
                                    std::to_string(page.treeBlock) + ", more than a file holds");
    const RunSummary summary = summarize(page.head.data(), entries, page.entries);
    // The largest count wins, and the first pushed among equals.
    for (std::size_t j = 0; j < page.entries; ++j)
        if (entries[j].count > largestPushed_.count)
            largestPushed_ = entries[j];
    Segment s;
    s.start = static_cast<std::uint32_t>(size_);
    s.count = static_cast<std::uint32_t>(page.entries);
    s.records = summary.records;
    s.check = summary.check;
    s.treeBlock = static_cast<std::uint16_t>(page.treeBlock);
    appendRun(s);
    size_ += page.entries;
}

void Level1List::setPageReader(PageReader read, std::string what)
{
    read_ = std::move(read);
    what_ = std::move(what);
    forgetReads();
}

void Level1List::keysLeftIn(const Placement& placement, PageReader read)
{
    std::size_t total = 0;
    std::uint64_t records = 0;
    for (const Placement::Run& run : placement.runs) {
        if (run.entries == 0 || run.treeBlock < 1 || run.treeBlock > kMaxBlocks)
            throw std::invalid_argument(what_ + ": a run of " + std::to_string(run.entries) + " entries in index block " +
                                        std::to_string(run.treeBlock));
        total += run.entries;
        records += run.summary.records;
    }
    // Only the runs' totals are checked here. Each run's keys, blocks and counts are checked
    // against its summary when its block is first read.
    if (total != size_)
        throw std::invalid_argument(what_ + ": index blocks holding " + std::to_string(total) + " entries for a list of " +
                                    std::to_string(size_));
    if (records != sums_.total())
        throw std::invalid_argument(what_ + ": index blocks counting " + std::to_string(records) + " records for a list of " +
                                    std::to_string(sums_.total()));
    std::vector<Segment> segments;
    segments.reserve(placement.runs.size());
    std::size_t start = 0;
    for (const Placement::Run& run : placement.runs) {
        Segment s;
        s.start = static_cast<std::uint32_t>(start);
        s.count = run.entries;
        s.records = run.summary.records;
        s.check = run.summary.check;
        s.treeBlock = static_cast<std::uint16_t>(run.treeBlock);
        segments.push_back(s);
        start += run.entries;
    }
    // Every run now lies in the file, so the held storage, which the runs index by position, can
    // all go.
    segments_ = std::move(segments);
    held_.clear();
    heldBlocks_.clear();
    sumsChangedFrom(0);
    read_ = std::move(read);
    forgetReads();
}

std::uint32_t Level1List::hold(std::string keys)
{
    held_.push_back(std::move(keys));
    return static_cast<std::uint32_t>(held_.size() - 1);
}

std::uint32_t Level1List::holdBlocks(std::vector<Block> blocks)
{
    heldBlocks_.push_back(std::move(blocks));
    return static_cast<std::uint32_t>(heldBlocks_.size() - 1);
}

std::size_t Level1List::segmentTaking(std::size_t i)
{
    if (segments_.empty()) {
        Segment s;
        s.key = hold({});
        s.blocks = holdBlocks({});
        appendRun(s);
    }
    // A place at the end goes to the last run. A place at a run's front goes to the run before
    // when that one is held, so no run need come in from the file.
    std::size_t s = i < size_ ? segmentOf(i) : segments_.size() - 1;
    // At the front of a run: the run before takes it when its keys are in memory already.
    if (s > 0 && i == segments_[s].start && segments_[s - 1].treeBlock == 0)
        --s;
    inMemory(s);
    return s;
}

void Level1List::shiftFrom(std::size_t s, std::ptrdiff_t by)
{
    for (; s < segments_.size(); ++s)
        segments_[s].start = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(segments_[s].start) + by);
}

void Level1List::sumsChangedFrom(std::size_t from)
{
    sums_.reassignFrom(from, segments_.size(), [this](std::size_t s) { return static_cast<int>(segments_[s].records); });
    lastSegment_ = 0;
    searchKeysFor_ = 0;  // the runs moved
    forgetFound();
}

void Level1List::appendRun(const Segment& run)
{
    segments_.push_back(run);
    sums_.push(static_cast<int>(run.records));
    searchKeysFor_ = 0;
    forgetFound();
}

void Level1List::splitIfLong(std::size_t s)
{
    if (segments_[s].count <= kMaxHeldRun)
        return;
    Segment& first = segments_[s];
    // An over-long run is halved: 9 entries keep 4 and move 5 to a new run just after.
    const std::size_t keep = first.count / 2;
    const auto width = static_cast<std::size_t>(keyBytes_);
    std::string& keys = held_[first.key];
    std::vector<Block>& blocks = heldBlocks_[first.blocks];
    Segment second;
    second.start = static_cast<std::uint32_t>(first.start + keep);
    second.count = static_cast<std::uint32_t>(first.count - keep);
    const std::vector<Block> moved(blocks.begin() + static_cast<std::ptrdiff_t>(keep), blocks.end());
    for (const Block& b : moved)
        second.records += b.count;
    std::string movedKeys = keys.substr(keep * width);
    keys.resize(keep * width);
    blocks.resize(keep);
    first.count = static_cast<std::uint32_t>(keep);
    first.records -= second.records;
    second.key = hold(std::move(movedKeys));
    second.blocks = holdBlocks(moved);
    segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(s) + 1, second);
    // Run positions moved, so the sums are rebuilt from s on, and cached places are forgotten.
    sumsChangedFrom(s);
}

void Level1List::insert(std::size_t i, Block block, const char* key)
{
    if (i > size_)
        throw std::out_of_range(what_ + ": no place " + std::to_string(i) + " in a list of " + std::to_string(size_));
    // The run taking i is always in memory, so its keys and blocks can be inserted into directly.
    const std::size_t s = segmentTaking(i);
    Segment& segment = segments_[s];
    const auto width = static_cast<std::size_t>(keyBytes_);
    held_[segment.key].insert((i - segment.start) * width, key, width);
    std::vector<Block>& blocks = heldBlocks_[segment.blocks];
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(i - segment.start), block);
    ++segment.count;
    segment.records += block.count;
    ++size_;
    shiftFrom(s + 1, 1);
    sums_.add(s, block.count);
    forgetFound();
    splitIfLong(s);
}

void Level1List::erase(std::size_t i)
{
    if (i >= size_)
        throw std::out_of_range(what_ + ": no entry " + std::to_string(i) + " in a list of " + std::to_string(size_));
    std::size_t s = segmentOf(i);
    // The whole run comes into memory, keys included, even when only one entry of it goes.
    Segment& segment = inMemory(s);
    const auto width = static_cast<std::size_t>(keyBytes_);
    held_[segment.key].erase((i - segment.start) * width, width);
    std::vector<Block>& blocks = heldBlocks_[segment.blocks];
    const Block gone = blocks[i - segment.start];
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i - segment.start));
    segment.records -= gone.count;
    --size_;
    // An emptied run is removed and its storage freed. Its slots in held_ and heldBlocks_ stay,
    // unused, as later runs point at slots by position.
    if (--segment.count == 0) {
        std::string().swap(held_[segment.key]);
        std::vector<Block>().swap(heldBlocks_[segment.blocks]);
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(s));
        shiftFrom(s, -1);
        sumsChangedFrom(s);
        return;
    }
    shiftFrom(s + 1, -1);
    sums_.add(s, -static_cast<int>(gone.count));
    lastSegment_ = 0;
    forgetFound();
}

void Level1List::setCount(std::size_t i, int count)
{
    const int delta = count - block(i).count;
    if (delta == 0)
        return;
    const std::size_t s = segmentOf(i);
    // Only the blocks need to come into memory for a new count; the keys stay in the tree block.
    Segment& segment = blocksInMemory(s);
    Block& b = heldBlocks_[segment.blocks][i - segment.start];
    b.count = static_cast<std::uint16_t>(count);
    segment.records = static_cast<std::uint32_t>(static_cast<int>(segment.records) + delta);
    sums_.add(s, delta);
    forgetFound();
}

void Level1List::setKey(std::size_t i, const char* key)
{
    const auto width = static_cast<std::size_t>(keyBytes_);
    // An unchanged key is left alone, so a run left in the file stays there.
    if (std::memcmp(this->key(i), key, width) == 0)
        return;  // a run left in the file stays there
    const std::size_t s = segmentOf(i);
    Segment& segment = inMemory(s);
    std::memcpy(held_[segment.key].data() + (i - segment.start) * width, key, width);
}

std::uint64_t Level1List::recordsBefore(std::size_t i) const
{
    if (i >= size_)
        return sums_.total();
    // Look-ups in key order land in the same block again and again: the place found last answers.
    if (foundEnd_ != 0 && found_.index == i)
        return found_.start;
    const std::size_t s = segmentOf(i);
    const Segment& segment = segments_[s];
    std::uint64_t sum = sums_.before(s);
    std::size_t n = i - segment.start;
    // Past the middle, the run's total less its tail is summed instead. With 10 entries and n of
    // 8, only entries 9 and 8 are added.
    if (n > segment.count / 2) {
        // Past the run's middle, the run's sum less the counts from entry i on adds up fewer counts (a run
        // in the file is a whole tree block's entries).
        const auto countAt = [&, entries = segment.blocks == kInFile ? keysOf(segment) : Keys{}](std::size_t j) {
            return segment.blocks != kInFile ? std::uint64_t{heldBlocks_[segment.blocks][j].count}
                                             : static_cast<std::uint64_t>(treeEntryCount(entries.at(j), keyBytes_));
        };
        std::uint64_t fromHere = 0;
        for (std::size_t j = segment.count; j-- > n;)
            fromHere += countAt(j);
        sum += segment.records - fromHere;
        found_ = {i, sum};
        foundEnd_ = sum + countAt(n);
        return sum;
    }
    // The walk stops at entry n and remembers its span for the next look-up.
    eachCount(segment, [&](int count) {
        if (n == 0) {
            found_ = {i, sum};
            foundEnd_ = sum + static_cast<std::uint64_t>(count);
            return false;
        }
        --n;
        sum += static_cast<std::uint64_t>(count);
        return true;
    });
    return sum;
}

Level1List::Place Level1List::find(std::uint64_t position) const
{
    if (position >= found_.start && position < foundEnd_)
        return found_;
    if (position >= sums_.total())
        return {size_, sums_.total()};
    Place place;
    // A walk moving one entry on is answered from the remembered end without a search.
    if (foundEnd_ != 0 && position >= foundEnd_ && found_.index + 1 < size_ &&
        position < foundEnd_ + block(found_.index + 1).count) {
        // A walk goes on to the next entry.
        place = {found_.index + 1, foundEnd_};
    } else {
        // Inside the run, counts are passed until one ends past the position. In a run starting at
        // record 100 with counts 3, 0 and 5, position 104 passes entries 0 and 1 (zero records)
        // and lands on entry 2, starting at 103.
        const PrefixCounts::Place run = sums_.find(position);
        const Segment& s = segments_[run.index];
        place = {s.start, run.start};
        eachCount(s, [&](int count) {
            const std::uint64_t end = place.start + static_cast<std::uint64_t>(count);
            if (position < end)
                return false;
            place.start = end;
            ++place.index;
            return true;
        });
    }
    found_ = place;
    // The remembered span is what lets the next look-up in it, or just after it, skip the search.
    foundEnd_ = place.start + block(place.index).count;
    return place;
}

void Level1List::forEachHeld(const std::function<void(std::size_t i, Block block)>& visit) const
{
    // Runs whose blocks are still only in the file are not visited.
    for (const Segment& s : segments_)
        if (s.blocks != kInFile)
            for (std::size_t j = 0; j < s.count; ++j)
                visit(s.start + j, heldBlocks_[s.blocks][j]);
}

// Every run left in the file is read to produce all the entries.
std::vector<TreeEntry> Level1List::entries() const
{
    std::vector<TreeEntry> out;
    out.reserve(size_);
    for (std::size_t i = 0; i < size_; ++i) {
        const Block b = block(i);
        out.push_back({std::string(key(i), static_cast<std::size_t>(keyBytes_)), b.number, b.count});
    }
    return out;
}

std::size_t Level1List::keyBytesHeld() const
{
    std::size_t held = 0;
    // Keys of runs left in the file count as nothing here, even when their blocks are held.
    for (const Segment& s : segments_)
        held += s.treeBlock != 0 ? 0 : held_[s.key].size();
    return held;
}

void Level1List::forgetReads() const
{
    // Emptying the slots makes the next key look-up read its block through the current reader.
    // verified_ still needs the same bytes before it skips the hash.
    reads_.fill(Read{});
    lastSegment_ = 0;
    forgetFound();
}

void Level1List::fail(const std::string& message) const
{
    throw FormatError(what_ + ": " + message);
}

} // namespace paradox
