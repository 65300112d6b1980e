#pragma once
// Plain file access for the format code: positioned reads that report short reads instead of failing,
// and whole-file writes that fail loudly.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct iovec;

namespace paradox {

// After a vectored read or write moved `n` bytes from pieces[first] on: the pieces are shortened by what
// went through, and the index of the first piece with room left (or `count`) is returned. A call may stop
// anywhere, in the middle of a piece too.
std::size_t advancePieces(iovec* pieces, std::size_t count, std::size_t first, std::size_t n);

class InputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be opened.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t size() const { return size_; }
    // Reads up to `n` bytes at `offset` into `out` and returns how many there were.
    std::size_t readAt(std::uint64_t offset, std::size_t n, char* out);
    // The same into several buffers of `n` bytes each, one after the other, in one call.
    std::size_t readAt(std::uint64_t offset, std::size_t n, const std::vector<char*>& outs);
    std::string readAll();

private:
    int fd_ = -1;  // read with pread: a read anywhere is one call, with no buffer between
    std::uint64_t size_ = 0;
    std::filesystem::path path_;
};

// A file written front to back in pieces, replacing what was there; every failure throws std::runtime_error
// naming the file. Destroyed without close(), it is closed and what was written stays (the caller's save
// does not switch in an unfinished family).
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    // What was written so far is flushed and its writing to the disk started (paradox::startWriteBack).
    void startWriteBack();
    void close();

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
};

// Has the system start putting what was written to the open file `fd` on the disk, without waiting: for a
// file synced later, so that the sync finds most of it there. Only a start: a failure to write shows at
// that sync, whose result is looked at.
void startWriteBack(int fd);

// Writes `bytes` as the whole content of `path`, replacing it; throws std::runtime_error on any failure.
void writeWholeFile(const std::filesystem::path& path, const std::string& bytes);
// The same with the file's bytes given in parts, so that a large file is never joined in memory first.
void writeWholeFile(const std::filesystem::path& path, std::initializer_list<std::string_view> parts);

} // namespace paradox
