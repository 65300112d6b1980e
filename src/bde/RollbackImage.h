#pragma once
// The contents of a block journal (BlockJournal.h) and its bytes on disk: for each file a commit touches,
// what puts it back as it was. The bytes end in a trailer, the length of what precedes it, an FNV-1a
// checksum of it and an end mark, so that a journal cut short at any byte is told from a whole one.
//
// Layout, little-endian: "PYLROLL2", u8 synced, u32 files, then per file: u32 path length, the path,
// u8 flags (1: existed, 2: removed, 4: moved aside, 8: renamed in), u64 old size, u32 ranges, per range
// u64 offset, u64 length and the bytes, then with flag 4 the aside path and with flag 8 the path it was
// renamed from (each a u32 length and the path); then the trailer: u64 length, u64 checksum, "ROLLEND1".
// The checksum is FNV-1a over the body taken eight bytes at a time (its last bytes one at a time); a
// journal of the first kind ("PYLROLL1", left by an older build) has FNV-1a byte by byte and is read too.
//
// A journal is written a piece at a time, each old range read from its file only when its turn comes, so
// that a commit of many blocks never holds their old bytes all at once.

#include "paradox/BlockStorage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bde {

class FileOps;

struct RollbackImage {
    struct OldRange {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::string bytes;  // read when the journal is parsed; fetched by write() when it is written
    };
    struct SavedFile {
        // Relative to the journal's folder, so that a folder moved with its journal is still put back.
        std::filesystem::path file;
        bool existed = false;                  // false: the commit creates it, so rolling back removes it
        bool removed = false;                  // the commit removes it: oldBytes or `aside` hold all of it
        std::uint64_t oldSize = 0;
        std::vector<OldRange> oldBytes;        // what the commit overwrites or cuts off
        // Relative to the journal's folder like `file`, empty when unused:
        std::filesystem::path aside;           // a removed file is kept here (renamed) until the commit point
        std::filesystem::path renamedFrom;     // a created file came from here, and goes back there
    };
    bool synced = true;  // the commit synced, so must its rollback
    std::vector<SavedFile> files;

    // Writes the journal through `ops` (writeFile, then writePiecesAt for each further piece), asking
    // `readOld` to put the bytes of each old range of files[file] at `out` (all range.length of them, else
    // it raises) when it is written; raises what they raise.
    using OldBytes = std::function<void(std::size_t file, const OldRange& range, char* out)>;
    void write(FileOps& ops, const std::filesystem::path& journal, const OldBytes& readOld) const;
    // No value for bytes cut short (or torn: the checksum fails). Whole bytes that do not parse raise
    // std::runtime_error naming `what`.
    static std::optional<RollbackImage> parse(std::string_view bytes, const std::string& what);
};

} // namespace bde
