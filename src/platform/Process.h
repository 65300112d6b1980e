#pragma once
// Starting other programs and opening files on the desktop. Arguments are passed as a list, never
// through a shell.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {

// Starts `program` detached, without waiting. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments = {},
                   const QString& workingDirectory = QString());
// The program file `baseName` or `baseName.exe` in the program directory (for example "halvik"; a
// trailing ".exe" in `baseName` is ignored), matched without case: a regular file with an execute bit.
std::optional<QString> findBesideProgram(const QString& baseName);
// Starts that program detached, in the program directory. False when neither file exists or it could
// not be started.
bool startBesideProgram(const QString& baseName, const QStringList& arguments = {});
// Opens a file in its default desktop application by its file address. False when the file does not
// exist or the desktop refused it.
bool shellOpen(const QString& path);

// Replaces the desktop for shellOpen while it lives, so that tests see what would be opened and no
// browser or viewer starts.
class ScopedShellOpen {
public:
    using Handler = std::function<bool(const QString& path)>;
    explicit ScopedShellOpen(Handler handler);
    ~ScopedShellOpen();
    ScopedShellOpen(const ScopedShellOpen&) = delete;
    ScopedShellOpen& operator=(const ScopedShellOpen&) = delete;

private:
    Handler previous_;
};

} // namespace platform
