/*
 * Converts between the codec's paradox::Value and Qt types, one function per direction and Qt
 * type, each switching on the field's type. Dates are day numbers counted from kJulianDayZero and
 * times are milliseconds since midnight. Timestamps are real numbers of milliseconds on the same
 * day scale, all built with daysFromDate, dateFromDays and kMsPerDay. Text uses fixed ISO-style
 * forms and the C locale, and fromStoredText decodes code-page bytes with an ASCII shortcut. Every
 * refusal goes through cannot, which raises EngineError naming the field; converting maps the
 * Value's invalid_argument to the same error.
 */
#include "FieldValue.h"

#include "Errors.h"

#include "paradox/CodePage.h"

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace bde::fieldvalue {

using paradox::FieldDef;
using paradox::FieldType;
using paradox::Value;

namespace {

// Julian day of 0000-12-31, so that 0001-01-01 is day 1 as in the format.
constexpr qint64 kJulianDayZero = 1721425;

// The message reads Field "name" (letter): what, with the letter from paradox::typeLetter; being
// noreturn, it can end a switch case or a function that returns a value.
[[noreturn]] void cannot(const FieldDef& field, const QString& what)
{
    throw EngineError("Field \"" + field.name + "\" (" + paradox::typeLetter(field.type) + "): " + what.toStdString());
}

bool isInteger(FieldType t)
{
    return t == FieldType::Short || t == FieldType::Long || t == FieldType::AutoInc;
}

bool isFloat(FieldType t)
{
    return t == FieldType::Number || t == FieldType::Currency || t == FieldType::Bcd;
}

bool isRawBytes(FieldType t)
{
    return t == FieldType::Blob || t == FieldType::Ole || t == FieldType::Graphic || t == FieldType::Bytes;
}

QString timeText(const QTime& t)
{
    // Milliseconds are written only when nonzero: 12:30:05.250 stays as it is, while 12:30:05.000
    // becomes 12:30:05.
    return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QTime parseTime(const QString& text)
{
    // The formats are tried longest first and the first valid parse wins, so "08:15" matches only
    // HH:mm and gives 08:15:00. Text matching none of them gives an invalid QTime.
    for (const char* format : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    return {};
}

QDateTime utc(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime timestamp(const Value& value)
{
    // The value is rounded to whole milliseconds, and days uses floor division so the time of day
    // always lies in 0..kMsPerDay-1. For ms = -1 it gives days = -1 and 86399999 ms
    // (23:59:59.999); for ms = 90000000 it gives days = 1 and 3600000 ms (01:00).
    const auto ms = static_cast<qint64>(std::llround(value.asDouble()));
    const qint64 days = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    return utc(dateFromDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms - days * kMsPerDay)));
}

template <typename F>
auto converting(const FieldDef& field, F&& f) -> decltype(f())
{
    // Only std::invalid_argument is translated; any other exception passes through unchanged.
    try {
        return f();
    } catch (const std::invalid_argument& e) {
        cannot(field, QString::fromStdString(e.what()));
    }
}

} // namespace

bool isAscii(std::string_view bytes)
{
    std::size_t i = 0;
    // Eight bytes are tested at a time against the high bit of each byte, with memcpy loading the
    // word at any alignment. For 13 bytes, one word covers bytes 0..7 and the tail loop checks
    // 8..12.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

qint64 daysFromDate(const QDate& date)
{
    // Qt's Julian day minus kJulianDayZero, so the day of kJulianDayZero itself is 0.
    return date.toJulianDay() - kJulianDayZero;
}

QDate dateFromDays(qint64 days)
{
    return QDate::fromJulianDay(days + kJulianDayZero);
}

// ---- reading -------------------------------------------------------------------------------------

QString fromStoredText(std::string_view bytes, int codepage)
{
    if (bytes.empty())
        return {};
    // Nearly all stored text is plain ASCII, the same in every code page: Qt widens it many bytes at a time.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Each stored byte becomes exactly one UTF-16 unit, so the QString is sized to the byte count
    // up front and filled in place.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const char16_t* upper = nullptr;  // looked up at the first byte that needs it, as toUtf8 does
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The code page's characters for bytes 0x80..0xFF are looked up once, at the first such
        // byte, and indexed by b - 0x80.
        if (b >= 0x80 && !upper)
            upper = paradox::upperHalfChars(codepage);
        *out++ = b < 0x80 ? char16_t{b} : upper[b - 0x80];
    }
    return text;
}

QString toString(const FieldDef& field, const Value& value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Date: return dateFromDays(value.asInteger()).toString(Qt::ISODate);
    case FieldType::Time: return timeText(QTime::fromMSecsSinceStartOfDay(static_cast<int>(value.asInteger())));
    case FieldType::Timestamp: {
        const QDateTime t = timestamp(value);
        return t.date().toString(Qt::ISODate) + QLatin1Char(' ') + timeText(t.time());
    }
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic:
    // Raw bytes map one to one onto Latin-1 characters, so each byte value survives as a character
    // code.
    case FieldType::Bytes: return QString::fromLatin1(QByteArray::fromStdString(value.rawBytes()));
    // Every other type gives the Value's own text form, read as UTF-8 by fromStdString.
    default: return QString::fromStdString(value.asText());
    }
}

qint64 toInteger(const FieldDef& field, const Value& value)
{
    // Any std::invalid_argument from asInteger becomes an EngineError naming the field.
    return converting(field, [&] { return static_cast<qint64>(value.asInteger()); });
}

double toFloat(const FieldDef& field, const Value& value)
{
    return converting(field, [&] { return value.asDouble(); });
}

bool toBoolean(const FieldDef&, const Value& value)
{
    // There is no field check and no converting wrapper here; the Value alone decides.
    return value.asBool();
}

QDate toDate(const FieldDef& field, const Value& value)
{
    // NULL gives an invalid QDate, which fromDate turns back into NULL.
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Date: return dateFromDays(value.asInteger());
    case FieldType::Timestamp: return timestamp(value).date();
    default:
        // Only text fields are parsed, after trimming, as ISO yyyy-MM-dd; any other type, or text
        // that does not parse, raises.
        if (paradox::isTextType(field.type)) {
            const QDate d = QDate::fromString(QString::fromStdString(value.asText()).trimmed(), Qt::ISODate);
            if (d.isValid())
                return d;
        }
        cannot(field, QStringLiteral("\"%1\" is not a date").arg(QString::fromStdString(value.asText())));
    }
}

QTime toTime(const FieldDef& field, const Value& value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Time: return QTime::fromMSecsSinceStartOfDay(static_cast<int>(value.asInteger()));
    case FieldType::Timestamp: return timestamp(value).time();
    default:
        if (paradox::isTextType(field.type)) {
            const QTime t = parseTime(QString::fromStdString(value.asText()).trimmed());
            if (t.isValid())
                return t;
        }
        cannot(field, QStringLiteral("\"%1\" is not a time").arg(QString::fromStdString(value.asText())));
    }
}

QDateTime toDateTime(const FieldDef& field, const Value& value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Timestamp: return timestamp(value);
    case FieldType::Date: return utc(dateFromDays(value.asInteger()), QTime(0, 0));
    default:
        if (paradox::isTextType(field.type)) {
            const QString text = QString::fromStdString(value.asText()).trimmed();
            // The text is split at its first blank into date and time. With no blank the time is
            // midnight, so a date alone reads as that day at 00:00; both parts must be valid or
            // the call raises.
            const int blank = text.indexOf(QLatin1Char(' '));
            const QDate d = QDate::fromString(blank < 0 ? text : text.left(blank), Qt::ISODate);
            const QTime t = blank < 0 ? QTime(0, 0) : parseTime(text.mid(blank + 1));
            if (d.isValid() && t.isValid())
                return utc(d, t);
        }
        cannot(field, QStringLiteral("\"%1\" is not a date and time").arg(QString::fromStdString(value.asText())));
    }
}

QByteArray toBytes(const FieldDef&, const Value& value)
{
    // Text and byte values hand over their stored bytes; other kinds give their text form.
    if (value.kind() == Value::Kind::Text || value.kind() == Value::Kind::Bytes)
        return QByteArray::fromStdString(value.rawBytes());
    return QByteArray::fromStdString(value.asText());
}

QVariant toVariant(const FieldDef& field, const Value& value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Date: return toDate(field, value);
    case FieldType::Time: return toTime(field, value);
    case FieldType::Timestamp: return toDateTime(field, value);
    case FieldType::Logical: return value.asBool();
    default:
        // The rest go by type group: whole numbers as qlonglong, floating types as double,
        // raw-byte types as QByteArray, and all others as QString.
        if (isInteger(field.type))
            return static_cast<qlonglong>(value.asInteger());
        if (isFloat(field.type))
            return value.asDouble();
        if (isRawBytes(field.type))
            return toBytes(field, value);
        return QString::fromStdString(value.asText());
    }
}

// ---- writing -------------------------------------------------------------------------------------

Value fromString(const FieldDef& field, const QString& text)
{
    // Text fields keep the text untrimmed, and only empty text is NULL; for other types the text
    // is trimmed and blank text is NULL.
    if (paradox::isTextType(field.type))
        return text.isEmpty() ? Value() : Value::text(text.toStdString());
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    switch (field.type) {
    case FieldType::Date: {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            cannot(field, QStringLiteral("\"%1\" is not a valid date").arg(text));
        return fromDate(field, d);
    }
    case FieldType::Time: {
        const QTime tm = parseTime(t);
        if (!tm.isValid())
            cannot(field, QStringLiteral("\"%1\" is not a valid time").arg(text));
        return fromTime(field, tm);
    }
    case FieldType::Timestamp:
        // toDateTime does the parsing because the trimmed text is handed to it as a text Value of
        // an Alpha field with the same name, which sends it down the text branch. fromDateTime
        // then stores the result.
        return fromDateTime(field, toDateTime(FieldDef{field.name, FieldType::Alpha, 255}, Value::text(t.toStdString())));
    case FieldType::Logical: {
        const QString l = t.toLower();
        // The words are matched without case: true, t, yes, y or 1, and false, f, no, n or 0;
        // anything else raises.
        if (l == u"true" || l == u"t" || l == u"yes" || l == u"y" || l == u"1")
            return Value::boolean(true);
        if (l == u"false" || l == u"f" || l == u"no" || l == u"n" || l == u"0")
            return Value::boolean(false);
        cannot(field, QStringLiteral("\"%1\" is not a valid logical value").arg(text));
    }
    default:
        break;
    }
    if (isInteger(field.type)) {
        const qint64 n = t.toLongLong(&ok);
        if (!ok)
            cannot(field, QStringLiteral("\"%1\" is not a valid integer value").arg(text));
        return fromInteger(field, n);
    }
    if (isFloat(field.type)) {
        // The C locale makes the decimal point always '.', whatever the system locale.
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok)
            cannot(field, QStringLiteral("\"%1\" is not a valid floating point value").arg(text));
        return fromFloat(field, d);
    }
    // Types not handled above, such as the raw-byte types, store the text's Latin-1 bytes.
    return Value::bytes(text.toLatin1().toStdString());
}

Value fromInteger(const FieldDef& field, qint64 n)
{
    if (paradox::isTextType(field.type))
        return Value::text(std::to_string(n));
    if (field.type == FieldType::Logical)
        return Value::boolean(n != 0);
    if (isRawBytes(field.type) || field.type == FieldType::Timestamp)
        cannot(field, QStringLiteral("an integer cannot be stored here"));
    // Floating types get a real. Every other type left, Date and Time included, gets the integer
    // unchanged, so for a Date field n is the day number itself.
    return isFloat(field.type) ? Value::real(static_cast<double>(n)) : Value::integer(n);
}

Value fromFloat(const FieldDef& field, double d)
{
    // Infinity and NaN are refused before the field type is looked at.
    if (!std::isfinite(d))
        cannot(field, QStringLiteral("%1 is not a storable number").arg(d));
    if (paradox::isTextType(field.type))
        return Value::text(Value::real(d).asText());
    if (field.type == FieldType::Logical)
        return Value::boolean(d != 0.0);
    if (isRawBytes(field.type) || field.type == FieldType::Date || field.type == FieldType::Time ||
        field.type == FieldType::Timestamp)
        cannot(field, QStringLiteral("a floating point number cannot be stored here"));
    return Value::real(d);
}

Value fromBoolean(const FieldDef& field, bool b)
{
    if (field.type == FieldType::Logical)
        return Value::boolean(b);
    if (paradox::isTextType(field.type))
        return Value::text(b ? "True" : "False");
    // Numeric fields get 1 or 0 as an integer Value, floating types included.
    if (isInteger(field.type) || isFloat(field.type))
        return Value::integer(b ? 1 : 0);
    cannot(field, QStringLiteral("a logical value cannot be stored here"));
}

Value fromDate(const FieldDef& field, const QDate& date)
{
    if (!date.isValid())
        return {};
    switch (field.type) {
    case FieldType::Date: return Value::integer(daysFromDate(date));
    // A date in a timestamp field is midnight of that day: day n becomes n * 86400000 ms.
    case FieldType::Timestamp: return Value::real(static_cast<double>(daysFromDate(date) * kMsPerDay));
    default:
        if (paradox::isTextType(field.type))
            return Value::text(date.toString(Qt::ISODate).toStdString());
        cannot(field, QStringLiteral("a date cannot be stored here"));
    }
}

Value fromTime(const FieldDef& field, const QTime& time)
{
    if (!time.isValid())
        return {};
    // A Time field holds milliseconds since midnight, so 01:00:00 is 3600000; a Timestamp field
    // and every non-text type raise.
    if (field.type == FieldType::Time)
        return Value::integer(time.msecsSinceStartOfDay());
    if (paradox::isTextType(field.type))
        return Value::text(timeText(time).toStdString());
    cannot(field, QStringLiteral("a time cannot be stored here"));
}

Value fromDateTime(const FieldDef& field, const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    // The wall-clock date and time as given, whatever zone the caller's QDateTime is in.
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    switch (field.type) {
    case FieldType::Timestamp:
        // For example, day 2 at 01:00 gives 2 * 86400000 + 3600000 = 176400000.
        return Value::real(static_cast<double>(daysFromDate(d) * kMsPerDay + t.msecsSinceStartOfDay()));
    case FieldType::Date: return fromDate(field, d);
    case FieldType::Time: return fromTime(field, t);
    default:
        if (paradox::isTextType(field.type))
            return Value::text((d.toString(Qt::ISODate) + QLatin1Char(' ') + timeText(t)).toStdString());
        cannot(field, QStringLiteral("a date and time cannot be stored here"));
    }
}

Value fromBytes(const FieldDef& field, const QByteArray& bytes)
{
    // Empty bytes are NULL for every field type, before the type is checked.
    if (bytes.isEmpty())
        return {};
    if (isRawBytes(field.type))
        return Value::bytes(bytes.toStdString());
    if (paradox::isTextType(field.type))
        return Value::text(bytes.toStdString());
    cannot(field, QStringLiteral("bytes cannot be stored here"));
}

Value fromVariant(const FieldDef& field, const QVariant& value)
{
    // Both an invalid QVariant and a valid one that holds a null give NULL.
    if (!value.isValid() || value.isNull())
        return {};
    // Dispatch is on the QVariant's stored type; each case hands the Qt value to the matching
    // from* function, which then decides by field type.
    switch (value.typeId()) {
    case QMetaType::QString: return fromString(field, value.toString());
    case QMetaType::Bool: return fromBoolean(field, value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return fromInteger(field, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return fromInteger(field, static_cast<qint64>(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return fromFloat(field, value.toDouble());
    case QMetaType::QDate: return fromDate(field, value.toDate());
    case QMetaType::QTime: return fromTime(field, value.toTime());
    case QMetaType::QDateTime: return fromDateTime(field, value.toDateTime());
    case QMetaType::QByteArray: return fromBytes(field, value.toByteArray());
    default:
        // Any other type that Qt can convert to QString is taken as text; the rest raise, naming
        // the QVariant's type.
        if (value.canConvert<QString>())
            return fromString(field, value.toString());
        cannot(field, QStringLiteral("a value of type %1 cannot be stored").arg(QString::fromLatin1(value.typeName())));
    }
}

} // namespace bde::fieldvalue
