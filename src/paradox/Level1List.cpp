#include "Level1List.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "IndexTree.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace paradox {

std::size_t Level1List::segmentOf(std::size_t i) const
{
    if (lastSegment_ < segments_.size()) {
        const Segment& s = segments_[lastSegment_];
        if (i >= s.start && i - s.start < s.count)
            return lastSegment_;
    }
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), i,
                                        [](std::size_t at, const Segment& s) { return at < s.start; });
    lastSegment_ = static_cast<std::size_t>(after - segments_.begin()) - 1;
    return lastSegment_;
}

const char* Level1List::key(std::size_t i) const
{
    const Segment& s = segments_[segmentOf(i)];
    if (i == s.start)
        return firstKey(s);  // a run in the file holds its first key
    return keysOf(s).at(i - s.start);
}

Level1List::Keys Level1List::keysOf(const Segment& s) const
{
    const auto width = static_cast<std::size_t>(keyBytes_);
    if (s.treeBlock == 0)
        return {held_[s.key].data(), width};
    const std::size_t recordSize = width + 6;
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
    const std::string block = "index block " + std::to_string(s.treeBlock);
    if (!bytes || bytes->size() < static_cast<std::size_t>(kBlockHeaderSize))
        fail(block + " is cut off");
    const int fill = static_cast<std::int16_t>(encoding::le16(bytes->data() + 4));
    if (fill < 0 || static_cast<std::size_t>(fill) % recordSize != 0 ||
        static_cast<std::size_t>(fill) / recordSize + 1 != s.count ||
        bytes->size() < kBlockHeaderSize + s.count * recordSize)
        fail(block + " no longer holds the " + std::to_string(s.count) + " entries it held");
    const char* entries = bytes->data() + kBlockHeaderSize;
    for (std::size_t j = 0; j < s.count; ++j)
        if (treeEntryChild(entries + j * recordSize, keyBytes_) != blocks[s.start + j].number)
            fail(block + " no longer names the data blocks it named");
    if (std::memcmp(entries, firstKey(s), width) != 0)
        fail(block + " no longer begins with the key it began with");
    slot->block = std::move(bytes);
    slot->treeBlock = s.treeBlock;
    slot->used = ++clock_;
    lastRead_ = static_cast<std::size_t>(slot - reads_.data());
    return {entries, recordSize};
}

Level1List::Segment& Level1List::inMemory(std::size_t s)
{
    Segment& segment = segments_[s];
    if (segment.treeBlock == 0)
        return segment;
    const Keys keys = keysOf(segment);
    const auto width = static_cast<std::size_t>(keyBytes_);
    std::string held(segment.count * width, '\0');
    for (std::size_t j = 0; j < segment.count; ++j)
        std::memcpy(held.data() + j * width, keys.at(j), width);
    for (Read& r : reads_)
        if (r.treeBlock == segment.treeBlock)
            r = Read{};
    segment.key = hold(std::move(held));
    segment.treeBlock = 0;
    return segment;
}

void Level1List::push_back(Block block, const char* key)
{
    if (segments_.empty() || segments_.back().treeBlock != 0) {
        std::string keys;
        keys.reserve(reserved_ * static_cast<std::size_t>(keyBytes_));
        segments_.push_back({static_cast<std::uint32_t>(blocks.size()), 0, hold(std::move(keys)), 0});
    }
    Segment& s = segments_.back();
    held_[s.key].append(key, static_cast<std::size_t>(keyBytes_));
    ++s.count;
    blocks.push_back(block);
}

void Level1List::reserve(std::size_t entries)
{
    blocks.reserve(entries);
    reserved_ = entries;
    if (!segments_.empty() && segments_.back().treeBlock == 0)
        held_[segments_.back().key].reserve(entries * static_cast<std::size_t>(keyBytes_));
}

void Level1List::pushPage(Page page, const Block* entries)
{
    if (page.entries == 0 || page.treeBlock < 1 || page.head.size() != static_cast<std::size_t>(keyBytes_))
        throw std::invalid_argument(what_ + ": a run of " + std::to_string(page.entries) + " entries in index block " +
                                    std::to_string(page.treeBlock) + " with a first key of " +
                                    std::to_string(page.head.size()) + " bytes");
    if (page.treeBlock > kMaxBlocks || page.entries > kMaxBlocks)
        throw std::invalid_argument(what_ + ": a run of " + std::to_string(page.entries) + " entries in index block " +
                                    std::to_string(page.treeBlock) + ", more than a file holds");
    const auto width = static_cast<std::size_t>(keyBytes_);
    heads_.append(page.head);
    segments_.push_back({static_cast<std::uint32_t>(blocks.size()), static_cast<std::uint32_t>(page.entries),
                         static_cast<std::uint32_t>(heads_.size() / width - 1), static_cast<std::uint16_t>(page.treeBlock)});
    blocks.insert(blocks.end(), entries, entries + page.entries);
}

void Level1List::setPageReader(PageReader read, std::string what)
{
    read_ = std::move(read);
    what_ = std::move(what);
    forgetReads();
}

void Level1List::keysLeftIn(const Placement& placement, PageReader read)
{
    const auto width = static_cast<std::size_t>(keyBytes_);
    std::size_t total = 0;
    for (const Placement::Run& run : placement.runs) {
        if (run.entries == 0 || run.treeBlock < 1 || run.treeBlock > kMaxBlocks)
            throw std::invalid_argument(what_ + ": a run of " + std::to_string(run.entries) + " entries in index block " +
                                        std::to_string(run.treeBlock));
        total += run.entries;
    }
    if (total != blocks.size())
        throw std::invalid_argument(what_ + ": index blocks holding " + std::to_string(total) + " entries for a list of " +
                                    std::to_string(blocks.size()));
    std::vector<Segment> segments;
    segments.reserve(placement.runs.size());
    std::string heads;
    heads.reserve(placement.runs.size() * width);
    auto given = placement.heads.begin();
    std::size_t start = 0;
    for (std::size_t r = 0; r < placement.runs.size(); ++r) {
        const Placement::Run& run = placement.runs[r];
        if (given != placement.heads.end() && given->first == r) {
            if (given->second.size() != width)
                throw std::invalid_argument(what_ + ": a first key of " + std::to_string(given->second.size()) +
                                            " bytes for index block " + std::to_string(run.treeBlock));
            heads += given->second;
            ++given;
        } else if (keyHeld(start)) {
            heads.append(key(start), width);
        } else {
            throw std::invalid_argument(what_ + ": no first key for index block " + std::to_string(run.treeBlock) +
                                        ", whose first entry's key is left in the file");
        }
        segments.push_back({static_cast<std::uint32_t>(start), run.entries, static_cast<std::uint32_t>(r),
                            static_cast<std::uint16_t>(run.treeBlock)});
        start += run.entries;
    }
    if (given != placement.heads.end())
        throw std::invalid_argument(what_ + ": a first key for no run of the index blocks");
    segments_ = std::move(segments);
    heads_ = std::move(heads);
    held_.clear();
    read_ = std::move(read);
    forgetReads();
}

std::uint32_t Level1List::hold(std::string keys)
{
    held_.push_back(std::move(keys));
    return static_cast<std::uint32_t>(held_.size() - 1);
}

std::size_t Level1List::segmentTaking(std::size_t i)
{
    if (segments_.empty())
        segments_.push_back({0, 0, hold({}), 0});
    std::size_t s = i < blocks.size() ? segmentOf(i) : segments_.size() - 1;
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

void Level1List::insert(std::size_t i, Block block, const char* key)
{
    if (i > blocks.size())
        throw std::out_of_range(what_ + ": no place " + std::to_string(i) + " in a list of " + std::to_string(blocks.size()));
    const std::size_t s = segmentTaking(i);
    Segment& segment = segments_[s];
    const auto width = static_cast<std::size_t>(keyBytes_);
    held_[segment.key].insert((i - segment.start) * width, key, width);
    ++segment.count;
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(i), block);
    shiftFrom(s + 1, 1);
}

void Level1List::erase(std::size_t i)
{
    if (i >= blocks.size())
        throw std::out_of_range(what_ + ": no entry " + std::to_string(i) + " in a list of " + std::to_string(blocks.size()));
    std::size_t s = segmentOf(i);
    Segment& segment = inMemory(s);
    const auto width = static_cast<std::size_t>(keyBytes_);
    held_[segment.key].erase((i - segment.start) * width, width);
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
    if (--segment.count == 0) {
        std::string().swap(held_[segment.key]);
        segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(s));
    } else {
        ++s;
    }
    shiftFrom(s, -1);
    lastSegment_ = 0;
}

void Level1List::setKey(std::size_t i, const char* key)
{
    const auto width = static_cast<std::size_t>(keyBytes_);
    if (std::memcmp(this->key(i), key, width) == 0)
        return;  // a run left in the file stays there
    const std::size_t s = segmentOf(i);
    Segment& segment = inMemory(s);
    std::memcpy(held_[segment.key].data() + (i - segment.start) * width, key, width);
}

std::vector<TreeEntry> Level1List::entries() const
{
    std::vector<TreeEntry> out;
    out.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        out.push_back({std::string(key(i), static_cast<std::size_t>(keyBytes_)), blocks[i].number, blocks[i].count});
    return out;
}

std::size_t Level1List::keyBytesHeld() const
{
    std::size_t held = 0;
    for (const Segment& s : segments_)
        held += s.treeBlock != 0 ? static_cast<std::size_t>(keyBytes_) : held_[s.key].size();
    return held;
}

void Level1List::forgetReads() const
{
    reads_.fill(Read{});
    lastSegment_ = 0;
}

void Level1List::fail(const std::string& message) const
{
    throw FormatError(what_ + ": " + message);
}

} // namespace paradox
