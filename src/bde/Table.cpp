#include "Table.h"

#include "Errors.h"
#include "FamilySwitch.h"
#include "FieldValue.h"
#include "FileOps.h"
#include "Session.h"
#include "TablePath.h"

#include <QtGlobal>
#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace bde {
namespace {

std::string inQuotes(const QString& s)
{
    return "\"" + s.toStdString() + "\"";
}

std::vector<int> fieldPositions(const paradox::TableSchema& schema, const QString& names, const QString& table)
{
    std::vector<int> positions;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto at = schema.fieldIndex(part.trimmed().toStdString());
        if (!at)
            throw EngineError("Field " + inQuotes(part.trimmed()) + " not found in table " + inQuotes(table));
        positions.push_back(*at);
    }
    return positions;
}

bool sameLayout(const paradox::TableSchema& a, const paradox::TableSchema& b)
{
    if (a.fields.size() != b.fields.size() || a.codepage != b.codepage)
        return false;
    for (std::size_t i = 0; i < a.fields.size(); ++i)
        if (a.fields[i].type != b.fields[i].type || a.fields[i].size != b.fields[i].size)
            return false;
    return true;
}

void checkDefinition(const paradox::TableSchema& schema, const QString& table)
{
    const auto bad = [&](const std::string& why) { throw EngineError("Cannot create table " + inQuotes(table) + ": " + why); };
    if (schema.fields.empty())
        bad("it has no fields");
    std::set<QString> names;
    for (const auto& f : schema.fields) {
        const QString name = QString::fromStdString(f.name);
        if (name.trimmed().isEmpty())
            bad("a field has no name");
        if (!names.insert(name.toLower()).second)
            bad("the field name \"" + f.name + "\" occurs twice");
        if (f.type == paradox::FieldType::Alpha && (f.size < 1 || f.size > 255))
            bad("the alpha field \"" + f.name + "\" must hold 1 to 255 characters");
    }
    if (schema.keyFieldCount < 0 || schema.keyFieldCount > static_cast<int>(schema.fields.size()))
        bad("the key has more fields than the table");
    for (int i = 0; i < schema.keyFieldCount; ++i)
        if (paradox::isBlobType(schema.fields[static_cast<std::size_t>(i)].type))
            bad("the memo or blob field \"" + schema.fields[static_cast<std::size_t>(i)].name + "\" cannot be a key field");
    std::set<QString> indexNames;
    for (const auto& index : schema.indexes) {
        if (!indexNames.insert(QString::fromStdString(index.name).toLower()).second || index.name.empty())
            bad("index names must be given and differ (\"" + index.name + "\")");
        if (schema.keyFieldCount == 0)
            bad("a secondary index needs a primary key");
        if (index.fields.empty())
            bad("the index \"" + index.name + "\" names no field");
        for (int f : index.fields)
            if (f < 0 || f >= static_cast<int>(schema.fields.size()) ||
                paradox::isBlobType(schema.fields[static_cast<std::size_t>(f)].type))
                bad("the index \"" + index.name + "\" names a field that cannot be indexed");
    }
}

} // namespace

// The image for one call: the open handle's own, or one leased for the call on a closed handle.
class Table::Scope {
public:
    Scope(Table& table, TableLock::Mode mode)
    {
        if (table.active()) {
            table_ = &table.image();
            if (mode == TableLock::Mode::Exclusive && table.lease_.mode() != TableLock::Mode::Exclusive)
                extra_ = table_->lock().hold(mode, table_->name());
        } else {
            own_ = openShared(table.resolve(), mode);
            table_ = &own_.table();
        }
    }
    SharedTable* operator->() const { return table_; }
    SharedTable& operator*() const { return *table_; }
    void finish() { own_.release(); }  // saves when the call leased the table and was its last user

private:
    TableLease own_;
    TableLock::Hold extra_;
    SharedTable* table_ = nullptr;
};

Table::Table(const QString& databaseName, const QString& tableName) : databaseName_(databaseName), tableName_(tableName) {}

Table::~Table()
{
    if (!active())
        return;
    try {
        close();
    } catch (const std::exception& e) {
        qWarning("Table engine: %s", e.what());
    }
}

// ---- where and how -------------------------------------------------------------------------------

void Table::requireActive(const char* what) const
{
    if (!active())
        throw EngineError(std::string("Cannot ") + what + ": table " + inQuotes(tableName_) + " is not open");
}

void Table::requireClosed(const char* what) const
{
    if (active())
        throw EngineError(std::string("Cannot ") + what + " while table " + inQuotes(tableName_) + " is open");
}

void Table::setDatabaseName(const QString& name)
{
    requireClosed("change the database name");
    databaseName_ = name;
}

void Table::setTableName(const QString& name)
{
    requireClosed("change the table name");
    tableName_ = name;
}

void Table::setExclusive(bool exclusive)
{
    requireClosed("change the exclusive mode");
    exclusive_ = exclusive;
}

void Table::setIndexName(const QString& name)
{
    switchIndex(name, QString());
}

void Table::setIndexFieldNames(const QString& fields)
{
    switchIndex(QString(), fields);
}

void Table::switchIndex(const QString& name, const QString& fields)
{
    if (!active()) {
        indexName_ = name;
        indexFieldNames_ = fields;
        return;
    }
    checkBrowseMode();
    const QString oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fields;
    int index = -1;
    try {
        index = resolveIndex(image());
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        throw;
    }
    sync();
    const std::optional<RowId> keep = row_;
    index_ = index;
    range_.reset();
    if (keep && image().isLive(*keep))
        placeOn(*keep);
    else
        first();
}

int Table::resolveIndex(SharedTable& table) const
{
    const auto& schema = table.schema();
    if (!indexFieldNames_.trimmed().isEmpty()) {
        const auto wanted = fieldPositions(schema, indexFieldNames_, tableName_);
        const auto leads = [&](const std::vector<int>& fields) {
            return wanted.size() <= fields.size() && std::equal(wanted.begin(), wanted.end(), fields.begin());
        };
        std::vector<int> key;
        for (int i = 0; i < schema.keyFieldCount; ++i)
            key.push_back(i);
        if (leads(key))
            return -1;
        for (std::size_t i = 0; i < schema.indexes.size(); ++i)
            if (leads(schema.indexes[i].fields))
                return static_cast<int>(i);
        throw EngineError("Table " + inQuotes(tableName_) + " has no index on the fields " + inQuotes(indexFieldNames_));
    }
    if (!indexName_.isEmpty()) {
        if (const auto at = table.findIndex(indexName_.toStdString()))
            return *at;
        throw EngineError("Index " + inQuotes(indexName_) + " not found in table " + inQuotes(tableName_));
    }
    return -1;
}

fs::path Table::resolve() const
{
    return resolveTableFile(Session::instance().databaseDirectory(databaseName_), tableName_);
}

fs::path Table::filePath() const
{
    return active() ? image().dbFile() : resolve();
}

bool Table::exists() const
{
    std::error_code ec;
    return fs::is_regular_file(filePath(), ec);
}

// ---- opening -------------------------------------------------------------------------------------

void Table::open()
{
    if (active())
        return;
    TableLease lease = openShared(resolve(), exclusive_ ? TableLock::Mode::Exclusive : TableLock::Mode::Shared);
    const int index = resolveIndex(lease.table());
    lease_ = std::move(lease);
    index_ = index;
    state_ = State::Browse;
    range_.reset();
    try {
        applyFilter();
    } catch (...) {
        close();
        throw;
    }
    recomputeBounds();
    markSeen();
    first();
}

void Table::close()
{
    if (!active())
        return;
    endEditState();
    state_ = State::Inactive;
    range_.reset();
    filterProbe_.reset();
    row_.reset();
    bof_ = eof_ = true;
    TableLease lease = std::move(lease_);
    lease.release();
}

void Table::flush()
{
    requireActive("flush");
    image().save();
}

void Table::refresh()
{
    requireActive("refresh");
    checkBrowseMode();
    if (image().reloadIfChanged())
        first();
}

// ---- the cursor ------------------------------------------------------------------------------------

RowIndex& Table::order() const
{
    return image().order(index_);
}

void Table::markSeen()
{
    const SharedTable& t = image();
    seenChange_ = t.changeCount();
    seenSchema_ = t.schemaVersion();
    seenGeneration_ = t.generation();
}

void Table::recomputeBounds()
{
    RowIndex& o = order();
    if (range_ && o.sorted()) {
        lo_ = o.lowerBound(range_->start, range_->startCount);
        hi_ = std::max(lo_, o.upperBound(range_->end, range_->endCount));
    } else {
        lo_ = 0;
        hi_ = o.size();
    }
}

void Table::sync()
{
    SharedTable& t = image();
    if (seenSchema_ != t.schemaVersion()) {
        int index = -1;
        try {
            index = resolveIndex(t);
        } catch (const EngineError&) {
            // The handle's index was dropped through another handle: the primary order stands in.
            indexName_.clear();
            indexFieldNames_.clear();
        }
        if (index != index_) {
            index_ = index;
            range_.reset();
        }
        applyFilter();
    }
    if (seenGeneration_ != t.generation()) {
        // Every row id ended (the table was emptied or read again).
        range_.reset();
        recomputeBounds();
        markSeen();
        const std::size_t p = nextVisible(lo_);
        if (p < hi_) {
            standOn(p);
            bof_ = true;
            eof_ = false;
        } else {
            row_.reset();
            bof_ = eof_ = true;
        }
        return;
    }
    if (seenChange_ != t.changeCount() || seenSchema_ != t.schemaVersion()) {
        recomputeBounds();
        markSeen();
        if (!row_)
            return;
        RowIndex& o = order();
        if (t.isLive(*row_)) {
            const std::size_t p = *o.find(*row_);
            if (p >= lo_ && p < hi_ && visible(*row_))
                standOn(p);
            else
                standAfterLoss(p + 1, true);
        } else {
            standAfterLoss(o.placeOf(*row_), true);
        }
    }
}

bool Table::visible(RowId id) const
{
    if (!filterProbe_)
        return true;
    const SharedTable& t = image();
    const paradox::Row& row = t.row(id);
    const paradox::RecordCodec& codec = t.codec();
    const FilterProbe& f = *filterProbe_;
    if (f.impossible)
        return false;
    for (const auto& field : f.fields)
        if (codec.compare(row, f.values, field, filterCaseInsensitive_) != 0)
            return false;
    for (std::size_t i = 0; i < f.blobFields.size(); ++i) {
        const paradox::Value v = codec.get(row, f.blobFields[i]);
        if (filterCaseInsensitive_ && v.kind() == paradox::Value::Kind::Text &&
            f.blobValues[i].kind() == paradox::Value::Kind::Text) {
            if (QString::fromStdString(v.asText()).compare(QString::fromStdString(f.blobValues[i].asText()), Qt::CaseInsensitive) != 0)
                return false;
        } else if (!(v == f.blobValues[i])) {
            return false;
        }
    }
    return true;
}

std::size_t Table::nextVisible(std::size_t from) const
{
    RowIndex& o = order();
    for (std::size_t p = std::max(from, lo_); p < hi_; ++p)
        if (visible(o.at(p)))
            return p;
    return hi_;
}

std::optional<std::size_t> Table::prevVisible(std::size_t from) const
{
    if (hi_ == lo_)
        return std::nullopt;
    RowIndex& o = order();
    for (std::size_t p = std::min(from, hi_ - 1) + 1; p-- > lo_;)
        if (visible(o.at(p)))
            return p;
    return std::nullopt;
}

void Table::standOn(std::size_t position)
{
    pos_ = position;
    row_ = order().at(position);
}

// The cursor's record is gone from the view; `position` is where the records after it now begin. With
// `pending` the cursor stands on the follower as if already moved there, so the next next() stays on it.
void Table::standAfterLoss(std::size_t position, bool pending)
{
    const std::size_t p = nextVisible(position);
    if (p < hi_) {
        standOn(p);
        bof_ = false;
        eof_ = false;
        pendingStep_ = pending;
        return;
    }
    pendingStep_ = false;
    if (const auto q = prevVisible(hi_ - 1)) {
        standOn(*q);
        bof_ = false;
        eof_ = true;
    } else {
        row_.reset();
        bof_ = eof_ = true;
    }
}

void Table::placeOn(RowId id)
{
    recomputeBounds();
    markSeen();
    pendingStep_ = false;
    RowIndex& o = order();
    const auto p = o.find(id);
    if (p && *p >= lo_ && *p < hi_ && visible(id)) {
        standOn(*p);
        bof_ = eof_ = false;
    } else {
        standAfterLoss(p ? *p + 1 : o.placeOf(id), true);
    }
}

void Table::first()
{
    requireActive("move to the first record");
    checkBrowseMode();
    sync();
    pendingStep_ = false;
    const std::size_t p = nextVisible(lo_);
    if (p < hi_) {
        standOn(p);
        bof_ = true;
        eof_ = false;
    } else {
        row_.reset();
        bof_ = eof_ = true;
    }
}

void Table::last()
{
    requireActive("move to the last record");
    checkBrowseMode();
    sync();
    pendingStep_ = false;
    if (const auto p = prevVisible(hi_ == 0 ? 0 : hi_ - 1)) {
        standOn(*p);
        bof_ = false;
        eof_ = true;
    } else {
        row_.reset();
        bof_ = eof_ = true;
    }
}

void Table::next()
{
    requireActive("move to the next record");
    checkBrowseMode();
    sync();
    if (pendingStep_) {
        pendingStep_ = false;
        bof_ = eof_ = false;
        return;
    }
    if (!row_) {
        eof_ = true;
        return;
    }
    const std::size_t p = nextVisible(pos_ + 1);
    if (p < hi_) {
        standOn(p);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void Table::prior()
{
    requireActive("move to the prior record");
    checkBrowseMode();
    sync();
    pendingStep_ = false;
    if (!row_ || pos_ <= lo_) {
        bof_ = true;
        return;
    }
    if (const auto p = prevVisible(pos_ - 1)) {
        standOn(*p);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

bool Table::isEmpty()
{
    requireActive("test for records");
    sync();
    return nextVisible(lo_) >= hi_;
}

int Table::recordCount()
{
    requireActive("count records");
    sync();
    if (!filterProbe_)
        return static_cast<int>(hi_ - lo_);
    int n = 0;
    RowIndex& o = order();
    for (std::size_t p = lo_; p < hi_; ++p)
        n += visible(o.at(p)) ? 1 : 0;
    return n;
}

// ---- fields --------------------------------------------------------------------------------------

int Table::fieldCount() const
{
    requireActive("list the fields");
    return static_cast<int>(image().schema().fields.size());
}

Field Table::field(int position)
{
    if (position < 0 || position >= fieldCount())
        throw EngineError("Table " + inQuotes(tableName_) + " has no field number " + std::to_string(position));
    return Field(*this, position);
}

std::optional<Field> Table::findField(const QString& name)
{
    requireActive("find a field");
    if (const auto at = image().fieldPosition(name.toStdString()))
        return Field(*this, *at);
    return std::nullopt;
}

Field Table::field(const QString& name)
{
    if (auto f = findField(name))
        return *f;
    throw EngineError("Field " + inQuotes(name) + " not found in table " + inQuotes(tableName_));
}

QStringList Table::fieldNames() const
{
    requireActive("list the fields");
    QStringList names;
    for (const auto& f : image().schema().fields)
        names << QString::fromStdString(f.name);
    return names;
}

const paradox::Row* Table::currentRecord()
{
    requireActive("read a field");
    if (state_ == State::Edit || state_ == State::Insert)
        return &buffer_;
    sync();
    return row_ ? &image().row(*row_) : nullptr;
}

paradox::Row& Table::editBuffer()
{
    requireActive("change a field");
    if (state_ != State::Edit && state_ != State::Insert)
        throw EngineError("Table " + inQuotes(tableName_) + " is not in edit or insert mode");
    return buffer_;
}

// ---- editing -------------------------------------------------------------------------------------

void Table::checkBrowseMode()
{
    if (state_ == State::Edit || state_ == State::Insert)
        post();
}

void Table::endEditState()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    image().endEdit();
    state_ = State::Browse;
    editRow_.reset();
    insertBefore_.reset();
    buffer_ = {};
}

void Table::append()
{
    requireActive("append");
    checkBrowseMode();
    sync();
    buffer_ = image().codec().emptyRow();
    insertBefore_.reset();
    editGeneration_ = image().generation();
    image().beginEdit();
    state_ = State::Insert;
}

void Table::insert()
{
    append();
    if (!image().keyed())
        insertBefore_ = row_;
}

void Table::edit()
{
    requireActive("edit");
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    sync();
    if (!row_) {
        insert();
        return;
    }
    buffer_ = image().row(*row_);
    editRow_ = row_;
    editGeneration_ = image().generation();
    image().beginEdit();
    state_ = State::Edit;
}

void Table::post()
{
    requireActive("post");
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    SharedTable& t = image();
    RowId id = 0;
    if (state_ == State::Edit) {
        if (editGeneration_ != t.generation())
            throw EngineError("The record being edited was deleted by another user of table " + inQuotes(tableName_));
        t.update(*editRow_, buffer_);
        id = *editRow_;
    } else {
        std::optional<RowId> before = insertBefore_;
        if (before && (editGeneration_ != t.generation() || !t.isLive(*before)))
            before.reset();
        id = t.insert(buffer_, before);
    }
    endEditState();
    placeOn(id);
}

void Table::cancel()
{
    requireActive("cancel");
    endEditState();
}

void Table::deleteRecord()
{
    requireActive("delete a record");
    if (state_ == State::Insert) {
        endEditState();
        return;
    }
    endEditState();
    sync();
    if (!row_)
        throw EngineError("Cannot delete a record: table " + inQuotes(tableName_) + " shows none");
    const std::size_t at = pos_;
    image().remove(*row_);
    recomputeBounds();
    markSeen();
    standAfterLoss(at, false);
}

// ---- keys, ranges, filters -------------------------------------------------------------------------

paradox::Row Table::probe(const QVariantList& values, const char* what) const
{
    const SharedTable& t = image();
    const RowIndex& o = order();
    if (!o.sorted())
        throw EngineError(std::string("Cannot ") + what + ": table " + inQuotes(tableName_) + " has no key or index to use");
    if (values.size() > static_cast<qsizetype>(o.key().fields.size()))
        throw EngineError(std::string("Cannot ") + what + ": more values than the index of table " + inQuotes(tableName_) + " has fields");
    paradox::Row row = t.codec().emptyRow();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int f = o.key().fields[static_cast<std::size_t>(i)];
        const auto& def = t.schema().fields[static_cast<std::size_t>(f)];
        try {
            t.codec().set(row, f, fieldvalue::fromVariant(def, values[i]));
        } catch (const std::invalid_argument& e) {
            throw EngineError("Field \"" + def.name + "\": " + e.what());
        }
    }
    return row;
}

bool Table::findKey(const QVariantList& values)
{
    requireActive("look up a key");
    checkBrowseMode();
    sync();
    const paradox::Row key = probe(values, "look up a key");
    RowIndex& o = order();
    const int count = static_cast<int>(values.size());
    // The matching rows run from the lower bound for as long as they match: one binary search, not two.
    for (std::size_t p = std::max(lo_, o.lowerBound(key, count)); p < hi_ && o.matchesAt(p, key, count); ++p) {
        if (visible(o.at(p))) {
            standOn(p);
            bof_ = eof_ = false;
            pendingStep_ = false;
            return true;
        }
    }
    return false;
}

void Table::setRange(const QVariantList& start, const QVariantList& end)
{
    requireActive("set a range");
    checkBrowseMode();
    sync();
    range_ = Range{probe(start, "set a range"), probe(end, "set a range"), static_cast<int>(start.size()),
                   static_cast<int>(end.size())};
    recomputeBounds();
    first();
}

void Table::cancelRange()
{
    range_.reset();
    if (!active())
        return;
    checkBrowseMode();
    recomputeBounds();
    first();
}

void Table::applyFilter()
{
    filterProbe_.reset();
    if (filter_.empty() || !active())
        return;
    const SharedTable& t = image();
    FilterProbe f;
    f.values = t.codec().emptyRow();
    std::vector<FilterCondition> onRecord;
    for (const auto& c : filter_) {
        const auto at = t.schema().fieldIndex(c.field.trimmed().toStdString());
        if (!at)
            throw EngineError("Field " + inQuotes(c.field) + " not found in table " + inQuotes(tableName_));
        const auto& def = t.schema().fields[static_cast<std::size_t>(*at)];
        const paradox::Value v = fieldvalue::fromVariant(def, c.value);
        if (paradox::isBlobType(def.type)) {
            f.blobFields.push_back(*at);
            f.blobValues.push_back(v);
            continue;
        }
        if (std::find(f.fields.begin(), f.fields.end(), std::vector<int>{*at}) != f.fields.end()) {
            // Two conditions on one field: both must hold, so compare the value already set with this one.
            paradox::Row other = t.codec().emptyRow();
            t.codec().set(other, *at, v);
            if (t.codec().compare(f.values, other, {*at}, filterCaseInsensitive_) != 0)
                f.impossible = true;
            continue;
        }
        try {
            t.codec().set(f.values, *at, v);
        } catch (const std::invalid_argument& e) {
            throw EngineError("Field \"" + def.name + "\": " + e.what());
        }
        f.fields.push_back({*at});
    }
    filterProbe_ = std::move(f);
}

void Table::setFilter(const std::vector<FilterCondition>& conditions)
{
    if (active())
        checkBrowseMode();
    const auto previous = filter_;
    filter_ = conditions;
    if (!active())
        return;
    try {
        applyFilter();
    } catch (...) {
        filter_ = previous;
        applyFilter();
        throw;
    }
    first();
}

void Table::clearFilter()
{
    setFilter({});
}

void Table::setFilterCaseInsensitive(bool caseInsensitive)
{
    filterCaseInsensitive_ = caseInsensitive;
    if (active()) {
        checkBrowseMode();
        applyFilter();
        first();
    }
}

// ---- definitions ---------------------------------------------------------------------------------

paradox::TableSchema Table::schema()
{
    Scope scope(*this, exclusive_ ? TableLock::Mode::Exclusive : TableLock::Mode::Shared);
    paradox::TableSchema copy = scope->schema();
    scope.finish();
    return copy;
}

QStringList Table::indexNames()
{
    QStringList names;
    for (const auto& index : schema().indexes)
        names << QString::fromStdString(index.name);
    return names;
}

void Table::addIndex(const QString& name, const QString& fieldNames, IndexOptions options)
{
    Scope scope(*this, TableLock::Mode::Exclusive);
    paradox::IndexDef index;
    index.name = name.toStdString();
    index.fields = fieldPositions(scope->schema(), fieldNames, tableName_);
    index.caseInsensitive = options.caseInsensitive;
    index.unique = options.unique;
    index.descending = options.descending;
    scope->addIndex(std::move(index));
    scope.finish();
}

void Table::addIndex(const paradox::IndexDef& index)
{
    Scope scope(*this, TableLock::Mode::Exclusive);
    scope->addIndex(index);
    scope.finish();
}

void Table::deleteIndex(const QString& name)
{
    if (active())
        checkBrowseMode();
    Scope scope(*this, TableLock::Mode::Exclusive);
    scope->dropIndex(name.toStdString());
    scope.finish();
}

void Table::createTable(const paradox::TableSchema& definition)
{
    requireClosed("create the table");
    const fs::path path = resolve();
    if (isOpenInProcess(path))
        throw EngineError("Table " + inQuotes(tableName_) + " is open and cannot be created anew");
    forgetClosedImage(path);
    std::error_code ec;
    if (!fs::is_directory(path.parent_path(), ec))
        throw EngineError("Cannot create table " + inQuotes(tableName_) + ": the folder \"" + path.parent_path().string() +
                          "\" does not exist");
    checkDefinition(definition, tableName_);

    paradox::TableImage empty;
    empty.schema = definition;
    if (empty.schema.headerTemplate.empty()) {
        try {
            empty.schema.blockSize = paradox::chooseBlockSize(empty.schema.recordSize());
        } catch (const std::invalid_argument& e) {
            throw EngineError("Cannot create table " + inQuotes(tableName_) + ": " + e.what());
        }
        empty.schema.headerSize = paradox::requiredHeaderSize(empty.schema);
    }

    auto lock = TableLock::forTable(path);
    auto hold = lock->hold(TableLock::Mode::Exclusive, path.filename().string());
    auto guard = lock->guardForWriting(path.filename().string());
    bool committed = false;
    try {
        if (hasInterruptedSave(path))
            recoverFamily(path);
        saveFamily(empty, path, committed);
    } catch (const std::exception& e) {
        throw SaveError("Could not create table \"" + path.string() + "\": " + e.what());
    }
}

void Table::emptyTable()
{
    Scope scope(*this, TableLock::Mode::Exclusive);
    if (active())
        endEditState();
    scope->clear();
    scope.finish();
}

void Table::deleteTable()
{
    requireClosed("delete the table");
    const fs::path path = resolve();
    if (isOpenInProcess(path))
        throw EngineError("Table " + inQuotes(tableName_) + " is open and cannot be deleted");
    forgetClosedImage(path);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) && !hasInterruptedSave(path))
        throw EngineError("Table does not exist: \"" + path.string() + "\"");
    auto lock = TableLock::forTable(path);
    auto hold = lock->hold(TableLock::Mode::Exclusive, path.filename().string());
    auto guard = lock->guardForWriting(path.filename().string());
    try {
        if (hasInterruptedSave(path))
            recoverFamily(path);
        for (const auto& file : paradox::familyFiles(path))
            fileOps().remove(file);
        fileOps().syncFolder(path.parent_path());
    } catch (const std::exception& e) {
        throw EngineError("Could not delete table \"" + path.string() + "\": " + e.what());
    }
}

BatchMoveResult Table::batchAppend(Table& source)
{
    if (active())
        checkBrowseMode();
    Scope target(*this, exclusive_ ? TableLock::Mode::Exclusive : TableLock::Mode::Shared);
    const bool sourceWasOpen = source.active();
    if (!sourceWasOpen)
        source.open();
    struct CloseAfter {
        Table& t;
        bool close;
        ~CloseAfter()
        {
            if (close)
                try {
                    t.close();
                } catch (const std::exception& e) {
                    qWarning("Table engine: %s", e.what());
                }
        }
    } closeAfter{source, !sourceWasOpen};
    if (&source.image() == &*target)
        throw EngineError("Table " + inQuotes(tableName_) + " cannot take its own rows");

    const auto& from = source.image().schema();
    const auto& to = target->schema();
    const bool same = sameLayout(from, to);
    const int shared = static_cast<int>(std::min(from.fields.size(), to.fields.size()));
    BatchMoveResult result;
    for (source.first(); !source.eof(); source.next()) {
        const paradox::Row* in = source.currentRecord();
        if (!in)
            break;
        paradox::Row row = same ? *in : target->codec().emptyRow();
        if (!same) {
            for (int i = 0; i < shared; ++i) {
                const auto& s = from.fields[static_cast<std::size_t>(i)];
                const auto& d = to.fields[static_cast<std::size_t>(i)];
                try {
                    const paradox::Value v = source.image().codec().get(*in, i);
                    target->codec().set(row, i, s.type == d.type ? v : fieldvalue::fromVariant(d, fieldvalue::toVariant(s, v)));
                } catch (const std::exception&) {
                    // A value this field cannot hold is left NULL, as a copy by position does.
                }
            }
        }
        try {
            target->insert(std::move(row));
            ++result.appended;
        } catch (const KeyViolation&) {
            ++result.keyViolations;
        }
    }
    target.finish();
    return result;
}

} // namespace bde
