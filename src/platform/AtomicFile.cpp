#include "AtomicFile.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Makes the rename itself durable; a failure here does not undo the replacement, so it is not an error.
void syncDirectory(const QByteArray& dir)
{
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, std::optional<unsigned> mode)
{
    const QFileInfo target(path);
    const QByteArray dir = QFile::encodeName(target.absolutePath());
    // Hidden, so that no mask of the suite meets a temporary file left by a crash.
    QByteArray temp = dir + "/." + QFile::encodeName(target.fileName()) + ".tmp-XXXXXX";

    mode_t finalMode = 0666 & ~currentUmask();
    struct stat existing {};
    if (mode)
        finalMode = static_cast<mode_t>(*mode);
    else if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &existing) == 0)
        finalMode = existing.st_mode & 07777;

    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes) && ::fchmod(fd, finalMode) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed
        || ::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    syncDirectory(dir);
    return true;
}

} // namespace platform
