#pragma once
// Small table routines shared by the login, the transfer and the merge: the contact manager's current
// user, a quiet alias path, a contact's display name and database, and the deletion of the rows that
// belong to a deleted contact.

#include <QString>

namespace pylune {

// The user code stored in the contact manager's settings (section "Options", value "User"); empty when missing.
QString GetCurrentUser();
// The PATH of an alias, without any message; an alias that does not exist raises bde::EngineError.
QString GetAliasPathQuiet(const QString& alias);

// FormatPersonName of the contact's names and company; empty when there is no such contact.
QString ContactDisplayName(const QString& contactKey);
// The contact's database name; empty when there is no such contact.
QString ContactDatabaseName(const QString& contactKey);

// Deletes the rows of `tableName` whose key field (`recno` unless given) holds `contactKey`, walking the
// index `indexName` (empty: the primary index) from the first match, or the whole table when `fullScan`
// or when the index cannot be used. A table that cannot be opened is passed over.
void DeleteLinkedRows(const QString& contactKey, const QString& tableName, const QString& indexName,
                      const QString& keyField, bool fullScan);

void DeleteContactEvents(const QString& contactKey);
void DeleteContactPhones(const QString& contactKey);
void DeleteContactEmails(const QString& contactKey);
void DeleteContactActions(const QString& contactKey);
void DeleteContactMarks(const QString& contactKey);
void DeleteContactRelations(const QString& contactKey);
void DeleteContactTrash(const QString& contactKey);
void DeleteContactLastUsed(const QString& contactKey);
void DeleteEventTrash(const QString& contactKey);

} // namespace pylune
