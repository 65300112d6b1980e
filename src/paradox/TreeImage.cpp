#include "TreeImage.h"

#include "BlockCache.h"
#include "BlockReader.h"
#include "DataBlocks.h"
#include "Encoding.h"
#include "Encryption.h"
#include "FileIo.h"
#include "TableImage.h"
#include "WordHash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace paradox {

using encoding::le16;
using encoding::putLe16;

namespace {

constexpr int kEntryTail = 6;

} // namespace

// Lets go of the blocks a call read, however the call ends.
class TreeImage::CallScope {
public:
    explicit CallScope(const TreeImage& image) : image_(image) {}
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    ~CallScope() { image_.forgetReadBlocks(); }

private:
    const TreeImage& image_;
};

class TreeImage::Reader {
public:
    Reader(const TreeImage& image, const Level& level) : image_(image), level_(level) {}

    const char* at(std::size_t i)
    {
        if (k_ == kNone || i >= level_.starts[k_ + 1]) {
            k_ = static_cast<std::size_t>(std::upper_bound(level_.starts.begin(), level_.starts.end(), i) -
                                          level_.starts.begin() - 1);
            const int number = level_.blocks[k_];
            const Node& node = image_.nodes_[static_cast<std::size_t>(number)];
            if (!node.onDisk) {
                records_ = node.records.view().data();
            } else if (image_.isUpper(number)) {
                records_ = image_.upperBlock(number) + kBlockHeaderSize;
            } else if (const auto kept = image_.diskCopies_.find(number); kept != image_.diskCopies_.end()) {
                records_ = kept->second.data() + kBlockHeaderSize;
            } else {
                block_.assign(image_.readDiskBlock(number), static_cast<std::size_t>(image_.blockSize_));
                records_ = block_.data() + kBlockHeaderSize;
            }
        }
        return records_ + (i - level_.starts[k_]) * static_cast<std::size_t>(image_.recordSize_);
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    const TreeImage& image_;
    const Level& level_;
    std::size_t k_ = kNone;
    const char* records_ = nullptr;
    std::string block_;
};

TreeImage::TreeImage(std::filesystem::path file, const Header& header)
    : path_(std::move(file)), recordSize_(header.recordSize), blockSize_(header.blockSize), onDisk_(header)
{
    keyBytes_ = header.recordSize - kEntryTail;
    if (keyBytes_ <= 0)
        fail("index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    perBlock_ = recordsPerBlock(header.blockSize, header.recordSize);
    if (perBlock_ < 2)  // a block of one entry gives a level above it no fewer blocks
        fail("index records of " + std::to_string(header.recordSize) + " bytes leave room for fewer than two in a block");
    in_ = std::make_unique<InputFile>(path_);
    headerBytes_ = readHeaderBytes(*in_, path_.string());
    headerBytes_.resize(static_cast<std::size_t>(header.headerSize), '\0');

    const std::uint64_t dataBytes = in_->size() - std::min<std::uint64_t>(in_->size(), header.headerSize);
    diskBytes_ = dataBytes;
    onDisk_.fileBlocks = static_cast<int>((dataBytes + header.blockSize - 1) / header.blockSize);  // whatever the header says
    BlockCache::process().forget(path_.string());  // the image starts from what the file holds now
    load();  // fails on a tree that cannot be walked
    // A file written whole does not count its blocks in use; that alone is no change to write.
    onDisk_.freeBlocks = header_.freeBlocks;
}

TreeImage::~TreeImage() = default;

void TreeImage::fail(const std::string& message) const
{
    throw FormatError(path_.string() + ": " + message);
}

void TreeImage::load()
{
    const CallScope call(*this);
    header_ = onDisk_;
    dirty_.clear();
    diskCopies_.clear();
    const int blocks = onDisk_.fileBlocks;
    nodes_.clear();
    nodes_.reserve(nodesReserved(static_cast<std::size_t>(blocks) + 1));
    nodes_.assign(static_cast<std::size_t>(blocks) + 1, Node{});
    children_.assign(static_cast<std::size_t>(kMaxBlocks) + 1, false);

    // A block above level 1 is held until the call ends; a level-1 block only while the walk is at it (the
    // walk reads no other block while it looks at one).
    const auto read = [&](int number, int level) {
        const std::uint64_t at = static_cast<std::uint64_t>(number - 1) * blockSize_;
        const std::uint64_t held = diskBytes_ - std::min(diskBytes_, at);
        const char* bytes = level > 1 ? upperBlock(number) : readDiskBlock(number);
        Node& node = nodes_[static_cast<std::size_t>(number)];
        node.diskNext = le16(bytes);
        node.diskPrev = le16(bytes + 2);
        return std::string_view(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(held, blockSize_)));
    };
    // A change goes through the blocks around it alone when every upper entry holds its child's first key
    // and count, as this image writes them; else it goes through them all once, mending what is off. An
    // upper block is seen before its children: what each child should begin with and count waits for it.
    stale_ = false;
    // By child: a digest of its parent's entry (key and count, as the image keeps them), 0 where no parent
    // names it. Not the entries themselves: those of a large tree would take as much as its keys, on top of
    // the commit that reads the tree.
    std::vector<std::uint64_t> expected(static_cast<std::size_t>(blocks) + 1, 0);
    std::size_t treeBlocks = 0;
    const auto keep = [&](int number, int level, const char* entries, int count) {
        Node& node = nodes_[static_cast<std::size_t>(number)];
        node.kind = Node::Kind::Tree;
        node.level = level;
        // Read where they lie unless the file keeps them otherwise than they are written.
        bool asWritten = true;
        long long sum = 0;
        for (int i = 0; i < count; ++i) {
            const char* at = entries + i * recordSize_;
            const int child = treeEntryChild(at, keyBytes_);
            asWritten = asWritten && treeEntryAsWritten(at, keyBytes_);
            sum += clampedTreeCount(treeEntryCount(at, keyBytes_));
            if (level == 1 && child >= 1) {
                stale_ = stale_ || children_[static_cast<std::size_t>(child)];  // a block named twice
                children_[static_cast<std::size_t>(child)] = true;
            }
            if (level > 1 && child >= 1 && child <= blocks)
                expected[static_cast<std::size_t>(child)] = entryDigest(at, clampedTreeCount(treeEntryCount(at, keyBytes_)));
        }
        if (const std::uint64_t e = expected[static_cast<std::size_t>(number)]; e != 0 && count > 0 &&
                                                                                  e != entryDigest(entries, clampedTreeCount(sum)))
            stale_ = true;
        if (asWritten) {
            node.onDisk = true;
            node.diskEntries = count;
        } else {
            std::string& records = node.records.str();
            records.resize(static_cast<std::size_t>(count) * recordSize_);
            for (int i = 0; i < count; ++i) {
                const char* at = entries + i * recordSize_;
                putTreeEntry(records.data() + i * recordSize_, at, treeEntryChild(at, keyBytes_),
                             treeEntryCount(at, keyBytes_), keyBytes_);
            }
        }
        ++treeBlocks;
    };
    walkIndexTree(onDisk_, blocks, read, keep, path_.string());

    // The chain as the file links it, when it holds every block of the tree and nothing else; else the
    // blocks are linked again, each level after the one above it.
    std::vector<int> order;
    std::vector<bool> seen(nodes_.size(), false);
    for (int b = onDisk_.firstBlock; b >= 1 && b <= blocks && !seen[static_cast<std::size_t>(b)] &&
                                     nodes_[static_cast<std::size_t>(b)].kind == Node::Kind::Tree;
         b = nodes_[static_cast<std::size_t>(b)].diskNext) {
        seen[static_cast<std::size_t>(b)] = true;
        order.push_back(b);
    }
    if (order.size() != treeBlocks) {
        order.clear();
        const auto byLevel = blocksByLevel();
        for (int l = header_.levels; l >= 1 && treeBlocks > 0; --l)
            order.insert(order.end(), byLevel[static_cast<std::size_t>(l)].begin(), byLevel[static_cast<std::size_t>(l)].end());
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        Node& node = nodes_[static_cast<std::size_t>(order[k])];
        node.prev = k > 0 ? order[k - 1] : 0;
        node.next = k + 1 < order.size() ? order[k + 1] : 0;
        if (node.diskNext != node.next || node.diskPrev != node.prev)
            dirty_.insert(order[k]);
    }
    if (!order.empty()) {
        header_.firstBlock = order.front();
        header_.lastBlock = order.back();
    }

    int free = 0;
    for (int b = onDisk_.firstFreeBlock; b != 0;) {
        if (b < 1 || b > blocks || nodes_[static_cast<std::size_t>(b)].kind != Node::Kind::Unused)
            fail("the free list leads to block " + std::to_string(b) + ", which is outside the file or in use");
        const char* bytes = readDiskBlock(b);
        if (static_cast<std::int16_t>(le16(bytes + 4)) >= 0)
            fail("block " + std::to_string(b) + " is on the free list but holds entries");
        Node& node = nodes_[static_cast<std::size_t>(b)];
        node.kind = Node::Kind::Free;
        node.next = le16(bytes);
        ++free;
        b = node.next;
    }
    header_.freeBlocks = free;
}

const char* TreeImage::diskBlock(int number) const
{
    if (const auto kept = diskCopies_.find(number); kept != diskCopies_.end())
        return kept->second.data();
    const char* bytes = readDiskBlock(number);
    return diskCopies_.emplace(number, std::string(bytes, static_cast<std::size_t>(blockSize_))).first->second.data();
}

const char* TreeImage::upperBlock(int number) const
{
    if (const auto held = upperHeld_.find(number); held != upperHeld_.end())
        return held->second->data();
    // Read alone and unchecked, as readDiskBlock() reads: the walk of the tree checks what it finds.
    const auto load = [&] {
        std::string bytes = BlockCache::process().spareBuffer(static_cast<std::size_t>(blockSize_));
        readPlain(number, 1, bytes.data());
        return bytes;
    };
    auto bytes = BlockCache::process().get(path_.string(), static_cast<std::uint32_t>(number), load);
    return upperHeld_.emplace(number, std::move(bytes)).first->second->data();
}

void TreeImage::readPlain(int number, int blocks, char* out) const
{
    const auto size = static_cast<std::size_t>(blockSize_);
    std::size_t got = 0;
    if (number >= 1 && static_cast<std::uint64_t>(number - 1) * size < diskBytes_) {
        if (!in_)
            in_ = std::make_unique<InputFile>(path_);
        got = in_->readAt(onDisk_.headerSize + static_cast<std::uint64_t>(number - 1) * size,
                          static_cast<std::size_t>(blocks) * size, out);
    }
    // What the file does not hold reads as zeros.
    std::fill(out + got, out + static_cast<std::size_t>(blocks) * size, '\0');
    if (onDisk_.encryptionKey != 0)
        for (int i = 0; i < blocks; ++i)
            decryptBlock(out + static_cast<std::size_t>(i) * size, size, onDisk_.encryptionKey, number + i);
}

std::uint64_t TreeImage::entryDigest(const char* key, int count) const
{
    WordHash hash(static_cast<std::uint64_t>(count));
    hash.addBytes(key, static_cast<std::size_t>(keyBytes_));
    return hash.value() | 1;  // never 0, which stands for no parent
}

const char* TreeImage::readDiskBlock(int number) const
{
    const auto size = static_cast<std::size_t>(blockSize_);
    if (number >= windowFirst_ && number < windowFirst_ + windowBlocks_)
        return window_.get() + static_cast<std::size_t>(number - windowFirst_) * size;
    // The blocks after it come in the same read: the level-1 blocks are mostly read in file order.
    const int most = std::max(1, BlockWindow::kReadAheadBytes / blockSize_);
    if (!window_)
        window_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(most) * size);
    const int heldBlocks = static_cast<int>((diskBytes_ + size - 1) / size);
    const int run = number >= 1 && number <= heldBlocks ? BlockWindow::runFrom(onDisk_, heldBlocks, number) : 1;
    readPlain(number, run, window_.get());
    windowFirst_ = number;
    windowBlocks_ = run;
    return window_.get();
}

void TreeImage::forgetReadBlocks() const
{
    diskCopies_.clear();
    upperHeld_.clear();
    window_.reset();
    windowFirst_ = windowBlocks_ = 0;
    in_.reset();
}

std::vector<std::vector<int>> TreeImage::blocksByLevel() const
{
    std::vector<std::vector<int>> byLevel(static_cast<std::size_t>(std::max(header_.levels, 0)) + 1);
    if (header_.levels < 1 || header_.rootBlock == 0)
        return byLevel;
    byLevel[static_cast<std::size_t>(header_.levels)] = {header_.rootBlock};
    for (int l = header_.levels; l > 1; --l)
        for (int b : byLevel[static_cast<std::size_t>(l)]) {
            const std::string_view records = entriesOf(b);
            for (std::size_t at = 0; at < records.size(); at += static_cast<std::size_t>(recordSize_))
                byLevel[static_cast<std::size_t>(l - 1)].push_back(treeEntryChild(records.data() + at, keyBytes_));
        }
    return byLevel;
}

std::string_view TreeImage::entriesOf(int number) const
{
    const Node& node = nodes_[static_cast<std::size_t>(number)];
    if (node.onDisk)
        return {(isUpper(number) ? upperBlock(number) : diskBlock(number)) + kBlockHeaderSize,
                static_cast<std::size_t>(node.diskEntries) * recordSize_};
    return node.records.view();
}

TreeImage::Level TreeImage::levelOf(std::vector<int> blocks) const
{
    Level level;
    level.blocks = std::move(blocks);
    level.starts.reserve(level.blocks.size() + 1);
    std::size_t at = 0;
    for (int b : level.blocks) {
        level.starts.push_back(at);
        at += entries(b);
    }
    level.starts.push_back(at);
    return level;
}

std::string TreeImage::entriesBetween(const Level& level, std::size_t from, std::size_t to) const
{
    const auto rs = static_cast<std::size_t>(recordSize_);
    std::string records;
    records.reserve((std::max(from, to) - from) * rs);
    for (auto k = static_cast<std::size_t>(std::upper_bound(level.starts.begin(), level.starts.end(), from) -
                                           level.starts.begin() - 1);
         k < level.blocks.size() && level.starts[k] < to; ++k) {
        const std::size_t a = std::max(from, level.starts[k]), b = std::min(to, level.starts[k + 1]);
        if (a < b)
            records.append(entriesOf(level.blocks[k]).substr((a - level.starts[k]) * rs, (b - a) * rs));
    }
    return records;
}

const char* TreeImage::entryAt(const Level& level, std::size_t i) const
{
    const auto k = static_cast<std::size_t>(std::upper_bound(level.starts.begin(), level.starts.end(), i) - level.starts.begin() - 1);
    return entriesOf(level.blocks[k]).data() + (i - level.starts[k]) * recordSize_;
}

Level1List TreeImage::level1() const
{
    const CallScope call(*this);
    Level1List list(keyBytes_);
    const auto byLevel = blocksByLevel();
    if (byLevel.size() < 2)
        return list;
    const Level level = levelOf(byLevel[1]);
    const std::size_t count = level.starts.back();
    list.reserve(count);
    Reader entries(*this, level);
    for (std::size_t i = 0; i < count; ++i) {
        const char* entry = entries.at(i);
        list.push_back({static_cast<std::uint16_t>(treeEntryChild(entry, keyBytes_)),
                        static_cast<std::uint16_t>(treeEntryCount(entry, keyBytes_))},
                       entry);
    }
    return list;
}

Level1List::Placement TreeImage::level1Placement(const Level1List& now) const
{
    Level1List::Placement placement;
    const auto byLevel = blocksByLevel();
    std::size_t start = 0;
    if (byLevel.size() > 1) {
        placement.runs.reserve(byLevel[1].size());
        for (const int number : byLevel[1]) {
            const std::size_t count = entries(number);
            if (count == 0 || count > now.size() - start)
                break;
            placement.runs.push_back({number, static_cast<std::uint32_t>(count), now.summaryOf(start, count)});
            start += count;
        }
    }
    if (start != now.size() || placement.runs.size() != (byLevel.size() > 1 ? byLevel[1].size() : 0))
        throw std::logic_error(path_.string() + ": the tree's level-1 blocks do not hold the " + std::to_string(now.size()) +
                               " entries it was brought to");
    return placement;
}

std::string TreeImage::recordsOf(const Level1List& list, std::size_t from, std::size_t to) const
{
    std::string records((to - from) * static_cast<std::size_t>(recordSize_), '\0');
    for (std::size_t i = from; i < to; ++i) {
        const Level1List::Block b = list.block(i);
        putTreeEntry(records.data() + (i - from) * recordSize_, list.key(i), b.number, b.count, keyBytes_);
    }
    return records;
}

void TreeImage::checkEntry(int child, int count, const std::vector<bool>& taken) const
{
    if (child < 1 || child > kMaxBlocks || count < 1 || taken[static_cast<std::size_t>(child)])
        throw std::invalid_argument(path_.string() + ": tree entry for block " + std::to_string(child) + " counting " +
                                    std::to_string(count) + " is not one of a data file's blocks");
}

void TreeImage::update(const std::vector<TreeEntry>& newLevel1)
{
    Level1List now;
    try {
        now = level1List(newLevel1, keyBytes_);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(path_.string() + ": " + e.what());
    }
    std::vector<bool> seen(static_cast<std::size_t>(kMaxBlocks) + 1, false);
    now.forEachHeld([&](std::size_t, Level1List::Block b) {
        checkEntry(b.number, b.count, seen);
        seen[static_cast<std::size_t>(b.number)] = true;
    });
    update(now);
}

// The children of the entries that come in must be free once those of the entries that go are.
void TreeImage::checkChildren(const Level1List& now, const Level& old, const std::vector<Piece>& pieces)
{
    Reader entries(*this, old);
    for (const Piece& piece : pieces)
        for (std::size_t i = piece.change.from; i < piece.change.to; ++i)
            children_[static_cast<std::size_t>(treeEntryChild(entries.at(i), keyBytes_))] = false;
    for (const Piece& piece : pieces) {
        const std::size_t count = piece.change.mid.size() / static_cast<std::size_t>(recordSize_);
        for (std::size_t i = piece.nowFrom; i < piece.nowFrom + count; ++i) {
            const Level1List::Block b = now.block(i);
            checkEntry(b.number, b.count, children_);
            children_[static_cast<std::size_t>(b.number)] = true;
        }
    }
}

void TreeImage::update(const Level1List& now, Level1Change changed)
{
    const CallScope call(*this);
    if (!now.empty() && now.keyBytes() != keyBytes_)
        throw std::invalid_argument(path_.string() + ": a tree entry's key of " + std::to_string(now.keyBytes()) +
                                    " bytes where the index keeps " + std::to_string(keyBytes_));
    auto byLevel = blocksByLevel();
    const Level old = levelOf(byLevel.size() > 1 ? byLevel[1] : std::vector<int>{});
    const std::size_t oldCount = old.starts.back(), newCount = now.size();
    std::vector<Piece> pieces = piecesOf(old, now, runsOf(changed, oldCount, newCount));
    if (pieces.empty())
        return;

    const std::vector<bool> childrenBefore = children_;
    try {
        checkChildren(now, old, pieces);
    } catch (const std::invalid_argument&) {
        children_ = childrenBefore;
        throw;
    }
    const Header headerBefore = header_;
    const std::set<int> dirtyBefore = dirty_;
    const std::size_t nodesBefore = nodes_.size();
    undo_.clear();
    saved_.assign(nodesBefore, false);
    try {
        if (newCount == 0) {
            nodes_.assign(1, Node{});
            dirty_.clear();
            header_.numRecords = 0;
            setPackedBlocks(header_, 0);
            header_.rootBlock = 0;
            header_.levels = 0;
        } else if (oldCount == 0) {
            rebuild(now.entries());
        } else if (stale_) {
            changeLevels(std::move(byLevel), {0, oldCount, recordsOf(now, 0, newCount)});
        } else {
            // Each piece in turn, in the places the pieces before it left.
            std::ptrdiff_t shift = 0;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                Change& piece = pieces[k].change;
                const auto grows = static_cast<std::ptrdiff_t>(piece.mid.size() / static_cast<std::size_t>(recordSize_)) -
                                   static_cast<std::ptrdiff_t>(piece.to - piece.from);
                piece.from = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.from) + shift);
                piece.to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece.to) + shift);
                shift += grows;
                changeLevels(k == 0 ? std::move(byLevel) : blocksByLevel(), std::move(piece));
            }
        }
    } catch (const std::length_error&) {
        for (auto& [number, node] : undo_)
            nodes_[static_cast<std::size_t>(number)] = std::move(node);
        nodes_.resize(nodesBefore);
        children_ = childrenBefore;
        header_ = headerBefore;
        dirty_ = dirtyBefore;
        undo_.clear();
        saved_.clear();
        throw;
    }
    undo_.clear();
    saved_.clear();
    stale_ = false;
}

// Cuts off the ends of a change where it leaves the entries as they are.
void TreeImage::trim(const Level& old, Change& change) const
{
    const auto rs = static_cast<std::size_t>(recordSize_);
    std::size_t first = 0, end = change.mid.size() / rs;
    while (change.from < change.to && first < end &&
           std::memcmp(entryAt(old, change.from), change.mid.data() + first * rs, rs) == 0) {
        ++change.from;
        ++first;
    }
    while (change.to > change.from && end > first &&
           std::memcmp(entryAt(old, change.to - 1), change.mid.data() + (end - 1) * rs, rs) == 0) {
        --change.to;
        --end;
    }
    change.mid = change.mid.substr(first * rs, (end - first) * rs);
}

std::vector<Level1Change::Run> TreeImage::runsOf(const Level1Change& changed, std::size_t oldCount, std::size_t newCount) const
{
    if (changed.all)
        return {{0, oldCount, 0, newCount}};
    // Around the runs the two lists hold the same entries: as many before the first, between two and
    // after the last in either.
    std::size_t oldAt = 0, nowAt = 0;
    for (const Level1Change::Run& r : changed.runs) {
        if (r.oldFrom < oldAt || r.nowFrom < nowAt || r.oldFrom - oldAt != r.nowFrom - nowAt || r.oldTo < r.oldFrom ||
            r.nowTo < r.nowFrom)
            throw std::invalid_argument(path_.string() + ": the runs of changed tree entries are out of order or overlap");
        oldAt = r.oldTo, nowAt = r.nowTo;
    }
    if (oldAt > oldCount || nowAt > newCount || oldCount - oldAt != newCount - nowAt)
        throw std::invalid_argument(path_.string() + ": the runs of changed tree entries do not fit the " +
                                    std::to_string(oldCount) + " entries of the tree and the " + std::to_string(newCount) +
                                    " it is brought to");
    return changed.runs;
}

void TreeImage::spansIn(const Level& old, const Level1List& now, const Level1Change::Run& run,
                        std::vector<std::array<std::size_t, 4>>& spans) const
{
    const std::size_t olds = run.oldTo - run.oldFrom, news = run.nowTo - run.nowFrom;
    // Where each child stood among the run's old entries, which are read twice front to back.
    const auto childIn = [&](const char* entry) { return static_cast<std::size_t>(treeEntryChild(entry, keyBytes_)); };
    const auto nowChild = [&](std::size_t j) { return static_cast<std::size_t>(now.block(run.nowFrom + j).number); };
    // By block number, sorted: where the old entry naming it stands. As many as the run's old entries, not
    // one for every block a file may have: a commit builds these while it holds the changes of every table.
    constexpr std::uint32_t kNowhere = ~std::uint32_t{0};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> oldPlace;
    oldPlace.reserve(olds);
    {
        Reader entries(*this, old);
        for (std::size_t i = 0; i < olds; ++i)
            oldPlace.emplace_back(static_cast<std::uint32_t>(childIn(entries.at(run.oldFrom + i))), static_cast<std::uint32_t>(i));
    }
    std::sort(oldPlace.begin(), oldPlace.end());
    const auto placeOf = [&](std::size_t child) {  // the last of the entries naming it
        const auto after = std::upper_bound(oldPlace.begin(), oldPlace.end(), std::pair{static_cast<std::uint32_t>(child), kNowhere});
        return after != oldPlace.begin() && std::prev(after)->first == child ? std::prev(after)->second : kNowhere;
    };
    Reader entries(*this, old);

    // An entry alike in both (its child, count and key, as the tree keeps them) in the same order stays;
    // the rest is changed: an old entry whose child comes later or never goes, a new one whose child stood
    // earlier or nowhere comes. Each span is [old from, old to, new from, new to) of a changed run.
    bool open = false;
    std::size_t i = 0, j = 0;
    while (i < olds || j < news) {
        const char* o = i < olds ? entries.at(run.oldFrom + i) : nullptr;
        if (o && j < news) {
            // A key left in the tree file is the old entry's when the block and its count are: the list
            // checks the file's block against its children when it reads the key.
            const Level1List::Block b = now.block(run.nowFrom + j);
            const bool same = childIn(o) == b.number && treeEntryAsWritten(o, keyBytes_) &&
                              treeEntryCount(o, keyBytes_) == b.count &&
                              (now.keyInFile(run.nowFrom + j) ||
                               std::memcmp(o, now.key(run.nowFrom + j), static_cast<std::size_t>(keyBytes_)) == 0);
            if (same) {
                if (open)
                    spans.back()[1] = run.oldFrom + i, spans.back()[3] = run.nowFrom + j;
                open = false;
                ++i, ++j;
                continue;
            }
        }
        if (!open)
            spans.push_back({run.oldFrom + i, run.oldFrom + i, run.nowFrom + j, run.nowFrom + j});
        open = true;
        if (o && j < news && childIn(o) == nowChild(j)) {
            ++i, ++j;  // the same block with another count or first key
        } else if (j < news) {
            const std::size_t child = nowChild(j);
            const std::uint32_t was = placeOf(child);
            if (was == kNowhere || was < i || !o)
                ++j;  // comes here
            else
                ++i;  // the old entry goes; the new one's child stands further on
        } else {
            ++i;
        }
    }
    if (open)
        spans.back()[1] = run.oldTo, spans.back()[3] = run.nowTo;
}

std::vector<TreeImage::Piece> TreeImage::piecesOf(const Level& old, const Level1List& now,
                                                  const std::vector<Level1Change::Run>& runs) const
{
    std::vector<std::array<std::size_t, 4>> spans;
    for (const Level1Change::Run& run : runs)
        spansIn(old, now, run, spans);

    // Runs a few entries apart are one piece, and so are the closest when there are too many: each
    // piece costs a pass over the tree's block lists.
    const auto gap = [&](std::size_t k) { return spans[k + 1][0] - spans[k][1]; };
    for (std::size_t k = 0; k + 1 < spans.size();) {
        if (gap(k) < static_cast<std::size_t>(perBlock_)) {
            spans[k][1] = spans[k + 1][1], spans[k][3] = spans[k + 1][3];
            spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        } else {
            ++k;
        }
    }
    if (spans.size() > kMostPieces) {
        // The narrowest gaps are joined, as many as leave kMostPieces, in one pass: every gap narrower
        // than the widest of them, and of those as wide, the first ones.
        std::vector<std::size_t> gaps(spans.size() - 1);
        for (std::size_t k = 0; k < gaps.size(); ++k)
            gaps[k] = gap(k);
        const std::size_t joins = spans.size() - kMostPieces;
        const auto nth = gaps.begin() + static_cast<std::ptrdiff_t>(joins - 1);
        std::nth_element(gaps.begin(), nth, gaps.end());
        const std::size_t widest = *nth;
        std::size_t asWide = joins - static_cast<std::size_t>(std::count_if(gaps.begin(), gaps.end(),
                                                                          [widest](std::size_t g) { return g < widest; }));
        std::vector<std::array<std::size_t, 4>> joined{spans.front()};
        for (std::size_t k = 1; k < spans.size(); ++k) {
            const std::size_t between = spans[k][0] - joined.back()[1];
            if (between < widest || (between == widest && asWide > 0)) {
                if (between == widest)
                    --asWide;
                joined.back()[1] = spans[k][1], joined.back()[3] = spans[k][3];
            } else {
                joined.push_back(spans[k]);
            }
        }
        spans.swap(joined);
    }
    std::vector<Piece> pieces;
    for (const auto& span : spans)
        pieces.push_back({{span[0], span[1], recordsOf(now, span[2], span[3])}, span[2]});
    return pieces;
}

void TreeImage::changeLevels(std::vector<std::vector<int>> byLevel, Change change)
{
    const int levelsBefore = header_.levels;
    std::vector<int> blocks;  // of the level just done, after the change
    for (int level = 1;; ++level) {
        if (level <= levelsBefore) {
            const Level old = levelOf(std::move(byLevel[static_cast<std::size_t>(level)]));
            if (level > 1 && !stale_) {
                trim(old, change);
                if (change.from == change.to && change.mid.empty())
                    break;  // the levels above are as they were
            }
            Replaced done = updateLevel(level, old, change);
            blocks.assign(old.blocks.begin(), old.blocks.begin() + static_cast<std::ptrdiff_t>(done.first));
            blocks.insert(blocks.end(), done.blocks.begin(), done.blocks.end());
            blocks.insert(blocks.end(), old.blocks.begin() + static_cast<std::ptrdiff_t>(done.end), old.blocks.end());
            change = {done.first, done.end, entriesOver(done.blocks)};
        } else {
            blocks = newLevel(level, entriesOver(blocks));
        }
        if (level >= levelsBefore && blocks.size() == 1) {
            header_.rootBlock = blocks.front();
            header_.levels = level;
            break;
        }
    }
    // A root left with one child gives way to it, and the new root leads the chain.
    while (header_.levels > 1 && entries(header_.rootBlock) == 1) {
        const int child = treeEntryChild(entriesOf(header_.rootBlock).data(), keyBytes_);
        release(header_.rootBlock);
        header_.rootBlock = child;
        --header_.levels;
        unlink(child);
        linkAfter(0, child);
    }
    std::uint32_t count = 0;
    for (std::size_t b = 1; b < nodes_.size(); ++b)
        if (nodes_[b].kind == Node::Kind::Tree)
            count += static_cast<std::uint32_t>(entries(static_cast<int>(b)));
    header_.numRecords = count;
}

void TreeImage::rebuild(const std::vector<TreeEntry>& level1)
{
    TreeFile tree;
    try {
        tree = buildIndexTree(level1, keyBytes_, header_.blockSize);
    } catch (const std::invalid_argument& e) {  // more blocks than the file can number
        throw std::length_error(path_.string() + ": " + e.what());
    }
    nodes_.clear();
    nodes_.reserve(nodesReserved(static_cast<std::size_t>(tree.fileBlocks) + 1));
    nodes_.assign(static_cast<std::size_t>(tree.fileBlocks) + 1, Node{});
    dirty_.clear();
    for (int b = 1; b <= tree.fileBlocks; ++b) {
        const char* bytes = tree.blocks.data() + static_cast<std::size_t>(b - 1) * header_.blockSize;
        Node& node = nodes_[static_cast<std::size_t>(b)];
        node.kind = Node::Kind::Tree;
        node.next = le16(bytes);
        node.prev = le16(bytes + 2);
        const int count = static_cast<std::int16_t>(le16(bytes + 4)) / header_.recordSize + 1;
        node.records.str().assign(bytes + kBlockHeaderSize, static_cast<std::size_t>(count) * recordSize_);
        dirty_.insert(b);
    }
    header_.numRecords = tree.entries;
    setPackedBlocks(header_, tree.fileBlocks);
    header_.rootBlock = tree.rootBlock;
    header_.levels = tree.levels;
    const auto byLevel = blocksByLevel();
    for (int l = 1; l <= header_.levels; ++l)
        for (int b : byLevel[static_cast<std::size_t>(l)])
            nodes_[static_cast<std::size_t>(b)].level = l;
}

std::string TreeImage::entriesOver(const std::vector<int>& blocks) const
{
    std::string upper(blocks.size() * static_cast<std::size_t>(recordSize_), '\0');
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::string_view records = entriesOf(blocks[k]);
        long long sum = 0;
        for (std::size_t at = 0; at < records.size(); at += static_cast<std::size_t>(recordSize_))
            sum += treeEntryCount(records.data() + at, keyBytes_);
        putTreeEntry(upper.data() + k * recordSize_, records.data(), blocks[k], clampedTreeCount(sum), keyBytes_);
    }
    return upper;
}

void TreeImage::fill(int number, std::string records)
{
    if (entriesOf(number) != records)
        edit(number).records = std::move(records);
}

std::vector<int> TreeImage::newLevel(int level, const std::string& want)
{
    // A new level above the old root: its blocks lead the chain, so that the root comes first.
    const std::size_t per = static_cast<std::size_t>(perBlock_) * recordSize_;
    std::vector<int> now;
    int after = 0;
    for (std::size_t from = 0; from < want.size(); from += per) {
        const int number = allocate(level);
        linkAfter(after, number);
        fill(number, want.substr(from, per));
        now.push_back(number);
        after = number;
    }
    return now;
}

// Only the blocks around the change are looked at: from the block before the one that holds the entry
// before the change (a new entry joins the entry before it, and a block that loses entries may join the
// one before it) to the block that holds the first entry after it; past them, a block that lost entries
// may take in the next. Elsewhere the blocks keep their entries, as a pass over the whole level leaves
// them.
TreeImage::Replaced TreeImage::updateLevel(int level, const Level& old, const Change& change)
{
    const auto rs = static_cast<std::size_t>(recordSize_);
    const std::size_t total = old.starts.back();
    const auto blockOf = [&](std::size_t i) {
        return static_cast<std::size_t>(std::upper_bound(old.starts.begin(), old.starts.end(), i) - old.starts.begin() - 1);
    };
    const std::size_t before = blockOf(std::max<std::size_t>(change.from, 1) - 1);
    Replaced done;
    done.first = before > 0 ? before - 1 : 0;
    const std::size_t last = blockOf(std::min(change.to, total - 1));
    const std::vector<int> window(old.blocks.begin() + static_cast<std::ptrdiff_t>(done.first),
                                  old.blocks.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    const std::string want = entriesBetween(old, old.starts[done.first], change.from) + change.mid +
                             entriesBetween(old, change.to, old.starts[last + 1]);
    const std::size_t wanted = want.size() / rs;
    const auto slice = [&](std::size_t from, std::size_t to) { return want.substr(from * rs, (to - from) * rs); };

    // Each wanted entry's block: an entry kept stays in its block, a new one goes after the entry before
    // it. Old entries passed over (gone, or whose block number came back elsewhere) leave their blocks.
    std::unordered_map<int, std::size_t> oldAt;
    std::unordered_map<int, std::size_t> sizeBefore;
    std::vector<int> oldBlock;
    for (int b : window) {
        const std::string_view records = entriesOf(b);
        sizeBefore[b] = records.size() / rs;
        for (std::size_t at = 0; at < records.size(); at += rs) {
            oldAt.emplace(treeEntryChild(records.data() + at, keyBytes_), oldBlock.size());
            oldBlock.push_back(b);
        }
    }
    std::vector<int> home(wanted);
    std::size_t cursor = 0;
    for (std::size_t j = 0; j < wanted; ++j) {
        const auto it = oldAt.find(treeEntryChild(want.data() + j * rs, keyBytes_));
        if (it != oldAt.end() && it->second >= cursor) {
            cursor = it->second + 1;
            home[j] = oldBlock[it->second];
        } else {
            home[j] = j > 0 ? home[j - 1] : window.front();
        }
    }

    std::unordered_set<int> kept;
    std::vector<int> now;
    for (std::size_t from = 0; from < wanted;) {
        const int block = home[from];
        std::size_t to = from;
        while (to < wanted && home[to] == block)
            ++to;
        kept.insert(block);
        const std::size_t n = to - from;
        const auto per = static_cast<std::size_t>(perBlock_);
        if (n <= per) {
            fill(block, slice(from, to));
            now.push_back(block);
        } else {
            // The level's last block stays full and opens new ones (a growing end); any other halves.
            std::vector<std::size_t> sizes;
            if (block == old.blocks.back()) {
                for (std::size_t left = n; left > 0; left -= std::min(left, per))
                    sizes.push_back(std::min(left, per));
            } else {
                const std::size_t pieces = (n + per - 1) / per;
                for (std::size_t k = 0; k < pieces; ++k)
                    sizes.push_back(n / pieces + (k < n % pieces ? 1 : 0));
            }
            std::size_t at = from;
            int previous = 0;
            for (std::size_t size : sizes) {
                int number = block;
                if (previous != 0) {
                    number = allocate(level);
                    linkAfter(previous, number);
                }
                fill(number, slice(at, at + size));
                now.push_back(number);
                at += size;
                previous = number;
            }
        }
        from = to;
    }
    // Two neighbours that fit one block become one when either lost entries and one is less than half
    // full, so that a shrinking tree does not keep its height over a few entries.
    const auto lost = [&](int number) {
        const auto it = sizeBefore.find(number);
        return it != sizeBefore.end() && entries(number) < it->second;
    };
    const auto joins = [&](int left, int right) {
        const std::size_t a = entries(left), b = entries(right);
        return (lost(left) || lost(right)) && 2 * std::min(a, b) < static_cast<std::size_t>(perBlock_) &&
               a + b <= static_cast<std::size_t>(perBlock_);
    };
    const auto join = [&](int left, int right) {
        edit(left).records.str() += entriesOf(right);
        release(right);
    };
    for (int b : now) {
        if (!done.blocks.empty() && joins(done.blocks.back(), b))
            join(done.blocks.back(), b);
        else
            done.blocks.push_back(b);
    }
    done.end = last + 1;
    while (!done.blocks.empty() && done.end < old.blocks.size() && joins(done.blocks.back(), old.blocks[done.end]))
        join(done.blocks.back(), old.blocks[done.end++]);
    for (int b : window)
        if (!kept.count(b))
            release(b);
    return done;
}

TreeImage::Node& TreeImage::edit(int number)
{
    const auto at = static_cast<std::size_t>(number);
    if (at < saved_.size() && !saved_[at]) {
        saved_[at] = true;
        undo_.emplace_back(number, nodes_[at]);
    }
    dirty_.insert(number);
    Node& node = nodes_[at];
    if (node.onDisk) {
        node.records = std::string(entriesOf(number));
        node.onDisk = false;
    }
    return node;
}

int TreeImage::allocate(int level)
{
    int number = header_.firstFreeBlock;
    if (number != 0) {
        header_.firstFreeBlock = nodes_[static_cast<std::size_t>(number)].next;
        header_.freeBlocks = std::max(0, header_.freeBlocks - 1);
    } else {
        if (header_.fileBlocks >= kMaxBlocks)
            throw std::length_error(path_.string() + ": the index needs more blocks than an index file can hold");
        number = ++header_.fileBlocks;
        nodes_.resize(static_cast<std::size_t>(number) + 1);
    }
    Node& node = edit(number);
    node = Node{};
    node.kind = Node::Kind::Tree;
    node.level = level;
    return number;
}

void TreeImage::release(int number)
{
    unlink(number);
    Node& node = edit(number);
    node = Node{};
    node.kind = Node::Kind::Free;
    node.next = header_.firstFreeBlock;
    header_.firstFreeBlock = number;
    ++header_.freeBlocks;
}

void TreeImage::linkAfter(int after, int number)
{
    const int next = after == 0 ? header_.firstBlock : nodes_[static_cast<std::size_t>(after)].next;
    Node& node = edit(number);
    node.prev = after;
    node.next = next;
    if (after != 0)
        edit(after).next = number;
    else
        header_.firstBlock = number;
    if (next != 0)
        edit(next).prev = number;
    else
        header_.lastBlock = number;
}

void TreeImage::unlink(int number)
{
    const Node& node = nodes_[static_cast<std::size_t>(number)];
    const int prev = node.prev, next = node.next;
    if (prev != 0)
        edit(prev).next = next;
    else
        header_.firstBlock = next;
    if (next != 0)
        edit(next).prev = prev;
    else
        header_.lastBlock = prev;
}

std::string TreeImage::blockBytes(int number) const
{
    const Node& node = nodes_[static_cast<std::size_t>(number)];
    if (node.kind == Node::Kind::Unused)
        return std::string(diskBlock(number), static_cast<std::size_t>(blockSize_));
    // Zeroed past the entries, so that nothing of an earlier content lingers.
    std::string bytes(static_cast<std::size_t>(blockSize_), '\0');
    putLe16(bytes.data(), static_cast<std::uint16_t>(node.next));
    if (node.kind == Node::Kind::Free) {
        putLe16(bytes.data() + 4, static_cast<std::uint16_t>(-header_.recordSize));
        return bytes;
    }
    putLe16(bytes.data() + 2, static_cast<std::uint16_t>(node.prev));
    const std::string_view records = entriesOf(number);
    const int count = static_cast<int>(records.size()) / recordSize_;
    putLe16(bytes.data() + 4, static_cast<std::uint16_t>((count - 1) * header_.recordSize));
    std::memcpy(bytes.data() + kBlockHeaderSize, records.data(), records.size());
    return bytes;
}

namespace {

std::string headerFor(std::string bytes, const Header& h)
{
    patchHeaderCounts(bytes, h);
    patchHeaderChain(bytes, h);
    patchHeaderTree(bytes, h);
    return bytes;
}

} // namespace

std::vector<FilePatch> TreeImage::patches() const
{
    const CallScope call(*this);
    FilePatch patch;
    patch.file = path_;
    for (int number : dirty_) {
        if (number > header_.fileBlocks)
            continue;
        std::string bytes = blockBytes(number);
        if (number <= onDisk_.fileBlocks && std::memcmp(bytes.data(), diskBlock(number), bytes.size()) == 0)
            continue;
        if (header_.encryptionKey != 0)
            encryptBlock(bytes.data(), bytes.size(), header_.encryptionKey, number);
        patch.writes.push_back(
            {static_cast<std::uint64_t>(header_.headerSize) + static_cast<std::uint64_t>(number - 1) * header_.blockSize,
             std::move(bytes), {}});
    }
    std::string headerBytes = headerFor(headerBytes_, header_);
    if (patch.writes.empty() && header_.fileBlocks == onDisk_.fileBlocks && headerBytes == headerFor(headerBytes_, onDisk_))
        return {};
    patch.writes.insert(patch.writes.begin(), FileWrite{0, std::move(headerBytes), {}});
    patch.newSize = static_cast<std::uint64_t>(header_.headerSize) +
                    static_cast<std::uint64_t>(header_.fileBlocks) * header_.blockSize;
    return {std::move(patch)};
}

void TreeImage::committed()
{
    const CallScope call(*this);
    // The file now holds what patches() gave, written past the cache: a block written is read from the
    // file again when needed.
    BlockCache::process().forget(path_.string());
    for (int number : dirty_)
        if (number <= header_.fileBlocks) {
            Node& node = nodes_[static_cast<std::size_t>(number)];
            if (node.kind == Node::Kind::Tree && !node.onDisk) {
                node.diskEntries = static_cast<int>(entries(number));
                node.onDisk = true;
                node.records.reset();
            }
            if (node.kind == Node::Kind::Tree) {
                node.diskNext = node.next;
                node.diskPrev = node.prev;
            }
        }
    diskBytes_ = static_cast<std::uint64_t>(header_.fileBlocks) * static_cast<std::uint64_t>(blockSize_);
    headerBytes_ = headerFor(headerBytes_, header_);
    onDisk_ = header_;
    dirty_.clear();
}

void TreeImage::discard()
{
    load();
}

} // namespace paradox
