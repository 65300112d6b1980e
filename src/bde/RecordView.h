#pragma once
// One record of a table as the table holds it, handed out by a walk that reads records without moving a
// cursor (Table::forEachRecord): no row is named or decoded for it, and it is valid only during the call
// that hands it out.

#include "paradox/Schema.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <string_view>

namespace bde {

class SharedTable;

class RecordView {
public:
    RecordView(const SharedTable& table, const char* record) : table_(table), record_(record) {}

    // A field kept in the record as Field::asInteger reads it; EngineError for a memo or blob field.
    qint64 integer(int field) const;
    // A field kept in the record as Field::asString reads it; EngineError for a memo or blob field.
    QString text(int field) const;
    // An alpha field's text where it is plain ASCII (the same in every code page), read without making a
    // QString: for a walk that compares many records' text with a few values. std::nullopt for any other
    // text and for a field of another type kept in the record (text() reads those); EngineError as text().
    std::optional<std::string_view> asciiText(int field) const;
    // The values of the primary key's fields, as findKey takes them.
    QVariantList key() const;
    // Whether key()'s values give back the key's bytes exactly, so that findKey(key()) finds this record
    // and no other: not so for a value no field type reads back (a time past midnight, say).
    bool keyReadsBack() const;

private:
    friend class Table;  // looks up a record's key in another table by its bytes (Table::holdsKeyOf)
    const paradox::FieldDef& inRecord(int field) const;  // its definition; EngineError for a memo or blob

    const SharedTable& table_;
    const char* record_;
};

} // namespace bde
