/*
 * Numbers a new row's NULL autoincrement fields from the table's counter and raises the counter
 * past any larger number the row already carries. undo() restores the saved counter and sets the
 * filled fields back to NULL.
 */
#include "AutoNumbers.h"

namespace bde {

AutoNumbers::AutoNumbers(const paradox::RecordCodec& codec, paradox::TableSchema& schema, paradox::Row& row)
    : codec_(codec), schema_(schema), row_(row), counterBefore_(schema.autoIncrement)
{
    for (std::size_t f = 0; f < schema_.fields.size(); ++f) {
        if (schema_.fields[f].type != paradox::FieldType::AutoInc)
            continue;
        const int field = static_cast<int>(f);
        const paradox::Value v = codec_.get(row_, field);
        if (v.isNull()) {
            // The counter is pre-incremented: a counter of 5 gives the field 6 and is left at 6.
            codec_.set(row_, field, paradox::Value::integer(++schema_.autoIncrement));
            numbered_.push_back(field);
        } else if (v.asInteger() > static_cast<std::int64_t>(schema_.autoIncrement)) {
            schema_.autoIncrement = static_cast<std::uint32_t>(v.asInteger());
        }
    }
}

void AutoNumbers::undo()
{
    schema_.autoIncrement = counterBefore_;
    for (const int field : numbered_)
        codec_.set(row_, field, paradox::Value::null());
}

} // namespace bde
