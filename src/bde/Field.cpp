/*
 * Field reads and writes one column of its Table's current row through the table's codec, and
 * picks the cheapest path the row allows. When the cursor's record is not yet decoded, non-blob
 * reads, Alpha text and whole numbers come straight from its bytes; otherwise they come from the
 * decoded row, or NULL when there is no row. Writes convert the Qt value with fieldvalue and set
 * it into the edit buffer, and assign copies stored bytes between alike fields.
 */
#include "Field.h"

#include "Errors.h"
#include "FieldValue.h"
#include "TableImpl.h"

#include <cstring>
#include <stdexcept>

namespace bde {
namespace {

// A blob value into its slot of an edit buffer.
void putBlob(paradox::Row& out, int slot, std::string value)
{
    // The blob list may be shorter than the slot, so it is grown until that index exists, with any
    // new slots empty, before the value is moved in.
    if (out.blobs.size() <= static_cast<std::size_t>(slot))
        out.blobs.resize(static_cast<std::size_t>(slot) + 1);
    out.blobs[static_cast<std::size_t>(slot)] = std::move(value);
}

} // namespace

const paradox::FieldDef& Field::definition() const
{
    // Every accessor built on definition() goes through requireActive before it indexes the schema
    // by position_.
    table_->impl().requireActive("use a field");
    return table_->impl().image().schema().fields[static_cast<std::size_t>(position_)];
}

QString Field::name() const
{
    return QString::fromStdString(definition().name);
}

paradox::FieldType Field::type() const
{
    return definition().type;
}

int Field::size() const
{
    return definition().size;
}

paradox::Value Field::read() const
{
    Table::Impl& impl = table_->impl();
    // For a record the cursor reached but has not decoded, a non-blob field is read from its
    // bytes; a blob field (blobSlot 0 or more) always goes through the decoded row.
    if (const char* undecoded = impl.currentUndecodedRecord())
        if (impl.image().codec().blobSlot(position_) < 0)
            return impl.image().codec().getInRecord(undecoded, position_);
    const paradox::Row* record = impl.currentRecord();
    // No current record reads as a NULL Value, so isNull() is true and every as* conversion sees
    // NULL.
    return record ? impl.image().codec().get(*record, position_) : paradox::Value();
}

void Field::write(const paradox::Value& value)
{
    paradox::Row& buffer = table_->impl().editBuffer();
    try {
        // The codec reports a value the field cannot hold as std::invalid_argument, which is
        // raised again as EngineError with the field's name in front.
        table_->impl().image().codec().set(buffer, position_, value);
    } catch (const std::invalid_argument& e) {
        throw EngineError("Field \"" + definition().name + "\": " + e.what());
    }
}

bool Field::isNull() const { return read().isNull(); }
QString Field::asString() const
{
    // The most read of all values: the row and the definition are looked up once, and text goes from the
    // code page to the QString in one step.
    Table::Impl& impl = table_->impl();
    impl.requireActive("use a field");
    const SharedTable& table = impl.image();
    const paradox::FieldDef& field = table.schema().fields[static_cast<std::size_t>(position_)];
    // Non-text types take the general path through read() and toString; text types go from their
    // stored code-page bytes through fromStoredText.
    if (!paradox::isTextType(field.type))
        return fieldvalue::toString(field, read());
    // Only Alpha is read from an undecoded record; other text types use the decoded row.
    if (field.type == paradox::FieldType::Alpha)
        if (const char* undecoded = impl.currentUndecodedRecord())
            return fieldvalue::fromStoredText(table.codec().storedTextInRecord(undecoded, position_), table.schema().codepage);
    const paradox::Row* record = impl.currentRecord();
    if (!record)
        return {};
    return fieldvalue::fromStoredText(table.codec().storedText(*record, position_), table.schema().codepage);
}
qint64 Field::asInteger() const
{
    // A whole number in a record the cursor reached is read from its bytes: a merge reads three of them
    // from every change row it passes.
    Table::Impl& impl = table_->impl();
    impl.requireActive("use a field");
    const SharedTable& table = impl.image();
    const paradox::FieldDef& field = table.schema().fields[static_cast<std::size_t>(position_)];
    // Only the three whole-number types have a byte reader; any other type, or a row already
    // decoded, goes through read() and toInteger.
    if (field.type == paradox::FieldType::Short || field.type == paradox::FieldType::Long ||
        field.type == paradox::FieldType::AutoInc)
        if (const char* undecoded = impl.currentUndecodedRecord())
            return table.codec().wholeNumberInRecord(undecoded, position_);
    return fieldvalue::toInteger(field, read());
}
double Field::asFloat() const { return fieldvalue::toFloat(definition(), read()); }
bool Field::asBoolean() const { return fieldvalue::toBoolean(definition(), read()); }
QDate Field::asDate() const { return fieldvalue::toDate(definition(), read()); }
QTime Field::asTime() const { return fieldvalue::toTime(definition(), read()); }
QDateTime Field::asDateTime() const { return fieldvalue::toDateTime(definition(), read()); }
QByteArray Field::asBytes() const { return fieldvalue::toBytes(definition(), read()); }
QVariant Field::value() const { return fieldvalue::toVariant(definition(), read()); }

void Field::setString(const QString& text) { write(fieldvalue::fromString(definition(), text)); }
void Field::setInteger(qint64 n) { write(fieldvalue::fromInteger(definition(), n)); }
void Field::setFloat(double d) { write(fieldvalue::fromFloat(definition(), d)); }
void Field::setBoolean(bool b) { write(fieldvalue::fromBoolean(definition(), b)); }
void Field::setDate(const QDate& date) { write(fieldvalue::fromDate(definition(), date)); }
void Field::setTime(const QTime& time) { write(fieldvalue::fromTime(definition(), time)); }
void Field::setDateTime(const QDateTime& dateTime) { write(fieldvalue::fromDateTime(definition(), dateTime)); }
void Field::setBytes(const QByteArray& bytes) { write(fieldvalue::fromBytes(definition(), bytes)); }
void Field::setValue(const QVariant& value) { write(fieldvalue::fromVariant(definition(), value)); }
void Field::clear() { write(paradox::Value()); }

void Field::assign(const Field& source)
{
    const paradox::FieldDef& to = definition();
    const paradox::FieldDef& from = source.definition();
    const SharedTable& fromTable = source.table_->impl().image();
    const SharedTable& toTable = table_->impl().image();
    const int fromSlot = fromTable.codec().blobSlot(source.position_);
    const int toSlot = toTable.codec().blobSlot(position_);
    // The stored bytes carry over as they are when the fields are alike: no decoding, no loss.
    const bool alike = to.type == from.type && to.size == from.size && fromTable.schema().codepage == toTable.schema().codepage;
    // With the same type, the decoded value passes as it is and write() lets the codec fit it.
    // Between different types it goes through the source's natural QVariant and fromVariant for
    // the target, which raises when the target cannot hold it.
    const auto converted = [&](const paradox::Value& v) {
        return to.type == from.type ? v : fieldvalue::fromVariant(to, fieldvalue::toVariant(from, v));
    };
    // A source row not decoded gives its fields from its record: a copy of every field of every row would
    // otherwise decode each row whole, only to copy bytes that are alike.
    if (const char* undecoded = source.table_->impl().currentUndecodedRecord()) {
        if (alike) {
            paradox::Row& out = table_->impl().editBuffer();
            char* bytes = out.record.data() + toTable.codec().offset(position_);
            if (fromSlot < 0) {
                // The alike bytes go straight into the edit buffer at the target's offset, without
                // the codec's set.
                std::memcpy(bytes, undecoded + fromTable.codec().offset(source.position_),
                            static_cast<std::size_t>(to.storageSize()));
                return;
            }
            std::string value;
            fromTable.blobFieldOfRecord(undecoded, source.position_, bytes, value);
            putBlob(out, toSlot, std::move(value));
            return;
        }
        // An unlike blob source is not read from the record: it falls through to the decoded row
        // below.
        if (fromSlot < 0) {
            write(converted(fromTable.codec().getInRecord(undecoded, source.position_)));
            return;
        }
    }
    const paradox::Row* in = source.table_->impl().currentRecord();
    if (!in) {
        clear();
        return;
    }
    if (alike) {
        paradox::Row& out = table_->impl().editBuffer();
        std::memcpy(out.record.data() + toTable.codec().offset(position_),
                    in->record.data() + fromTable.codec().offset(source.position_), static_cast<std::size_t>(to.storageSize()));
        // Blob contents are copied only when both fields have a slot; when the source row's blob
        // list is shorter than its slot, the target gets an empty string.
        if (fromSlot >= 0 && toSlot >= 0)
            putBlob(out, toSlot,
                    static_cast<std::size_t>(fromSlot) < in->blobs.size() ? in->blobs[static_cast<std::size_t>(fromSlot)] : std::string());
        return;
    }
    write(converted(fromTable.codec().get(*in, source.position_)));
}

} // namespace bde
