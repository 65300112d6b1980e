#include "MaintFixture.h"

#include "bde/Session.h"
#include "bde/Table.h"

#include <QMap>

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace maint {
namespace {

struct IndexSpec {
    const char* name;
    const char* fields;  // comma-separated
    bool caseInsensitive;
    bool unique = false;
};

// `fields` as "Name A21, Other D": a name, a blank, the type letter and the size where it has one.
paradox::TableSchema layout(const char* fields, int keyFieldCount, std::vector<IndexSpec> indexes = {})
{
    paradox::TableSchema schema;
    for (const QString& item : QString::fromLatin1(fields).split(',')) {
        const QStringList parts = item.trimmed().split(' ');
        const QString type = parts.value(1);
        const auto fieldType = type.isEmpty() ? std::nullopt : paradox::typeFromLetter(type.at(0).toLatin1());
        if (parts.size() != 2 || !fieldType)
            throw std::invalid_argument("bad field in a test layout: " + item.toStdString());
        schema.fields.push_back({parts.at(0).toStdString(), *fieldType, type.mid(1).toInt()});
    }
    schema.keyFieldCount = keyFieldCount;
    for (const IndexSpec& spec : indexes) {
        paradox::IndexDef index{spec.name, {}, spec.caseInsensitive, spec.unique, false};
        for (const QString& name : QString::fromLatin1(spec.fields).split(','))
            index.fields.push_back(*schema.fieldIndex(name.trimmed().toStdString()));
        schema.indexes.push_back(index);
    }
    return schema;
}

QString numbered(const char* prefix, const char* type)
{
    QStringList fields;
    for (int i = 1; i <= 8; ++i)
        fields << QStringLiteral("%1%2 %3").arg(QLatin1String(prefix)).arg(i).arg(QLatin1String(type));
    return fields.join(", ");
}

const QMap<QString, paradox::TableSchema>& layouts()
{
    static const QMap<QString, paradox::TableSchema> all = [] {
        QMap<QString, paradox::TableSchema> m;
        const QString contact = QStringLiteral("Recno A21, DB A8, FirstName A30, LastName A30, Company A40, ") +
                                numbered("Phone", "A30") + ", " + numbered("PhDesc", "A20") + ", " +
                                numbered("EMail", "A80");
        m["contact.db"] = layout(contact.toLatin1().constData(), 1, {{"LastFirst", "DB, LastName, FirstName", false}});
        m["event.db"] = layout("ERecno A21, DB A8, EventDate D, EventTime T, Recno A21, Type A10", 1,
                               {{"irecno", "Recno, EventDate, EventTime", true}});
        m["database.db"] = layout("DB A8, Cat1 A30", 1);
        m["email.db"] = layout("Email A80, Recno A21, DB A8", 1, {{"iRecno", "Recno", true}});
        m["emltemp.db"] = layout("DB A8", 0);
        m["filesdb.db"] = layout("DB A8, pyluneno A22, name A80, Description A40", 2);
        m["lastused.db"] = layout("Who A3, recno A21, DB A8", 0);
        m["datasch0.db"] = layout("DB A8", 0);
        m["marks.db"] = layout("Who A3, DB A8, Recno A21", 3, {{"irecno", "Recno", true}});
        m["messages.db"] = layout("mrecno A21, DB A8, whofrom A3, whoto A3, date D, time T", 1);
        m["perm.db"] = layout("DB A8, Who A3, pyluneno A22, CanAdd L, CanEdit L, CanDelete L", 2);
        m["phone.db"] = layout("PhoneNum A30, Recno A21, DB A8, Desc A20", 1, {{"iRecno", "Recno", true}});
        m["phonemsg.db"] = layout("DB A8, pyluneno A22, whofor A3, whotook A3", 2);
        m["popup.db"] = layout("DB A8, pyluneno A22, popfield A20, popname A20", 2);
        m["select.db"] = layout("FRecno A20, Shortname A100, DB A9, Who A3, Type A20", 2,
                                {{"iShortname", "Shortname", true, true}});
        m["steps.db"] = layout("precno A21, pyluneno A22, step S, Steps A80, DB A8", 2);
        m["userdb.db"] = layout("DB A8, Who A3, pyluneno A22, ntimes I, "
                                "FontDataSize S, FontLabelSize S, FontGridSize S, "
                                "FontDataColor I, FontLabelColor I, FontGridColor I, "
                                "FontDataStyle S, FontLabelStyle S, FontGridStyle S, "
                                "FontDataName A32, FontLabelName A32, FontGridName A32, ShowGrid L, ShowMemo L",
                                2);
        m["trashc.db"] = layout("recno A21, DB A8", 1);
        m["trashe.db"] = layout("ERecno A21, recno A21, DB A8", 1);
        m["userpref.db"] = layout("Who A3, Password A20, SuperUser L, LogInMachineName A40, LoginUserName A40", 1);
        m["merge.db"] = layout("DateGMT D, Time T, Who A3, FieldName A20, To A255, DB A8, Memo M40, Source S, "
                               "Recno A22, Database S, Action S",
                               3);
        return m;
    }();
    return all;
}

} // namespace

paradox::TableSchema layoutOf(const QString& table)
{
    const auto it = layouts().constFind(table.toLower());
    if (it == layouts().constEnd())
        throw std::invalid_argument("no test layout for " + table.toStdString());
    return *it;
}

QStringList knownTables()
{
    return layouts().keys();
}

HeldByOtherProcess::HeldByOtherProcess(const QString& folder, const QString& table)
{
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
        throw std::runtime_error("no pipe for the other process");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot start the other process");
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        char answer = 0;
        try {
            bde::Table held(folder, table);
            held.open();
            answer = 1;
            if (write(ready[1], &answer, 1) == 1)
                (void)read(release[0], &answer, 1);  // returns when the test closes its end
        } catch (...) {
            (void)write(ready[1], &answer, 1);
        }
        _exit(0);  // no destructors, no test framework teardown in the other process
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    const bool opened = read(ready[0], &answer, 1) == 1 && answer == 1;
    close(ready[0]);
    if (!opened) {
        close(release_);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the other process could not open " + table.toStdString());
    }
}

HeldByOtherProcess::~HeldByOtherProcess()
{
    close(release_);
    waitpid(pid_, nullptr, 0);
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
