#pragma once
// Folders whose tables are scratch work, such as the working copies that are packed into a transfer file and
// then deleted. Their saves still switch the family in whole, but skip the syncs: after a crash the work is
// done again from the live tables, so waiting for the disk buys nothing there.

#include <filesystem>

namespace bde {

bool isScratchFolder(const std::filesystem::path& folder);

// Marks a folder as scratch while it lives. Marks may nest; the folder is scratch until the last one ends.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& folder);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path folder_;
};

} // namespace bde
