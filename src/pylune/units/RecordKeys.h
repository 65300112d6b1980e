#pragma once
// Record keys and password scrambling shared by the login, the transfer and the merge.

#include <QDate>
#include <QString>

#include <random>

namespace pylune {

// `value`'s absolute value in `digits` base-25 digits 'A'..'Y', most significant first, padded with 'A'.
QString IntToBase25(long long value, int digits);
// A new 24-letter key: the day number since 2000-01-01, then five random groups 0..99998, four letters each.
// The generator is seeded once per run from the system's entropy source.
QString NewRecordKey(const QDate& today = QDate::currentDate());
// The same from `generator` (std::mt19937_64, or the data-set maker's own stream): one seeded alike gives the
// same keys in every run and every build, as made-up data sets need. A group is the remainder of one draw
// rather than a standard distribution's result, which each library chooses for itself; from 64-bit draws
// the remainder's bias is below one in 10^14.
template <std::uniform_random_bit_generator Generator>
QString NewRecordKey(const QDate& today, Generator& generator)
{
    QString key = IntToBase25(QDate(2000, 1, 1).daysTo(today), 4);
    for (int i = 0; i < 5; ++i)
        key += IntToBase25(static_cast<long long>(generator() % 99999u), 4);
    return key;
}

// The contact manager's stored form of a user password: each character (at most 200) exclusive-or'ed with
// the scramble key, walking the key from its second character. An empty key leaves the text as it is.
QString ScramblePassword(const QString& password, const QString& key);
QString ScramblePassword(const QString& password);  // with the key of the suite settings
// The scramble key must be empty or exactly 16 characters.
bool ScrambleKeyIsValid(const QString& key);
// "First Last of Company", skipping empty parts.
QString FormatPersonName(const QString& firstName, const QString& lastName, const QString& company);

} // namespace pylune
