#pragma once
// A small ini reader and writer for the ini files beside the program and inside transfer files. Section
// and key names compare without case; values are kept byte for byte (backslashes included). A missing
// file reads as empty. Saving is atomic: a temporary file beside the target is renamed over it.

#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path);  // loads the file when it exists

    bool load(const QString& path);         // false when the file exists but cannot be read
    bool save(const QString& path) const;   // atomic; false on any failure
    bool save() const { return save(path_); }
    const QString& path() const { return path_; }

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    QString text() const;                   // the file as it would be written
    void parse(const QString& text);

private:
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };
    Section* find(const QString& section);
    const Section* find(const QString& section) const;

    QString path_;
    std::vector<Section> sections_;
};

} // namespace platform
