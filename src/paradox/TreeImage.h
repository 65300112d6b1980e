#pragma once
// A tree file (.px, .Ynn/.YGn) changed in place, so that a commit writes the tree blocks a change touched
// and not the whole file. The image holds what each block is (its level, entry count and links), the
// bytes of the blocks above level 1 (a small part of the file) and of the blocks a change edited; the
// level-1 blocks as the file keeps them are read when a call needs them and let go when it returns: a
// large table's tree is megabytes, of which a commit changes a few blocks. The image trusts that the
// file keeps what the last commit (or the opening) left in it while the image lives.
//
// update() brings the tree to a new sequence of level-1 entries, matched against the old one by child
// block number in order: an entry whose count or key changed is rewritten in its leaf; a new entry goes
// into the leaf of the entry before it (the first leaf when none is); an entry gone leaves its leaf. A
// leaf that overflows splits into blocks linked after it (the tree's last block of a level keeps itself
// full and opens new ones, as a file that grows at its end wants); a block that empties leaves the chain
// and goes onto the free list; two neighbours that fit one block become one when either lost entries
// and one is less than half full. The same is then done one level up with the blocks of this level as the
// entries, up to the root; a root that splits gets a new root above it, linked at the head of the chain
// so that a reader that takes the chain's first block for the root still finds it. A root left with one
// child gives way to it (the child then leads the chain); an empty tree is laid out as treeFileBytes
// lays one out (no blocks).
//
// Every block of the tree, the root included, is on the file's one chain; a freed block is chained from
// the header's firstFreeBlock through its `next` and marked empty, as PagedFile keeps a data file's free
// list, and handed out again before the file grows. The header's numRecords counts the entries of every
// level.

#include "BlockStorage.h"
#include "Header.h"
#include "IndexTree.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace paradox {

class InputFile;

class TreeImage {
public:
    // `header` is the file's parsed header. A tree that cannot be walked from its root, or a free list
    // that leads into the tree or out of the file, is a FormatError naming the file; a file that cannot
    // be opened is a std::runtime_error.
    TreeImage(std::filesystem::path file, const Header& header);
    ~TreeImage();

    const std::filesystem::path& path() const { return path_; }
    const Header& header() const { return header_; }
    int levels() const { return header_.levels; }

    // The level-1 entries in key order, as readLevel1Entries gives them (a count above what a short holds
    // as 32767).
    Level1List level1() const;
    // Where the entries of `now`, which the tree was last brought to, stand in the file once the patches
    // reach it: the level-1 blocks in key order, each with its entry count, and the first keys that `now`
    // does not hold in memory (read now, while the file still holds them). A tree not holding now's
    // entries is a std::logic_error.
    Level1List::Placement level1Placement(const Level1List& now) const;

    // Brings the tree to `now` (one entry per data block, keys of the tree's key size, every child once;
    // else std::invalid_argument), of which `changed` tells which entries may differ from the tree's
    // level-1 entries (runs that do not fit the two lists: std::invalid_argument): only those are looked
    // at, and only the runs of them that changed are checked and brought in, each by itself, so that a
    // commit of a few changed blocks costs what they cost however far apart they lie. The file needing
    // more blocks than a block number can name is a std::length_error, and the image is then as it was.
    void update(const Level1List& now, Level1Change changed = {});
    // The same from whole entries, each of them checked.
    void update(const std::vector<TreeEntry>& newLevel1);

    // Nothing when nothing changed since the last commit, else one patch of the file: the header, every
    // changed block (encrypted when the header holds a key) and the file's size for its blocks.
    std::vector<FilePatch> patches() const;
    // The patches reached the disk.
    void committed();
    // Back to the file as it was at the last commit.
    void discard();

private:
    // A node's own entries, which only the blocks a change edited have: one pointer where there are none.
    class Records {
    public:
        Records() = default;
        Records(const Records& other) : bytes_(other.bytes_ ? std::make_unique<std::string>(*other.bytes_) : nullptr) {}
        Records(Records&&) noexcept = default;
        Records& operator=(const Records& other)
        {
            if (this != &other)
                bytes_ = other.bytes_ ? std::make_unique<std::string>(*other.bytes_) : nullptr;
            return *this;
        }
        Records& operator=(Records&&) noexcept = default;
        Records& operator=(std::string bytes)
        {
            str() = std::move(bytes);
            return *this;
        }
        std::string_view view() const { return bytes_ ? std::string_view(*bytes_) : std::string_view(); }
        std::string& str()
        {
            if (!bytes_)
                bytes_ = std::make_unique<std::string>();
            return *bytes_;
        }
        void reset() { bytes_.reset(); }

    private:
        std::unique_ptr<std::string> bytes_;
    };
    // One for every block of the file, so kept small: block numbers fit 16 bits (kMaxBlocks), and a
    // tree has at most a few levels.
    struct Node {
        // The entries as the block keeps them (counts clamped, last short 0); while `onDisk`, the
        // `diskEntries` in the block as the file keeps it, which are the same, until the node is edited.
        Records records;
        int diskEntries = 0;
        std::uint16_t next = 0, prev = 0;          // the chain's links; a free block's next is the next free one
        std::uint16_t diskNext = 0, diskPrev = 0;  // a tree block's links as the file keeps them
        enum class Kind : std::uint8_t { Unused, Tree, Free } kind = Kind::Unused;
        std::uint8_t level = 0;                    // 1: entries point at data blocks
        bool onDisk = false;
    };
    static_assert(sizeof(Node) <= 24);
    // Blocks a commit may add before the nodes move to a larger array: room for a few splits per level.
    static std::size_t nodesReserved(std::size_t blocks) { return blocks + blocks / 32 + 16; }
    // The entries of one level: its blocks in key order and where each block's entries start.
    struct Level {
        std::vector<int> blocks;
        std::vector<std::size_t> starts;  // one more than blocks: the last is the level's entry count
    };
    // A level's entries from..to (of the whole level) give way to `mid` (records side by side).
    struct Change {
        std::size_t from = 0, to = 0;
        std::string mid;
    };
    // The level's blocks old[first] to before old[end] gave way to `blocks`.
    struct Replaced {
        std::size_t first = 0, end = 0;
        std::vector<int> blocks;
    };

    void load();
    void rebuild(const std::vector<TreeEntry>& level1);
    std::vector<std::vector<int>> blocksByLevel() const;
    Level levelOf(std::vector<int> blocks) const;
    const char* entryAt(const Level& level, std::size_t i) const;
    // The level's entries from..to side by side.
    std::string entriesBetween(const Level& level, std::size_t from, std::size_t to) const;
    // A change of the level-1 entries, and where its new entries start among those the tree is brought to.
    struct Piece {
        Change change;
        std::size_t nowFrom = 0;
    };
    void checkChildren(const Level1List& now, const Level& old, const std::vector<Piece>& pieces);
    // A child outside a data file's blocks or `taken` already, or a count below one: std::invalid_argument.
    void checkEntry(int child, int count, const std::vector<bool>& taken) const;
    void changeLevels(std::vector<std::vector<int>> byLevel, Change change);
    Replaced updateLevel(int level, const Level& old, const Change& change);
    std::vector<int> newLevel(int level, const std::string& want);
    void fill(int number, std::string records);
    std::string entriesOver(const std::vector<int>& blocks) const;
    std::string recordsOf(const Level1List& list, std::size_t from, std::size_t to) const;
    void trim(const Level& old, Change& change) const;
    // The runs of `changed` checked against the entry counts (std::invalid_argument), or one run over all.
    std::vector<Level1Change::Run> runsOf(const Level1Change& changed, std::size_t oldCount, std::size_t newCount) const;
    // What brings the old entries of each run to now's entries of the run (the entries around the runs are
    // alike): pieces apart, in the old entries' places, split where entries stay as they were; at most
    // kMostPieces, none when nothing changes.
    std::vector<Piece> piecesOf(const Level& old, const Level1List& now, const std::vector<Level1Change::Run>& runs) const;
    // The changed spans of one run, [old from, old to, now from, now to) of the whole lists, added to
    // `spans`.
    void spansIn(const Level& old, const Level1List& now, const Level1Change::Run& run,
                 std::vector<std::array<std::size_t, 4>>& spans) const;
    static constexpr std::size_t kMostPieces = 64;
    std::string_view entriesOf(int number) const;
    // A level's entries read front to back (each `at` no earlier than the one before), a block at a time:
    // the level-1 blocks passed are not kept.
    class Reader;
    // A block's entry count, without reading it.
    std::size_t entries(int number) const
    {
        const Node& node = nodes_[static_cast<std::size_t>(number)];
        return node.onDisk ? static_cast<std::size_t>(node.diskEntries) : node.records.view().size() / static_cast<std::size_t>(recordSize_);
    }
    // The node, to be changed: kept for going back, marked for the commit and its entries its own.
    Node& edit(int number);
    int allocate(int level);
    void release(int number);
    void linkAfter(int after, int number);
    void unlink(int number);
    std::string blockBytes(int number) const;
    // A block's plain bytes as the file keeps them (zeros past a cut-off end), read when first asked for
    // and kept until the call ends (forgetReadBlocks).
    const char* diskBlock(int number) const;
    // The same for a tree block above level 1, read through the process's block cache: a change goes
    // through every upper block of the tree, on every commit, and the cache holds them between commits
    // within its bound (a large table's upper blocks are hundreds of kilobytes).
    const char* upperBlock(int number) const;
    bool isUpper(int number) const
    {
        const Node& node = nodes_[static_cast<std::size_t>(number)];
        return node.kind == Node::Kind::Tree && node.level > 1;
    }
    // The same, kept nowhere: valid until the next block read from the file.
    const char* readDiskBlock(int number) const;
    // A digest of a tree entry's key and count, never 0: what load() compares a child with its parent's
    // entry by.
    std::uint64_t entryDigest(const char* key, int count) const;
    // `blocks` blocks from `number` on, as the file keeps them, decrypted, into `out`.
    void readPlain(int number, int blocks, char* out) const;
    void forgetReadBlocks() const;
    class CallScope;
    [[noreturn]] void fail(const std::string& message) const;

    std::filesystem::path path_;
    int keyBytes_ = 0;
    int recordSize_ = 0;
    int blockSize_ = 0;
    int perBlock_ = 0;
    std::string headerBytes_;        // as on disk
    Header onDisk_;
    Header header_;                  // as the changes leave it
    mutable std::unordered_map<int, std::string> diskCopies_;  // see diskBlock()
    mutable std::unordered_map<int, std::shared_ptr<const std::string>> upperHeld_;  // see upperBlock()
    mutable std::unique_ptr<InputFile> in_;                     // open while a call reads the file
    mutable std::unique_ptr<char[]> window_;  // windowBlocks_ blocks from windowFirst_ on, as one read brought them
    mutable int windowFirst_ = 0, windowBlocks_ = 0;
    std::uint64_t diskBytes_ = 0;    // of the blocks the file holds (its last block may be cut off)
    std::vector<Node> nodes_;        // by block number; [0] unused
    std::vector<bool> children_;     // by block number: a level-1 entry points at it
    // Some entry above level 1 does not hold its child's first key and count (a file written elsewhere):
    // the next change goes through every block, as it would write them.
    bool stale_ = false;
    std::set<int> dirty_;            // blocks that may differ from the file
    // While update() runs: the nodes as they were before it changed them, to go back to on a length_error.
    std::vector<std::pair<int, Node>> undo_;
    std::vector<bool> saved_;
};

} // namespace paradox
