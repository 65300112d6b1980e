#pragma once
// What a Table handle holds behind its interface: where the table is and how it is opened, the lease on
// the shared image (TableRegistry.h), the cursor over the current order (range and filter applied) and
// the pending edit. Table forwards to it; Field reads and writes through it.
//
// Its parts live in one file per idea: TableOpen.cpp (where, how, open and close), TableMoves.cpp (the
// cursor), TableEditing.cpp (fields and edits), TableKeys.cpp (keys, ranges, filters) and
// TableDefinitions.cpp (schema, indexes, creating, emptying, deleting, batch append).
//
// Used from one thread.

#include "Table.h"
#include "TableRegistry.h"

#include "paradox/TableImage.h"

#include <QString>
#include <optional>
#include <vector>

namespace bde {

std::string inQuotes(const QString& s);
// The positions of the fields named in "A;B" (without case); raises EngineError naming `table` for an unknown one.
std::vector<int> fieldPositions(const paradox::TableSchema& schema, const QString& names, const QString& table);

class Table::Impl {
public:
    Impl() = default;
    Impl(const QString& databaseName, const QString& tableName) : databaseName_(databaseName), tableName_(tableName) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // ---- where and how
    void setDatabaseName(const QString& name);
    void setTableName(const QString& name);
    void setExclusive(bool exclusive);
    void switchIndex(const QString& name, const QString& fields);  // one of the two is empty
    std::filesystem::path filePath() const;
    bool exists() const;
    void open();
    void close();
    // Closes without saving; a last handle's uncommitted changes are rolled back and logged.
    void abandon();
    bool active() const { return lease_.valid(); }
    void flush();
    void refresh();

    // ---- the cursor
    void first();
    void last();
    void next();
    void prior();
    // After a move: once the rows walks passed piled up ids, gives up those no handle on the table names
    // (TableRowIds.cpp). Called between the calls of the handles' user, when no id is held but theirs.
    void giveUpPassedRowIds();
    bool isEmpty();
    int recordCount();
    void forEachRecord(const std::function<void(const RecordView&)>& visit);
    int forEachRecordFrom(const QVariantList& start, const std::function<void(const RecordView&)>& visit);
    void forEachRecordBeside(Impl& other, const std::function<void(const RecordView&, bool otherHoldsKey)>& visit);

    // ---- fields and edits
    int fieldCount() const;
    QStringList fieldNames() const;
    const paradox::Row* currentRecord();
    // The cursor's record as the data file holds it when its row is not decoded, else null: a field kept
    // in the record may be read from there instead of from currentRecord(), which decodes the row.
    const char* currentUndecodedRecord();
    paradox::Row& editBuffer();
    void append();
    void insert();
    void edit();
    void post();
    bool postUnlessKeyTaken();
    bool keyTaken();
    bool keyFieldsAlike(Impl& source);
    bool holdsKeyOf(Impl& source);
    // Whether the table holds the key of `record`, a record of a table of schema `from` (named `what`);
    // false for no record.
    bool holdsKeyIn(const paradox::TableSchema& from, const char* record, const std::string& what);
    void requireKeyFieldsAlike(const paradox::TableSchema& from, const std::string& what);
    void cancel();
    void deleteRecord();

    // ---- keys, ranges, filters
    bool findKey(const QVariantList& values);
    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    void setFilter(const std::vector<FilterCondition>& conditions);
    void setFilterCaseInsensitive(bool caseInsensitive);

    // ---- definitions
    paradox::TableSchema schema();
    void addIndex(const QString& name, const QString& fieldNames, IndexOptions options);
    void addIndex(const paradox::IndexDef& index);
    void deleteIndex(const QString& name);
    void createTable(const paradox::TableSchema& schema);
    void emptyTable();
    void deleteTable();
    BatchMoveResult batchAppend(Impl& source);

    SharedTable& image() const { return lease_.table(); }
    void requireActive(const char* what) const;
    void requireClosed(const char* what) const;

    QString databaseName_;
    QString tableName_;
    bool exclusive_ = false;
    QString indexName_;
    QString indexFieldNames_;
    std::vector<FilterCondition> filter_;
    bool filterCaseInsensitive_ = false;

    TableLease lease_;
    State state_ = State::Inactive;

    // Cursor
    int index_ = -1;                      // -1: primary order
    std::size_t pos_ = 0;
    std::optional<RowId> row_;
    bool bof_ = true;
    bool eof_ = true;
    std::size_t lo_ = 0, hi_ = 0;         // the visible slice of the order (range)
    std::uint64_t seenChange_ = 0, seenSchema_ = 0, seenGeneration_ = 0;
    bool pendingStep_ = false;            // the cursor already stands on the follower of a lost record

    struct Range {
        paradox::Row start, end;
        int startCount = 0, endCount = 0;
    };
    std::optional<Range> range_;
    struct FilterProbe {
        std::vector<std::vector<int>> fields;    // one field each, as the codec compares field lists
        paradox::Row values;
        std::vector<paradox::Value> blobValues;  // for memo and blob fields, compared by value
        std::vector<int> blobFields;
        bool impossible = false;                 // two conditions on one field that no value meets
    };
    std::optional<FilterProbe> filterProbe_;

    // Edit state
    paradox::Row buffer_;
    std::optional<RowId> editRow_;        // the record being edited
    std::optional<RowId> insertBefore_;   // where insert() puts a record of an unkeyed table
    std::uint64_t editGeneration_ = 0;
    paradox::Row keyProbe_;               // holdsKeyOf's key, in a record of this table's size

private:
    class Scope;  // a lease for a call on a closed handle
    // Keeps the handle on the list of the process's handles while it lives (TableRowIds.cpp).
    class Listed {
    public:
        explicit Listed(const Impl* handle);
        ~Listed();
        Listed(const Listed&) = delete;
        Listed& operator=(const Listed&) = delete;

    private:
        const Impl* handle_;
    };
    Listed listed_{this};
    static std::vector<const Impl*>& listedHandles();
    // The row ids the handle names: the row it stands on, the one it edits, where an insert goes.
    void namedRowIds(std::vector<RowId>& into) const;

    std::filesystem::path resolve() const;
    int resolveIndex(SharedTable& table) const;
    RowOrder& order() const;
    void applyFilter();
    void sync();
    void recomputeBounds();
    bool visible(RowId id) const;
    std::size_t nextVisible(std::size_t from) const;
    std::optional<std::size_t> prevVisible(std::size_t from) const;
    void standOn(std::size_t position);
    void standAtEnd(std::optional<std::size_t> position, bool front);
    void standAtFirst();
    void standAfterLoss(std::size_t position, bool pending);
    void placeOn(RowId id);
    void markSeen();
    void checkBrowseMode();
    void endEditState();
    // Posts the pending record; the text of the key violation instead when its key is taken (it stays pending).
    std::optional<std::string> postOrRefuse();
    paradox::Row probe(const QVariantList& values, const char* what) const;  // on order()
    paradox::Row probe(const RowOrder& on, const QVariantList& values, const char* what) const;
};

} // namespace bde
