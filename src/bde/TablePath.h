#pragma once
// Where a table lives. A table is named by a folder (an alias's PATH or a directory) and a table name
// relative to it: any letter case, '/' or '\' between sub-folders, with or without the ".db" extension
// ("USERPREF.DB", "userpref", "mergtmp!\1\merge!.db"). Each part is matched without case against what
// exists, so that the name finds the file the other programs made; a part that does not exist keeps the
// spelling given (a table about to be created).
//
// Beside every table folder the engine keeps a hidden folder, ".pylune", for its lock files, journals and
// temporary files. It is a folder, so no file mask ("name.*", "*.*") of the system ever meets its contents.

#include <QString>
#include <filesystem>

namespace bde {

// The absolute path of the table's .db file (the folder part made canonical where it exists).
std::filesystem::path resolveTableFile(const QString& directory, const QString& tableName);
// The same, telling whether every part was found spelled as given (false when one was found only
// without case, or not at all).
std::filesystem::path resolveTableFile(const QString& directory, const QString& tableName, bool& spelled);

// The hidden engine folder for the table at `dbFile`, and the lower-case stem its engine files share.
std::filesystem::path engineFolder(const std::filesystem::path& dbFile);
std::string engineFileStem(const std::filesystem::path& dbFile);

} // namespace bde
