#pragma once
// Names of archive members: which ones may become files, and which ones a list of masks selects.
//
// A member is stored and extracted under a bare file name only. A name from an archive is outside
// input, so one with a folder, "..", an absolute path, a drive or a control character is refused rather
// than cut down to its last part: an archive that holds such a name was not made by this suite.

#include <QString>
#include <QStringList>
#include <vector>

namespace archive {

// Why `name` cannot be extracted as a file of its own folder; empty when it is a bare file name.
QString unsafeNameReason(const QString& name);

// Indexes into `names` chosen by the DOS masks (without case) in the order of the masks; within one
// mask in the order of `names`. A name matched by several masks is chosen once, at its first mask.
std::vector<int> selectByMasks(const QStringList& names, const QStringList& masks);

} // namespace archive
