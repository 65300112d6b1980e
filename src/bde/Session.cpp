/*
 * Holds the engine configuration as an in-memory ini file, plus per-process passwords and cached
 * directory answers. Every alias query passes through checkLoaded, so a failed load blocks them
 * until a load succeeds. Alias edits clear directories_, since they can change what a database
 * name resolves to. load() also resizes the process block cache from the file.
 */
#include "Session.h"

#include "Errors.h"

#include "paradox/BlockCache.h"
#include "paradox/CodePage.h"
#include "paradox/Encryption.h"
#include "platform/Files.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace bde {
namespace {

const QString kAliasPrefix = QStringLiteral("Alias ");
const QString kSessionSection = QStringLiteral("Session");
const QString kNetFileDirKey = QStringLiteral("NETFILEDIR");
const QString kBlockCacheKey = QStringLiteral("BLOCKCACHE");  // megabytes
// Once this many answers are cached, databaseDirectory starts the cache over rather than evicting
// entries one at a time.
constexpr qsizetype kDirectoriesKept = 256;
const QString kPathKey = QStringLiteral("PATH");
const QString kDriverKey = QStringLiteral("DRIVER");
// The tables' code page, used to turn a password into the bytes that are checksummed.
constexpr int kTableCodePage = 1252;

QString aliasSection(const QString& name)
{
    return kAliasPrefix + name;
}

[[noreturn]] void noSuchAlias(const QString& name)
{
    throw EngineError("The alias \"" + name.toStdString() + "\" does not exist");
}

} // namespace

Session& Session::instance()
{
    // Never destroyed, so that tables closed during static destruction still find their session.
    static Session* session = new Session(defaultConfigFile());
    return *session;
}

QString Session::defaultConfigFile()
{
    return platform::settingsRoot() + QStringLiteral("/bde.cfg");
}

Session::Session(const QString& configFile)
{
    load(configFile);
}

void Session::load(const QString& configFile)
{
    configFile_ = configFile;
    // Each earlier state is dropped first, so a good load after a failed one clears the error and
    // nothing of the old file lingers.
    loadError_.clear();
    directories_.clear();
    config_ = platform::IniFile();
    // A missing file is not read at all and leaves an empty configuration without error.
    if (QFileInfo::exists(configFile) && !config_.load(configFile))
        loadError_ = QStringLiteral("The engine configuration file \"%1\" cannot be read").arg(configFile);
    paradox::BlockCache::process().setCapacity(blockCacheBytes());
}

std::size_t Session::blockCacheBytes() const
{
    bool ok = false;
    const qulonglong megabytes = config_.value(kSessionSection, kBlockCacheKey).trimmed().toULongLong(&ok);
    // A value that does not parse, is zero or is above 2^20 megabytes keeps the default; "64"
    // gives 64 << 20 = 67108864 bytes.
    if (!ok || megabytes == 0 || megabytes > (qulonglong{1} << 20))
        return paradox::BlockCache::kDefaultCapacity;
    return static_cast<std::size_t>(megabytes) << 20;
}

void Session::checkLoaded() const
{
    if (!loadError_.isEmpty())
        throw EngineError(loadError_.toStdString());
}

QStringList Session::aliasNames() const
{
    checkLoaded();
    QStringList names;
    for (const QString& section : config_.sections())
        if (section.startsWith(kAliasPrefix, Qt::CaseInsensitive) && section.size() > kAliasPrefix.size())
            names << section.mid(kAliasPrefix.size());
    return names;
}

bool Session::aliasExists(const QString& name) const
{
    checkLoaded();
    // An empty name is never an alias, whatever the file holds.
    return !name.isEmpty() && config_.hasSection(aliasSection(name));
}

QStringList Session::getAliasParams(const QString& name) const
{
    if (!aliasExists(name))
        noSuchAlias(name);
    QStringList lines;
    const QString section = aliasSection(name);
    for (const QString& key : config_.keys(section))
        lines << key + QLatin1Char('=') + config_.value(section, key);
    return lines;
}

QString Session::aliasPath(const QString& name) const
{
    // Asked each time a handle finds its table: the key alone is looked for, not every line made.
    if (!aliasExists(name))
        noSuchAlias(name);
    const QString section = aliasSection(name);
    QString path;
    // Keys compare without case and the loop keeps going, so the last PATH line in the section
    // wins.
    for (const QString& key : config_.keys(section))
        if (key.compare(kPathKey, Qt::CaseInsensitive) == 0)
            path = config_.value(section, key);
    return path;
}

void Session::addStandardAlias(const QString& name, const QString& path, const QString& driver)
{
    if (aliasExists(name))
        throw EngineError("The alias \"" + name.toStdString() + "\" exists already");
    if (name.trimmed().isEmpty())
        throw EngineError("An alias needs a name");
    directories_.clear();
    // If either value cannot be kept, the whole section is removed, so no alias is left with a
    // PATH but no DRIVER.
    try {
        config_.setValue(aliasSection(name), kPathKey, path);
        config_.setValue(aliasSection(name), kDriverKey, driver);
    } catch (const std::invalid_argument& e) {
        config_.removeSection(aliasSection(name));
        throw EngineError("The alias \"" + name.toStdString() + "\" cannot be kept: " + e.what());
    }
}

void Session::deleteAlias(const QString& name)
{
    if (!aliasExists(name))
        noSuchAlias(name);
    directories_.clear();
    config_.removeSection(aliasSection(name));
}

void Session::setAliasPath(const QString& name, const QString& path)
{
    if (!aliasExists(name))
        noSuchAlias(name);
    directories_.clear();
    try {
        config_.setValue(aliasSection(name), kPathKey, path);
    } catch (const std::invalid_argument& e) {
        throw EngineError("The path of alias \"" + name.toStdString() + "\" cannot be kept: " + e.what());
    }
}

QByteArray Session::configFileBytes() const
{
    checkLoaded();
    return config_.bytes();
}

void Session::saveConfigFile()
{
    checkLoaded();
    const QString folder = QFileInfo(configFile_).absolutePath();
    // Creates the folder first, so a first save into a fresh settings root works.
    if (!QDir().mkpath(folder) || !config_.save(configFile_))
        throw EngineError("Could not save the engine configuration file \"" + configFile_.toStdString() + "\"");
}

QString Session::netFileDir() const
{
    return config_.value(kSessionSection, kNetFileDirKey);
}

void Session::setNetFileDir(const QString& dir)
{
    try {
        config_.setValue(kSessionSection, kNetFileDirKey, dir);
    } catch (const std::invalid_argument& e) {
        throw EngineError(std::string("The network file directory cannot be kept: ") + e.what());
    }
}

void Session::addPassword(const QString& password)
{
    // Keeps passwords unique, so passwords_ and keys_ stay one-to-one.
    if (password.isEmpty() || passwords_.contains(password))
        return;
    passwords_ << password;
    keys_.push_back(tableKey(password));
}

void Session::removePassword(const QString& password)
{
    const auto at = passwords_.indexOf(password);
    if (at < 0)
        return;
    passwords_.removeAt(at);
    // keys_ is parallel to passwords_, so the same index removes the password's checksum.
    keys_.erase(keys_.begin() + at);
}

void Session::removeAllPasswords()
{
    passwords_.clear();
    keys_.clear();
}

bool Session::opensKey(std::uint32_t key) const
{
    // A zero key marks an unprotected table, which opens with no password registered.
    return key == 0 || std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::uint32_t Session::tableKey(const QString& password)
{
    return paradox::passwordChecksum(paradox::fromUtf8(password.toStdString(), kTableCodePage));
}

QString Session::databaseDirectory(const QString& databaseName) const
{
    // Answers are cached by the exact name given, so spellings that differ in case are resolved
    // separately.
    if (const auto known = directories_.constFind(databaseName); known != directories_.constEnd())
        return *known;
    QString directory = directoryOf(databaseName);
    if (directories_.size() >= kDirectoriesKept)
        directories_.clear();
    directories_.insert(databaseName, directory);
    return directory;
}

QString Session::directoryOf(const QString& databaseName) const
{
    // A name with a slash or backslash is taken as a path even when an alias of that name exists;
    // for example, "Sales" resolves through its alias PATH, while "data/Sales" is taken as a
    // folder.
    const bool looksLikePath = databaseName.contains(QLatin1Char('/')) || databaseName.contains(QLatin1Char('\\'));
    if (!looksLikePath && aliasExists(databaseName)) {
        const QString path = aliasPath(databaseName);
        // An alias without a PATH raises rather than falling back to the name as a folder.
        if (path.isEmpty())
            throw EngineError("The alias \"" + databaseName.toStdString() + "\" has no PATH");
        return platform::nativePath(path);
    }
    return platform::nativePath(databaseName);
}

} // namespace bde
