#pragma once
// The bytes of a zip archive without members: only the end-of-central-directory record with its comment.
// libzip removes an archive that would have no members instead of writing one, yet a transfer whose
// masks all matched nothing is still a valid, if empty, archive that carries its comment.

#include <QByteArray>

namespace archive {

QByteArray emptyArchiveBytes(const QByteArray& comment);

} // namespace archive
