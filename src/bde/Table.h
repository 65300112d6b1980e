#pragma once
// A handle on one table: where it is (DatabaseName, TableName), how it is opened (Exclusive), which index
// orders it (IndexName / IndexFieldNames), and a cursor with fields, editing, key look-ups, ranges and
// filters. Everything above the engine reaches tables only through this class.
//
// Handles on one table in one process share one in-memory image (TableRegistry.h): a write through one
// is seen by the others at once, and a cursor whose rows another handle changed finds its place again
// (on its record if it still stands, else on the record that followed it). Changes reach the files when
// a handle flushes or the last handle on the table closes; a handle destroyed without closing commits
// nothing.
//
// Cursor rules, as the system's code expects them: first() and last() set bof() and eof() respectively;
// next() at the last visible record sets eof() and stays; prior() at the first sets bof(). Moving, looking
// up a key or changing range or index while a record is being edited or inserted posts it first. Deleting
// leaves the cursor on the record that followed, or on the new last one with eof() set. close() drops an
// edit that was not posted. Record counts and moves honour the range and the filter.
//
// Used from one thread.

#include "Field.h"
#include "RecordView.h"

#include "paradox/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace bde {

// One condition of an equality filter: the record's field equals the value (converted to the field's
// type, see FieldValue.h; a null value matches NULL). Conditions are AND-ed.
struct FilterCondition {
    QString field;
    QVariant value;
};

struct IndexOptions {
    bool caseInsensitive = false;
    bool unique = false;
    bool descending = false;
};

struct BatchMoveResult {
    int appended = 0;
    int keyViolations = 0;  // rows refused because they repeated a key; the others were appended
};

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    Table();
    Table(const QString& databaseName, const QString& tableName);
    // Closes without saving: changes this last handle on the table did not commit (close() or flush()) are
    // rolled back, and the log says so. Callers commit explicitly and so see a failed save.
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- where and how; set while closed (the index may also change while open)
    void setDatabaseName(const QString& name);          // an alias or a folder
    const QString& databaseName() const;
    void setTableName(const QString& name);
    const QString& tableName() const;
    void setExclusive(bool exclusive);
    bool exclusive() const;
    void setIndexName(const QString& name);             // empty: the primary index
    const QString& indexName() const;
    void setIndexFieldNames(const QString& fields);     // "DB;LastName": the index whose fields lead so
    const QString& indexFieldNames() const;
    std::filesystem::path filePath() const;             // the resolved .db file
    bool exists() const;

    // ---- opening
    // Raises TableBusy when another process's open conflicts, EngineError when the table does not exist or
    // the index is unknown, and what the reader raises for a damaged table.
    void open();
    // Drops an unposted edit; when this was the last handle on the table, saves it (raising SaveError or
    // ExternalChange on failure; the handle is closed all the same).
    void close();
    void setActive(bool active);
    bool active() const;
    State state() const;
    void flush();    // writes the table now when it holds changes
    // Reads the files again when another process changed them and no handle holds unsaved work; every
    // handle on the table then starts again from its first record.
    void refresh();

    // ---- moving
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    bool isEmpty();
    int recordCount();
    // Each record of the table in its primary order, the range and filter aside, without moving the
    // cursor: for a job that reads a field or two of every record, at a fraction of a cursor's step. A
    // pending edit is posted first. `visit` must not change the table; what it raises ends the walk.
    void forEachRecord(const std::function<void(const RecordView&)>& visit);
    // The same walk from the first record whose primary key is not before `start` (values for its leading
    // fields, as setRange takes them), answering how many records come before that one: a job that reads
    // only the latest records of a table ordered by date reads none of the others. EngineError for a
    // table without a key.
    int forEachRecordFrom(const QVariantList& start, const std::function<void(const RecordView&)>& visit);

    // ---- fields
    int fieldCount() const;
    Field field(int position);
    Field field(const QString& name);                    // raises EngineError for an unknown name
    std::optional<Field> findField(const QString& name);
    QStringList fieldNames() const;

    // ---- editing
    void append();
    void insert();      // keyed tables place the record by its key; unkeyed ones before the current record
    void edit();        // on an empty view, as insert()
    void post();        // raises KeyViolation (the edit stays pending) on a repeated key
    bool postUnlessKeyTaken();  // the same, answering false instead of raising: for copies that expect refusals
    // Whether the record being inserted repeats the primary key of a record the table holds, so that its
    // post would be refused: a copy that expects refusals sets the key fields, asks, and copies the rest
    // only of a record that will be kept. False in any other state and for a table without a key.
    bool keyTaken();
    // Whether this table's primary key fields and the fields that lead `source` have the same types, sizes
    // and code page, so that a key of `source` carries over byte for byte (as Field::assign copies it).
    bool keyFieldsAlike(Table& source);
    // keyTaken() for the key of `source`'s current record, read from its bytes without an insert begun:
    // a copy that expects most rows to be refused asks this first. False when `source` stands on no
    // record; an EngineError unless keyFieldsAlike(source).
    bool holdsKeyOf(Table& source);
    // The same for a record another table's walk hands out (forEachRecord); EngineError unless the key
    // fields are alike.
    bool holdsKeyOf(const RecordView& record);
    // forEachRecord, handing each record with whether `other` holds its key (holdsKeyOf's answer), for a
    // copy that expects most keys to be there: where the records come in `other`'s key order, `other`'s
    // file is walked beside them instead of searched for each. Neither table may change during the walk,
    // nor `other` be walked; a pending edit of this one is posted first. EngineError unless `other`'s key
    // fields are alike.
    void forEachRecordBeside(Table& other, const std::function<void(const RecordView& record, bool otherHoldsKey)>& visit);
    void cancel();
    void deleteRecord();

    // ---- keys and ranges on the current index; values are given for its leading fields
    bool findKey(const QVariantList& values);            // false leaves the cursor where it was
    void setRange(const QVariantList& start, const QVariantList& end);  // empty list: open on that side
    void cancelRange();
    bool ranged() const;

    // ---- filter
    void setFilter(const std::vector<FilterCondition>& conditions);
    void clearFilter();
    bool filtered() const;
    const std::vector<FilterCondition>& filterConditions() const;
    void setFilterCaseInsensitive(bool caseInsensitive);

    // ---- definitions; these work on a closed handle too, opening the table for the call
    paradox::TableSchema schema();
    QStringList indexNames();
    // Adding and dropping an index need the table free of other processes for the call (TableBusy); the
    // index files are written or removed by the next save.
    void addIndex(const QString& name, const QString& fieldNames, IndexOptions options = {});
    void addIndex(const paradox::IndexDef& index);
    void deleteIndex(const QString& name);
    // Creates the table anew from `schema` (replacing one of that name, which no handle of this process may
    // have open). A schema taken from another table keeps its header template, so the copy keeps every byte
    // of its structure; a schema made in code gets the block and header size that its records need.
    void createTable(const paradox::TableSchema& schema);
    void emptyTable();
    void deleteTable();  // the whole family; the table must be closed in this process
    // Appends the visible rows of `source` (from its first, honouring its range and filter) by field
    // position; rows that repeat a key are refused and counted.
    BatchMoveResult batchAppend(Table& source);

private:
    friend class Field;
    class Impl;  // TableImpl.h: the cursor, the edit state and the lease on the shared image
    Impl& impl() const;

    std::unique_ptr<Impl> d_;
};

} // namespace bde
