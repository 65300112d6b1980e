#pragma once
// Changes made to a data set's tables the way a user of the contact manager makes them, each followed by
// the change row that the contact manager logs for it. A changed record gets its change stamps where its
// table has them; a changed phone number or e-mail address rebuilds the contact's lookup rows; a deleted
// contact takes its dependent rows with it. Moments are GMT and must be given in rising order.

#include "ChangeLog.h"
#include "Population.h"
#include "TableRows.h"

#include <QDateTime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dataset {

class Editor {
public:
    Editor(const QString& dataDir, const QString& who);
    // Saves every table the edits touched; raises what the engine raises for a failed save.
    void close();

    void changeContactField(const QString& recno, const QString& field, const QVariant& value, const QDateTime& gmt);
    void changeContactMemo(const QString& recno, const QString& text, const QDateTime& gmt);
    void addContact(const ContactSample& contact, const QDateTime& gmt);
    void deleteContact(const QString& recno, const QDateTime& gmt);
    void addEvent(const EventSample& event, const QDateTime& gmt);
    void changeEventField(const QString& erecno, const QString& field, const QVariant& value, const QDateTime& gmt);
    void deleteEvent(const QString& erecno, const QDateTime& gmt);
    // A record of one of the tables keyed by pyluneno (kinds 3, 4, 6, 8, 9, 10, 11, 13); the row's
    // pyluneno is its key in the change row.
    void addKeylessRecord(int kind, std::initializer_list<FieldValue> values, const QDateTime& gmt);

    // The change rows written so far, as written.
    const std::vector<ChangeRecord>& changes() const { return changes_; }

private:
    bde::Table& table(const QString& name);
    bde::Table& positionedOn(const QString& tableName, const QString& key);
    void stamp(bde::Table& table, const QDateTime& gmt);
    void rebuildLookupRows(bde::Table& contacts);
    // Deletes the rows whose index (or key) leads with `key`; for a table of a kind, logging each deletion
    // by the row's own key first, as the contact manager does for the rows it takes along.
    struct Logged {
        int kind;
        const char* keyField;
    };
    void deleteMatching(const QString& tableName, const QString& indexName, const QString& key,
                        std::optional<Logged> logged, const QDateTime& gmt);
    void log(int kind, pylune::ChangeAction action, const QString& key, const QString& db, const QString& field,
             const QString& value, const QDateTime& gmt);

    QString dataDir_;
    QString who_;
    std::map<QString, std::unique_ptr<DataTable>> tables_;
    std::unique_ptr<ChangeLogWriter> log_;
    std::vector<ChangeRecord> changes_;
};

} // namespace dataset
