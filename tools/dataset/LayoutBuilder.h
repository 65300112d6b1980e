#pragma once
// Builds a table layout field by field, the way the layouts read in the table documentation: fields in
// order, then the key (the leading fields) and the secondary indexes by field name. build() gives the
// schema of a table we create: Paradox 7, "ascii" sort order, code page 1252, and the block and header
// size that its records and field list need.

#include "paradox/Schema.h"

#include <initializer_list>
#include <string>

namespace dataset {

class LayoutBuilder {
public:
    LayoutBuilder& alpha(const std::string& name, int size);
    LayoutBuilder& date(const std::string& name);
    LayoutBuilder& time(const std::string& name);
    LayoutBuilder& timestamp(const std::string& name);
    LayoutBuilder& shortInt(const std::string& name);
    LayoutBuilder& longInt(const std::string& name);
    LayoutBuilder& number(const std::string& name);
    LayoutBuilder& money(const std::string& name);
    LayoutBuilder& logical(const std::string& name);
    LayoutBuilder& memo(const std::string& name, int bytesInRecord);

    // The primary key: the first `fieldCount` fields, which must be the ones named, in that order.
    LayoutBuilder& key(std::initializer_list<std::string> fields);
    LayoutBuilder& index(const std::string& name, std::initializer_list<std::string> fields, bool caseInsensitive,
                         bool unique = false);

    // Throws std::logic_error for a repeated field name or an index on a field the layout lacks.
    paradox::TableSchema build() const;

private:
    LayoutBuilder& add(const std::string& name, paradox::FieldType type, int size);
    int position(const std::string& name) const;

    paradox::TableSchema schema_;
};

} // namespace dataset
