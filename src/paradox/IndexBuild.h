#pragma once
// A new secondary index's files made from a table's records in memory that does not grow with the table:
// the entries are sorted a run at a time (as many as take at most `runBytes` while they are sorted, their
// sort keys and the sort's own arrays included), the runs before the last kept side by side in a scratch
// file, and the runs merged as the files go out (IndexFileWriter). The files are those writeIndexFiles()
// makes from the same entries sorted whole: equal entries keep the order they came in.

#include "BlockChain.h"
#include "IndexEntry.h"
#include "SecondaryIndex.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace paradox {

class IndexBuild {
public:
    static constexpr std::size_t kRunBytes = 2 * 1024 * 1024;

    // `scratch` is a file the build may make and removes again; a file that cannot be written is a
    // std::runtime_error.
    IndexBuild(const TableSchema& schema, const IndexDef& index, std::filesystem::path scratch,
               std::size_t runBytes = kRunBytes);
    ~IndexBuild();
    IndexBuild(const IndexBuild&) = delete;
    IndexBuild& operator=(const IndexBuild&) = delete;

    const IndexEntryLayout& layout() const { return layout_; }
    // The entry of a table record whose row lives in data block `block`, in any order.
    void add(const char* tableRecord, int block);
    std::size_t size() const { return count_; }
    // The entries of every record of `chain`, as add() takes them in chain order; a large table's are read
    // on up to kMostThreads threads where they fit one run (BlockChain::forEachRecordSplit).
    static constexpr int kMostThreads = 4;
    void addAll(BlockChain& chain);

    // Sees each entry in the index's order with the one before it (null for the first); what it throws
    // stops the writing.
    using Visit = std::function<void(const char* previous, const char* entry)>;
    // Writes the index's pair of files (as writeIndexFiles() names and lays them out). Called once.
    std::vector<std::filesystem::path> write(const Header& table, const IndexFileNames& names,
                                             const std::filesystem::path& dataPath, const std::filesystem::path& treePath,
                                             const Visit& visit = {});
    // Removes the scratch file, if runs went there: after write(), or instead of it.
    std::error_code removeScratch() noexcept;

private:
    class RunReader;
    void spill();  // the run sorted and put into the scratch file

    const TableSchema& schema_;
    IndexDef index_;
    IndexEntryLayout layout_;
    std::filesystem::path scratchPath_;
    std::size_t runBytes_;
    std::size_t runEntries_ = 1;              // entries a run holds at most
    std::size_t keyWidth_ = 0;                // of an entry's sort key (IndexEntryLayout::sortKeyWriter)
    std::unique_ptr<char[]> run_;             // entries not sorted yet: its first runUsed_ bytes
    std::size_t runUsed_ = 0;
    std::string_view run() const { return {run_.get(), runUsed_}; }
    std::vector<std::uint64_t> runEnds_;      // where each run in the scratch file ends
    std::unique_ptr<OutputFile> scratch_;
    std::size_t count_ = 0;
};

} // namespace paradox
