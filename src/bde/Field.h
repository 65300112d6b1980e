#pragma once
// A field of a table handle's current record, found by name (without case) or by position. Reading gives
// the record the cursor stands on (or the pending edit), NULL when there is none; writing needs the table
// in edit or insert state. Conversions follow FieldValue.h. A Field is a light view: it stays usable as
// long as its Table lives and keeps its definition.

#include "paradox/Schema.h"
#include "paradox/Value.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace bde {

class Table;

class Field {
public:
    Field(Table& table, int position) : table_(&table), position_(position) {}

    int position() const { return position_; }
    QString name() const;
    paradox::FieldType type() const;
    int size() const;
    const paradox::FieldDef& definition() const;

    bool isNull() const;
    QString asString() const;
    qint64 asInteger() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    QVariant value() const;

    void setString(const QString& text);
    void setInteger(qint64 n);
    void setFloat(double d);
    void setBoolean(bool b);
    void setDate(const QDate& date);
    void setTime(const QTime& time);
    void setDateTime(const QDateTime& dateTime);
    void setBytes(const QByteArray& bytes);
    void setValue(const QVariant& value);
    void clear();
    // This field := `source`'s value, the way a copy by position does it: the stored bytes when both fields
    // have the same type, size and code page, a converted value otherwise.
    void assign(const Field& source);

private:
    paradox::Value read() const;
    void write(const paradox::Value& value);

    Table* table_;
    int position_;
};

} // namespace bde
