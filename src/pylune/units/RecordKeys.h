#pragma once
// Record keys and password scrambling shared by the login, the transfer and the merge.

#include <QDate>
#include <QString>

namespace pylune {

// `value`'s absolute value in `digits` base-25 digits 'A'..'Y', most significant first, padded with 'A'.
QString IntToBase25(long long value, int digits);
// A new 24-letter key: the day number since 2000-01-01, then five random groups 0..99998, four letters each.
// The generator is seeded once per run from the system's entropy source.
QString NewRecordKey(const QDate& today = QDate::currentDate());
// The contact manager's stored form of a user password: each character (at most 200) exclusive-or'ed with
// the scramble key, walking the key from its second character. An empty key leaves the text as it is.
QString ScramblePassword(const QString& password, const QString& key);
QString ScramblePassword(const QString& password);  // with the key of the suite settings
// The scramble key must be empty or exactly 16 characters.
bool ScrambleKeyIsValid(const QString& key);
// "First Last of Company", skipping empty parts.
QString FormatPersonName(const QString& firstName, const QString& lastName, const QString& company);

} // namespace pylune
