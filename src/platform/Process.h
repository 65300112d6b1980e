#pragma once
// Starting other programs and opening files on the desktop. Arguments are passed as a list, never
// through a shell.

#include <QString>
#include <QStringList>

namespace platform {

// Starts `program` detached, without waiting. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments = {});
// Starts the program file `baseName` or `baseName.exe` found in the program directory (for example
// "halvik"). False when neither exists or it could not be started.
bool startBesideProgram(const QString& baseName, const QStringList& arguments = {});
// Opens a file in its default desktop application by its file address. False on failure.
bool shellOpen(const QString& path);

} // namespace platform
