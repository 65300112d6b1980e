#pragma once
// A file that appears under its name only when it is complete. Its bytes go to a hidden temporary file in
// the target's folder (".name.tmp-XXXXXX": hidden, so that no mask of the suite meets one left by a
// crash); commit() flushes it to the disk and renames it over the target. Until then an earlier file of
// the target's name is untouched, and a StagedFile that dies uncommitted removes its temporary file.
//
// Errors are ArchiveErrors naming the target: Missing when its folder does not exist, NoSpace for a full
// disk, Io otherwise.

#include <QString>

namespace archive {

class StagedFile {
public:
    explicit StagedFile(const QString& targetPath);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const QString& targetPath() const { return target_; }
    const QString& tempPath() const { return temp_; }

    void write(const char* data, qint64 size);
    // Lets another writer (libzip) replace the temporary file by name; commit() then takes what is there.
    void releaseHandle();
    // The target gets the permission bits of the file it replaces, or the usual ones for a new file.
    void commit();

private:
    [[noreturn]] void fail(int error) const;

    QString target_;
    QString temp_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace archive
