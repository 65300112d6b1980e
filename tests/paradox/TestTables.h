#pragma once
// Tables made in code for the format tests: the change-row layout, the contact layout, and file helpers.

#include "paradox/TableImage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace paradox::test {

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// The folder holding the engine-written samples copied into the tests (AREACODE, CUSTOMER, HERCULES).
std::filesystem::path sampleDir();
// The shared fixtures folder; may be absent.
std::filesystem::path fixturesDir();

// merge.db: DateGMT D, Time T, Who A3 (the key), FieldName A20, To A255, DB A8, Memo M40, Source S,
// Recno A22, Database S, Action S.
TableSchema changeRowSchema();
// `count` change rows with distinct keys in scrambled order; memos of every kind: NULL, in the leader,
// shared blocks and blocks of their own (every 97th row, over 2 KiB).
std::vector<Row> changeRows(const TableSchema& schema, int count);

// contact.db: 200 fields (the named ones and further plain ones), keyed on Recno A21, with a memo and
// the LastFirst index.
TableSchema contactSchema();

// Whether two images hold the same rows in the same order: record bytes and blob texts alike.
bool sameRows(const TableImage& a, const TableImage& b);

// Little-endian reads for checks of the bytes on disk.
int u16(const std::string& bytes, std::size_t at);
std::uint32_t u32(const std::string& bytes, std::size_t at);

// The blocks of a data or tree file in chain order, read straight from the bytes (each block's back link
// is checked on the way).
struct RawBlock {
    int number;
    std::vector<std::string> records;
};
std::vector<RawBlock> rawChain(const std::string& file);
// A short of an index entry (block number, count, hint): big-endian with the top bit flipped.
int indexShort(const std::string& entry, std::size_t at);
// The level-1 entries of a tree file, found by walking down from its root.
std::vector<std::string> treeLeaves(const std::string& file);
// Checks that a tree file keeps every one of its blocks, the root included, on its one chain and counts
// every entry of the chain in its header, as the engine lays an index out; blocks given up are on the
// header's free list instead.
void expectEveryTreeBlockOnTheChain(const std::string& file, const std::string& what);

} // namespace paradox::test
