#include "MaintFixture.h"

#include "bde/Table.h"
#include "dataset/Layouts.h"

#include <stdexcept>

namespace maint {

paradox::TableSchema layoutOf(const QString& table)
{
    for (const dataset::layouts::TableLayout& layout : dataset::layouts::dataDirectoryTables())
        if (layout.fileName.compare(table, Qt::CaseInsensitive) == 0)
            return layout.schema();
    throw std::invalid_argument("no table of a data directory is called " + table.toStdString());
}

QStringList knownTables()
{
    QStringList names;
    for (const dataset::layouts::TableLayout& layout : dataset::layouts::dataDirectoryTables())
        names << layout.fileName;
    return names;
}

} // namespace maint

MaintFixture::MaintFixture()
{
    env.addKirvoAlias(env.dataDir());
}

void MaintFixture::create(const QString& table)
{
    bde::Table(env.dataDir(), table).createTable(maint::layoutOf(table));
}

void MaintFixture::addRows(const QString& table, const std::vector<maint::Values>& rows)
{
    bde::Table t(env.dataDir(), table);
    t.open();
    for (const maint::Values& row : rows) {
        t.append();
        for (const auto& [field, value] : row)
            t.field(field).setValue(value);
        t.post();
    }
    t.close();
}

QStringList MaintFixture::rows(const QString& table, const QStringList& fields)
{
    bde::Table t(env.dataDir(), table);
    t.open();
    QStringList result;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const QString& field : fields)
            values << t.field(field).asString();
        result << values.join('|');
    }
    t.close();
    return result;
}

QStringList MaintFixture::column(const QString& table, const QString& field)
{
    return rows(table, {field});
}
