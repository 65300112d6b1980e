/*
 * Counts the live ScratchFolder marks per normalised folder path in one process-wide map.
 */
#include "ScratchFolders.h"

#include <map>

namespace fs = std::filesystem;

namespace bde {
namespace {

std::map<fs::path, int>& marks()
{
    static std::map<fs::path, int> folders;
    return folders;
}

fs::path normal(const fs::path& folder)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(folder, ec);
    if (ec)
        p = fs::absolute(folder, ec).lexically_normal();
    // Drops a trailing separator, so "/tmp/w/" and "/tmp/w" map to one key.
    return p.has_filename() ? p : p.parent_path();
}

} // namespace

bool isScratchFolder(const fs::path& folder)
{
    // Skips the filesystem work of normal() while nothing is marked.
    return !marks().empty() && marks().count(normal(folder)) > 0;
}

ScratchFolder::ScratchFolder(const fs::path& folder) : folder_(normal(folder))
{
    ++marks()[folder_];
}

ScratchFolder::~ScratchFolder()
{
    // The entry goes only when the last nested mark ends.
    if (auto it = marks().find(folder_); it != marks().end() && --it->second == 0)
        marks().erase(it);
}

} // namespace bde
