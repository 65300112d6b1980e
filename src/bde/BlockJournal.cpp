#include "BlockJournal.h"

#include "ChangedBytes.h"
#include "FileOps.h"
#include "RollbackImage.h"
#include "TablePath.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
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

fs::path absoluteOf(const fs::path& file)
{
    return fs::absolute(file).lexically_normal();
}

void readExactly(const fs::path& file, std::uint64_t offset, std::uint64_t length, char* out)
{
    if (fileOps().readInto(file, offset, out, length) != length)
        throw std::runtime_error("\"" + file.string() + "\" changed while its commit was being journalled");
}

void checkPatches(const std::vector<paradox::FilePatch>& patches)
{
    std::set<fs::path> seen;
    for (const auto& p : patches) {
        const auto fail = [&](const std::string& why) {
            throw std::invalid_argument("the commit of \"" + p.file.string() + "\" " + why);
        };
        if (!seen.insert(absoluteOf(p.file)).second)
            fail("is given twice");
        if (p.remove && (p.create || !p.writes.empty()))
            fail("removes the file and writes it too");
        if (!p.renamedFrom.empty() && (!p.create || p.remove || !p.writes.empty()))
            fail("renames a file into its place and writes it too");
        for (const auto& w : p.writes)
            if (!p.remove && w.offset + w.size() > p.newSize)
                fail("writes past its new size");
    }
}

fs::path namedFrom(const fs::path& file, const fs::path& journalFolder)
{
    fs::path relative = file.lexically_relative(journalFolder);
    if (relative.empty())
        throw std::invalid_argument("\"" + file.string() + "\" cannot be named from \"" + journalFolder.string() + "\"");
    return relative;
}

// Where a removed file waits for the commit point: beside it, in its folder's engine folder (the same
// file system, so that moving it there and back is a rename whatever its size).
fs::path asideOf(const fs::path& file)
{
    return engineFolder(file) / (file.filename().string() + ".removed");
}

// What the commit writes of `patch`: where the file is there, only the bytes that differ from its own.
ChangedWrites writesOf(const paradox::FilePatch& patch, const fs::path& file)
{
    if (patch.remove || !patch.renamedFrom.empty() || patch.writes.empty() || !isThere(file))
        return allOf(patch.writes);
    return changedBytesOf(patch.writes, sizeOf(file), [&file](std::uint64_t offset, std::size_t length, char* out) {
        readExactly(file, offset, length, out);
    });
}

// What puts `file` back as it is now, once `patch` has been applied to it with `writes` (whose old bytes,
// where they were read, are taken over).
RollbackImage::SavedFile saveOf(const paradox::FilePatch& patch, ChangedWrites& writes, const fs::path& file,
                                const fs::path& journalFolder)
{
    RollbackImage::SavedFile saved;
    saved.file = namedFrom(file, journalFolder);
    saved.existed = isThere(file);
    saved.removed = patch.remove && saved.existed;
    if (!saved.existed && !patch.create && !patch.remove)
        throw std::runtime_error("\"" + file.string() + "\" is missing: its blocks cannot be written");
    if (!patch.renamedFrom.empty()) {
        const fs::path from = absoluteOf(patch.renamedFrom);
        if (saved.existed)
            throw std::runtime_error("\"" + file.string() + "\" is there already: \"" + from.string() +
                                     "\" cannot take its place");
        if (!isThere(from))
            throw std::runtime_error("\"" + from.string() + "\" is missing: it cannot become \"" + file.string() + "\"");
        saved.renamedFrom = namedFrom(from, journalFolder);
    }
    if (!saved.existed)
        return saved;
    saved.oldSize = sizeOf(file);
    if (patch.remove) {
        saved.aside = namedFrom(asideOf(file), journalFolder);
        return saved;
    }
    // Only the ranges: their bytes are read as the journal is written, unless read already.
    const auto keep = [&](std::uint64_t from, std::uint64_t to, std::string&& was) {
        to = std::min(to, saved.oldSize);
        if (from < to)
            saved.oldBytes.push_back({from, to - from, was.size() == to - from ? std::move(was) : std::string()});
    };
    for (std::size_t i = 0; i < writes.runs.size(); ++i)
        keep(writes.runs[i].offset, writes.runs[i].offset + writes.runs[i].size(), std::move(writes.oldBytes[i]));
    keep(patch.newSize, saved.oldSize, {});  // what a shrink cuts off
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
    if (patches.empty())
        return;
    FileOps& ops = fileOps();
    const fs::path journalFolder = absoluteOf(journal).parent_path();

    std::vector<fs::path> files;
    std::vector<ChangedWrites> writes;
    RollbackImage image;
    image.synced = sync;
    for (const auto& patch : patches) {
        files.push_back(absoluteOf(patch.file));
        writes.push_back(writesOf(patch, files.back()));
        image.files.push_back(saveOf(patch, writes.back(), files.back(), journalFolder));
    }
    // An aside left by a commit that crashed past its commit point is nobody's: were it still there, a
    // rollback of this commit would take it for the file.
    for (const auto& saved : image.files)
        if (!saved.aside.empty())
            ops.remove(journalFolder / saved.aside);
    image.write(ops, journal, [&](std::size_t file, const RollbackImage::OldRange& range, char* out) {
        if (range.bytes.size() == range.length)
            std::memcpy(out, range.bytes.data(), range.length);
        else
            readExactly(files[file], range.offset, range.length, out);
    });
    if (sync) {
        ops.syncFile(journal);
        ops.syncFolder(journalFolder);
    }

    std::set<fs::path> changedFolders;  // whose entries a creation, rename or removal changed
    for (std::size_t i = 0; i < patches.size(); ++i) {
        const auto& patch = patches[i];
        const auto& saved = image.files[i];
        if (patch.remove) {
            if (saved.removed) {
                const fs::path aside = journalFolder / saved.aside;
                ops.createFolder(aside.parent_path());
                ops.rename(files[i], aside);
                changedFolders.insert(files[i].parent_path());
                changedFolders.insert(aside.parent_path());
            }
            continue;
        }
        if (!saved.renamedFrom.empty()) {
            const fs::path from = journalFolder / saved.renamedFrom;
            ops.rename(from, files[i]);
            changedFolders.insert(files[i].parent_path());
            changedFolders.insert(from.parent_path());
            continue;
        }
        ops.writeRuns(files[i], writes[i].runs);
        ops.resize(files[i], patch.newSize);
        if (!image.files[i].existed)
            changedFolders.insert(files[i].parent_path());
    }
    if (sync) {
        std::vector<fs::path> written;
        for (std::size_t i = 0; i < patches.size(); ++i) {
            const auto& saved = image.files[i];
            const bool untouched = writes[i].runs.empty() && saved.existed && saved.renamedFrom.empty() &&
                                   patches[i].newSize == saved.oldSize;
            if (!patches[i].remove && !untouched)
                written.push_back(files[i]);
        }
        ops.syncFiles(written);
        syncFolders(changedFolders);
    }

    ops.remove(journal);
    if (committed)
        *committed = true;
    if (sync)
        ops.syncFolder(journalFolder);
    // Past the commit point the removed files are not needed. One that cannot go (or is left by a crash
    // here) harms nothing: it is removed before its name is used again. The commit is not failed for it.
    for (const auto& saved : image.files) {
        if (saved.aside.empty())
            continue;
        try {
            ops.remove(journalFolder / saved.aside);
        } catch (const std::system_error& e) {
            qWarning("Table engine: a file removed by a commit stays behind as %s: %s",
                     (journalFolder / saved.aside).string().c_str(), e.what());
        }
    }
}

bool BlockJournal::recover(const fs::path& journal)
{
    if (!isThere(journal))
        return false;
    FileOps& ops = fileOps();
    const fs::path journalFolder = absoluteOf(journal).parent_path();
    const std::optional<RollbackImage> image =
        RollbackImage::parse(ops.readAt(journal, 0, sizeOf(journal)), journal.string());
    if (!image) {
        // Cut short: it was never synced, so the commit wrote nothing yet.
        ops.remove(journal);
        return false;
    }
    std::vector<fs::path> files;
    for (const auto& saved : image->files) {
        files.push_back((journalFolder / saved.file).lexically_normal());
        // The commit never takes such a file away: a missing one was moved or removed by someone else,
        // and what the journal keeps of it would not make it whole again. A file moved aside is in one
        // of its two places.
        const bool gone = saved.aside.empty() ? saved.existed && !saved.removed && !isThere(files.back())
                                              : !isThere(files.back()) && !isThere(journalFolder / saved.aside);
        if (gone)
            throw std::runtime_error("the interrupted commit of \"" + journal.string() + "\" cannot be undone: \"" +
                                     files.back().string() + "\" is missing");
    }

    std::set<fs::path> folders;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& saved = image->files[i];
        folders.insert(files[i].parent_path());
        if (!saved.renamedFrom.empty()) {
            // Back where it came from, for the caller to commit again.
            const fs::path from = (journalFolder / saved.renamedFrom).lexically_normal();
            if (isThere(files[i])) {
                ops.rename(files[i], from);
                folders.insert(from.parent_path());
            }
            continue;
        }
        if (!saved.existed) {
            ops.remove(files[i]);
            continue;
        }
        if (!saved.aside.empty()) {
            const fs::path aside = (journalFolder / saved.aside).lexically_normal();
            if (isThere(aside)) {
                ops.rename(aside, files[i]);
                folders.insert(aside.parent_path());
            }
        }
        for (const auto& range : saved.oldBytes)
            ops.writeAt(files[i], range.offset, range.bytes);
        ops.resize(files[i], saved.oldSize);
    }
    if (image->synced) {
        for (std::size_t i = 0; i < files.size(); ++i)
            if (image->files[i].existed)
                ops.syncFile(files[i]);
        syncFolders(folders);
    }

    ops.remove(journal);
    if (image->synced)
        ops.syncFolder(journalFolder);
    return true;
}

} // namespace bde
