#include "RecordView.h"

#include "Errors.h"
#include "FieldValue.h"
#include "SharedTable.h"

namespace bde {

qint64 RecordView::integer(int field) const
{
    const paradox::RecordCodec& codec = table_.codec();
    const paradox::FieldDef& def = table_.schema().fields.at(static_cast<std::size_t>(field));
    if (codec.blobSlot(field) >= 0)
        throw EngineError("Field \"" + def.name + "\" of table \"" + table_.name() + "\" keeps its value outside the record");
    if (def.type == paradox::FieldType::Short || def.type == paradox::FieldType::Long || def.type == paradox::FieldType::AutoInc)
        return codec.wholeNumberInRecord(record_, field);
    return fieldvalue::toInteger(def, codec.getInRecord(record_, field));
}

QVariantList RecordView::key() const
{
    const paradox::TableSchema& schema = table_.schema();
    QVariantList values;
    for (int f = 0; f < schema.keyFieldCount; ++f)
        values << fieldvalue::toVariant(schema.fields[static_cast<std::size_t>(f)], table_.codec().getInRecord(record_, f));
    return values;
}

} // namespace bde
