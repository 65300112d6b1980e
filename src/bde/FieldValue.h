#pragma once
// Conversions between the Qt types of the engine's interface and the codec's values, per field type.
//
// Dates are QDate, times QTime and timestamps QDateTime; a timestamp carries no zone, so it travels as a
// QDateTime in UTC, where no daylight-saving rule can move it. Text forms are fixed and locale-free: dates
// "yyyy-MM-dd", times "HH:mm:ss" (".zzz" when there are milliseconds), timestamps both joined by a blank,
// logicals "True"/"False", numbers in C notation. An empty text, a null QVariant and a default QDate,
// QTime or QDateTime mean NULL. A value that the field cannot hold raises EngineError naming the field.

#include "paradox/Schema.h"
#include "paradox/Value.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <string_view>

namespace bde::fieldvalue {

QString toString(const paradox::FieldDef& field, const paradox::Value& value);
// Whether the bytes are plain ASCII, which reads the same in every code page.
bool isAscii(std::string_view bytes);
// Text as a table's code page keeps it (RecordCodec::storedText), decoded straight to a QString: what
// toString gives for the value get() makes of it, without the UTF-8 between. Empty bytes are NULL.
QString fromStoredText(std::string_view bytes, int codepage);
qint64 toInteger(const paradox::FieldDef& field, const paradox::Value& value);
double toFloat(const paradox::FieldDef& field, const paradox::Value& value);
bool toBoolean(const paradox::FieldDef& field, const paradox::Value& value);
QDate toDate(const paradox::FieldDef& field, const paradox::Value& value);
QTime toTime(const paradox::FieldDef& field, const paradox::Value& value);
QDateTime toDateTime(const paradox::FieldDef& field, const paradox::Value& value);
QByteArray toBytes(const paradox::FieldDef& field, const paradox::Value& value);
QVariant toVariant(const paradox::FieldDef& field, const paradox::Value& value);  // the natural Qt type; null for NULL

paradox::Value fromString(const paradox::FieldDef& field, const QString& text);
paradox::Value fromInteger(const paradox::FieldDef& field, qint64 n);
paradox::Value fromFloat(const paradox::FieldDef& field, double d);
paradox::Value fromBoolean(const paradox::FieldDef& field, bool b);
paradox::Value fromDate(const paradox::FieldDef& field, const QDate& date);
paradox::Value fromTime(const paradox::FieldDef& field, const QTime& time);
paradox::Value fromDateTime(const paradox::FieldDef& field, const QDateTime& dateTime);
paradox::Value fromBytes(const paradox::FieldDef& field, const QByteArray& bytes);
paradox::Value fromVariant(const paradox::FieldDef& field, const QVariant& value);

// The format's day and millisecond scales (see paradox/Value.h).
qint64 daysFromDate(const QDate& date);
QDate dateFromDays(qint64 days);
constexpr qint64 kMsPerDay = 86400000;

} // namespace bde::fieldvalue
