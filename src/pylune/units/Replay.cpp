// The replay of change rows: performPylune gathers this merge's rows into rollup.db and replays them, in
// date order from the first new one, onto the office tables; the action handlers (ActionHandlers.cpp)
// apply each row.
//
// A merge is all or nothing as far as rollup.db goes. A merge that stops early takes its new rows (Source
// below 0) out of rollup.db again before it says so, and a merge that dies leaves its marker file behind;
// the next merge then removes those rows instead of keeping them as history, so they are copied and
// replayed again. Replaying a row twice does no harm (see ActionHandlers.cpp).
//
// The office tables are held open from the first replayed row to the end, so that each is read once and
// written once, when the merge is done; a merge that dies before that leaves them as they were.
#include "MergeWork.h"

#include "ActionHandlers.h"
#include "ChangeLog.h"
#include "DatabaseRename.h"
#include "FoldedAsciiKeys.h"
#include "RecordKeys.h"
#include "RecordLabels.h"
#include "TransferFile.h"
#include "TransferOut.h"

#include "bde/Errors.h"
#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/TimeZone.h"
#include "platform/Ui.h"
#include "shared/Globals.h"
#include "shared/Utility.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>
#include <algorithm>
#include <stdexcept>

namespace pylune {
namespace {

using shared::kAlias;
constexpr const char* kEveryDatabase = "ALL!!!!!";
// No mask of the transfer ("merge.*", "rollup.*") meets it.
constexpr const char* kMarkerName = "pylmerge.run";
// How much of a key the list of changed keys shows, and compares.
constexpr qsizetype kListedCharacters = 80;

// The fields of a change row, looked up by name once per replay.
enum RollupColumn { colDateGMT, colTime, colWho, colFieldName, colTo, colDB, colMemo, colSource, colRecno, colDatabase, colAction };
constexpr const char* kRollupColumns[] = {"DateGMT", "Time",   "Who",    "FieldName", "To",    "DB",
                                          "Memo",    "Source", "Recno", "Database",  "Action"};

// The tables that the handlers write besides the fifteen of the change rows: the lookup and undelete
// tables of a contact and the rest of the tables that a rename walks.
const QStringList kHeldBesides{"phone.db", "email.db", "marks.db",   "lastused.db", "trashc.db",
                               "trashe.db", "emltemp.db", "datasch0.db", "select.db", "settings.db"};

QString textOf(bde::Table& table, const QString& name)
{
    const std::optional<bde::Field> field = table.findField(name);
    return field ? field->asString() : QString();
}

// As QString::compare without case orders them. Record keys are plain ASCII nearly always, and a replay
// compares one with a dozen others for each row it passes: ASCII letters are folded here, and the rest of
// the two strings goes to QString::compare at the first other character.
int caseless(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive);
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y + (u'a' - u'A'));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// "12 of 340", as the count shows it after each row: built in place, as it is for every row replayed.
QString countText(int counter, int total)
{
    return QString::number(counter) % QLatin1String(" of ") % QString::number(total);
}

} // namespace

// ---- the merge

void MergeWork::performPylune()
{
    merged = false;
    ownRowsInRollup_ = false;
    renamesLetThrough_.clear();
    earliestNewRollupRow_.reset();
    newRollupRowUndated_ = false;

    log.start(WizardDataDir);

    if (!OutputThePreAmble()) {
        cleanup(false);
        return;
    }
    if (!createRollupTable()) {
        shared::ErrorBox("Could not create the Rollup Database Table");
        cleanup(false);
        return;
    }

    QString settingsError;
    try {
        startRollupForThisMerge();
        if (!copyAllMergeTablesToRollupTable())
            throw MergeStopped{};
        QString report = shared::OpenTableReport(wwTblEvent, true, "wwTblEvent");
        if (!report.isEmpty())
            throw MergeStopped{report, true, false};
        pointAt(wwTblRollup, "rollup.db");
        report = shared::OpenTableReport(wwTblRollup, true, "wwTblRollup");
        if (!report.isEmpty())
            throw MergeStopped{report, true, true};

        replayWindow();
        view_.count(countText(replayTotal, replayTotal));
        repeatRenames();
        MakeLogEntry();
        view_.gauge(0, false);

        try {
            if (shared::OpenTableReport(tblSettings, false, "tblSettings").isEmpty()) {
                tblSettings.edit();
                tblSettings.field("date1").setDateTime(platform::now());
                tblSettings.post();
            }
        } catch (const std::exception& e) {
            tblSettings.cancel();
            settingsError = "The date of this merge could not be kept in settings.db.\n\n" + QString::fromStdString(e.what());
        }
        const QStringList failures = closeReplayTables(true);
        if (!failures.isEmpty())
            throw MergeStopped{"The merged changes could not be saved:\n\n" + failures.join('\n')
                                   + "\n\nNothing of this merge is kept in rollup.db; run the merge again."};
    } catch (const MergeStopped& stop) {
        abandonMerge(stop.report, stop.plainReport, stop.closeWizard);
        return;
    } catch (const std::exception& e) {
        abandonMerge("The merge stopped: " + QString::fromStdString(e.what())
                         + "\n\nNothing of this merge is kept in rollup.db; run the merge again.",
                     false, false);
        return;
    }

    QFile::remove(mergeMarkerPath());
    ownRowsInRollup_ = false;
    merged = true;
    cleanup(true);
    if (!settingsError.isEmpty())
        shared::ErrorBox(settingsError);
}

QString MergeWork::mergeMarkerPath() const
{
    return shared::JoinPath(WizardDataDir, kMarkerName);
}

bool MergeWork::mergeMarkerExists() const
{
    return QFileInfo::exists(mergeMarkerPath());
}

// The rows of the last merge become history; a merge that never finished has its rows removed instead,
// so that they come again from their slots. The marker is on the disk before any row of this merge is.
void MergeWork::startRollupForThisMerge()
{
    pointAt(wwTblRollup, "rollup.db");  // closed, so that the change below is saved as its handle closes
    if (mergeMarkerExists()) {
        if (!deleteNewRollupRows())
            throw MergeStopped{"The rows of an earlier merge that did not finish could not be taken out of "
                               "rollup.db.  Nothing was merged."};
    } else {
        ConvertRollupSourceToPositive();
    }
    const QByteArray marker = "merge started " + platform::now().toString(Qt::ISODate).toUtf8() + " by "
        + QString(shared::CurrentWho).toUtf8() + "\n";
    if (!platform::writeFileAtomically(mergeMarkerPath(), marker))
        throw MergeStopped{"The merge could not write the file " + mergeMarkerPath() + ".  Nothing was merged."};
    ownRowsInRollup_ = true;
}

bool MergeWork::deleteNewRollupRows()
{
    try {
        wwTblRollup.close();
        bde::Table rollup(kAlias, "rollup.db");
        rollup.open();
        rollup.first();
        while (!rollup.eof()) {
            if (rollup.field("Source").asInteger() < 0)
                rollup.deleteRecord();
            else
                rollup.next();
        }
        rollup.close();
        return true;
    } catch (const std::exception& e) {
        // The callers say what it means for the merge; the reason goes to the log.
        qWarning().noquote() << "The rows of an unfinished merge could not be taken out of rollup.db:" << e.what();
        return false;
    }
}

void MergeWork::abandonMerge(const QString& report, bool plainReport, bool closeWizard)
{
    QStringList problems = closeReplayTables();
    if (ownRowsInRollup_) {
        if (deleteNewRollupRows())
            QFile::remove(mergeMarkerPath());
        else
            problems << "The rows of this merge could not be taken out of rollup.db; the next merge will do it.";
        ownRowsInRollup_ = false;
    }
    view_.gauge(0, false);
    cleanup(false);
    QString text = report;
    if (!problems.isEmpty())
        text += (text.isEmpty() ? QString() : QString("\n\n")) + problems.join('\n');
    if (!text.isEmpty()) {
        if (plainReport && problems.isEmpty())
            platform::plainBox(text);
        else
            shared::ErrorBox(text);
    }
    if (closeWizard)
        view_.closeWizard();
}

// ---- the window of rows

void MergeWork::openHeldTables()
{
    if (officeChanges_)
        officeChanges_->rollback();
    heldTables_.clear();
    officeChanges_ = std::make_unique<bde::Transaction>();
    QStringList names;
    for (int kind = shared::tkFirstTable; kind <= shared::tkLastTable; ++kind)
        names << QString(shared::TableFiles[kind]);
    names << kHeldBesides;
    for (const QString& name : names) {
        auto table = std::make_unique<bde::Table>(kAlias, name);
        try {
            if (!table->exists())
                continue;
            table->open();
            officeChanges_->include(*table);
            heldTables_.push_back(std::move(table));
        } catch (const std::exception& e) {
            // Not held: the row that needs it opens it, and reports it if it cannot; its changes are then
            // saved when its handle closes, outside the transaction. Why it was left out goes to the log.
            qWarning().noquote() << "The table" << name << "is not held in the merge's transaction:" << e.what();
        }
    }
}

QStringList MergeWork::closeReplayTables(bool commit)
{
    QStringList failures;
    bool committed = false;
    if (officeChanges_) {
        try {
            if (commit) {
                officeChanges_->commit();
                committed = true;
            } else {
                officeChanges_->rollback();
            }
        } catch (const std::exception& e) {  // a failed commit, or tables that cannot be read again
            failures << QString::fromStdString(e.what());
            try {
                officeChanges_->rollback();
            } catch (const std::exception& again) {
                failures << QString::fromStdString(again.what());
            }
        }
        officeChanges_.reset();
    }
    const auto closeOne = [&failures](bde::Table& table) {
        try {
            table.close();
        } catch (const std::exception& e) {
            failures << QString::fromStdString(e.what());
        }
    };
    for (bde::Table* t : {&wwTblMerge, &wwTblSource, &wwTblTarget, &wwTblEvent, &wwTblEsource, &wwTblRollup,
                          &wwTblContact, &tblUserPref, &tblSettings, &tbldatabase, &Tbluserdb, &tblperm})
        closeOne(*t);
    for (const std::unique_ptr<bde::Table>& t : heldTables_) {
        closeOne(*t);
        if (committed && afterTableSaved)
            afterTableSaved(t->tableName());
    }
    heldTables_.clear();
    for (const std::unique_ptr<bde::Table>& t : heldSlotTables_)
        closeOne(*t);
    heldSlotTables_.clear();
    return failures;
}

void MergeWork::keepSlotTableOpen(const bde::Table& table)
{
    for (const std::unique_ptr<bde::Table>& held : heldSlotTables_)
        if (held->tableName() == table.tableName())
            return;
    auto held = std::make_unique<bde::Table>(kAlias, table.tableName());
    try {
        held->open();
    } catch (const std::exception& e) {
        // Not kept: each row that needs the table opens it again, as it would without this.
        qWarning().noquote() << "The table" << table.tableName() << "is not kept open for the replay:" << e.what();
        return;
    }
    heldSlotTables_.push_back(std::move(held));
}

bde::Field MergeWork::rollupField(int column)
{
    return wwTblRollup.field(rollupColumns_[std::size_t(column)]);
}

void MergeWork::replayWindow()
{
    static_assert(std::size(kRollupColumns) == std::tuple_size_v<decltype(rollupColumns_)>);
    for (std::size_t i = 0; i < rollupColumns_.size(); ++i)
        rollupColumns_[i] = wwTblRollup.field(kRollupColumns[i]).position();
    view_.gauge(0, true);
    optimizing = true;
    ListBox2.clear();
    openHeldTables();

    const int rows = wwTblRollup.recordCount();
    replayCounter = 0;
    // Most rows of the window are the office's own, of keys the field did not change, which replayRow
    // passes over: a walk that reads only what decides that finds the others, and only they are read whole.
    if (optimize)
        if (const std::optional<ReplayPlan> plan = planReplay()) {
            replayTotal = plan->before < 0 ? 0 : rows - plan->before;
            replayPlanned(*plan);
            return;
        }

    // The replay starts at the first row this merge put into rollup.db (the first with a negative Source);
    // the rows before it are counted. Where that row's date and time are known, the rows before them are
    // the history's, counted without reading them: the walk through them would read all of the office's
    // change rows, however few came from the field. Rows of the same date and time are walked as ever.
    int before = 0;
    if (const std::optional<QVariantList> start = firstNewRollupKey()) {
        wwTblRollup.setRange(*start, {});  // at its first row
        before = rows - wwTblRollup.recordCount();  // the range lasts until the table closes with the merge
    } else {
        wwTblRollup.first();
    }
    while (!wwTblRollup.eof() && rollupField(colSource).asInteger() >= 0) {
        ++before;
        wwTblRollup.next();
    }
    replayTotal = wwTblRollup.eof() ? 0 : rows - before;
    for (; !wwTblRollup.eof(); wwTblRollup.next())
        replayRow();
}

std::optional<MergeWork::ReplayPlan> MergeWork::planReplay()
{
    // Past this many rows to read whole the plan would hold more than a walk row by row does.
    constexpr std::size_t kMostPlannedRows = std::size_t{1} << 16;
    ReplayPlan plan;
    SortedKeys changed;  // as ListBox2 will be at each row
    FoldedAsciiKeys changedFolded;  // a key of every field row passed, so at least those of `changed`
    bool listed = true;
    bool keysReadBack = true;
    int position = 0;  // counted from where the walk starts
    const auto visit = [&](const bde::RecordView& record) {
        ++position;
        if (plan.rows.size() > kMostPlannedRows)
            return;
        const int source = int(record.integer(rollupColumns_[colSource]));
        if (plan.before < 0) {
            if (source >= 0)
                return;
            plan.before = position - 1;
        }
        const qint64 kind = record.integer(rollupColumns_[colDatabase]);
        // The office's own rows are most of the window, and fateOf passes over one whose key is not
        // listed: a plain ASCII key that no listed key matches is known from its bytes.
        if (source == 0 && optimize && listed && kind >= shared::tkFirstTable && kind <= shared::tkLastTable)
            if (const std::optional<std::string_view> ascii = record.asciiText(rollupColumns_[colRecno]);
                ascii && !changedFolded.mayHold(ascii->substr(0, 51)))
                return;
        const QString key = record.text(rollupColumns_[colRecno]).left(51);
        if (source != 0)
            changedFolded.add(key);
        if (fateOf(source, kind, key, changed, listed) == RowFate::PassedOver)
            return;
        keysReadBack = keysReadBack && record.keyReadsBack();
        plan.rows.push_back({position - plan.before, record.key()});
    };
    // As replayWindow's walk: the rows before the first new row's date and time are the history's, and
    // are counted, not read.
    const std::optional<QVariantList> start = firstNewRollupKey();
    if (start && wwTblRollup.schema().keyFieldCount > 0) {
        const int history = wwTblRollup.forEachRecordFrom(*start, visit);
        if (plan.before >= 0)
            plan.before += history;
    } else {
        wwTblRollup.forEachRecord(visit);
    }
    if (!listed || !keysReadBack || plan.rows.size() > kMostPlannedRows)
        return std::nullopt;
    return plan;
}

void MergeWork::replayPlanned(const ReplayPlan& plan)
{
    // The rows passed over are counted as a walk counts them, and the count shown where it passes a tenth row.
    const auto passTo = [this](int counter) {
        if (counter / 10 > replayCounter / 10) {
            replayCounter = counter / 10 * 10;
            showReplayProgress();
        }
        replayCounter = counter;
    };
    for (const PlannedRow& row : plan.rows) {
        passTo(row.place - 1);
        // rollup.db does not change during the replay: a row the walk found is there still.
        if (!wwTblRollup.findKey(row.key))
            throw std::runtime_error("a change row of this merge could not be found again in rollup.db");
        replayRow();
        if (!optimizing) {
            // The list of changed keys failed: every row from here on is replayed, as the walk replays them.
            for (wwTblRollup.next(); !wwTblRollup.eof(); wwTblRollup.next())
                replayRow();
            return;
        }
    }
    passTo(replayTotal);
}

void MergeWork::showReplayProgress()
{
    view_.gauge(replayCounter * 100 / replayTotal, true);
    view_.count(countText(replayCounter, replayTotal));
    view_.idle();
}

MergeWork::RowFate MergeWork::fateOf(int source, qint64 kind, const QString& key, SortedKeys& changed, bool& listed) const
{
    const int slot = std::abs(source);
    if (slot > kMaxSlots || (slot >= 1 && !SlotInMerge[std::size_t(slot)]))
        return RowFate::PassedOver;
    if (kind < shared::tkFirstTable || kind > shared::tkLastTable)
        return RowFate::UnknownTable;
    if (optimize && listed) {
        if (source != 0) {
            try {
                changed.insert(key);
            } catch (const std::exception& e) {
                // Every row is replayed from here on, as without the list: slower, nothing passed over.
                qWarning().noquote() << "The merge stops passing over rows of keys it did not change:" << e.what();
                listed = false;
            }
        } else if (!isInSortedList(key, changed)) {
            return RowFate::PassedOver;
        }
    }
    return RowFate::Replayed;
}

void MergeWork::replayRow()
{
    ++replayCounter;
    if (replayCounter % 10 == 0)
        showReplayProgress();

    const int source = int(rollupField(colSource).asInteger());
    const qint64 kind = rollupField(colDatabase).asInteger();
    const QString key = rollupField(colRecno).asString().left(51);
    switch (fateOf(source, kind, key, ListBox2, optimizing)) {
    case RowFate::PassedOver:
        return;
    case RowFate::UnknownTable:
        OutX(QString("WARNING - change row of unknown table %1 skipped").arg(kind));
        return;
    case RowFate::Replayed:
        break;
    }

    // Read past the filter above: most of the rows a merge passes are the office's own, which it leaves.
    const qint64 action = rollupField(colAction).asInteger();
    ChangeRow row = readRow();
    if (!passesDatabaseFilter(row))
        return;

    if (kind == shared::tkDatabase && (action == AddRec || action == RenameDB)) {
        // A new or renamed database joins the ones the merge takes, the new one only if the user says so.
        ChangeRow database = row;
        const QString newName = row.newValue;
        database.key = (action == RenameDB ? newName : key).left(51);
        openCorrectSourceTables(database);
        if (action == RenameDB) {
            selectDatabase(newName);
        } else {
            bool present = false;
            try {
                present = wwTblSource.active() && wwTblSource.findKey({database.key});
            } catch (const std::exception& e) {
                // Not a missing row (findKey says so without raising): the user must learn why it was passed over.
                OutX(QString("WARNING - the new database %1 could not be looked up in %2: %3")
                         .arg(database.key, wwTblSource.tableName(), QString::fromStdString(e.what())));
            }
            if (!present)
                return;
            const QString question = database.who + " has created a new database called \"" + database.key
                + "\" intended for Pylune use.\nDo you wish to merge it?";
            if (!platform::askYesNo(question))
                return;
            selectDatabase(database.key);
        }
    }
    if (action == RenameDB)
        renamesLetThrough_.append({row.db, row.newValue});

    openCorrectSourceTables(row);
    if (row.action < ChangeField || row.action > MoveToDatabase)
        OutX(QString("WARNING - change row of unknown action %1 skipped").arg(row.action));
    else
        findAndApply(row);

    view_.count(countText(replayCounter, replayTotal));
    view_.idle();
    if (afterReplayedRow)
        afterReplayedRow(replayCounter);
}

bool MergeWork::passesDatabaseFilter(const ChangeRow& row) const
{
    const QString name = row.filterName();
    if (name.isEmpty())
        return true;
    if (databases.isEmpty())
        return false;
    if (name == kEveryDatabase)
        return true;
    for (const DatabaseChoice& choice : databases)
        if (choice.selected && choice.name.toUpper() == name)
            return true;
    return row.kind == shared::tkDatabase && row.action == AddRec;
}

void MergeWork::selectDatabase(const QString& name)
{
    for (DatabaseChoice& choice : databases) {
        if (choice.name.toUpper() == name.toUpper()) {
            choice.selected = true;
            view_.databasesChanged();
            return;
        }
    }
    databases.append({name, true});
    view_.databasesChanged();
}

ChangeRow MergeWork::readRow()
{
    ChangeRow row;
    row.kind = int(rollupField(colDatabase).asInteger());
    row.action = int(rollupField(colAction).asInteger());
    row.db = rollupField(colDB).asString();
    row.key = rollupField(colRecno).asString().left(51);
    row.date = rollupField(colDateGMT).asDate();
    row.time = rollupField(colTime).asTime();
    row.who = rollupField(colWho).asString().left(3);
    row.fieldName = rollupField(colFieldName).asString().toLower().left(40);
    row.newValue = rollupField(colTo).asString();
    if (row.action == ChangeMemo && row.newValue.isEmpty())
        row.newValue = rollupField(colMemo).asString();
    row.source = int(rollupField(colSource).asInteger());
    row.slot = std::abs(row.source);
    return row;
}

// Steps 7 to 9 of a row: the records, the deletion policy, the handler and the form file.
void MergeWork::findAndApply(ChangeRow& row)
{
    bool sourceFound = true;
    bool targetFound = true;
    switch (row.action) {
    case AddRec:
    case AddRecWHistory:
        sourceFound = setCurrencyGivenRecno(row, wwTblSource, Side::Field);
        break;
    case ReplaceRecord:
        sourceFound = setCurrencyGivenRecno(row, wwTblSource, Side::Field);
        targetFound = setCurrencyGivenRecno(row, wwTblTarget, Side::Office);
        break;
    default:
        targetFound = setCurrencyGivenRecno(row, wwTblTarget, Side::Office);
        break;
    }

    if (row.source != 0 && (row.action == DelRec || row.action == DelRecWLetters)) {
        const QString date = ActivityLog::dtPylune(row.date, row.time), time = ActivityLog::tmPylune(row.date, row.time);
        switch (deletionPolicy) {
        case MayNotDelete:
            if (row.source < 0)
                OutX(QString("WARNING - %1 tried to delete %2 on %3 %4 - prevented.").arg(row.who, row.contactLabel, date, time));
            return;
        case OnlyOwnRecords: {
            if (!targetFound)
                return;  // nothing to delete
            std::optional<QString> owner;
            try {
                if (const std::optional<bde::Field> who = wwTblTarget.findField("who"))
                    owner = who->asString();
            } catch (const std::exception& e) {
                // The owner unknown, the deletion is prevented below; why it is unknown goes to the log.
                qWarning().noquote() << "The owner of" << row.contactLabel << "could not be read:" << e.what();
            }
            if (!owner || *owner != row.who) {
                if (row.source < 0)
                    OutX(QString("WARNING - %1 tried to delete %2. Owned by %3, prevented.")
                             .arg(row.who, row.contactLabel, owner.value_or(QString())));
                return;
            }
            break;
        }
        default:
            break;
        }
    }

    if (!sourceFound || !targetFound)
        return;
    const bool applied = handlers.runActionHandler(row, wwTblSource, wwTblTarget);
    if (applied && row.kind == shared::tkFilesDb && row.slot > 0
        && (row.action == ChangeField || row.action == AddRec || row.action == AddRecWHistory || row.action == ReplaceRecord))
        copyFormFile(row);
}

void MergeWork::copyFormFile(const ChangeRow& row)
{
    bde::Table& record = row.action == ChangeField ? wwTblTarget : wwTblSource;
    const QString name = textOf(record, "name");
    if (!isFormFileName(name)) {
        if (!name.isEmpty())
            OutX("WARNING - form file \"" + name + "\" was not copied: not a plain .doc, .rtf or .frm file name");
        return;
    }
    const QString slotDir = FullDirNumName(row.slot, QString());
    const std::optional<QString> found = platform::resolveCaseInsensitive(slotDir, name);
    if (!found)
        return;  // the form did not come with the transfer
    const std::optional<QString> source = platform::checkedJoin(slotDir, QFileInfo(*found).fileName());
    if (!source || !shared::OpenTableReport(tblSettings, false, "tblSettings").isEmpty())
        return;
    const QString formDir = platform::nativePath(tblSettings.field("formpath").asString());
    const std::optional<QString> target = shared::CheckedJoinPath(formDir, name);
    if (!target || !shared::CopyFileRaw(*source, *target))
        OutX("WARNING - form file \"" + name + "\" could not be copied to " + formDir);
}

void MergeWork::repeatRenames()
{
    RenameObserver observer;
    observer.status = [this](const QString& text) { view_.status(text); };
    for (const auto& [oldName, newName] : renamesLetThrough_) {
        try {
            const RenameResult result = RenameDatabase(oldName, newName, observer);
            if (result.outcome == RenameOutcome::Failed) {
                OutX(result.logLine());
                ActionHandlers::stopForTableInUse(result);
            }
        } catch (const std::exception& e) {
            OutX(QString("WARNING - rename of database %1 to %2 failed: %3").arg(oldName, newName, QString::fromStdString(e.what())));
        }
    }
}

// ---- tables of the current row

void MergeWork::openCorrectSourceTables(const ChangeRow& row)
{
    const auto openOrStop = [](bde::Table& table, const QString& component) {
        const QString report = shared::OpenTableReport(table, true, component);
        if (!report.isEmpty())
            throw MergeStopped{report, true, true};
    };
    const auto pointKeeping = [this](bde::Table& table, const QString& name) {
        if (table.tableName().compare(name, Qt::CaseInsensitive) != 0)
            pointAt(table, name);
    };

    const int slot = row.slot;
    if (slot > 0) {
        pointKeeping(wwTblEsource, PartDirNumName(slot, "event!.db"));
        openOrStop(wwTblEsource, "wwTblEsource");
        keepSlotTableOpen(wwTblEsource);
    }
    if (row.kind < shared::tkFirstTable || row.kind > shared::tkLastTable)
        return;
    const QString officeName = generateTableName(0, row.kind);
    const QString slotName = generateTableName(slot, row.kind);
    if (row.action < ChangeField || row.action > MoveToDatabase) {
        shared::ErrorBox("openCorrectSourceTables - Undefined Action while opening source.  Perhaps a corrupt pylune "
                         "transfer file?");
        return;
    }
    const QString index = isKeylessKind(row.kind) ? QString(kPylunenoIndex) : QString();
    if (row.action == AddRec || row.action == AddRecWHistory || row.action == ReplaceRecord) {
        pointKeeping(wwTblSource, slotName);
        openOrStop(wwTblSource, "wwTblSource");
        if (slot > 0)
            keepSlotTableOpen(wwTblSource);
        if (wwTblSource.indexName() != index)
            wwTblSource.setIndexName(index);
    }
    pointKeeping(wwTblTarget, officeName);
    openOrStop(wwTblTarget, "wwTblTarget");
    if (wwTblTarget.indexName() != index)
        wwTblTarget.setIndexName(index);
}

bool MergeWork::setCurrencyGivenRecno(ChangeRow& row, bde::Table& table, Side side)
{
    row.contactLabel.clear();
    if (!shared::OpenTableReport(wwTblContact, false, "wwTblContact").isEmpty())
        return false;
    bool found = false;
    try {
        found = table.active() && table.findKey({row.key});
    } catch (const std::exception& e) {
        // Not a missing record (findKey says so without raising): the row goes on as one, but not unseen.
        OutX(QString("WARNING - record %1 could not be looked up in %2: %3")
                 .arg(row.key, table.tableName(), QString::fromStdString(e.what())));
    }
    row.description = QString(shared::TableFiles[std::size_t(row.kind)]);
    if (found) {
        labelRecord(row, table, wwTblContact);
        return true;
    }
    if (side == Side::Office && (row.action == DelRec || row.action == DelRecWLetters))
        return false;  // the record to delete is gone already
    if (const std::optional<QString> line = notFoundLine(row, side == Side::Field, table.indexName()))
        OutX(*line);
    return false;
}

// ---- the end of a merge

void MergeWork::cleanup(bool showLog)
{
    closeReplayTables();
    wwTblSource.setIndexName(QString());
    view_.idle();
    for (const QString& table : keylessTables()) {
        try {
            bde::Table office(kAlias, table);
            if (!office.indexNames().contains(QString(kPylunenoIndex), Qt::CaseInsensitive))
                continue;  // never added
            office.setExclusive(true);
            office.deleteIndex(kPylunenoIndex);
        } catch (const bde::TableBusy&) {
            // In use: the next merge makes the index anew.
        } catch (const std::exception& e) {
            OutX(QString("WARNING - the temporary index of %1 could not be removed: %2").arg(table, QString::fromStdString(e.what())));
        }
    }
    if (showLog) {
        writeClosingLines();
        view_.showLog(log.path());
    } else {
        log.close();
    }
}

bool CaselessListOrder::operator()(const QString& a, const QString& b) const
{
    return caseless(QStringView(a).left(kListedCharacters), QStringView(b).left(kListedCharacters)) < 0;
}

bool MergeWork::isInSortedList(const QString& text, const SortedKeys& list)
{
    return text.size() <= kListedCharacters && list.count(text) > 0;
}

} // namespace pylune
