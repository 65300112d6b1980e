#pragma once
// The engine's session: aliases, the network file directory, the private directory and the table passwords.
//
// Aliases and the network file directory live in one configuration file, the stand-in for the database
// engine's configuration: settingsRoot()/bde.cfg (see platform/SettingsStore.h), an ini file with one
// section "Alias <name>" per alias (its parameters, DRIVER and PATH among them) and a section "Session"
// holding NETFILEDIR. Alias names compare without case. Changes are held in the session until
// saveConfigFile() writes the file, atomically. The private directory and the passwords belong to this
// process only; passwords are never written anywhere and never logged.
//
// One user-interface thread uses the session; it is not meant for other threads.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/IniFile.h"

namespace bde {

class Session {
public:
    // The process's session, reading the default configuration file on first use.
    static Session& instance();
    static QString defaultConfigFile();                     // settingsRoot() + "/bde.cfg"

    explicit Session(const QString& configFile);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads `configFile` afresh (a missing file is an empty configuration); unsaved changes are dropped.
    // A file that exists but cannot be read makes every alias query raise until a good load.
    void load(const QString& configFile);
    const QString& configFile() const { return configFile_; }

    QStringList aliasNames() const;
    bool aliasExists(const QString& name) const;
    // The alias's parameters as "NAME=value" lines in file order, such as "DRIVER=PARADOX" and "PATH=/data/x".
    // Raises EngineError for an alias that does not exist.
    QStringList getAliasParams(const QString& name) const;
    // The value of the last "PATH=" parameter of the alias, or empty; raises like getAliasParams.
    QString aliasPath(const QString& name) const;
    // Raises EngineError when the alias exists already or the name cannot be kept in the file.
    void addStandardAlias(const QString& name, const QString& path, const QString& driver = QStringLiteral("PARADOX"));
    // Raises EngineError when the alias does not exist.
    void deleteAlias(const QString& name);
    // Re-points an existing alias: its PATH changes in place, its other parameters and its place in the file
    // stay. Raises EngineError when the alias does not exist or the path cannot be kept in the file.
    void setAliasPath(const QString& name, const QString& path);
    // Writes aliases and network file directory; raises EngineError when the file could not be saved.
    void saveConfigFile();
    // The bytes saveConfigFile() would write, for a caller that replaces the file together with another.
    QByteArray configFileBytes() const;

    // The size of the process's block cache (paradox/BlockCache.h): BLOCKCACHE in the "Session" section, in
    // megabytes; absent or not a positive number, the cache's default. Loading the file applies it.
    std::size_t blockCacheBytes() const;

    QString netFileDir() const;
    void setNetFileDir(const QString& dir);
    const QString& privateDir() const { return privateDir_; }
    void setPrivateDir(const QString& dir) { privateDir_ = dir; }

    // Table passwords. Registering one only computes its checksum, which opens the protected tables whose
    // key it equals (paradox/Encryption.h); a protected table that no registered password opens is refused
    // at its open with paradox::PasswordError, naming the table.
    void addPassword(const QString& password);             // an empty or known password is ignored
    void removePassword(const QString& password);
    void removeAllPasswords();
    const QStringList& passwords() const { return passwords_; }
    // The checksums of the registered passwords, which the reader takes as the keys it may open.
    const std::vector<std::uint32_t>& tableKeys() const { return keys_; }
    bool opensKey(std::uint32_t key) const;                 // 0 (a plain table) is always opened
    // The key a password gives a table: the checksum of its bytes in the tables' code page (Windows-1252).
    static std::uint32_t tableKey(const QString& password);

    // The folder that a table's DatabaseName stands for: an alias's PATH, otherwise the name itself taken
    // as a directory path. Raises EngineError when an alias has no PATH.
    QString databaseDirectory(const QString& databaseName) const;

private:
    void checkLoaded() const;
    QString directoryOf(const QString& databaseName) const;

    QString configFile_;
    QString loadError_;
    platform::IniFile config_;
    // databaseDirectory()'s answers, forgotten whenever an alias changes: a merge asks for every handle.
    mutable QHash<QString, QString> directories_;
    QString privateDir_;
    QStringList passwords_;
    std::vector<std::uint32_t> keys_;                       // parallel to passwords_
};

} // namespace bde
