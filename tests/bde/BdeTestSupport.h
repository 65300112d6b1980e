#pragma once
// Small tables made in code for the engine tests, a private configuration folder, and a second process.

#include "bde/Table.h"
#include "Peer.h"
#include "QtPrinters.h"
#include "ScopedConfigHome.h"
#include "TempDir.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <ostream>

namespace bdetest {

using testsupport::ScopedConfigHome;  // a private configuration folder, see tests/support/ScopedConfigHome.h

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
