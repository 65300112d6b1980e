#include "IndexTree.h"

#include "Encoding.h"
#include "Encryption.h"
#include "TableImage.h"

#include <algorithm>
#include <cstring>

namespace paradox {
namespace {

using encoding::le16;

constexpr int kEntryTail = 6;
constexpr int kMaxLevels = 16;

// Block numbers and counts are shorts in the record encoding, read as unsigned (a block number may exceed
// 32,767).
void putUnsignedShort(char* p, int value)
{
    const unsigned v = static_cast<unsigned>(value) ^ 0x8000u;
    p[0] = static_cast<char>((v >> 8) & 0xFF);
    p[1] = static_cast<char>(v & 0xFF);
}

int getUnsignedShort(const char* p)
{
    return ((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1])) ^ 0x8000;
}

} // namespace

std::string treeEntryBytes(const TreeEntry& entry, int keyBytes)
{
    std::string record(static_cast<std::size_t>(keyBytes + kEntryTail), '\0');
    std::memcpy(record.data(), entry.key.data(), std::min<std::size_t>(entry.key.size(), keyBytes));
    putUnsignedShort(record.data() + keyBytes, entry.child);
    putUnsignedShort(record.data() + keyBytes + 2, clampedTreeCount(entry.count));
    putUnsignedShort(record.data() + keyBytes + 4, 0);
    return record;
}

TreeEntry treeEntryAt(const char* bytes, int keyBytes)
{
    return {std::string(bytes, keyBytes), getUnsignedShort(bytes + keyBytes), getUnsignedShort(bytes + keyBytes + 2)};
}

int clampedTreeCount(long long sum)
{
    return static_cast<int>(std::min<long long>(sum, 32767));
}

TreeFile buildIndexTree(const std::vector<TreeEntry>& level1, int keyBytes, int blockSize)
{
    TreeFile tree;
    if (level1.empty())
        return tree;
    const int entrySize = keyBytes + kEntryTail;
    const int perBlock = recordsPerBlock(blockSize, entrySize);

    // The levels bottom-up, each as the entries of its blocks; the children of a level are filled in
    // once every level's place in the file is known.
    std::vector<std::vector<TreeEntry>> levels{level1};
    while (levels.back().size() > static_cast<std::size_t>(perBlock)) {
        const auto& below = levels.back();
        std::vector<TreeEntry> upper;
        for (std::size_t first = 0; first < below.size(); first += perBlock) {
            TreeEntry e;
            e.key = below[first].key;
            for (std::size_t i = first; i < std::min(below.size(), first + perBlock); ++i)
                e.count += below[i].count;
            upper.push_back(std::move(e));
        }
        levels.push_back(std::move(upper));
    }
    tree.levels = static_cast<int>(levels.size());

    // As the engine lays an index out: every block, the root included, on the file's one chain. The root
    // is block 1 and leads the chain, each level follows the one above it in key order, the level-1
    // blocks come last; a reader that follows the chain (pxlib does) meets the root first.
    std::vector<int> firstNumber(levels.size());
    int nextBlock = 1;
    for (std::size_t l = levels.size(); l-- > 0;) {
        firstNumber[l] = nextBlock;
        nextBlock += static_cast<int>((levels[l].size() + perBlock - 1) / perBlock);
    }
    tree.fileBlocks = nextBlock - 1;
    if (tree.fileBlocks > kMaxBlocks)
        throw std::invalid_argument("the index needs more blocks than an index file can hold");
    tree.rootBlock = 1;

    for (std::size_t l = levels.size(); l-- > 0;) {
        const auto& level = levels[l];
        tree.entries += static_cast<std::uint32_t>(level.size());
        std::vector<std::string> records;
        records.reserve(level.size());
        for (std::size_t i = 0; i < level.size(); ++i) {
            TreeEntry e = level[i];
            if (l > 0)
                e.child = firstNumber[l - 1] + static_cast<int>(i);
            records.push_back(treeEntryBytes(e, keyBytes));
        }
        tree.blocks += packDataBlocks(static_cast<int>(records.size()), entrySize, blockSize,
                                      [&](int i) { return records[i].data(); });
    }
    for (int b = 0; b < tree.fileBlocks; ++b) {
        char* block = tree.blocks.data() + static_cast<std::size_t>(b) * blockSize;
        encoding::putLe16(block, b + 1 < tree.fileBlocks ? b + 2 : 0);
        encoding::putLe16(block + 2, b);
    }
    return tree;
}

std::vector<TreeEntry> level1Entries(const std::string& packedBlocks, int blockSize, int recordSize, int keyBytes,
                                     int firstNumber)
{
    std::vector<TreeEntry> entries;
    const std::size_t blocks = packedBlocks.size() / blockSize;
    entries.reserve(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const char* block = packedBlocks.data() + b * blockSize;
        TreeEntry e;
        e.key.assign(block + kBlockHeaderSize, keyBytes);
        e.child = firstNumber + static_cast<int>(b);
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

std::vector<TreeEntry> readLevel1Entries(InputFile& file, const Header& header, const std::string& what)
{
    const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
    const int keyBytes = header.recordSize - kEntryTail;
    if (keyBytes <= 0)
        fail("index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    std::vector<TreeEntry> entries;
    if (header.numRecords == 0)
        return entries;
    if (header.rootBlock == 0 || header.levels < 1 || header.levels > kMaxLevels)
        fail("the index counts " + std::to_string(header.numRecords) + " entries but has no root (root block " +
             std::to_string(header.rootBlock) + ", " + std::to_string(header.levels) + " levels)");
    const std::uint64_t dataBytes = file.size() - std::min<std::uint64_t>(file.size(), header.headerSize);
    const auto blocksInFile = static_cast<int>((dataBytes + header.blockSize - 1) / header.blockSize);
    std::vector<bool> seen(blocksInFile + 1, false);
    std::string blockBytes(header.blockSize, '\0');

    // Depth-first from the root, so that the level-1 entries come in key order whatever the chain's order.
    std::function<void(int, int)> visit = [&](int number, int level) {
        if (number < 1 || number > blocksInFile)
            fail("index block " + std::to_string(number) + " lies outside the file");
        if (seen[number])
            fail("index block " + std::to_string(number) + " is reached twice");
        seen[number] = true;
        const std::uint64_t at = header.headerSize + static_cast<std::uint64_t>(number - 1) * header.blockSize;
        const std::size_t got = file.readAt(at, blockBytes.size(), blockBytes.data());
        std::memset(blockBytes.data() + got, 0, blockBytes.size() - got);
        if (header.encryptionKey != 0)
            decryptBlock(blockBytes.data(), blockBytes.size(), header.encryptionKey, number);
        const int addDataSize = static_cast<std::int16_t>(le16(blockBytes.data() + 4));
        if (addDataSize < 0 || addDataSize % header.recordSize != 0)
            fail("index block " + std::to_string(number) + " has an impossible fill of " + std::to_string(addDataSize));
        const int count = addDataSize / header.recordSize + 1;
        if (count > recordsPerBlock(header.blockSize, header.recordSize) ||
            static_cast<std::size_t>(kBlockHeaderSize + count * header.recordSize) > got)
            fail("index block " + std::to_string(number) + " is cut off or overfull");
        const std::string block = blockBytes.substr(0, kBlockHeaderSize + count * header.recordSize);
        for (int i = 0; i < count; ++i) {
            const char* entry = block.data() + kBlockHeaderSize + i * header.recordSize;
            TreeEntry e = treeEntryAt(entry, keyBytes);
            if (level > 1)
                visit(e.child, level - 1);
            else
                entries.push_back(std::move(e));
        }
    };
    visit(header.rootBlock, header.levels);
    return entries;
}

void checkIndexTree(InputFile& file, const Header& header, const std::vector<ChainBlock>& data, const std::string& what)
{
    const auto fail = [&](const std::string& message) { throw FormatError(what + ": " + message); };
    if (header.recordSize - kEntryTail <= 0)
        fail("index records of " + std::to_string(header.recordSize) + " bytes hold no key");
    if (data.empty()) {
        if (header.rootBlock != 0 && header.levels != 0 && header.numRecords != 0)
            fail("the index has entries but the data file has no records");
        return;
    }
    if (header.rootBlock == 0 || header.levels < 1 || header.levels > kMaxLevels)
        fail("the index has no root (root block " + std::to_string(header.rootBlock) + ", " +
             std::to_string(header.levels) + " levels) but the data file has records");
    const std::vector<TreeEntry> entries = readLevel1Entries(file, header, what);
    if (entries.size() > data.size())
        fail("the index lists more data blocks than the data file has");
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
