#include "BlockJournal.h"

#include "FileOps.h"
#include "RollbackImage.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace bde {
namespace {

// Whether the file is there (a missing one is no error, anything else that stops the look is).
bool isThere(const fs::path& file)
{
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::system_error(ec, "cannot look at \"" + file.string() + "\"");
    return fs::exists(status);
}

std::uint64_t sizeOf(const fs::path& file)
{
    std::error_code ec;
    const std::uint64_t size = fs::file_size(file, ec);
    if (ec)
        throw std::system_error(ec, "cannot look at \"" + file.string() + "\"");
    return size;
}

std::string readExactly(const fs::path& file, std::uint64_t offset, std::uint64_t length)
{
    std::string bytes = fileOps().readAt(file, offset, length);
    if (bytes.size() != length)
        throw std::runtime_error("\"" + file.string() + "\" changed while its commit was being journalled");
    return bytes;
}

void checkPatches(const std::vector<paradox::FilePatch>& patches)
{
    std::set<fs::path> seen;
    for (const auto& p : patches) {
        const auto fail = [&](const std::string& why) {
            throw std::invalid_argument("the commit of \"" + p.file.string() + "\" " + why);
        };
        if (!seen.insert(fs::absolute(p.file).lexically_normal()).second)
            fail("is given twice");
        if (p.remove && (p.create || !p.writes.empty()))
            fail("removes the file and writes it too");
        for (const auto& w : p.writes)
            if (!p.remove && w.offset + w.bytes.size() > p.newSize)
                fail("writes past its new size");
    }
}

// What puts the file back as it is now, once `patch` has been applied.
RollbackImage::SavedFile saveOf(const paradox::FilePatch& patch)
{
    RollbackImage::SavedFile saved;
    saved.file = fs::absolute(patch.file).lexically_normal();
    saved.existed = isThere(saved.file);
    if (!saved.existed && !patch.create && !patch.remove)
        throw std::runtime_error("\"" + saved.file.string() + "\" is missing: its blocks cannot be written");
    if (!saved.existed)
        return saved;
    saved.oldSize = sizeOf(saved.file);
    const auto keep = [&](std::uint64_t from, std::uint64_t to) {
        to = std::min(to, saved.oldSize);
        if (from < to)
            saved.oldBytes.push_back({from, readExactly(saved.file, from, to - from)});
    };
    if (patch.remove) {
        keep(0, saved.oldSize);
        return saved;
    }
    for (const auto& w : patch.writes)
        keep(w.offset, w.offset + w.bytes.size());
    keep(patch.newSize, saved.oldSize);  // what a shrink cuts off
    return saved;
}

void syncFolders(const std::set<fs::path>& folders)
{
    for (const auto& folder : folders)
        fileOps().syncFolder(folder);
}

} // namespace

void BlockJournal::commit(const fs::path& journal, const std::vector<paradox::FilePatch>& patches, bool sync,
                          bool* committed)
{
    checkPatches(patches);
    if (isThere(journal))
        throw std::runtime_error("the journal \"" + journal.string() +
                                 "\" of an interrupted commit is still there: it must be recovered first");
    FileOps& ops = fileOps();
    const fs::path journalFolder = fs::absolute(journal).parent_path();

    RollbackImage image;
    image.synced = sync;
    for (const auto& patch : patches)
        image.files.push_back(saveOf(patch));
    ops.writeFile(journal, image.bytes());
    if (sync) {
        ops.syncFile(journal);
        ops.syncFolder(journalFolder);
    }

    std::set<fs::path> changedFolders;  // whose entries a creation or removal changed
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const auto& patch = patches[i];
        const auto& saved = image.files[i];
        if (patch.remove) {
            if (saved.existed) {
                ops.remove(saved.file);
                changedFolders.insert(saved.file.parent_path());
            }
            continue;
        }
        for (const auto& w : patch.writes)
            ops.writeAt(saved.file, w.offset, w.bytes);
        ops.resize(saved.file, patch.newSize);
        if (!saved.existed)
            changedFolders.insert(saved.file.parent_path());
    }
    if (sync) {
        for (std::size_t i = 0; i < patches.size(); ++i)
            if (!patches[i].remove)
                ops.syncFile(image.files[i].file);
        syncFolders(changedFolders);
    }

    ops.remove(journal);
    if (committed)
        *committed = true;
    if (sync)
        ops.syncFolder(journalFolder);
}

bool BlockJournal::recover(const fs::path& journal)
{
    if (!isThere(journal))
        return false;
    FileOps& ops = fileOps();
    const fs::path journalFolder = fs::absolute(journal).parent_path();
    const std::optional<RollbackImage> image =
        RollbackImage::parse(ops.readAt(journal, 0, sizeOf(journal)), journal.string());
    if (!image) {
        // Cut short: it was never synced, so the commit wrote nothing yet.
        ops.remove(journal);
        return false;
    }

    std::set<fs::path> folders;
    for (const auto& saved : image->files) {
        folders.insert(saved.file.parent_path());
        if (!saved.existed) {
            ops.remove(saved.file);
            continue;
        }
        for (const auto& range : saved.oldBytes)
            ops.writeAt(saved.file, range.offset, range.bytes);
        ops.resize(saved.file, saved.oldSize);
    }
    if (image->synced) {
        for (const auto& saved : image->files)
            if (saved.existed)
                ops.syncFile(saved.file);
        syncFolders(folders);
    }

    ops.remove(journal);
    if (image->synced)
        ops.syncFolder(journalFolder);
    return true;
}

} // namespace bde
