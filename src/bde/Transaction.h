#pragma once
// A transaction over several tables: their changes reach the files together or not at all.
//
//     bde::Transaction tx;
//     tx.include(contacts);     // open handles; changes made through any handle on these tables, from
//     tx.include(changes);      // before or after include(), now wait for the transaction
//     ... edits ...
//     tx.commit();              // all tables or none; raises on failure
//
// While a table is in a transaction, flush() and the last close() of its handles write nothing; commit()
// writes every table's changes as one (how is the engine's business: docs/engine.md) and raises SaveError
// or ExternalChange when it fails, with nothing of it on disk, or, when the failure came after its commit
// point, everything of it there at the next open; the transaction then stays open (its changes held) for
// another commit() or a rollback(). rollback() drops the changes of every table of the transaction: each
// table is read again as its last commit left it, and its handles start again from their first record.
// A transaction destroyed without commit() or rollback() rolls back and says so in the log. A table saved
// outside any transaction is its own transaction.
//
// Used from one thread.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bde {

class SharedTable;

class Table;
class TableLease;

class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises EngineError for a closed handle, for a table already in a transaction, and after the end.
    void include(Table& table);
    // Whether the open table is in a transaction already (a caller's, whose commit will write it).
    static bool covers(Table& table);
    void commit();
    void rollback();
    bool active() const { return active_; }  // begun and neither committed nor rolled back
    // The .db file of the table whose changes could not be written when the last commit() failed so;
    // empty when the failure was not one table's.
    const std::filesystem::path& failedTable() const { return failedTable_; }

private:
    void end();
    void commitByBlocks(const std::vector<SharedTable*>& tables);
    // Ends a transaction whose commit went through; the message of a table that could not bump its change
    // counter, or nothing.
    std::string finishCommitted(const std::vector<SharedTable*>& tables);

    std::vector<TableLease> members_;
    bool active_ = true;
    std::filesystem::path failedTable_;
};

} // namespace bde
