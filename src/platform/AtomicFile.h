#pragma once
// Whole-file replacement that a crash cannot leave half done: the new bytes go to a temporary file beside
// the target, are flushed to the disk, and the temporary file is renamed over the target. Readers see the
// old file or the new one, never a mix, and a failed write leaves the target as it was.

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// Writes `bytes` to `path` atomically. The file gets `mode` when given; otherwise an existing target keeps
// its permission bits and a new one gets the usual ones (0666 less the umask). False on any failure, with
// no temporary file left behind.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, std::optional<unsigned> mode = std::nullopt);

} // namespace platform
