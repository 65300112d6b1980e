#pragma once
// The seam under every file operation of a save and of its recovery. The engine calls fileOps(); tests
// install their own (ScopedFileOps) to make any one step fail (a failed write, a full disk, a refused
// rename) or to stop dead between two steps as a crash would. Every operation raises std::system_error
// (or whatever the installed seam throws) and never fails silently.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {
struct TableImage;
struct FileWrite;
}

namespace bde {

// Bytes to write from `offset` on, held elsewhere, in pieces laid end to end.
struct WriteRun {
    std::uint64_t offset = 0;
    std::vector<std::string_view> pieces;
    std::uint64_t size() const
    {
        std::uint64_t n = 0;
        for (const std::string_view piece : pieces)
            n += piece.size();
        return n;
    }
};

class FileOps {
public:
    virtual ~FileOps() = default;

    // Writes the family for `image` under `dbFile` and returns the files written (paradox::writeTable).
    virtual std::vector<std::filesystem::path> writeTable(const paradox::TableImage& image, const std::filesystem::path& dbFile) = 0;
    virtual void writeFile(const std::filesystem::path& file, const std::string& bytes) = 0;
    // The bytes at `offset`, fewer (or none) where the file ends.
    virtual std::string readAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t length) = 0;
    // The same put at `out` (room for `length` bytes); returns how many there were. This one calls readAt,
    // so that a seam that overrides readAt alone sees every read.
    virtual std::size_t readInto(const std::filesystem::path& file, std::uint64_t offset, char* out, std::size_t length);
    // Puts `bytes` at `offset` and keeps the rest of the file; creates the file when it is missing.
    virtual void writeAt(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes) = 0;
    // The same for bytes held in pieces, laid end to end from `offset`: one write. This one joins them and
    // calls writeAt, so that a seam that overrides writeAt alone sees every write.
    virtual void writePiecesAt(const std::filesystem::path& file, std::uint64_t offset,
                               const std::vector<std::string_view>& pieces);
    // Each run's pieces end to end from its offset, the file opened once for them all (nothing is done for
    // none); creates the file when it is missing. This one calls writePiecesAt for each, so that a seam that
    // overrides writeAt alone sees every write.
    virtual void writeRuns(const std::filesystem::path& file, const std::vector<WriteRun>& runs);
    // Cuts the file, or extends it with zeros, to `size`; creates it when it is missing.
    virtual void resize(const std::filesystem::path& file, std::uint64_t size) = 0;
    virtual void syncFile(const std::filesystem::path& file) = 0;      // its data reaches the disk
    // The same for each of `files`. This one calls syncFile for each, so that a seam that overrides it alone
    // sees every sync.
    virtual void syncFiles(const std::vector<std::filesystem::path>& files);
    virtual void syncFolder(const std::filesystem::path& folder) = 0;  // its entries (renames, removals) reach the disk
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;  // atomic, replaces `to`
    virtual void remove(const std::filesystem::path& file) = 0;        // a missing file is no error
    virtual void createFolder(const std::filesystem::path& folder) = 0;
    virtual void removeFolder(const std::filesystem::path& folder) = 0;  // with its contents; a missing one is no error
};

// The real file system.
class PosixFileOps : public FileOps {
public:
    std::vector<std::filesystem::path> writeTable(const paradox::TableImage& image, const std::filesystem::path& dbFile) override;
    void writeFile(const std::filesystem::path& file, const std::string& bytes) override;
    std::string readAt(const std::filesystem::path& file, std::uint64_t offset, std::size_t length) override;
    std::size_t readInto(const std::filesystem::path& file, std::uint64_t offset, char* out, std::size_t length) override;
    void writeAt(const std::filesystem::path& file, std::uint64_t offset, const std::string& bytes) override;
    void writePiecesAt(const std::filesystem::path& file, std::uint64_t offset,
                       const std::vector<std::string_view>& pieces) override;  // without joining them
    void writeRuns(const std::filesystem::path& file, const std::vector<WriteRun>& runs) override;
    void resize(const std::filesystem::path& file, std::uint64_t size) override;
    void syncFile(const std::filesystem::path& file) override;
    // Every file's writing to the disk is started before the first sync waits, so that the disk takes them
    // together rather than one after the other.
    void syncFiles(const std::vector<std::filesystem::path>& files) override;
    void syncFolder(const std::filesystem::path& folder) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& file) override;
    void createFolder(const std::filesystem::path& folder) override;
    void removeFolder(const std::filesystem::path& folder) override;
};

// The seam in use: the real file system unless a ScopedFileOps is alive.
FileOps& fileOps();

// A commit's write through `ops`: its bytes, or its blocks as they are, not joined first.
void writeOut(FileOps& ops, const std::filesystem::path& file, const paradox::FileWrite& write);

class ScopedFileOps {
public:
    explicit ScopedFileOps(FileOps& ops);
    ~ScopedFileOps();
    ScopedFileOps(const ScopedFileOps&) = delete;
    ScopedFileOps& operator=(const ScopedFileOps&) = delete;

private:
    FileOps* previous_;
};

} // namespace bde
