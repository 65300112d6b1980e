#pragma once
// The contact manager's tables for the tests of the maintenance units: the layouts of the design notes,
// reduced to the fields these units and their checks touch, created on demand in a private data folder
// under alias KIRVO.

#include "PyluneTestEnv.h"

#include "paradox/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace maint {

using Values = std::vector<std::pair<QString, QVariant>>;

// The layout of one of the tables below; an unknown name is a test fault (it raises).
paradox::TableSchema layoutOf(const QString& table);
// Every table the fixture knows: the nineteen that carry a database's name, the change log and userpref.
QStringList knownTables();

// Holds a shared open of one table in another process, as an office user's program would, until destroyed.
class HeldByOtherProcess {
public:
    HeldByOtherProcess(const QString& folder, const QString& table);
    ~HeldByOtherProcess();
    HeldByOtherProcess(const HeldByOtherProcess&) = delete;
    HeldByOtherProcess& operator=(const HeldByOtherProcess&) = delete;

private:
    int pid_ = -1;
    int release_ = -1;  // closing it lets the other process end
};

} // namespace maint

class MaintFixture : public ::testing::Test {
protected:
    MaintFixture();

    // Creates `table` (a name of maint::knownTables) empty in the data folder.
    void create(const QString& table);
    // Appends one row per entry, each giving fields by name.
    void addRows(const QString& table, const std::vector<maint::Values>& rows);
    // The rows in primary order (stored order for an unkeyed table), each as the named fields' texts joined
    // by '|'.
    QStringList rows(const QString& table, const QStringList& fields);
    // The values of one field, in the same order.
    QStringList column(const QString& table, const QString& field);

    PyluneTestEnv env;
};
