#pragma once
// The stand-in for the current user's registry. A key such as
// "Software\Corlane Corporation\Corlane\Pro\1.0" is one ini-style file under the settings root; sections
// (sub-keys) and value names compare without case and values are strings. Every write is saved atomically.
//
// The settings root is $PYLUNE_CONFIG_HOME when set, else $XDG_CONFIG_HOME/pylune, else ~/.config/pylune.
// Tests and the demo set PYLUNE_CONFIG_HOME so that they never touch a real user's settings.

#include <QString>
#include <QStringList>

namespace platform {

QString settingsRoot();

class RegistryKey {
public:
    explicit RegistryKey(const QString& keyPath);  // e.g. "Software\\Corlane Corporation\\Corlane\\Pro\\1.0"

    const QString& keyPath() const { return keyPath_; }
    QString filePath() const;                       // where the key lives on disk

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& name) const;
    QString readString(const QString& section, const QString& name, const QString& defaultValue = QString()) const;
    int readInteger(const QString& section, const QString& name, int defaultValue) const;
    bool readBool(const QString& section, const QString& name, bool defaultValue) const;
    // Writes return false when the file could not be saved; the value is then unchanged on disk.
    bool writeString(const QString& section, const QString& name, const QString& value);
    bool writeInteger(const QString& section, const QString& name, int value);
    bool writeBool(const QString& section, const QString& name, bool value);
    bool deleteValue(const QString& section, const QString& name);
    bool eraseSection(const QString& section);
    QStringList sections() const;
    QStringList valueNames(const QString& section) const;

private:
    QString keyPath_;
};

// The suite's own settings (not the contact manager's key). Its file is readable by its user only, and
// its values are never logged or shown.
namespace suite {
inline constexpr const char* kKeyPath = "Software\\Pylune Suite";
inline constexpr const char* kSection = "Settings";
QString archivePassword();      // "ArchivePassword", default "quorbintaplexy"
QString tablePassword1();       // "TablePassword1", default empty
QString tablePassword2();       // "TablePassword2", default empty
QString passwordScrambleKey();  // "PasswordScrambleKey", default empty
QString value(const QString& name, const QString& defaultValue = QString());
} // namespace suite

} // namespace platform
