#pragma once
// File-name rules of the suite: names match without case, DOS masks select files, and a name that comes
// from outside (a table row, an archive, a transfer file) is used only as a bare file name inside its folder.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The existing entry of `dir` whose relative name matches `name` without case ('\' or '/' separate
// sub-folders in `name`); no value when nothing matches.
std::optional<QString> resolveCaseInsensitive(const QString& dir, const QString& name);
// DOS masks: '*' and '?', case-insensitive; "*.*" also matches names without a dot.
bool matchesMask(const QString& name, const QString& mask);
// Regular files directly in `dir` whose names match `mask`, as full paths, sorted by name.
QStringList listMatching(const QString& dir, const QString& mask);
// Not empty, no '/', '\', ':' or control character, and not "." or "..".
bool isBareFileName(const QString& name);
// `dir` joined with an outside name: only a bare name, and only when the result lies inside `dir`
// without following links.
std::optional<QString> checkedJoin(const QString& dir, const QString& name);
// The owner write bit is clear (tests run as root, where every file is writable).
bool isReadOnly(const QString& path);
// Accepts '\' and '/' as separators and writes '/'.
QString nativePath(const QString& text);

} // namespace platform
