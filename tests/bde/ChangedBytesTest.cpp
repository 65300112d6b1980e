#include "FaultyFileOps.h"
#include "TempDir.h"

#include "bde/BlockJournal.h"
#include "bde/ChangedBytes.h"
#include "bde/FileOps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using paradox::FilePatch;
using paradox::FileWrite;

namespace {

std::string noise(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::shared_ptr<const std::string> blockOf(std::string bytes)
{
    return std::make_shared<const std::string>(std::move(bytes));
}

// `file` with `bytes` laid over it at `offset`.
void lay(std::string& file, std::uint64_t offset, const std::string& bytes)
{
    file.resize(std::max<std::size_t>(file.size(), offset + bytes.size()), '\0');
    file.replace(offset, bytes.size(), bytes);
}

std::string applied(std::string file, const std::vector<FileWrite>& writes)
{
    for (const FileWrite& w : writes)
        lay(file, w.offset, w.joined());
    return file;
}

std::string joined(const bde::WriteRun& run)
{
    std::string bytes;
    for (const std::string_view piece : run.pieces)
        bytes += piece;
    return bytes;
}

std::string applied(std::string file, const std::vector<bde::WriteRun>& runs)
{
    for (const bde::WriteRun& run : runs)
        lay(file, run.offset, joined(run));
    return file;
}

bde::ChangedWrites trimmedAgainst(const std::string& file, const std::vector<FileWrite>& writes)
{
    return bde::changedBytesOf(writes, file.size(), [&file](std::uint64_t offset, std::size_t length, char* out) {
        ASSERT_LE(offset + length, file.size());
        file.copy(out, length, offset);
    });
}

template <typename Write>
std::size_t bytesIn(const std::vector<Write>& writes)
{
    std::size_t n = 0;
    for (const Write& w : writes)
        n += w.size();
    return n;
}

} // namespace

// Whatever the writes, the trimmed ones leave the file as the whole ones would, and the old bytes they
// keep are the file's own under them.
TEST(ChangedBytes, TrimmedWritesLeaveTheFileAsTheWholeOnesWould)
{
    constexpr std::size_t kBlock = 4096;
    const std::string file = noise(40 * kBlock + 1000, 1);  // the last block cut short by the file's end
    std::mt19937 random(2);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<FileWrite> writes;
        if (round % 3 == 0)
            writes.push_back({0, file.substr(0, 100) + "x" + file.substr(101, 2047), {}});  // a header, one byte changed
        for (std::uint64_t number = 1 + random() % 4; number < 44; number += 1 + random() % 6) {
            const std::uint64_t offset = number * kBlock;
            FileWrite& run = writes.emplace_back(FileWrite{offset, {}, {}});
            for (int n = 0; n < 1 + static_cast<int>(random() % 3) && number < 44; ++n, ++number) {
                const std::uint64_t at = number * kBlock;
                std::string block = at < file.size() ? file.substr(at, kBlock) : std::string();
                block.resize(kBlock, '\0');
                switch (random() % 4) {
                case 0: break;  // written unchanged
                case 1: block.replace(random() % 4000, 20, noise(20, round)); break;  // a field
                case 2: block.replace(100, 60, noise(60, round)), block.replace(300, 5, "abcde"); break;  // two, close
                default: block = noise(kBlock, static_cast<unsigned>(round * 50 + n)); break;  // a new block
                }
                if (at < file.size() && at + kBlock > file.size() && round % 2 == 0)
                    block[file.size() - 1 - at] ^= 1;  // the file's last byte, in a granule cut short
                run.blocks.push_back(blockOf(std::move(block)));
            }
        }
        const bde::ChangedWrites trimmed = trimmedAgainst(file, writes);
        ASSERT_EQ(trimmed.oldBytes.size(), trimmed.runs.size());
        EXPECT_EQ(applied(file, trimmed.runs), applied(file, writes));
        for (std::size_t i = 0; i < trimmed.runs.size(); ++i) {
            if (!trimmed.oldBytes[i].empty()) {
                EXPECT_EQ(trimmed.oldBytes[i], file.substr(trimmed.runs[i].offset, trimmed.runs[i].size()));
            }
        }
        EXPECT_LE(bytesIn(trimmed.runs), bytesIn(writes));
    }
}

TEST(ChangedBytes, AFewChangedBytesAreWrittenAloneAndAMostlyChangedBlockAsItCame)
{
    const std::string file = noise(4 * 2048, 3);
    const auto blockAt = [&file](int number) { return file.substr(static_cast<std::size_t>(number) * 2048, 2048); };

    std::string field = blockAt(1);
    field.replace(700, 10, "0123456789");
    std::string twoFar = blockAt(2);
    twoFar[10] = '!';
    twoFar[1500] = '!';
    const auto rewritten = blockOf(noise(2048, 4));
    const auto pastTheEnd = blockOf(noise(2048, 5));
    const std::vector<FileWrite> writes{{2048, {}, {blockOf(field), blockOf(twoFar), rewritten}},
                                        {4 * 2048, {}, {pastTheEnd}},
                                        {0, blockAt(0), {}}};  // unchanged
    const bde::ChangedWrites trimmed = trimmedAgainst(file, writes);

    ASSERT_EQ(trimmed.runs.size(), 4u);
    // The field: its granules alone, with the bytes it overwrites.
    EXPECT_LE(trimmed.runs[0].offset, 2048u + 700);
    EXPECT_GE(trimmed.runs[0].offset + trimmed.runs[0].size(), 2048u + 710);
    EXPECT_LE(trimmed.runs[0].size(), 64u);
    EXPECT_EQ(trimmed.oldBytes[0], file.substr(trimmed.runs[0].offset, trimmed.runs[0].size()));
    // Two bytes far apart: two writes.
    EXPECT_LE(trimmed.runs[1].offset + trimmed.runs[1].size(), 2 * 2048u + 64);
    EXPECT_GE(trimmed.runs[2].offset, 2 * 2048u + 1400);
    // The rewritten block and the one past the file's end go out as they came, end to end, with no
    // copy and no old bytes kept.
    ASSERT_EQ(trimmed.runs[3].pieces.size(), 2u);
    EXPECT_EQ(trimmed.runs[3].offset, 3 * 2048u);
    EXPECT_EQ(trimmed.runs[3].pieces[0].data(), rewritten->data());
    EXPECT_EQ(trimmed.runs[3].pieces[0].size(), rewritten->size());
    EXPECT_EQ(trimmed.runs[3].pieces[1].data(), pastTheEnd->data());
    EXPECT_TRUE(trimmed.oldBytes[3].empty());
    // The field is viewed where the block holds it, not copied either.
    EXPECT_GE(trimmed.runs[0].pieces[0].data(), writes[0].blocks[0]->data());
    EXPECT_LT(trimmed.runs[0].pieces[0].data(), writes[0].blocks[0]->data() + 2048);
}

namespace {

// Records every write's file and length on the way to the file system.
class RecordingOps : public FaultyFileOps {
public:
    std::vector<std::pair<std::string, std::size_t>> writes;
    void writeAt(const fs::path& f, std::uint64_t offset, const std::string& bytes) override
    {
        writes.emplace_back(f.filename().string(), bytes.size());
        FaultyFileOps::writeAt(f, offset, bytes);
    }
};

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// A commit that changes one field of one block writes that field and its old bytes, not the block twice;
// a file whose writes change nothing is neither written nor synced; a crash before the commit point
// still puts every byte back.
TEST(ChangedBytes, ACommitWritesAndJournalsOnlyTheChangedBytes)
{
    TempDir dir;
    const fs::path table = dir / "t.db", index = dir / "t.px", journal = dir / "t.rollback";
    const std::string tableBytes = noise(64 * 1024, 6), indexBytes = noise(8192, 7);
    std::ofstream(table, std::ios::binary) << tableBytes;
    std::ofstream(index, std::ios::binary) << indexBytes;
    std::string block = tableBytes.substr(16384, 16384);
    block.replace(5000, 12, "a new value!");
    std::string changed = tableBytes;
    changed.replace(16384 + 5000, 12, "a new value!");
    const std::vector<FilePatch> patches{
        FilePatch{table, {FileWrite{16384, {}, {blockOf(block)}}}, tableBytes.size(), false, false, {}},
        FilePatch{index, {FileWrite{2048, indexBytes.substr(2048, 2048), {}}}, indexBytes.size(), false, false, {}}};

    RecordingOps ops;
    {
        bde::ScopedFileOps scoped(ops);
        bde::BlockJournal::commit(journal, patches, true);
    }
    EXPECT_EQ(contentOf(table), changed);
    EXPECT_EQ(contentOf(index), indexBytes);
    std::size_t journalled = 0;
    for (const auto& [name, size] : ops.writes) {
        EXPECT_NE(name, "t.px");
        if (name == "t.db") {
            EXPECT_LE(size, 64u);
        } else {
            journalled += size;
        }
    }
    EXPECT_LT(journalled, 1024u);
    for (const std::string& entry : ops.log)
        EXPECT_NE(entry, "syncFile t.px");

    // Stopped just before its commit point, the commit is rolled back whole.
    const auto commitPoint = std::find(ops.log.begin(), ops.log.end(), "remove t.rollback");
    ASSERT_NE(commitPoint, ops.log.end());
    FaultyFileOps stop;
    stop.crashAt = static_cast<int>(commitPoint - ops.log.begin());
    std::ofstream(table, std::ios::binary) << tableBytes;
    {
        bde::ScopedFileOps scoped(stop);
        EXPECT_THROW(bde::BlockJournal::commit(journal, patches, true), SimulatedCrash);
    }
    EXPECT_EQ(contentOf(table), changed);
    EXPECT_TRUE(bde::BlockJournal::recover(journal));
    EXPECT_EQ(contentOf(table), tableBytes);
}
