#pragma once
// A tree file (.px, .Ynn/.YGn) held as its blocks in memory and changed in place, so that a commit writes
// the tree blocks a change touched and not the whole file. The file is small (one level-1 entry per data
// block) and is read whole when opened.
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

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace paradox {

class TreeImage {
public:
    // `header` is the file's parsed header. A tree that cannot be walked from its root, or a free list
    // that leads into the tree or out of the file, is a FormatError naming the file; a file that cannot
    // be opened is a std::runtime_error.
    TreeImage(std::filesystem::path file, const Header& header);

    const std::filesystem::path& path() const { return path_; }
    const Header& header() const { return header_; }
    int levels() const { return header_.levels; }

    // The level-1 entries in key order, as readLevel1Entries gives them.
    const std::vector<TreeEntry>& level1() const { return level1_; }

    // Brings the tree to `newLevel1` (one entry per data block, keys of the tree's key size, every child
    // once; else std::invalid_argument). The file needing more blocks than a block number can name is a
    // std::length_error, and the image is then as it was.
    void update(const std::vector<TreeEntry>& newLevel1);

    // Nothing when nothing changed since the last commit, else one patch of the file: the header, every
    // changed block (encrypted when the header holds a key) and the file's size for its blocks.
    std::vector<FilePatch> patches() const;
    // The patches reached the disk.
    void committed();
    // Back to the file as it was at the last commit.
    void discard();

private:
    struct Node {
        enum class Kind { Unused, Tree, Free } kind = Kind::Unused;
        int level = 0;                  // 1: entries point at data blocks
        std::vector<TreeEntry> entries;
        int next = 0, prev = 0;         // the chain's links; a free block's next is the next free one
    };

    void load();
    void rebuild(const std::vector<TreeEntry>& level1);
    std::vector<std::vector<int>> blocksByLevel() const;
    // Fits `want` into the level's blocks `old` (in key order); returns the level's blocks afterwards.
    std::vector<int> updateLevel(int level, const std::vector<int>& old, const std::vector<TreeEntry>& want);
    std::vector<TreeEntry> entriesOver(const std::vector<int>& blocks) const;
    int allocate(int level);
    void release(int number);
    void linkAfter(int after, int number);
    void unlink(int number);
    void touch(int number) { dirty_.insert(number); }
    std::string blockBytes(int number) const;
    [[noreturn]] void fail(const std::string& message) const;

    std::filesystem::path path_;
    int keyBytes_ = 0;
    int perBlock_ = 0;
    std::string headerBytes_;        // as on disk
    Header onDisk_;
    Header header_;                  // as the changes leave it
    std::vector<std::string> disk_;  // plain bytes of blocks 1.. as on disk
    std::vector<Node> nodes_;        // by block number; [0] unused
    std::vector<TreeEntry> level1_;
    std::set<int> dirty_;            // blocks that may differ from disk_
};

} // namespace paradox
