/*
 * Writes a file under a hidden temporary name beside its target and renames it into place on
 * commit(). The constructor creates the temporary file with mkostemp and keeps its descriptor.
 * write() fills the file, and releaseHandle() may close it early so another writer can replace the
 * file by name. commit() reopens it when needed, sets its mode, syncs, closes and renames it. The
 * destructor unlinks the temporary file unless commit() got past the rename.
 */
#include "StagedFile.h"

#include "ArchiveError.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {
namespace {

// The umask can only be read by setting it, so it is set to 0 and at once set back to the value
// returned.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Makes the rename itself durable; a failure here does not undo the replacement, so it is not an error.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

StagedFile::StagedFile(const QString& targetPath)
    : target_(QFileInfo(targetPath).absoluteFilePath())
{
    const QFileInfo target(target_);
    QByteArray pattern = QFile::encodeName(target.absolutePath()) + "/." + QFile::encodeName(target.fileName())
                         + ".tmp-XXXXXX";
    // mkostemp fills in the six X's in place, so afterwards pattern holds the name it created,
    // which temp_ keeps.
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        fail(errno);
    temp_ = QFile::decodeName(pattern);
}

StagedFile::~StagedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    // committed_ is set only after the rename succeeds, so a commit that failed before it still
    // removes the temporary file.
    if (!committed_)
        ::unlink(QFile::encodeName(temp_).constData());
}

void StagedFile::write(const char* data, qint64 size)
{
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves past what it took. EINTR is
        // retried, and a zero return is reported as EIO so the loop cannot spin.
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO);
        data += n;
        size -= n;
    }
}

void StagedFile::releaseHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void StagedFile::commit()
{
    const QByteArray temp = QFile::encodeName(temp_);
    const QByteArray target = QFile::encodeName(target_);
    if (fd_ < 0) {
        fd_ = ::open(temp.constData(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            fail(errno);
    }
    mode_t mode = 0666 & ~currentUmask();
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            fail(EISDIR);
        // The mask 07777 keeps the permission, setuid, setgid and sticky bits of the replaced file
        // and drops its type bits; a new file gets, for example, 0666 & ~022 = 0644.
        mode = existing.st_mode & 07777;
    }
    if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0)
        fail(errno);
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        fail(errno);
    committed_ = true;
    syncFolder(QFile::encodeName(QFileInfo(target_).absolutePath()));
}

void StagedFile::fail(int error) const
{
    const QString text = QStringLiteral("%1 could not be written: %2").arg(target_, QString::fromLocal8Bit(std::strerror(error)));
    if (error == ENOENT || error == ENOTDIR)
        throw ArchiveError(ArchiveFailure::Missing, text);
    if (error == ENOSPC || error == EDQUOT)
        throw ArchiveError(ArchiveFailure::NoSpace, text);
    throw ArchiveError(ArchiveFailure::Io, text);
}

} // namespace archive
