#include "TreeImage.h"

#include "DataBlocks.h"
#include "Encoding.h"
#include "Encryption.h"
#include "FileIo.h"
#include "TableImage.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace paradox {

using encoding::le16;
using encoding::putLe16;

namespace {

constexpr int kEntryTail = 6;

bool sameEntry(const TreeEntry& a, const TreeEntry& b)
{
    return a.child == b.child && a.key == b.key && clampedTreeCount(a.count) == clampedTreeCount(b.count);
}

bool sameEntries(const std::vector<TreeEntry>& a, const std::vector<TreeEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameEntry);
}

} // namespace

TreeImage::TreeImage(std::filesystem::path file, const Header& header) : path_(std::move(file)), onDisk_(header)
{
    keyBytes_ = header.recordSize - kEntryTail;
    if (keyBytes_ <= 0)
        fail("index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    perBlock_ = recordsPerBlock(header.blockSize, header.recordSize);
    if (perBlock_ < 2)  // a block of one entry gives a level above it no fewer blocks
        fail("index records of " + std::to_string(header.recordSize) + " bytes leave room for fewer than two in a block");
    InputFile in(path_);
    headerBytes_ = readHeaderBytes(in, path_.string());
    headerBytes_.resize(static_cast<std::size_t>(header.headerSize), '\0');
    readLevel1Entries(in, header, path_.string());  // fails on a tree that cannot be walked

    const std::uint64_t dataBytes = in.size() - std::min<std::uint64_t>(in.size(), header.headerSize);
    const auto blocks = static_cast<int>((dataBytes + header.blockSize - 1) / header.blockSize);
    disk_.assign(static_cast<std::size_t>(blocks), std::string(static_cast<std::size_t>(header.blockSize), '\0'));
    for (int b = 1; b <= blocks; ++b) {
        std::string& bytes = disk_[static_cast<std::size_t>(b - 1)];
        in.readAt(header.headerSize + static_cast<std::uint64_t>(b - 1) * header.blockSize, bytes.size(), bytes.data());
        if (header.encryptionKey != 0)
            decryptBlock(bytes.data(), bytes.size(), header.encryptionKey, b);
    }
    onDisk_.fileBlocks = blocks;  // what the file holds, whatever its header says
    load();
    // A file written whole does not count its blocks in use; that alone is no change to write.
    onDisk_.freeBlocks = header_.freeBlocks;
}

void TreeImage::fail(const std::string& message) const
{
    throw FormatError(path_.string() + ": " + message);
}

void TreeImage::load()
{
    header_ = onDisk_;
    dirty_.clear();
    level1_.clear();
    const int blocks = onDisk_.fileBlocks;
    nodes_.assign(static_cast<std::size_t>(blocks) + 1, Node{});

    std::size_t treeBlocks = 0;
    if (onDisk_.numRecords != 0) {
        // The walk was checked when the file was opened (readLevel1Entries) and commits keep it sound.
        std::function<void(int, int)> visit = [&](int number, int level) {
            const std::string& bytes = disk_[static_cast<std::size_t>(number - 1)];
            Node& node = nodes_[static_cast<std::size_t>(number)];
            node.kind = Node::Kind::Tree;
            node.level = level;
            const int count = static_cast<std::int16_t>(le16(bytes.data() + 4)) / header_.recordSize + 1;
            for (int i = 0; i < count; ++i)
                node.entries.push_back(treeEntryAt(bytes.data() + kBlockHeaderSize + i * header_.recordSize, keyBytes_));
            ++treeBlocks;
            const std::vector<TreeEntry> entries = node.entries;
            for (const TreeEntry& e : entries) {
                if (level > 1)
                    visit(e.child, level - 1);
                else
                    level1_.push_back(e);
            }
        };
        visit(onDisk_.rootBlock, onDisk_.levels);
    }

    // The chain as the file links it, when it holds every block of the tree and nothing else; else the
    // blocks are linked again, each level after the one above it.
    std::vector<int> order;
    std::vector<bool> seen(nodes_.size(), false);
    for (int b = onDisk_.firstBlock; b >= 1 && b <= blocks && !seen[static_cast<std::size_t>(b)] &&
                                     nodes_[static_cast<std::size_t>(b)].kind == Node::Kind::Tree;
         b = le16(disk_[static_cast<std::size_t>(b - 1)].data())) {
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
        const char* bytes = disk_[static_cast<std::size_t>(order[k] - 1)].data();
        if (le16(bytes) != node.next || le16(bytes + 2) != node.prev)
            touch(order[k]);
    }
    if (!order.empty()) {
        header_.firstBlock = order.front();
        header_.lastBlock = order.back();
    }

    int free = 0;
    for (int b = onDisk_.firstFreeBlock; b != 0;) {
        if (b < 1 || b > blocks || nodes_[static_cast<std::size_t>(b)].kind != Node::Kind::Unused)
            fail("the free list leads to block " + std::to_string(b) + ", which is outside the file or in use");
        const char* bytes = disk_[static_cast<std::size_t>(b - 1)].data();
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

std::vector<std::vector<int>> TreeImage::blocksByLevel() const
{
    std::vector<std::vector<int>> byLevel(static_cast<std::size_t>(header_.levels) + 1);
    if (header_.levels < 1 || header_.rootBlock == 0)
        return byLevel;
    byLevel[static_cast<std::size_t>(header_.levels)] = {header_.rootBlock};
    for (int l = header_.levels; l > 1; --l)
        for (int b : byLevel[static_cast<std::size_t>(l)])
            for (const TreeEntry& e : nodes_[static_cast<std::size_t>(b)].entries)
                byLevel[static_cast<std::size_t>(l - 1)].push_back(e.child);
    return byLevel;
}

void TreeImage::rebuild(const std::vector<TreeEntry>& level1)
{
    TreeFile tree;
    try {
        tree = buildIndexTree(level1, keyBytes_, header_.blockSize);
    } catch (const std::invalid_argument& e) {  // more blocks than the file can number
        throw std::length_error(path_.string() + ": " + e.what());
    }
    nodes_.assign(static_cast<std::size_t>(tree.fileBlocks) + 1, Node{});
    dirty_.clear();
    for (int b = 1; b <= tree.fileBlocks; ++b) {
        const char* bytes = tree.blocks.data() + static_cast<std::size_t>(b - 1) * header_.blockSize;
        Node& node = nodes_[static_cast<std::size_t>(b)];
        node.kind = Node::Kind::Tree;
        node.next = le16(bytes);
        node.prev = le16(bytes + 2);
        const int count = static_cast<std::int16_t>(le16(bytes + 4)) / header_.recordSize + 1;
        for (int i = 0; i < count; ++i)
            node.entries.push_back(treeEntryAt(bytes + kBlockHeaderSize + i * header_.recordSize, keyBytes_));
        touch(b);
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

void TreeImage::update(const std::vector<TreeEntry>& newLevel1)
{
    std::unordered_set<int> children;
    for (const TreeEntry& e : newLevel1) {
        if (e.key.size() != static_cast<std::size_t>(keyBytes_))
            throw std::invalid_argument(path_.string() + ": a tree entry's key of " + std::to_string(e.key.size()) +
                                        " bytes where the index keeps " + std::to_string(keyBytes_));
        if (e.child < 1 || e.child > kMaxBlocks || e.count < 1 || !children.insert(e.child).second)
            throw std::invalid_argument(path_.string() + ": tree entry for block " + std::to_string(e.child) + " counting " +
                                        std::to_string(e.count) + " is not one of a data file's blocks");
    }
    if (sameEntries(newLevel1, level1_))
        return;

    // Kept to go back to when the file cannot take the blocks the change needs.
    const std::vector<Node> nodesBefore = nodes_;
    const Header headerBefore = header_;
    const std::set<int> dirtyBefore = dirty_;
    try {
        if (newLevel1.empty()) {
            nodes_.assign(1, Node{});
            dirty_.clear();
            header_.numRecords = 0;
            setPackedBlocks(header_, 0);
            header_.rootBlock = 0;
            header_.levels = 0;
        } else if (level1_.empty()) {
            rebuild(newLevel1);
        } else {
            const auto byLevel = blocksByLevel();
            std::vector<TreeEntry> want = newLevel1;
            for (int level = 1;; ++level) {
                const std::vector<int> old =
                    level <= header_.levels ? byLevel[static_cast<std::size_t>(level)] : std::vector<int>{};
                const std::vector<int> now = updateLevel(level, old, want);
                if (level >= header_.levels && now.size() == 1) {
                    header_.rootBlock = now.front();
                    header_.levels = level;
                    break;
                }
                want = entriesOver(now);
            }
            // A root left with one child gives way to it, and the new root leads the chain.
            while (header_.levels > 1 && nodes_[static_cast<std::size_t>(header_.rootBlock)].entries.size() == 1) {
                const int child = nodes_[static_cast<std::size_t>(header_.rootBlock)].entries.front().child;
                release(header_.rootBlock);
                header_.rootBlock = child;
                --header_.levels;
                unlink(child);
                linkAfter(0, child);
            }
            std::uint32_t entries = 0;
            for (const Node& node : nodes_)
                if (node.kind == Node::Kind::Tree)
                    entries += static_cast<std::uint32_t>(node.entries.size());
            header_.numRecords = entries;
        }
    } catch (const std::length_error&) {
        nodes_ = nodesBefore;
        header_ = headerBefore;
        dirty_ = dirtyBefore;
        throw;
    }
    level1_ = newLevel1;
}

std::vector<TreeEntry> TreeImage::entriesOver(const std::vector<int>& blocks) const
{
    std::vector<TreeEntry> upper;
    upper.reserve(blocks.size());
    for (int b : blocks) {
        const auto& entries = nodes_[static_cast<std::size_t>(b)].entries;
        long long sum = 0;
        for (const TreeEntry& e : entries)
            sum += e.count;
        upper.push_back({entries.front().key, b, clampedTreeCount(sum)});
    }
    return upper;
}

std::vector<int> TreeImage::updateLevel(int level, const std::vector<int>& old, const std::vector<TreeEntry>& want)
{
    const auto fill = [&](int number, std::vector<TreeEntry> entries) {
        Node& node = nodes_[static_cast<std::size_t>(number)];
        if (!sameEntries(node.entries, entries)) {
            node.entries = std::move(entries);
            touch(number);
        }
    };
    const auto slice = [&](std::size_t from, std::size_t to) {
        return std::vector<TreeEntry>(want.begin() + static_cast<std::ptrdiff_t>(from),
                                      want.begin() + static_cast<std::ptrdiff_t>(to));
    };
    std::vector<int> now;

    if (old.empty()) {
        // A new level above the old root: its blocks lead the chain, so that the root comes first.
        int after = 0;
        for (std::size_t from = 0; from < want.size(); from += static_cast<std::size_t>(perBlock_)) {
            const int number = allocate(level);
            linkAfter(after, number);
            fill(number, slice(from, std::min(want.size(), from + static_cast<std::size_t>(perBlock_))));
            now.push_back(number);
            after = number;
        }
        return now;
    }

    // Each wanted entry's block: an entry kept stays in its block, a new one goes after the entry before
    // it. Old entries passed over (gone, or whose block number came back elsewhere) leave their blocks.
    std::unordered_map<int, std::size_t> oldAt;
    std::unordered_map<int, std::size_t> sizeBefore;
    std::vector<int> oldBlock;
    for (int b : old)
        sizeBefore[b] = nodes_[static_cast<std::size_t>(b)].entries.size();
    for (int b : old)
        for (const TreeEntry& e : nodes_[static_cast<std::size_t>(b)].entries) {
            oldAt.emplace(e.child, oldBlock.size());
            oldBlock.push_back(b);
        }
    std::vector<int> home(want.size());
    std::size_t cursor = 0;
    for (std::size_t j = 0; j < want.size(); ++j) {
        const auto it = oldAt.find(want[j].child);
        if (it != oldAt.end() && it->second >= cursor) {
            cursor = it->second + 1;
            home[j] = oldBlock[it->second];
        } else {
            home[j] = j > 0 ? home[j - 1] : old.front();
        }
    }

    std::unordered_set<int> kept;
    for (std::size_t from = 0; from < want.size();) {
        const int block = home[from];
        std::size_t to = from;
        while (to < want.size() && home[to] == block)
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
            if (block == old.back()) {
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
    std::vector<int> joined;
    for (int b : now) {
        if (!joined.empty()) {
            Node& left = nodes_[static_cast<std::size_t>(joined.back())];
            Node& node = nodes_[static_cast<std::size_t>(b)];
            const auto lost = [&](int number) {
                const auto it = sizeBefore.find(number);
                return it != sizeBefore.end() && nodes_[static_cast<std::size_t>(number)].entries.size() < it->second;
            };
            const std::size_t together = left.entries.size() + node.entries.size();
            const bool underfull = 2 * std::min(left.entries.size(), node.entries.size()) < static_cast<std::size_t>(perBlock_);
            if ((lost(b) || lost(joined.back())) && underfull && together <= static_cast<std::size_t>(perBlock_)) {
                left.entries.insert(left.entries.end(), node.entries.begin(), node.entries.end());
                touch(joined.back());
                release(b);
                continue;
            }
        }
        joined.push_back(b);
    }
    for (int b : old)
        if (!kept.count(b))
            release(b);
    return joined;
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
    Node& node = nodes_[static_cast<std::size_t>(number)];
    node = Node{};
    node.kind = Node::Kind::Tree;
    node.level = level;
    touch(number);
    return number;
}

void TreeImage::release(int number)
{
    unlink(number);
    Node& node = nodes_[static_cast<std::size_t>(number)];
    node = Node{};
    node.kind = Node::Kind::Free;
    node.next = header_.firstFreeBlock;
    header_.firstFreeBlock = number;
    ++header_.freeBlocks;
    touch(number);
}

void TreeImage::linkAfter(int after, int number)
{
    Node& node = nodes_[static_cast<std::size_t>(number)];
    const int next = after == 0 ? header_.firstBlock : nodes_[static_cast<std::size_t>(after)].next;
    node.prev = after;
    node.next = next;
    if (after != 0) {
        nodes_[static_cast<std::size_t>(after)].next = number;
        touch(after);
    } else {
        header_.firstBlock = number;
    }
    if (next != 0) {
        nodes_[static_cast<std::size_t>(next)].prev = number;
        touch(next);
    } else {
        header_.lastBlock = number;
    }
    touch(number);
}

void TreeImage::unlink(int number)
{
    const Node& node = nodes_[static_cast<std::size_t>(number)];
    if (node.prev != 0) {
        nodes_[static_cast<std::size_t>(node.prev)].next = node.next;
        touch(node.prev);
    } else {
        header_.firstBlock = node.next;
    }
    if (node.next != 0) {
        nodes_[static_cast<std::size_t>(node.next)].prev = node.prev;
        touch(node.next);
    } else {
        header_.lastBlock = node.prev;
    }
}

std::string TreeImage::blockBytes(int number) const
{
    const Node& node = nodes_[static_cast<std::size_t>(number)];
    if (node.kind == Node::Kind::Unused)
        return disk_[static_cast<std::size_t>(number - 1)];
    // Zeroed past the entries, so that nothing of an earlier content lingers.
    std::string bytes(static_cast<std::size_t>(header_.blockSize), '\0');
    putLe16(bytes.data(), static_cast<std::uint16_t>(node.next));
    if (node.kind == Node::Kind::Free) {
        putLe16(bytes.data() + 4, static_cast<std::uint16_t>(-header_.recordSize));
        return bytes;
    }
    putLe16(bytes.data() + 2, static_cast<std::uint16_t>(node.prev));
    const int count = static_cast<int>(node.entries.size());
    putLe16(bytes.data() + 4, static_cast<std::uint16_t>((count - 1) * header_.recordSize));
    for (int i = 0; i < count; ++i) {
        const std::string entry = treeEntryBytes(node.entries[static_cast<std::size_t>(i)], keyBytes_);
        std::copy(entry.begin(), entry.end(), bytes.begin() + kBlockHeaderSize + i * header_.recordSize);
    }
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
    FilePatch patch;
    patch.file = path_;
    for (int number : dirty_) {
        if (number > header_.fileBlocks)
            continue;
        std::string bytes = blockBytes(number);
        if (static_cast<std::size_t>(number) <= disk_.size() && bytes == disk_[static_cast<std::size_t>(number - 1)])
            continue;
        if (header_.encryptionKey != 0)
            encryptBlock(bytes.data(), bytes.size(), header_.encryptionKey, number);
        patch.writes.push_back(
            {static_cast<std::uint64_t>(header_.headerSize) + static_cast<std::uint64_t>(number - 1) * header_.blockSize,
             std::move(bytes)});
    }
    std::string headerBytes = headerFor(headerBytes_, header_);
    if (patch.writes.empty() && header_.fileBlocks == onDisk_.fileBlocks && headerBytes == headerFor(headerBytes_, onDisk_))
        return {};
    patch.writes.insert(patch.writes.begin(), FileWrite{0, std::move(headerBytes)});
    patch.newSize = static_cast<std::uint64_t>(header_.headerSize) +
                    static_cast<std::uint64_t>(header_.fileBlocks) * header_.blockSize;
    return {std::move(patch)};
}

void TreeImage::committed()
{
    disk_.resize(static_cast<std::size_t>(header_.fileBlocks), std::string(static_cast<std::size_t>(header_.blockSize), '\0'));
    for (int number : dirty_)
        if (number <= header_.fileBlocks)
            disk_[static_cast<std::size_t>(number - 1)] = blockBytes(number);
    headerBytes_ = headerFor(headerBytes_, header_);
    onDisk_ = header_;
    dirty_.clear();
}

void TreeImage::discard()
{
    load();
}

} // namespace paradox
