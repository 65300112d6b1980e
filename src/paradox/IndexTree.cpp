/*
 * Writes, reads and checks an index's tree file. Its level-1 entries each name a data block with
 * that block's first key and record count, and each level above groups up to one block's worth of
 * the entries below. buildIndexTree() stacks levels until one fits a single block, numbers the
 * blocks from the root down, then packs and chains them; treeFileBytes() adds encryption and the
 * header. walkIndexTree() descends from the root depth-first, rejecting loops, stray block numbers
 * and impossible fills. walkLevel1() feeds it a file's blocks, and readLevel1List(),
 * readLevel1Pages() and checkIndexTree() are built on it.
 */
#include "IndexTree.h"

#include "BlockReader.h"

#include "Encoding.h"
#include "Encryption.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace paradox {
namespace {

using encoding::le16;

// The bytes after an entry's key: the child block, the record count, and a third short always
// written as zero.
constexpr int kEntryTail = 6;
// The deepest tree walkIndexTree() accepts, which also bounds how deep its recursion goes.
constexpr int kMaxLevels = 16;

// Block numbers and counts are shorts in the record encoding, read as unsigned (a block number may exceed
// 32,767).
void putUnsignedShort(char* p, int value)
{
    // Example: 40000 (0x9C40) is written as the bytes 0x1C 0x40, and 0 as 0x80 0x00.
    const unsigned v = static_cast<unsigned>(value) ^ 0x8000u;
    p[0] = static_cast<char>((v >> 8) & 0xFF);
    p[1] = static_cast<char>(v & 0xFF);
}

int getUnsignedShort(const char* p)
{
    return treeEntryShort(p);
}

} // namespace

std::string treeEntryBytes(const TreeEntry& entry, int keyBytes)
{
    // The key is zero-padded or cut to exactly keyBytes, so that putTreeEntry() copies no more
    // than the buffer holds.
    std::string key = entry.key;
    key.resize(static_cast<std::size_t>(keyBytes), '\0');
    std::string record(static_cast<std::size_t>(keyBytes + kEntryTail), '\0');
    putTreeEntry(record.data(), key.data(), entry.child, entry.count, keyBytes);
    return record;
}

TreeEntry treeEntryAt(const char* bytes, int keyBytes)
{
    return {std::string(bytes, keyBytes), getUnsignedShort(bytes + keyBytes), getUnsignedShort(bytes + keyBytes + 2)};
}

void putTreeEntry(char* out, const char* key, int child, int count, int keyBytes)
{
    std::memcpy(out, key, static_cast<std::size_t>(keyBytes));
    putUnsignedShort(out + keyBytes, child);
    putUnsignedShort(out + keyBytes + 2, clampedTreeCount(count));
    putUnsignedShort(out + keyBytes + 4, 0);
}

bool treeEntryAsWritten(const char* entry, int keyBytes)
{
    const int count = treeEntryCount(entry, keyBytes);
    // True only when the count is within clampedTreeCount()'s range and the third short is zero,
    // which is what putTreeEntry() writes.
    return count == clampedTreeCount(count) && getUnsignedShort(entry + keyBytes + 4) == 0;
}

Level1List level1List(const std::vector<TreeEntry>& entries, int keyBytes)
{
    Level1List list(keyBytes);
    list.reserve(entries.size());
    for (const TreeEntry& e : entries) {
        if (e.key.size() != static_cast<std::size_t>(keyBytes))
            throw std::invalid_argument("a tree entry's key of " + std::to_string(e.key.size()) +
                                        " bytes where the index keeps " + std::to_string(keyBytes));
        // Child and count end up as 16-bit values in Level1List::Block, so anything outside
        // 0..0xFFFF is refused rather than cut short.
        if (e.child < 0 || e.child > 0xFFFF || e.count < 0 || e.count > 0xFFFF)
            throw std::invalid_argument("a tree entry for block " + std::to_string(e.child) + " counting " +
                                        std::to_string(e.count) + " records, which no index can hold");
        list.push_back({static_cast<std::uint16_t>(e.child), static_cast<std::uint16_t>(e.count)}, e.key.data());
    }
    return list;
}

int clampedTreeCount(long long sum)
{
    // Only the upper bound is applied; a negative sum passes unchanged.
    return static_cast<int>(std::min<long long>(sum, 32767));
}

TreeFile buildIndexTree(const std::vector<TreeEntry>& level1, int keyBytes, int blockSize)
{
    TreeFile tree;
    // With no entries, the result has no blocks, zero levels and root 0.
    if (level1.empty())
        return tree;
    const int entrySize = keyBytes + kEntryTail;
    const int perBlock = recordsPerBlock(blockSize, entrySize);

    // The levels bottom-up, each as the entries of its blocks; the children of a level are filled in
    // once every level's place in the file is known.
    std::vector<std::vector<TreeEntry>> upper;  // the levels above the first
    const auto levelAt = [&](std::size_t l) -> const std::vector<TreeEntry>& { return l == 0 ? level1 : upper[l - 1]; };
    // Example: 100 entries a block and 25,000 level-1 entries give 250 level-2 entries, then 3
    // level-3 entries, which fit one block, so the tree has 3 levels. Each upper entry takes its
    // group's first key and the sum of its counts; its child is filled in later.
    while (levelAt(upper.size()).size() > static_cast<std::size_t>(perBlock)) {
        const auto& below = levelAt(upper.size());
        std::vector<TreeEntry> above;
        for (std::size_t first = 0; first < below.size(); first += perBlock) {
            TreeEntry e;
            e.key = below[first].key;
            for (std::size_t i = first; i < std::min(below.size(), first + perBlock); ++i)
                e.count += below[i].count;
            above.push_back(std::move(e));
        }
        upper.push_back(std::move(above));
    }
    const std::size_t levels = upper.size() + 1;
    tree.levels = static_cast<int>(levels);

    // As the engine lays an index out: every block, the root included, on the file's one chain. The root
    // is block 1 and leads the chain, each level follows the one above it in key order, the level-1
    // blocks come last; a reader that follows the chain (pxlib does) meets the root first.
    std::vector<int> firstNumber(levels);
    int nextBlock = 1;
    // Numbering from the top level down, the example gives the root block 1, level 2 blocks 2 to
    // 4, and level 1 blocks 5 to 254, so fileBlocks is 254.
    for (std::size_t l = levels; l-- > 0;) {
        firstNumber[l] = nextBlock;
        nextBlock += static_cast<int>((levelAt(l).size() + perBlock - 1) / perBlock);
    }
    tree.fileBlocks = nextBlock - 1;
    if (tree.fileBlocks > kMaxBlocks)
        throw std::invalid_argument("the index needs more blocks than an index file can hold");
    // The loop above stops only once the top level fits one block, so the root is a single block,
    // numbered first.
    tree.rootBlock = 1;

    // Each level's entries side by side, as its blocks take them (a key shorter than the tree's is padded
    // with zeros).
    const auto width = static_cast<std::size_t>(entrySize);
    std::string records;
    std::string padded(static_cast<std::size_t>(keyBytes), '\0');
    for (std::size_t l = levels; l-- > 0;) {
        const auto& level = levelAt(l);
        // entries counts the entries of every level, not only level 1; treeFileBytes() stores this
        // total as the header's record count.
        tree.entries += static_cast<std::uint32_t>(level.size());
        records.assign(level.size() * width, '\0');
        for (std::size_t i = 0; i < level.size(); ++i) {
            const TreeEntry& e = level[i];
            const char* key = e.key.data();
            if (e.key.size() < padded.size()) {
                std::fill(padded.begin(), padded.end(), '\0');
                std::copy(e.key.begin(), e.key.end(), padded.begin());
                key = padded.data();
            }
            // Entry i of an upper level points at block i of the level below, counted from that
            // level's first number. A level-1 entry keeps the data block it was given.
            const int child = l > 0 ? firstNumber[l - 1] + static_cast<int>(i) : e.child;
            putTreeEntry(records.data() + i * width, key, child, e.count, keyBytes);
        }
        tree.blocks += packDataBlocks(static_cast<int>(level.size()), entrySize, blockSize,
                                      [&](int i) { return records.data() + static_cast<std::size_t>(i) * width; });
    }
    // Block b + 1's first short is the next block's number (0 on the last block) and its second is
    // the previous block's number (0 on the root).
    for (int b = 0; b < tree.fileBlocks; ++b) {
        char* block = tree.blocks.data() + static_cast<std::size_t>(b) * blockSize;
        encoding::putLe16(block, b + 1 < tree.fileBlocks ? b + 2 : 0);
        encoding::putLe16(block + 2, b);
    }
    return tree;
}

std::vector<TreeEntry> level1Entries(std::string_view packedBlocks, int blockSize, int recordSize, int keyBytes,
                                     int firstNumber)
{
    std::vector<TreeEntry> entries;
    // A trailing partial block is ignored.
    const std::size_t blocks = packedBlocks.size() / blockSize;
    entries.reserve(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const char* block = packedBlocks.data() + b * blockSize;
        TreeEntry e;
        e.key.assign(block + kBlockHeaderSize, keyBytes);
        e.child = firstNumber + static_cast<int>(b);
        // The signed fill at offset 4 counts the bytes past a block's first record: a fill of 60
        // with 20-byte records means 4 records.
        e.count = static_cast<std::int16_t>(le16(block + 4)) / recordSize + 1;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string treeFileBytes(FileType type, const std::vector<FieldDef>& keyFields, const std::vector<TreeEntry>& level1,
                          int version, int blockSize, int sortOrderCode, const std::string& tableName,
                          std::uint32_t encryptionKey)
{
    int keyBytes = 0;
    for (const auto& f : keyFields)
        keyBytes += f.storageSize();
    TreeFile tree = buildIndexTree(level1, keyBytes, blockSize);
    // Each block is encrypted with its 1-based number, the same number walkLevel1() decrypts it
    // with.
    if (encryptionKey != 0)
        for (int b = 0; b < tree.fileBlocks; ++b)
            encryptBlock(tree.blocks.data() + static_cast<std::size_t>(b) * blockSize, blockSize, encryptionKey, b + 1);
    Header h;
    h.fileType = type;
    h.version = version;
    h.recordSize = keyBytes + kEntryTail;
    h.headerSize = 0;
    h.blockSize = blockSize;
    h.numRecords = tree.entries;
    setPackedBlocks(h, tree.fileBlocks);
    h.rootBlock = tree.rootBlock;
    h.levels = tree.levels;
    h.fields = keyFields;
    h.sortOrderCode = sortOrderCode;
    h.tableName = tableName;
    h.autoIncrement = 1;
    h.encryptionKey = encryptionKey;
    return buildHeader(h) + tree.blocks;
}

void walkIndexTree(const Header& header, int blocksInFile, const TreeBlockReader& read, const TreeBlockVisitor& visit,
                   const std::string& what)
{
    const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
    // An index that counts no entries is walked as empty, whatever its root and levels say.
    if (header.numRecords == 0)
        return;
    if (header.rootBlock == 0 || header.levels < 1 || header.levels > kMaxLevels)
        fail("the index counts " + std::to_string(header.numRecords) + " entries but has no root (root block " +
             std::to_string(header.rootBlock) + ", " + std::to_string(header.levels) + " levels)");
    // seen is indexed by 1-based block number. Without it, a block pointing back at an ancestor
    // would make the walk recurse until it hit the level limit, and a shared child would be
    // visited twice.
    std::vector<bool> seen(static_cast<std::size_t>(blocksInFile) + 1, false);
    const int keyBytes = header.recordSize - kEntryTail;

    // Depth-first from the root, so that the level-1 entries come in key order whatever the chain's order.
    std::function<void(int, int)> walk = [&](int number, int level) {
        if (number < 1 || number > blocksInFile)
            fail("index block " + std::to_string(number) + " lies outside the file");
        if (seen[static_cast<std::size_t>(number)])
            fail("index block " + std::to_string(number) + " is reached twice");
        seen[static_cast<std::size_t>(number)] = true;
        const std::string_view block = read(number, level);
        const int addDataSize = static_cast<std::int16_t>(le16(block.data() + 4));
        // The fill must be a non-negative multiple of the record size. count adds one, so every
        // block that passes holds at least one entry.
        if (addDataSize < 0 || addDataSize % header.recordSize != 0)
            fail("index block " + std::to_string(number) + " has an impossible fill of " + std::to_string(addDataSize));
        const int count = addDataSize / header.recordSize + 1;
        // The count is checked against a block's capacity and against the bytes actually read, so
        // the visitor never reads past the block.
        if (count > recordsPerBlock(header.blockSize, header.recordSize) ||
            static_cast<std::size_t>(kBlockHeaderSize + count * header.recordSize) > block.size())
            fail("index block " + std::to_string(number) + " is cut off or overfull");
        const char* entries = block.data() + kBlockHeaderSize;
        visit(number, level, entries, count);
        // Only blocks above level 1 hold child numbers. The level drops by one each step, so the
        // recursion ends at level 1 whatever the children say.
        if (level > 1)
            for (int i = 0; i < count; ++i)
                walk(treeEntryChild(entries + i * header.recordSize, keyBytes), level - 1);
    };
    walk(header.rootBlock, header.levels);
}

std::vector<TreeEntry> readLevel1Entries(InputFile& file, const Header& header, const std::string& what)
{
    return readLevel1List(file, header, what).entries();
}

namespace {

// Walks the tree of `file` and gives each level-1 block's entries to `level1`.
void walkLevel1(InputFile& file, const Header& header, const std::string& what,
                const std::function<void(int number, const char* entries, int count)>& level1)
{
    // The file's size less its header, never below zero. It is rounded up so that a partial last
    // block can still be named, and walkIndexTree() then rejects it as cut off.
    const std::uint64_t dataBytes = file.size() - std::min<std::uint64_t>(file.size(), header.headerSize);
    const auto blocksInFile = static_cast<int>((dataBytes + header.blockSize - 1) / header.blockSize);
    // One buffer a level above the first: a block's entries are still needed while the blocks below it are
    // read. Level-1 blocks, looked at one at a time, are read ahead into a window while they follow one
    // another in the file, as a tree written in one go lays them out; one elsewhere is read alone. (A large
    // table's tree has thousands of them, and a read each is what opening it cost.)
    std::vector<std::string> buffers(static_cast<std::size_t>(std::max(header.levels, 0)) + 1);
    BlockWindow window;
    const auto readLevel1 = [&](int number) {
        const auto [plain, got] = window.block(file, header, blocksInFile, number);
        return std::string_view(plain, got);
    };
    const auto read = [&](int number, int level) {
        if (level == 1)
            return readLevel1(number);
        std::string& bytes = buffers[static_cast<std::size_t>(level)];
        bytes.assign(static_cast<std::size_t>(header.blockSize), '\0');
        // Block n starts (n - 1) blocks after the header and is decrypted with n. A short read
        // gives a shorter view, which the walk reports as cut off.
        const std::uint64_t at = header.headerSize + static_cast<std::uint64_t>(number - 1) * header.blockSize;
        const std::size_t got = file.readAt(at, bytes.size(), bytes.data());
        if (header.encryptionKey != 0)
            decryptBlock(bytes.data(), bytes.size(), header.encryptionKey, number);
        return std::string_view(bytes.data(), got);
    };
    walkIndexTree(header, blocksInFile, read,
                  [&](int number, int level, const char* records, int count) {
                      if (level == 1)
                          level1(number, records, count);
                  },
                  what);
}

int keyBytesOf(const Header& header, const std::string& what)
{
    const int keyBytes = header.recordSize - kEntryTail;
    // Records of 6 bytes or fewer would leave the key a zero or negative width.
    if (keyBytes <= 0)
        throw FormatError(what + ": index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    return keyBytes;
}

Level1List::Block blockOf(const char* entry, int keyBytes)
{
    // Both values are cut to 16 bits, as Level1List::Block holds them.
    return {static_cast<std::uint16_t>(treeEntryChild(entry, keyBytes)), static_cast<std::uint16_t>(treeEntryCount(entry, keyBytes))};
}

} // namespace

Level1List readLevel1List(InputFile& file, const Header& header, const std::string& what)
{
    const int keyBytes = keyBytesOf(header, what);
    Level1List list(keyBytes);
    // The entries are collected in walk order, which is key order across all level-1 blocks.
    walkLevel1(file, header, what, [&](int, const char* records, int count) {
        for (int i = 0; i < count; ++i) {
            const char* entry = records + i * header.recordSize;
            list.push_back(blockOf(entry, keyBytes), entry);
        }
    });
    return list;
}

Level1List readLevel1Pages(InputFile& file, const Header& header, const std::string& what, Level1List::PageReader read)
{
    const int keyBytes = keyBytesOf(header, what);
    Level1List list(keyBytes);
    list.setPageReader(std::move(read), what);
    // The header counts the entries of every level, the file's size its blocks: room for no fewer.
    const std::uint64_t dataBytes = file.size() - std::min<std::uint64_t>(file.size(), header.headerSize);
    // The file's block count plus one; the pages are the level-1 tree blocks, so there are never
    // more of them.
    list.reservePages(static_cast<std::size_t>(dataBytes / static_cast<std::uint64_t>(header.blockSize) + 1));
    // The entries are looked at here, while they are read: the list keeps them in the file.
    std::vector<bool> seen(static_cast<std::size_t>(kMaxBlocks) + 1, false);
    std::vector<Level1List::Block> blocks;
    walkLevel1(file, header, what, [&](int number, const char* records, int count) {
        blocks.clear();
        for (int i = 0; i < count; ++i) {
            const Level1List::Block b = blockOf(records + i * header.recordSize, keyBytes);
            if (b.number < 1 || b.number > kMaxBlocks || seen[b.number])
                throw FormatError(what + ": the index names block " + std::to_string(b.number) +
                                  (b.number >= 1 && b.number <= kMaxBlocks ? " twice" : ", which no file has"));
            // b.count comes from a 16-bit value, so this catches a count of 0.
            if (b.count < 1)
                throw FormatError(what + ": the index counts no record in block " + std::to_string(b.number));
            seen[b.number] = true;
            blocks.push_back(b);
        }
        // Each level-1 tree block becomes one page: its number, entry count, the first entry's key
        // and the per-entry Blocks. Only that first key is copied; the others stay in the file.
        list.pushPage({number, static_cast<std::size_t>(count), std::string(records, static_cast<std::size_t>(keyBytes))},
                      blocks.data());
    });
    return list;
}

Level1List::PageReader treeBlockReader(std::filesystem::path file, const Header& header, DiskReadGuard guard)
{
    struct Reader {
        std::filesystem::path file;
        Header header;
        DiskReadGuard guard;
        std::unique_ptr<BlockReader> blocks;
    };
    // The Reader sits behind a shared_ptr, so every copy of the returned callable shares one
    // BlockReader. It is opened on the first call, not when the callable is made, and the guard is
    // attached then.
    return [reader = std::make_shared<Reader>(Reader{std::move(file), header, std::move(guard), nullptr})](int number) {
        if (!reader->blocks) {
            reader->blocks = std::make_unique<BlockReader>(reader->file, reader->header);
            reader->blocks->setDiskReadGuard(reader->guard);
        }
        return reader->blocks->block(number).bytes;
    };
}

void checkIndexTree(InputFile& file, const Header& header, const std::vector<ChainBlock>& data, const std::string& what)
{
    const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
    if (header.recordSize - kEntryTail <= 0)
        fail("index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    // With no data, the check fails only when the root, the levels and the entry count are all
    // nonzero; any one of them at zero passes.
    if (data.empty()) {
        if (header.rootBlock != 0 && header.levels != 0 && header.numRecords != 0)
            fail("the index has entries but the data file has no records");
        return;
    }
    if (header.rootBlock == 0 || header.levels < 1 || header.levels > kMaxLevels)
        fail("the index has no root (root block " + std::to_string(header.rootBlock) + ", " +
             std::to_string(header.levels) + " levels) but the data file has records");
    const std::vector<TreeEntry> entries = readLevel1Entries(file, header, what);
    // Too many entries fails before the loop, which keeps data[i] in range; too few fails after
    // it, so a mismatch in an earlier entry is reported first.
    if (entries.size() > data.size())
        fail("the index lists more data blocks than the data file has");
    // Each level-1 entry must match the data chain's block at the same position: same block
    // number, the same first key bytes, and the same record count.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TreeEntry& entry = entries[i];
        const ChainBlock& expected = data[i];
        if (entry.child != expected.number)
            fail("index entry " + std::to_string(i + 1) + " points at block " + std::to_string(entry.child) +
                 " where the data has block " + std::to_string(expected.number));
        if (entry.key != expected.firstKey)
            fail("index entry for block " + std::to_string(entry.child) + " does not hold the block's first key");
        if (entry.count != expected.count)
            fail("index entry for block " + std::to_string(entry.child) + " counts " + std::to_string(entry.count) +
                 " records where the block holds " + std::to_string(expected.count));
    }
    if (entries.size() != data.size())
        fail("the index lists " + std::to_string(entries.size()) + " data blocks but the data file has " +
             std::to_string(data.size()));
}

} // namespace paradox
