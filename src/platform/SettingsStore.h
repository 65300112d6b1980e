#pragma once
// The stand-in for the current user's registry. A key such as
// "Software\Corlane Corporation\Corlane\Pro\1.0" is one ini-style file under the settings root, at
// <root>/registry/<key path in lower case, '\' made '/'>.ini, so that keys too compare without case;
// sections (sub-keys) and value names compare without case and values are strings. Every read sees the
// file as it is now, and every write is saved atomically at once.
//
// The settings root is $PYLUNE_CONFIG_HOME when set, else $XDG_CONFIG_HOME/pylune, else ~/.config/pylune.
// Tests and the demo set PYLUNE_CONFIG_HOME so that they never touch a real user's settings.
//
// Two processes that write the same key at the same moment may lose one of the two writes; neither
// leaves a damaged file.

#include <QString>
#include <QStringList>

namespace platform {

QString settingsRoot();

class RegistryKey {
public:
    enum class Access { Shared, OwnerOnly };  // OwnerOnly: the file is kept at mode 0600

    // e.g. "Software\\Corlane Corporation\\Corlane\\Pro\\1.0"; a trailing '\' is allowed. Throws
    // std::invalid_argument for an empty path or one with a "." or ".." part.
    explicit RegistryKey(const QString& keyPath, Access access = Access::Shared);

    const QString& keyPath() const { return keyPath_; }
    QString filePath() const;                       // where the key lives on disk
    bool exists() const;                            // the key's file exists

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& name) const;
    // Reads give the default when the value is missing (or the file cannot be read).
    QString readString(const QString& section, const QString& name, const QString& defaultValue = QString()) const;
    // The default also when the text is no whole number.
    int readInteger(const QString& section, const QString& name, int defaultValue) const;
    // "1", "true" and "yes" in any case are true; any other text present is false.
    bool readBool(const QString& section, const QString& name, bool defaultValue) const;
    // Writes return false when the file could not be read or saved; the file on disk is then unchanged.
    // Values hold no line break (std::invalid_argument).
    bool writeString(const QString& section, const QString& name, const QString& value);
    bool writeInteger(const QString& section, const QString& name, int value);
    bool writeBool(const QString& section, const QString& name, bool value);  // "1" or "0"
    bool deleteValue(const QString& section, const QString& name);
    bool eraseSection(const QString& section);
    QStringList sections() const;
    QStringList valueNames(const QString& section) const;

private:
    template <typename Change>
    bool update(Change change);

    QString keyPath_;
    QString relativeFile_;
    Access access_;
};

// The suite's own settings (not the contact manager's key): key "Software\Pylune Suite", section
// "Settings". Its file is readable by its user only (mode 0600, restored whenever it is found looser), and
// its values are never logged or shown.
namespace suite {
inline constexpr const char* kKeyPath = "Software\\Pylune Suite";
inline constexpr const char* kSection = "Settings";
inline constexpr const char* kDefaultArchivePassword = "quorbintaplexy";

RegistryKey key();
QString archivePassword();      // "ArchivePassword", default "quorbintaplexy"
QString tablePassword1();       // "TablePassword1", default empty
QString tablePassword2();       // "TablePassword2", default empty
QString passwordScrambleKey();  // "PasswordScrambleKey", default empty
QString value(const QString& name, const QString& defaultValue = QString());
bool setValue(const QString& name, const QString& value);
} // namespace suite

} // namespace platform
