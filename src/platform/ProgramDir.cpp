#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString programDir()
{
    const QString own = qEnvironmentVariable("PYLUNE_PROGRAM_DIR");
    if (!own.isEmpty())
        return QDir::cleanPath(QDir(own).absolutePath());
    if (QCoreApplication::instance())
        return QDir::cleanPath(QCoreApplication::applicationDirPath());
    // Before the application object exists (or without one) the kernel still knows the executable.
    return QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).absolutePath();
}

} // namespace platform
