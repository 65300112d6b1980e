/*
 * Keeps a table's records in a doubly linked chain of fixed-size blocks in a BlockStorage, and
 * finds them through directory_, which holds each block with records in chain order, its record
 * count and its first key. A constructor builds the directory either by following the chain's
 * links from the header or from a level-1 list taken from an index, and checks what it finds.
 * Reads go through locate and load, or through a Walk that moves from block to block. Writes
 * change both the block bytes and the directory, and keep the header's first block, last block and
 * record count in step. changed_ notes which directory entries changed since level1Taken, and
 * lastBlock_ is reset before every write so that a stale block is never served again.
 */
#include "BlockChain.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "TableImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace paradox {
namespace {

using encoding::putLe16;

// Valid links are 0 (no block) or a block number from 1 to kMaxBlocks, so -1 can never be a real
// link.
constexpr int kKeep = -1;  // relink: leave this link as it is

// The header field at offset 4 holds the byte offset of the block's last record, not its count.
// For example, 3 records of 20 bytes store 40.
void putCount(std::string& block, int count, int recordSize)
{
    putLe16(block.data() + 4, static_cast<std::uint16_t>((count - 1) * recordSize));
}

} // namespace

// Follows next links from the header's first block until a link is 0. Every block in the chain is
// read and its header is checked.
BlockChain::BlockChain(BlockStorage& storage, std::string what, int keyBytes)
    : storage_(storage), what_(std::move(what)), keyBytes_(keyBytes), recordSize_(storage.header().recordSize),
      blockSize_(storage.header().blockSize), perBlock_(recordsPerBlock(blockSize_, recordSize_))
{
    requireKeyFits(keyBytes_, recordSize_, what_);
    directory_ = Level1List(keyBytes_);
    const Header& h = storage_.header();
    // Indexed by block number: a block met twice means the links loop back, and following them
    // would never end.
    std::vector<bool> seen(kMaxBlocks + 1, false);
    int previous = 0;
    for (int number = h.firstBlock; number != 0;) {
        if (seen[number])
            fail("the block chain runs in a circle at block " + std::to_string(number));
        seen[number] = true;
        const auto bytes = storage_.block(number);
        const DataBlockHeader b = parseDataBlockHeader(bytes->data(), h, number, what_);
        // Every block must name the block it was reached from as its prev. The first block must
        // name 0.
        if (b.prev != previous)
            fail("block " + std::to_string(number) + " says it follows block " + std::to_string(b.prev) +
                 " but follows block " + std::to_string(previous));
        // Blocks with no records stay in the chain but get no directory entry, so every position
        // maps to a block that holds it.
        if (b.count > 0)
            directory_.push_back({static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(b.count)},
                                 bytes->data() + kBlockHeaderSize);
        previous = number;
        number = b.next;
    }
    if (directory_.empty() && h.numRecords != 0)
        fail("the header counts " + std::to_string(h.numRecords) + " records but the block chain holds none");
    // A directory that was just built counts as unchanged.
    level1Taken();
}

BlockChain::BlockChain(BlockStorage& storage, std::string what, int keyBytes, const std::vector<TreeEntry>& level1)
    : BlockChain(storage, what, keyBytes, sideBySide(level1, keyBytes, storage.header().recordSize, what))
{
}

// Trusts the list for block order, counts and keys, and checks only numbers and counts. The blocks
// themselves are checked against it as they are read (check).
BlockChain::BlockChain(BlockStorage& storage, std::string what, int keyBytes, Level1List level1)
    : storage_(storage), what_(std::move(what)), keyBytes_(keyBytes), recordSize_(storage.header().recordSize),
      blockSize_(storage.header().blockSize), perBlock_(recordsPerBlock(blockSize_, recordSize_))
{
    requireKeyFits(keyBytes_, recordSize_, what_);
    // Entries left in the tree file were looked at as they were read (readLevel1Pages); those in memory
    // are looked at here.
    const auto badCount = [&](Entry entry) {
        fail("the index counts " + std::to_string(entry.count) + " records in block " + std::to_string(entry.number) +
             ", which holds 1 to " + std::to_string(perBlock_));
    };
    std::vector<bool> seen(kMaxBlocks + 1, false);
    level1.forEachHeld([&](std::size_t, Entry entry) {
        // The name in the message tells a repeated block apart from a number out of range.
        if (entry.number < 1 || entry.number > kMaxBlocks || seen[entry.number])
            fail("the index names block " + std::to_string(entry.number) + (entry.number >= 1 && entry.number <= kMaxBlocks
                                                                                   ? " twice"
                                                                                   : ", which no file has"));
        seen[entry.number] = true;
        if (entry.count < 1 || entry.count > perBlock_)
            badCount(entry);
    });
    // Checks the entry that largestPushed reports against the block capacity as well.
    if (level1.largestPushed().count > perBlock_)
        badCount(level1.largestPushed());
    // An empty list may carry any key size, because it is replaced with one built for keyBytes_.
    if (!level1.empty() && level1.keyBytes() != keyBytes_)
        fail("the index holds keys of " + std::to_string(level1.keyBytes()) + " bytes where the table's take " +
             std::to_string(keyBytes_));
    directory_ = level1.empty() ? Level1List(keyBytes_) : std::move(level1);
    if (directory_.empty() && storage_.header().numRecords != 0)
        fail("the index lists no block but the header counts " + std::to_string(storage_.header().numRecords) +
             " records");
    level1Taken();
}

// Checks the key size first, so that a key too large for the records still raises
// invalid_argument. A key size that disagrees with the entries is a fault in the file, so it is
// raised as FormatError.
Level1List BlockChain::sideBySide(const std::vector<TreeEntry>& level1, int keyBytes, int recordSize, const std::string& what)
{
    requireKeyFits(keyBytes, recordSize, what);
    try {
        return level1List(level1, keyBytes);
    } catch (const std::invalid_argument& e) {  // a key of another size
        throw FormatError(what + ": " + e.what());
    }
}

// r.block shares ownership of the bytes, which keeps r.data valid after the cache or a later write
// lets go of that block.
BlockChain::Record BlockChain::record(std::size_t position)
{
    const Located at = locate(position);
    Record r;
    r.block = load(at.index);
    r.data = r.block->data() + kBlockHeaderSize + static_cast<std::size_t>(at.offset) * recordSize_;
    return r;
}

void BlockChain::forEachRecord(const std::function<void(const char* record, int block)>& visit)
{
    forEachRecordFrom(0, visit);
}

void BlockChain::forEachRecordFrom(std::size_t position, const std::function<void(const char* record, int block)>& visit)
{
    // The Walk's destructor releases whatever the reads held, even when visit raises.
    for (Walk walk(*this, position); walk.record(); walk.next())
        visit(walk.record(), walk.block());
}

// Calls visit from several threads at once, each thread with its own parts' positions, so visit
// must cope with concurrent calls. Results come in position order within a part but not across
// parts.
void BlockChain::forEachRecordSplit(int parts, const std::function<void(std::size_t, const char*, int)>& visit)
{
    const std::size_t blocks = directory_.size();
    std::vector<std::unique_ptr<BlockStorage::SideReader>> readers;
    // Takes another reader only while each part would still get kBlocksPerPart blocks or more. For
    // example, with 2.5 × kBlocksPerPart blocks, p = 1 needs 2 × kBlocksPerPart and is taken, and
    // p = 2 needs 3 × kBlocksPerPart and stops the loop, so there are two parts.
    for (int p = 1; p < parts && static_cast<std::size_t>(p + 1) * kBlocksPerPart <= blocks; ++p) {
        std::unique_ptr<BlockStorage::SideReader> reader = storage_.sideReader();
        if (!reader)
            break;
        readers.push_back(std::move(reader));
    }
    // With no second reader, the plain walk runs on this thread and numbers the records itself.
    if (readers.empty()) {
        std::size_t position = 0;
        forEachRecord([&](const char* record, int block) { visit(position++, record, block); });
        return;
    }
    // What the other threads need of the directory is taken here: the list reads its tree blocks when
    // asked, and is no thread's but this one's.
    const auto keyBytes = static_cast<std::size_t>(keyBytes_);
    // Copies are taken so that the other threads never touch directory_. They check each block
    // against these copies instead.
    std::vector<Entry> entries(blocks);
    std::string keys(blocks * keyBytes, '\0');
    for (std::size_t i = 0; i < blocks; ++i) {
        entries[i] = directory_.block(i);
        std::memcpy(keys.data() + i * keyBytes, firstKey(i), keyBytes);
    }
    // Parts of about as many records each: part p is the blocks from firstBlock[p] on, its first record at
    // firstPosition[p].
    const std::size_t n = readers.size() + 1;
    const std::uint64_t total = directory_.records();
    // Index n is an end marker: the last part runs to the end of the blocks and of the records.
    std::vector<std::size_t> firstBlock(n + 1, blocks);
    std::vector<std::uint64_t> firstPosition(n + 1, total);
    firstBlock[0] = 0, firstPosition[0] = 0;
    for (std::size_t p = 1, i = 0; p < n; ++p) {
        std::uint64_t before = firstPosition[p - 1];
        // Part p starts at the first block where the records before it reach total·p/n. For
        // example, with counts 10, 10, 10, 10 and n = 2, the target is 20, the loop adds blocks 0
        // and 1, and part 1 starts at block 2, position 20.
        for (i = firstBlock[p - 1]; i < blocks && before < total * p / n; ++i)
            before += entries[i].count;
        firstBlock[p] = i, firstPosition[p] = before;
    }

    // Relaxed ordering is enough, because the errors vector is read only after every thread has
    // joined.
    std::atomic<bool> failed{false};  // the parts still going stop at their next block
    std::vector<std::exception_ptr> errors(n);
    const auto walkPart = [&](std::size_t p, const std::function<std::string_view(int)>& read) {
        try {
            std::uint64_t position = firstPosition[p];
            for (std::size_t i = firstBlock[p]; i < firstBlock[p + 1] && !failed.load(std::memory_order_relaxed); ++i) {
                const Entry& e = entries[i];
                const std::string_view bytes = read(e.number);
                // Each block is checked as it is read, as load and enter do, but against the
                // copied key.
                checkAgainst(e, keys.data() + i * keyBytes, bytes);
                const char* record = bytes.data() + kBlockHeaderSize;
                for (int r = 0; r < e.count; ++r, record += recordSize_)
                    visit(position++, record, e.number);
            }
        } catch (...) {
            // Each part stores its own slot, so no two threads write the same one.
            errors[p] = std::current_exception();
            failed = true;
        }
    };
    try {
        // Part 0 reads this block again through blockOnce. If this first read fails, nothing is
        // left holding the guard, so it is released here.
        storage_.blockOnce(entries[0].number);  // takes the read guard before any other thread reads
    } catch (...) {
        storage_.doneOnce();
        throw;
    }
    std::vector<std::thread> threads;
    // Part 0 always runs on this thread, so threads start at part 1.
    std::size_t started = 1;
    try {
        // Each thread gets its own side reader, readers[started - 1], which outlives the thread
        // because every thread is joined before this function returns.
        for (; started < n; ++started)
            threads.emplace_back(walkPart, started, [reader = readers[started - 1].get()](int number) { return reader->blockOnce(number); });
    } catch (const std::system_error&) {
        // No thread to be had: the parts not started are walked here after the first.
    }
    // Parts with no thread of their own read through the main storage on this thread, one after
    // the other, once part 0 is done.
    const auto here = [this](int number) { return storage_.blockOnce(number); };
    walkPart(0, here);
    for (std::size_t p = started; p < n; ++p)
        walkPart(p, here);
    // Every thread must end before the guard is released and before errors is read.
    for (std::thread& t : threads)
        t.join();
    storage_.doneOnce();
    // Only the error of the lowest-numbered failed part is raised. The others are dropped.
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

BlockChain::Walk::Walk(BlockChain& chain, std::size_t from) : chain_(chain)
{
    try {
        // Position 0 skips locate, which raises on an empty chain. On an empty chain, enter finds
        // no block and the walk has no record. A start at or past the end enters no block.
        if (from == 0) {
            enter(0);
        } else if (from < chain_.size()) {
            const Located at = chain_.locate(from);
            enter(at.index);  // the block holds the position, so it holds records: the walk stands in it
            offset_ = at.offset;
            record_ = records_ + static_cast<std::size_t>(offset_) * chain_.recordSize_;
        }
    } catch (...) {
        // A constructor that raises runs no destructor, so the release the destructor would do is
        // done here.
        chain_.storage_.doneOnce();  // no destructor lets go of what the first read holds
        throw;
    }
}

BlockChain::Walk::~Walk()
{
    chain_.storage_.doneOnce();
}

// After the last record of the last block, enter finds no further block and leaves record_ null,
// which ends the loop in forEachRecordFrom.
void BlockChain::Walk::next()
{
    if (!record_)
        return;
    if (++offset_ < count_)
        record_ = records_ + static_cast<std::size_t>(offset_) * chain_.recordSize_;
    else
        enter(index_ + 1);
}

// A negative probe means the key comes before what is sought. The next two blocks are left to
// plain next() calls, and a binary search runs only when the block two ahead still starts before
// the target.
void BlockChain::Walk::skipTowards(const Probe& probe)
{
    const std::size_t blocks = chain_.directory_.size();
    if (!record_ || index_ + 2 >= blocks || probe(chain_.firstKey(index_ + 2)) >= 0)
        return;
    // The first block from index_ + 3 on whose first key is not before the probe; the record is in the
    // block before it.
    std::size_t lo = index_ + 3, hi = blocks;
    // For example, with 10 blocks, index_ = 1, and the first keys of blocks 3 to 5 before the
    // target but 6 not, the search ends at lo = 6 and the walk enters block 5.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (probe(chain_.firstKey(mid)) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    enter(lo - 1);
}

// Each block read is checked before its records are used. Past the last entry, record_ stays null.
void BlockChain::Walk::enter(std::size_t index)
{
    record_ = nullptr;
    for (index_ = index; index_ < chain_.directory_.size(); ++index_) {
        const Entry e = chain_.directory_.block(index_);
        const std::string_view bytes = chain_.storage_.blockOnce(e.number);
        chain_.check(index_, e, bytes);
        if (e.count == 0)
            continue;
        block_ = e.number;
        count_ = e.count;
        offset_ = 0;
        records_ = bytes.data() + kBlockHeaderSize;
        record_ = records_;
        return;
    }
}

int BlockChain::blockNumberAt(std::size_t position) const
{
    return directory_.block(locate(position).index).number;
}

std::size_t BlockChain::lowerBound(const Probe& probe)
{
    return boundary(probe, false);
}

std::size_t BlockChain::upperBound(const Probe& probe)
{
    return boundary(probe, true);
}

// For a lower bound, records with a key below the probe come before the boundary. With after set
// (an upper bound), equal keys come before it too.
BlockChain::Bound BlockChain::findBound(const Probe& probe, bool after)
{
    if (keyBytes_ == 0)
        throw std::logic_error(what_ + ": a file without a key cannot be searched by key");
    const auto before = [&](const char* record) {
        const int c = probe(record);
        return after ? c <= 0 : c < 0;
    };
    // The blocks whose first record comes before the boundary lead the directory; the boundary lies in the
    // last of them or at the start of the next, which is the same position.
    const std::size_t blocks = directory_.size();
    const auto lastBefore = [&](std::size_t index) { return index + 1 == blocks || !before(firstKey(index + 1)); };
    std::size_t past = 0;
    bool hinted = false;
    // Uses the hint only when the previous look-up landed in the block before it or the same one,
    // and this look-up's target lies past the first key of that block.
    if (inOrder_ && lastFound_ < blocks && before(firstKey(lastFound_))) {
        // Look-ups in key order (a copy of sorted rows) land in the block the last one ended in or in the
        // next: those two are tried before the directory is searched.
        if (lastBefore(lastFound_))
            past = lastFound_ + 1, hinted = true;
        else if (lastBefore(lastFound_ + 1))
            past = lastFound_ + 2, hinted = true;
    }
    if (!hinted)
        past = directory_.countBefore(before);
    // Compares against the old lastFound_, so it must run before the next line updates it.
    inOrder_ = past > 0 && (past - 1 == lastFound_ || past - 1 == lastFound_ + 1);
    lastFound_ = past > 0 ? past - 1 : 0;
    // Not even the first block starts before the boundary, so the boundary is position 0. An empty
    // Bound means past == 0.
    if (past == 0)
        return {};
    const std::size_t index = past - 1;
    auto bytes = load(index);
    const char* records = bytes->data() + kBlockHeaderSize;
    // For example, with keys 10, 20, 30 in the block and a lower bound for 20, mid = 2 (30) sets
    // hi to 2 and mid = 1 (20) sets hi to 1, so lo = 1 and one record lies before the boundary.
    int lo = 1, hi = directory_.block(index).count;  // the first record is before the boundary already
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(records + static_cast<std::size_t>(mid) * recordSize_))
            lo = mid + 1;
        else
            hi = mid;
    }
    // The block's bytes go back with the bound, so contains can read the record at the boundary
    // without loading it again.
    return {past, lo, std::move(bytes)};
}

std::size_t BlockChain::boundary(const Probe& probe, bool after)
{
    const Bound b = findBound(probe, after);
    // For example, with counts 3 and 5 and a bound with past = 2 and offset 1, the position is 3 +
    // 1 = 4.
    return b.past == 0 ? 0 : directory_.recordsBefore(b.past - 1) + static_cast<std::size_t>(b.offset);
}

// The record at the lower bound is the only one that can match. Its key is read from the block, or
// from the directory when the boundary lies before the first record or after the last record of
// its block.
bool BlockChain::contains(const Probe& probe)
{
    const Bound b = findBound(probe, false);
    if (b.past == 0)
        return !directory_.empty() && probe(firstKey(0)) == 0;
    const std::size_t index = b.past - 1;
    if (b.offset < directory_.block(index).count)
        return probe(b.bytes->data() + kBlockHeaderSize + static_cast<std::size_t>(b.offset) * recordSize_) == 0;
    return index + 1 < directory_.size() && probe(firstKey(index + 1)) == 0;
}

void BlockChain::insertAt(std::size_t position, std::string_view record)
{
    if (static_cast<int>(record.size()) != recordSize_)
        throw std::invalid_argument(what_ + ": a record of " + std::to_string(record.size()) + " bytes where records have " +
                                    std::to_string(recordSize_));
    if (position > size())
        throw std::out_of_range(what_ + ": no position " + std::to_string(position) + " to insert at among " +
                                std::to_string(size()) + " records");
    Header& h = storage_.header();
    // An empty directory may still leave empty blocks in the chain, so the new block joins after
    // the header's last block, which may be 0.
    if (directory_.empty()) {
        // Behind whatever empty blocks the chain may keep.
        const int number = storage_.allocateBlock();
        addBlock(0, h.lastBlock, number, record);
        h.numRecords = static_cast<std::uint32_t>(size());
        return;
    }
    // The end position has no record for locate to find, so it is placed after the last record of
    // the last block.
    const Located at =
        position == size() ? Located{directory_.size() - 1, directory_.block(directory_.size() - 1).count} : locate(position);
    const auto bytes = load(at.index);
    const Entry entry = directory_.block(at.index);
    const int count = entry.count;
    const std::size_t cut = static_cast<std::size_t>(at.offset) * recordSize_;
    // The block has room for perBlock_ records, so moving the tail up one slot stays inside it.
    if (count < perBlock_) {
        std::string block = *bytes;
        char* records = block.data() + kBlockHeaderSize;
        std::memmove(records + cut + recordSize_, records + cut, static_cast<std::size_t>(count) * recordSize_ - cut);
        std::memcpy(records + cut, record.data(), record.size());
        putCount(block, count + 1, recordSize_);
        store(at.index, std::move(block));
        setCount(at.index, count + 1);
    } else if (at.index + 1 == directory_.size() && at.offset == count) {
        const int number = storage_.allocateBlock();
        addBlock(at.index + 1, entry.number, number, record);
    } else {
        const int number = storage_.allocateBlock();
        std::string all(bytes->data() + kBlockHeaderSize, cut);
        all.append(record);
        all.append(bytes->data() + kBlockHeaderSize + cut, static_cast<std::size_t>(count) * recordSize_ - cut);
        // Splits the count + 1 records with the larger half in front. For example, with perBlock_
        // = 4, the 5 records split as 3 kept and 2 moved to the new block.
        const int keep = (count + 2) / 2;
        const std::size_t kept = static_cast<std::size_t>(keep) * recordSize_;
        const DataBlockHeader links = parseDataBlockHeader(bytes->data(), h, entry.number, what_);
        // The front half must be written before addBlock, because addBlock re-reads this block
        // from storage to set its next link to the new block.
        store(at.index, makeBlock(links.next, links.prev, std::string_view(all).substr(0, kept)));
        setCount(at.index, keep);
        addBlock(at.index + 1, entry.number, number, std::string_view(all).substr(kept));
    }
    h.numRecords = static_cast<std::uint32_t>(size());
}

void BlockChain::erase(std::size_t position)
{
    const Located at = locate(position);
    const auto bytes = load(at.index);
    const Entry entry = directory_.block(at.index);
    const int count = entry.count;
    // The block's last record goes, so the block leaves the chain, the storage and the directory.
    if (count == 1) {
        const int number = entry.number;
        const DataBlockHeader links = parseDataBlockHeader(bytes->data(), storage_.header(), number, what_);
        unlink(links.next, links.prev);
        lastBlock_.reset();  // the block served again must be the one in the storage
        storage_.freeBlock(number);
        directory_.erase(at.index);
        changed_.erased(at.index);
    } else {
        std::string block = *bytes;
        char* records = block.data() + kBlockHeaderSize;
        const std::size_t cut = static_cast<std::size_t>(at.offset) * recordSize_;
        const std::size_t end = static_cast<std::size_t>(count) * recordSize_;
        std::memmove(records + cut, records + cut + recordSize_, end - cut - recordSize_);
        // Zeroes the freed slot, so the bytes past the last record stay zero as makeBlock leaves
        // them.
        std::memset(records + end - recordSize_, 0, recordSize_);
        putCount(block, count - 1, recordSize_);
        store(at.index, std::move(block));
        setCount(at.index, count - 1);
    }
    storage_.header().numRecords = static_cast<std::uint32_t>(size());
}

void BlockChain::overwrite(std::size_t position, std::string_view record)
{
    if (static_cast<int>(record.size()) != recordSize_)
        throw std::invalid_argument(what_ + ": a record of " + std::to_string(record.size()) + " bytes where records have " +
                                    std::to_string(recordSize_));
    const Located at = locate(position);
    const std::size_t offset = kBlockHeaderSize + static_cast<std::size_t>(at.offset) * recordSize_;
    // A block this job changed already takes the record where it is (unless its first key changes):
    // not a copy of the whole block for each record.
    const bool sameFirstKey =
        at.offset > 0 || std::memcmp(firstKey(at.index), record.data(), static_cast<std::size_t>(keyBytes_)) == 0;
    if (sameFirstKey) {
        lastBlock_.reset();  // the block served again must be the one in the storage
        if (storage_.writeInPlace(directory_.block(at.index).number, offset, record))
            return;
    }
    // The copy goes through store, which updates the directory key when the first key changes.
    std::string block = *load(at.index);
    std::memcpy(block.data() + offset, record.data(), record.size());
    store(at.index, std::move(block));
}

std::vector<TreeEntry> BlockChain::level1Entries() const
{
    return directory_.entries();
}

void BlockChain::keysLeftIn(const Level1List::Placement& placement, Level1List::PageReader read)
{
    directory_.keysLeftIn(placement, std::move(read));
}

// Clears changed_. Both constructors call it, so a chain starts with no directory entry counted as
// changed.
void BlockChain::level1Taken()
{
    changed_.clear();
}

// For example, with block counts 3 and 5, position 4 is in block index 1 at offset 4 − 3 = 1.
BlockChain::Located BlockChain::locate(std::size_t position) const
{
    if (position >= size())
        throw std::out_of_range(what_ + ": no record at position " + std::to_string(position) + " among " +
                                std::to_string(size()));
    const Level1List::Place place = directory_.find(position);
    return {place.index, static_cast<int>(position - place.start)};
}

// Correct only because every write resets lastBlock_ first, so the bytes kept here always match
// the storage.
std::shared_ptr<const std::string> BlockChain::load(std::size_t index)
{
    // A walk reads the records of one block after the other: the block just read and checked serves again.
    if (lastBlock_ && index == lastIndex_)
        return lastBlock_;
    const Entry e = directory_.block(index);
    auto bytes = storage_.block(e.number);
    check(index, e, *bytes);
    lastIndex_ = index;
    lastBlock_ = bytes;
    return bytes;
}

void BlockChain::check(std::size_t index, const Entry& e, std::string_view bytes) const
{
    checkAgainst(e, firstKey(index), bytes);
}

// Takes the key as a pointer so the split walk's threads can pass their copies. Checks the block's
// size, its record count and its first key bytes.
void BlockChain::checkAgainst(const Entry& e, const char* firstKey, std::string_view bytes) const
{
    if (static_cast<int>(bytes.size()) != blockSize_)
        fail("block " + std::to_string(e.number) + " came as " + std::to_string(bytes.size()) + " bytes, not " +
             std::to_string(blockSize_));
    const DataBlockHeader b = parseDataBlockHeader(bytes.data(), storage_.header(), e.number, what_);
    if (b.count != e.count)
        fail("block " + std::to_string(e.number) + " holds " + std::to_string(b.count) +
             " records where the index of its blocks counts " + std::to_string(e.count));
    if (std::memcmp(bytes.data() + kBlockHeaderSize, firstKey, static_cast<std::size_t>(keyBytes_)) != 0)
        fail("block " + std::to_string(e.number) + " does not begin with the key the index of its blocks holds for it");
}

// An unchanged count leaves the entry unmarked in changed_.
void BlockChain::setCount(std::size_t index, int count)
{
    if (count == directory_.block(index).count)
        return;
    changed_.changed(index);
    directory_.setCount(index, count);  // at most perBlock_
}

// A new first key goes into the directory, and the entry is marked changed, before the bytes are
// written.
void BlockChain::store(std::size_t index, std::string block)
{
    const int number = directory_.block(index).number;
    if (std::memcmp(firstKey(index), block.data() + kBlockHeaderSize, static_cast<std::size_t>(keyBytes_)) != 0) {
        changed_.changed(index);
        directory_.setKey(index, block.data() + kBlockHeaderSize);
    }
    lastBlock_.reset();  // the block served again must be the one in the storage
    storage_.writeBlock(number, std::move(block));
}

// Block `number`, fresh from the storage, joins the chain after block `after` (0: at its front) holding
// `records`, and the directory at `index`.
void BlockChain::addBlock(std::size_t index, int after, int number, std::string_view records)
{
    // For example, with chain 5→9 and block 12 added after 5, block 5 gets next 12 and gives back
    // its old next 9. Block 12 is written with next 9 and prev 5, and block 9 gets prev 12.
    Header& h = storage_.header();
    int next = h.firstBlock;
    if (after != 0)
        next = relink(after, number, kKeep).next;
    else
        h.firstBlock = number;
    lastBlock_.reset();  // the block served again must be the one in the storage
    storage_.writeBlock(number, makeBlock(next, after, records));
    if (next != 0)
        relink(next, kKeep, number);
    else
        h.lastBlock = number;
    // The directory entry needs the key from the first record, so records is passed along.
    const int count = static_cast<int>(records.size()) / recordSize_;
    directory_.insert(index, {static_cast<std::uint16_t>(number), static_cast<std::uint16_t>(count)}, records.data());
    changed_.inserted(index);
}

// The unlinked block's own links are left as they are. erase frees it right after.
void BlockChain::unlink(int next, int prev)
{
    Header& h = storage_.header();
    if (prev != 0)
        relink(prev, next, kKeep);
    else
        h.firstBlock = next;
    if (next != 0)
        relink(next, kKeep, prev);
    else
        h.lastBlock = prev;
}

// Reads the block through the storage, not through lastBlock_. It returns the links from before
// the change, which is how addBlock learns the old next.
DataBlockHeader BlockChain::relink(int number, int next, int prev)
{
    std::string block = *storage_.block(number);
    const DataBlockHeader was = parseDataBlockHeader(block.data(), storage_.header(), number, what_);
    if (next != kKeep)
        putLe16(block.data(), static_cast<std::uint16_t>(next));
    if (prev != kKeep)
        putLe16(block.data() + 2, static_cast<std::uint16_t>(prev));
    lastBlock_.reset();  // the block served again must be the one in the storage
    storage_.writeBlock(number, std::move(block));
    return was;
}

// Every byte after the records is zero.
std::string BlockChain::makeBlock(int next, int prev, std::string_view records) const
{
    std::string block(static_cast<std::size_t>(blockSize_), '\0');
    putLe16(block.data(), static_cast<std::uint16_t>(next));
    putLe16(block.data() + 2, static_cast<std::uint16_t>(prev));
    putCount(block, static_cast<int>(records.size()) / recordSize_, recordSize_);
    std::memcpy(block.data() + kBlockHeaderSize, records.data(), records.size());
    return block;
}

// A key of 0 bytes is allowed. It marks a file without a key, which findBound refuses to search.
void BlockChain::requireKeyFits(int keyBytes, int recordSize, const std::string& what)
{
    if (keyBytes < 0 || keyBytes > recordSize)
        throw std::invalid_argument(what + ": a key of " + std::to_string(keyBytes) + " bytes does not fit records of " +
                                    std::to_string(recordSize));
}

// Prefixes what_ to the message and raises FormatError, so every fault found in the file names the
// file it came from.
void BlockChain::fail(const std::string& message) const
{
    throw FormatError(what_ + ": " + message);
}

} // namespace paradox
