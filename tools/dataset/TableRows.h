#pragma once
// Small helpers for the few-row tables of a data set: a row given as field names and values, and a handle
// on a table of the data directory that is saved when closed.

#include "bde/Table.h"

#include <QString>
#include <QVariant>
#include <initializer_list>

namespace dataset {

struct FieldValue {
    const char* field;
    QVariant value;   // converted to the field's type; a null QVariant leaves the field NULL
};

// Appends and posts one row.
void appendRow(bde::Table& table, std::initializer_list<FieldValue> values);
// Sets the fields of the row being edited or inserted.
void setFields(bde::Table& table, std::initializer_list<FieldValue> values);

// A table of the data directory, opened exclusively for the maker's writes.
class DataTable {
public:
    DataTable(const QString& dataDir, const QString& name) : table_(dataDir, name)
    {
        table_.setExclusive(true);
        table_.open();
    }
    ~DataTable() = default;  // the handle's own close logs a failed save; close() raises it
    void close() { table_.close(); }
    bde::Table& operator*() { return table_; }
    bde::Table* operator->() { return &table_; }

private:
    bde::Table table_;
};

} // namespace dataset
