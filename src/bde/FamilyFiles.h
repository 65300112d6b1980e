#pragma once
// The files of a table family that the engine writes and switches: the data file (.db), blobs (.mb),
// primary index (.px) and secondary index files (.Xnn/.Ynn, .XGn/.YGn). Other members of a family
// (.VAL, .TV, .FAM) belong to the contact manager and are left as they are.
//
// A fingerprint of those files (name, size, modification time, inode) tells whether another process has
// switched in a new family since this process read it: every save of this engine replaces files by
// renaming, so each save gives new inodes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bde {

bool isManagedFamilyFile(const std::filesystem::path& file);
std::vector<std::filesystem::path> managedFamilyFiles(const std::filesystem::path& dbFile);

struct FileStamp {
    std::string name;
    std::uintmax_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};
using FamilyFingerprint = std::vector<FileStamp>;  // ordered by name

FamilyFingerprint fingerprint(const std::filesystem::path& dbFile);
// The same for a family the caller listed already (paradox::familyFiles): a table read lists it once.
FamilyFingerprint fingerprintOf(const std::vector<std::filesystem::path>& family);

} // namespace bde
