/*
 * Decides by extension which members of a table family the engine manages, and stamps those files
 * with their size, modification time and inode. The stamps are sorted by name, so two fingerprints
 * of one family compare equal whatever order the family was listed in.
 */
#include "FamilyFiles.h"

#include "paradox/TableImage.h"

#include <algorithm>
#include <cctype>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace bde {
namespace {

std::string lowerExtension(const fs::path& file)
{
    // Drops the dot and lowercases the rest: "TABLE.PX" gives "px". A file with no extension gives
    // an empty string, which matches nothing.
    std::string ext = file.extension().string();
    if (!ext.empty())
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool isAlnum(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

} // namespace

bool isManagedFamilyFile(const fs::path& file)
{
    const std::string ext = lowerExtension(file);
    if (ext == "db" || ext == "mb" || ext == "px")
        return true;
    // .Xnn / .Ynn and .XGn / .YGn
    return ext.size() == 3 && (ext[0] == 'x' || ext[0] == 'y') && isAlnum(ext[1]) && isAlnum(ext[2]);
}

std::vector<fs::path> managedFamilyFiles(const fs::path& dbFile)
{
    std::vector<fs::path> files;
    for (const auto& f : paradox::familyFiles(dbFile))
        if (isManagedFamilyFile(f))
            files.push_back(f);
    return files;
}

FamilyFingerprint fingerprint(const fs::path& dbFile)
{
    return fingerprintOf(paradox::familyFiles(dbFile));
}

FamilyFingerprint fingerprintOf(const std::vector<fs::path>& family)
{
    FamilyFingerprint stamps;
    for (const auto& f : family) {
        if (!isManagedFamilyFile(f))
            continue;
        struct stat st {};
        // A file that cannot be stat'd, such as one removed since the listing, is left out rather
        // than failing the fingerprint.
        if (::stat(f.c_str(), &st) != 0)
            continue;
        stamps.push_back({f.filename().string(), static_cast<std::uintmax_t>(st.st_size),
                          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                          static_cast<std::uint64_t>(st.st_ino)});
    }
    std::sort(stamps.begin(), stamps.end(), [](const FileStamp& a, const FileStamp& b) { return a.name < b.name; });
    return stamps;
}

} // namespace bde
