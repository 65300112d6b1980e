#include "RecordView.h"

#include "Errors.h"
#include "FieldValue.h"
#include "SharedTable.h"

#include <cstring>
#include <stdexcept>

namespace bde {

const paradox::FieldDef& RecordView::inRecord(int field) const
{
    const paradox::FieldDef& def = table_.schema().fields.at(static_cast<std::size_t>(field));
    if (table_.codec().blobSlot(field) >= 0)
        throw EngineError("Field \"" + def.name + "\" of table \"" + table_.name() + "\" keeps its value outside the record");
    return def;
}

qint64 RecordView::integer(int field) const
{
    // A walk asks this of every record: a whole number is read without looking up the field's definition.
    const paradox::RecordCodec& codec = table_.codec();
    if (const std::optional<std::int64_t> number = codec.wholeNumberIfOne(record_, field))
        return *number;
    const paradox::FieldDef& def = inRecord(field);  // before the codec, which has no EngineError to raise
    return fieldvalue::toInteger(def, codec.getInRecord(record_, field));
}

QString RecordView::text(int field) const
{
    const paradox::FieldDef& def = inRecord(field);
    if (def.type == paradox::FieldType::Alpha)
        return fieldvalue::fromStoredText(table_.codec().storedTextInRecord(record_, field), table_.schema().codepage);
    return fieldvalue::toString(def, table_.codec().getInRecord(record_, field));
}

std::optional<std::string_view> RecordView::asciiText(int field) const
{
    std::optional<std::string_view> bytes = table_.codec().alphaIfOne(record_, field);
    if (!bytes) {
        inRecord(field);  // a memo or blob field is an error, any other field no text of this kind
        return std::nullopt;
    }
    if (!fieldvalue::isAscii(*bytes))
        return std::nullopt;
    return bytes;
}

QVariantList RecordView::key() const
{
    const paradox::TableSchema& schema = table_.schema();
    QVariantList values;
    for (int f = 0; f < schema.keyFieldCount; ++f)
        values << fieldvalue::toVariant(schema.fields[static_cast<std::size_t>(f)], table_.codec().getInRecord(record_, f));
    return values;
}

bool RecordView::keyReadsBack() const
{
    const paradox::TableSchema& schema = table_.schema();
    const paradox::RecordCodec& codec = table_.codec();
    paradox::Row probe = codec.emptyRow();
    const QVariantList values = key();
    for (int f = 0; f < schema.keyFieldCount; ++f) {
        const paradox::FieldDef& def = schema.fields[static_cast<std::size_t>(f)];
        try {
            codec.set(probe, f, fieldvalue::fromVariant(def, values[f]));
        } catch (const std::invalid_argument&) {  // a value the field cannot hold again
            return false;
        } catch (const EngineError&) {
            return false;
        }
    }
    return std::memcmp(probe.record.data(), record_, static_cast<std::size_t>(schema.keyBytes())) == 0;
}

} // namespace bde
