#pragma once
// What the tools' tests share: a private settings root, tables read whole through the engine, and the key
// field that a change row of each table kind names.

#include "TempDir.h"

#include <QString>
#include <QStringList>
#include <map>
#include <ostream>
#include <vector>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace toolstest {

// Points PYLUNE_CONFIG_HOME at a fresh folder for the object's life and makes the process's session read
// its configuration from there.
class ScopedConfigHome {
public:
    ScopedConfigHome();
    ~ScopedConfigHome();
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

// A record as the texts of its fields (Field::asString), by lower-cased field name.
using Record = std::map<QString, QString>;

// Every record in the table's primary order, read through the engine.
std::vector<Record> readRecords(const QString& dir, const QString& table);
// The records whose field equals the value.
std::vector<Record> recordsWhere(const std::vector<Record>& records, const QString& field, const QString& value);

// The table and key field of a change row's kind, as the change log writes them.
QString tableOfKind(int kind);
QString keyFieldOfKind(int kind);

QString path(const std::filesystem::path& p);

} // namespace toolstest
