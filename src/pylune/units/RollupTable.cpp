// The rollup table: the office's history of change rows, to which each merge adds the office's own rows and
// those of the slots it takes.
#include "MergeWork.h"

#include "TransferOut.h"

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/TimeZone.h"
#include "shared/Globals.h"
#include "shared/Utility.h"

#include <QDebug>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace pylune {
namespace {

bool existsIn(const QString& dir, const QString& name)
{
    return platform::resolveCaseInsensitive(dir, name).has_value();
}

} // namespace

bool MergeWork::getdaterange(bde::Table& table, QDate& first, QDate& last)
{
    first = QDate();
    last = QDate();
    if (!shared::OpenTableReport(table, false, table.tableName()).isEmpty())
        return false;
    table.first();
    if (!table.eof()) {
        first = table.field("DateGMT").asDate();
        table.last();
        last = table.field("DateGMT").asDate();
    }
    table.close();
    return true;
}

bool MergeWork::createRollupTable()
{
    if (existsIn(WizardDataDir, "rollup.db"))
        return true;
    pointAt(wwTblMerge, "merge.db");
    if (!shared::OpenTableReport(wwTblMerge, false, "wwTblMerge").isEmpty()) {
        shared::ErrorBox("createRollupTable - unable to open merge.db");
        return false;
    }
    const paradox::TableSchema definitions = wwTblMerge.schema();
    wwTblMerge.close();
    pointAt(wwTblRollup, "rollup.db");
    try {
        wwTblRollup.createTable(definitions);
    } catch (const std::exception& e) {
        qWarning().noquote() << "rollup.db could not be created:" << e.what();  // the box names no reason
        shared::ErrorBox("createRollupTable - unable to create rollup.db.  Perhaps a permission setting or disk space issue?");
        return false;
    }
    return true;
}

void MergeWork::ConvertRollupSourceToPositive()
{
    pointAt(wwTblMerge, "rollup.db");
    wwTblMerge.open();
    const int column = wwTblMerge.field("Source").position();  // found once: the walk reads every row of the history
    const auto makePositive = [&] {  // whether the current row was negative
        const qint64 source = wwTblMerge.field(column).asInteger();
        if (source >= 0)
            return false;
        wwTblMerge.edit();
        wwTblMerge.field(column).setInteger(-source);
        wwTblMerge.post();
        return true;
    };
    // The last merge's rows are few among the history: a walk that reads only Source from each record
    // finds them, and each is changed where its key finds it.
    std::vector<QVariantList> lastMerge;
    if (wwTblMerge.schema().keyFieldCount > 0)
        wwTblMerge.forEachRecord([&](const bde::RecordView& record) {
            if (record.integer(column) < 0)
                lastMerge.push_back(record.key());
        });
    bool allFound = wwTblMerge.schema().keyFieldCount > 0;
    int count = 0;
    for (const QVariantList& key : lastMerge) {
        if (++count % 100 == 0) {
            view_.status("Working " + QString::number(count));
            view_.idle();
        }
        // Each key must lead to a negative row of its own: one that finds none, or a row made positive
        // already (two keys whose values read alike), leaves a row the walk saw unchanged.
        if (!wwTblMerge.findKey(key) || !makePositive())
            allFound = false;
    }
    // Then, or for a history without a key, every row is looked at.
    if (!allFound) {
        count = 0;
        for (wwTblMerge.first(); !wwTblMerge.eof(); wwTblMerge.next()) {
            if (++count % 100 == 0) {
                view_.status("Working " + QString::number(count));
                view_.idle();
            }
            makePositive();
        }
    }
    wwTblMerge.close();
}

void MergeWork::DeleteOldMergeEntries()
{
    view_.busy(true);
    try {
        wwTblMerge.open();
        const QDateTime limit = platform::now().addDays(-365);
        wwTblMerge.first();
        while (!wwTblMerge.eof()
               && QDateTime(wwTblMerge.field("DateGMT").asDate(), QTime(0, 0), limit.timeSpec()) <= limit)
            wwTblMerge.deleteRecord();
    } catch (...) {
        view_.busy(false);
        throw;
    }
    view_.busy(false);
}

void MergeWork::copyOneMergeToRollupTable(int slot)
{
    shared::OpenTableReport(wwTblRollup, false, "wwTblRollup");
    shared::OpenTableReport(wwTblMerge, false, "wwTblMerge");
    if (!wwTblRollup.active() || !wwTblMerge.active())
        return;
    const int fields = std::min(wwTblRollup.fieldCount(), wwTblMerge.fieldCount());
    const int recno = wwTblMerge.field("Recno").position();
    const int source = wwTblRollup.field("Source").position();
    const int date = wwTblMerge.field("DateGMT").position();
    const int time = wwTblMerge.field("Time").position();
    // A row whose key the history holds is refused at its post, and after the first merge most of the
    // office's own rows are: the key fields (which lead a record) are copied first, and the rest only of
    // a row that will be kept. Not when Source, set below, is one of them.
    const int keyFieldCount = wwTblRollup.schema().keyFieldCount;
    const int keyFields = source >= keyFieldCount ? std::min(keyFieldCount, fields) : 0;
    // Where the key fields are alike, as rollup.db's are, made from merge.db's, the key is looked up from
    // the row's bytes before anything is copied.
    const bool keyFromBytes = keyFields > 0 && wwTblRollup.keyFieldsAlike(wwTblMerge);
    // Copies the row wwTblMerge stands on, unless rollup.db holds its key (`keyFree`: known not to).
    const auto copyCurrent = [&](bool keyFree) {
        try {
            wwTblRollup.append();
            for (int i = 0; i < keyFields; ++i)
                wwTblRollup.field(i).assign(wwTblMerge.field(i));
            if (keyFields > 0 && !keyFree && wwTblRollup.keyTaken()) {
                wwTblRollup.cancel();
                return;
            }
            for (int i = keyFields; i < fields; ++i)
                wwTblRollup.field(i).assign(wwTblMerge.field(i));
            wwTblRollup.field(source).setInteger(-slot);
            // A row the history has already is dropped.
            if (!wwTblRollup.postUnlessKeyTaken())
                wwTblRollup.cancel();
            else if (slot > 0)
                noteNewRollupRow(wwTblMerge.field(date).asDate(), wwTblMerge.field(time).asTime());
        } catch (...) {
            wwTblRollup.cancel();  // anything else is no known row: the caller stops the merge
            throw;
        }
    };

    // Most rows are in the history already: a walk that reads only Recno and the key of each record finds
    // the others, which are then copied where their keys find them. Not where a key would not find its row
    // again, nor for more rows than a walk should hold (a first merge): then row by row, as below. The two
    // tables share their key, so the history is walked beside merge.db rather than searched for each row.
    if (keyFromBytes) {
        constexpr std::size_t kMostRowsHeld = 4096;
        std::vector<QVariantList> missing;
        bool byKeys = true;
        wwTblMerge.forEachRecordBeside(wwTblRollup, [&](const bde::RecordView& record, bool inHistory) {
            // Nearly every row is in the history already: Recno is read as text only of the others.
            if (!byKeys || inHistory || shared::IsBlank(record.text(recno)))
                return;
            byKeys = missing.size() < kMostRowsHeld && record.keyReadsBack();
            if (byKeys)
                missing.push_back(record.key());
        });
        if (byKeys) {
            int count = 0;
            for (const QVariantList& key : missing) {
                if (++count % 100 == 0) {
                    view_.status("Copy to rollup : " + QString::number(count));
                    view_.idle();
                }
                // merge.db does not change during the copy: a row the walk found is there still.
                if (!wwTblMerge.findKey(key))
                    throw std::runtime_error("a change row of " + wwTblMerge.tableName().toStdString()
                                             + " could not be found again to copy it into rollup.db");
                copyCurrent(true);
            }
            view_.status(QString());
            return;
        }
        missing.clear();
    }

    int count = 0;
    for (wwTblMerge.first(); !wwTblMerge.eof(); wwTblMerge.next()) {
        if (shared::IsBlank(wwTblMerge.field(recno).asString()))
            continue;
        if (++count % 100 == 0) {
            view_.status("Copy to rollup : " + QString::number(count));
            view_.idle();
        }
        if (keyFromBytes && wwTblRollup.holdsKeyOf(wwTblMerge))
            continue;
        copyCurrent(keyFromBytes);
    }
    view_.status(QString());
}

void MergeWork::noteNewRollupRow(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid()) {
        newRollupRowUndated_ = true;  // its place among the history is not a date's: the replay looks from the start
        return;
    }
    if (!earliestNewRollupRow_ || std::make_pair(date, time) < *earliestNewRollupRow_)
        earliestNewRollupRow_ = std::make_pair(date, time);
}

std::optional<QVariantList> MergeWork::firstNewRollupKey() const
{
    if (!earliestNewRollupRow_ || newRollupRowUndated_)
        return std::nullopt;
    return QVariantList{earliestNewRollupRow_->first, earliestNewRollupRow_->second};
}

bool MergeWork::CreateIndex(const QString& table, const QString& indexName, const QString& fields)
{
    pointAt(wwTblSource, table);
    QStringList names;
    try {
        names = wwTblSource.indexNames();
    } catch (const std::exception& e) {
        qWarning().noquote() << "The indexes of" << table << "could not be listed:" << e.what();
        shared::ErrorBox("Unable to getIndexNames for table - " + table + "\n\n" + "DB ALIAS - "
                         + wwTblSource.databaseName() + ". " + "\n\n"
                         + "Try repairing this table but first delete the associated index files." + "\n\n"
                         + "You will need to now abort the Pylune process.");
        return false;
    }
    if (names.contains(indexName, Qt::CaseInsensitive)) {
        try {
            wwTblSource.deleteIndex(indexName);
        } catch (const std::exception& e) {
            // Adding it again below fails, and says so, if the old one is still in the way.
            qWarning().noquote() << "The index" << indexName << "of" << table << "could not be dropped:" << e.what();
        }
    }
    view_.busy(true);
    try {
        bde::IndexOptions options;
        options.caseInsensitive = true;
        wwTblSource.addIndex(indexName, fields, options);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The index" << indexName << "could not be added to" << table << ":" << e.what();
        view_.busy(false);
        shared::ErrorBox("Fatal Error! Unable to add " + indexName + " index to " + table + " table. "
                         + "Database probably in use by another program.");
        return false;
    }
    view_.busy(false);
    return true;
}

bool MergeWork::copyAllMergeTablesToRollupTable()
{
    bool result = true;
    pointAt(wwTblRollup, "rollup.db");
    if (!shared::OpenTableReport(wwTblRollup, false, "wwTblRollup").isEmpty()) {
        shared::ErrorBox("copyAllMergeTablesToRollupTable - could not open rollup.db file");
        return false;
    }

    pointAt(wwTblMerge, "merge.db");
    DeleteOldMergeEntries();
    copyOneMergeToRollupTable(0);
    wwTblMerge.close();

    for (int kind = shared::tkFirstTable; kind <= shared::tkLastTable; ++kind) {
        if (isKeylessKind(kind) && !CreateIndex(shared::TableFiles[kind], kPylunenoIndex, kPylunenoField)) {
            result = false;
            break;
        }
    }
    if (!result)
        return false;

    if (!shared::OpenTableReport(tblUserPref, false, "tblUserPref").isEmpty()) {
        shared::ErrorBox("copyAllMergeTablesToRollupTable - could not open userpref.db file");
        return false;
    }
    for (int n = 1; n <= slotCount(); ++n) {
        const QString slotDir = FullDirNumName(n, QString());
        // The same test as the list's: a slot takes part only when it holds both files.
        if (!existsIn(slotDir, "merge!.db") || !existsIn(slotDir, "contact!.db"))
            continue;
        const std::optional<QString> iniPath = platform::resolveCaseInsensitive(slotDir, "pylune.ini");
        const platform::IniFile ini(iniPath.value_or(QString()));
        const QString user = ini.value("pylune", "user").left(10);
        const int version = shared::SafeStrToInt(ini.value("pylune", "version"));
        if (version != 30) {
            shared::ErrorBox("The data from \"" + user + "\" appears to be from the wrong version of Corlane and will be skipped");
            result = false;
            continue;
        }
        if (!tblUserPref.findKey({user})) {
            shared::ErrorBox(QString("The user %1 is not recognized on this machine in the list of users.  Thus this user "
                                     "will not be merged in.  Exit Pylune, run Kelvadon to add this user and then "
                                     "re-run Pylune.")
                                 .arg(user));
            result = false;
            continue;
        }
        if (!shared::OpenTableReport(wwTblRollup, false, "wwTblRollup").isEmpty()) {
            result = false;
            break;
        }
        pointAt(wwTblMerge, PartDirNumName(n, "merge!.db"));
        if (!shared::OpenTableReport(wwTblMerge, false, "wwTblMerge").isEmpty())
            continue;  // an unreadable slot takes no part, as the list shows it
        SlotInMerge[n] = true;
        try {
            copyOneMergeToRollupTable(n);
            wwTblMerge.close();
        } catch (const std::exception& e) {
            // Half a slot's rows must not be replayed: the merge fails, its rows leave rollup.db again, and
            // the slot stays loaded so that the next merge takes it whole.
            wwTblMerge.close();
            shared::ErrorBox(QString("The change rows of field slot %1 (user %2) could not be copied into rollup.db: "
                                     "%3\n\nNothing was merged; the slot stays loaded for the next merge.")
                                 .arg(n)
                                 .arg(user, QString::fromStdString(e.what())));
            result = false;
            continue;
        }
        for (int kind = shared::tkFirstTable; kind <= shared::tkLastTable; ++kind)
            if (isKeylessKind(kind) && !CreateIndex(generateTableName(n, kind), kPylunenoIndex, kPylunenoField))
                result = false;
    }
    tblUserPref.close();
    return result;
}

} // namespace pylune
