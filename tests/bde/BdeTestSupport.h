#pragma once
// Small tables made in code for the engine tests, a private configuration folder, and a second process.

#include "bde/Table.h"
#include "Peer.h"
#include "TempDir.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace bdetest {

// Points PYLUNE_CONFIG_HOME at a fresh folder for the test's life and makes the process's session read
// from there, so no test meets a real user's configuration.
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

// The change-row layout: DateGMT D, Time T, Who A3, FieldName A20, To A255, DB A8, Memo M40, Source S,
// Recno A22, Database S, Action S; keyed on (DateGMT, Time, Who).
paradox::TableSchema changeRowSchema();
// A keyless kind (actions): recno A21, pyluneno A22, precno A21, step S, done L, date D; keyed on
// (recno, pyluneno).
paradox::TableSchema actionsSchema();
// A few contact fields: Recno A21 (key), DB A8, LastName A30, FirstName A30, Latitude I, with the
// case-sensitive index "LastFirst" on (DB, LastName, FirstName).
paradox::TableSchema contactSchema();

void createTable(const TempDir& dir, const QString& name, const paradox::TableSchema& schema);

struct ChangeRow {
    QDate date;
    QTime time;
    QString who;
    QString field;
    QString to;
    QString db;
    QString memo;
};
void appendChangeRow(bde::Table& table, const ChangeRow& row);
void appendContact(bde::Table& table, const QString& recno, const QString& db, const QString& last, const QString& first);

// Every visible row from the first, each as its fields' texts joined by '|'; the cursor ends at eof.
QStringList dump(bde::Table& table);
// Opens, dumps and closes the table (with the index names appended as one more line).
QStringList dumpTable(const TempDir& dir, const QString& name);

using testsupport::Peer;  // a second process, see tests/support/Peer.h


} // namespace bdetest
