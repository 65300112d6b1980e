#pragma once
// The office's merge: transfer files loaded into slots, their change rows gathered into rollup.db and
// replayed onto the office tables. The merge wizard window shows this work and owns one MergeWork for the
// whole run. MergeWork keeps the flow; its routines are split by topic over MergeSlots.cpp (slots and
// loading), RollupTable.cpp (the rollup table), MergeWork.cpp (the log's preamble and the history) and
// Replay.cpp (the replay of rows). The row being replayed is a ChangeRow value; what each row does
// (ActionHandlers), the activity log (ActivityLog) and the trace reports (MergeTrace) are its members.

#include "ActionHandlers.h"
#include "ActivityLog.h"
#include "ChangeRow.h"
#include "MergeTrace.h"
#include "Slots.h"

#include "archive/ArchiveProgress.h"
#include "bde/Table.h"
#include "bde/Transaction.h"
#include "shared/Globals.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pylune {

inline constexpr int kMaxSlots = 50;

// Keys in the order QString::compare gives them without case, each compared by its first 80 characters as
// the merge's hidden list shows them. A set, not a sorted list: a merge of thousands of field rows would
// otherwise move half the list for each new key.
struct CaselessListOrder {
    bool operator()(const QString& a, const QString& b) const;
};
using SortedKeys = std::set<QString, CaselessListOrder>;

struct RenameResult;

// What the merge needs of its window.
class MergeView {
public:
    // A view that shows nothing: the base itself, for work without a window.
    virtual ~MergeView() = default;
    virtual void status(const QString& /*text*/) {}          // lblStatus
    virtual void usersChanged() {}                       // lbUsers was rebuilt
    virtual void enableClean(bool /*enabled*/) {}            // btClean
    virtual void busy(bool /*busy*/) {}                      // hourglass cursor
    virtual archive::ArchiveProgress archiveProgress(const QString& /*caption*/) { return {}; }  // shows the progress dialog
    virtual void archiveDone() {}                        // hides it
    virtual void showLog(const QString& /*path*/) {}         // the text viewer on the activity log, modal
    virtual void idle() {}                               // lets waiting events run
    // ---- replay; a window that shows no such thing may leave these as they are
    virtual void gauge(int /*percent*/, bool /*visible*/) {}   // Gauge1
    virtual void count(const QString& /*text*/) {}           // LblCount, made visible
    virtual void databasesChanged() {}                     // the replay added a name to `databases`
    virtual void closeWizard() {}                          // a table of the replay could not be opened
};

// A database of the office and whether the merge takes it (PickList1).
struct DatabaseChoice {
    QString name;
    bool selected = false;
};

class MergeWork {
public:
    explicit MergeWork(MergeView& view);

    // ---- state shared by the wizard's pages
    QString WizardDataDir;
    std::array<bool, kMaxSlots + 1> SlotInMerge{};  // 1..50
    bool merged = false;
    QStringList lbUsers;                            // the list of loaded data; line 1 is the office's
    QList<bool> lbUsersTakePart;                    // per line of lbUsers: false for an unreadable slot
    QList<DatabaseChoice> databases;                // PickList1
    // Options of page 3.
    bool optimize = true;      // cbOptimize
    enum DeletionPolicy { MayNotDelete = 0, MayDelete = 1, OnlyOwnRecords = 2 };  // cbDeletes' lines
    int deletionPolicy = MayDelete;

    // ---- slots and loading
    int slotCount() const;
    QString FullDirNumName(int slot, const QString& name) const;
    void makeSlotDirectories();
    // The press of "Open Transfer File" after the file dialog: `path` is the chosen file, or none when the
    // dialog was cancelled.
    void BtnloadClick(const std::optional<QString>& path);
    bool LoadZipFile(const QString& path);          // the checks and the extraction into the lowest free slot
    void updateusers(bool fromOpenButton);
    void clearOut(bool keep);
    void filldblist();
    // The folder the open dialog starts in: the last one chosen, else the data directory, else the home folder.
    QString loadZipPath() const;

    // ---- rollup table
    bool createRollupTable();
    void ConvertRollupSourceToPositive();
    void DeleteOldMergeEntries();
    void copyOneMergeToRollupTable(int slot);
    bool copyAllMergeTablesToRollupTable();
    bool CreateIndex(const QString& table, const QString& indexName, const QString& fields);
    // DateGMT of the first and last row; false (after the open report) when the table cannot be opened.
    bool getdaterange(bde::Table& table, QDate& first, QDate& last);

    // ---- activity log, history and trace reports
    ActivityLog log;     // the log of this merge; its option logAll is page 3's RBall
    MergeTrace trace;    // the trace reports; its option debugTrace is page 3's cbDebug
    bool OutputThePreAmble();   // false when the office date range cannot be read
    void MakeLogEntry();        // the merge history's lines, pylunlog.txt
    void writeClosingLines();   // the log's last lines; the log is closed and the window may show it
    void OutX(const QString& line) { log.OutX(line); }

    // ---- the window's tables
    bde::Table wwTblMerge;
    bde::Table wwTblSource;
    bde::Table wwTblTarget;
    bde::Table wwTblEvent;
    bde::Table wwTblEsource;
    bde::Table wwTblRollup;
    bde::Table wwTblContact;
    bde::Table tblUserPref;
    bde::Table tblSettings;
    void closeAllTables();

    MergeView& view() { return view_; }

    // ---- replay (Replay.cpp)
    // The merge itself: the change rows of this merge gathered into rollup.db and replayed, in date order,
    // from the first new one onto the office tables. A merge that stops early removes its new rows from
    // rollup.db again and leaves `merged` clear, so that running it again replays them. A merge that dies
    // (a crash, a kill) leaves its marker file behind, and the next merge removes those rows first.
    void performPylune();  // the whole merge, run by Perform Pylune

    enum class Side { Field, Office };

    void openCorrectSourceTables(const ChangeRow& row);
    // Finds the row's record in `table` and fills the row's contact label and description from it; false,
    // after a warning where the log wants one, when it is not there.
    bool setCurrencyGivenRecno(ChangeRow& row, bde::Table& table, Side side);
    void cleanup(bool showLog);
    // Whether the list holds `text` without case; a text longer than the list shows is never there.
    static bool isInSortedList(const QString& text, const SortedKeys& list);
    QString mergeMarkerPath() const;   // the in-progress marker beside rollup.db
    bool mergeMarkerExists() const;

    int replayTotal = 0;
    int replayCounter = 0;
    bool optimizing = true;
    SortedKeys ListBox2;               // keys of the field rows seen so far (Optimize)
    bde::Table tbldatabase{shared::kAlias, "database.db"};
    bde::Table Tbluserdb{shared::kAlias, "userdb.db"};
    bde::Table tblperm{shared::kAlias, "perm.db"};
    // For tests: called after each replayed row with the count of rows so far, and for each office table
    // once the office tables are committed together at the end of the replay.
    std::function<void(int counter)> afterReplayedRow;
    std::function<void(const QString& table)> afterTableSaved;

    // What each row does to the office (ActionHandlers.cpp).
    ActionHandlers handlers{log, {wwTblEvent, wwTblEsource, tblSettings, tbldatabase, Tbluserdb, tblUserPref, tblperm}};

private:
    void pointAt(bde::Table& table, const QString& tableName);
    QString stagingFolder() const;   // where a load extracts before the slot takes its files
    void removeStagingFolder();
    bool moveStagingInto(const QString& slotDir);
    QString stagedCopiesRefusal();

    // ---- replay
    void startRollupForThisMerge();
    bool deleteNewRollupRows();
    void replayWindow();
    void replayRow();
    void showReplayProgress();
    // What replayRow does with a row, from its Source, Database and Recno alone: passes it over, warns of
    // its unknown table, or replays it. `changed` is the sorted list of the keys the field changed so far,
    // which a row of a slot joins; `listed` turns false once the list failed, and every row is replayed.
    enum class RowFate { PassedOver, UnknownTable, Replayed };
    RowFate fateOf(int source, qint64 kind, const QString& key, SortedKeys& changed, bool& listed) const;
    // The rows of the window that replayRow does not pass over, found by a walk that reads only the three
    // fields that decide it: each by its place in the window (from 1) and its key. None when a key would
    // not find its row again, the list failed, or the rows are too many to hold: the replay then walks
    // the window row by row.
    struct PlannedRow {
        int place;
        QVariantList key;
    };
    struct ReplayPlan {
        int before = -1;  // the rows before the window; -1: no row of this merge, no window
        std::vector<PlannedRow> rows;
    };
    std::optional<ReplayPlan> planReplay();
    void replayPlanned(const ReplayPlan& plan);
    bool passesDatabaseFilter(const ChangeRow& row) const;
    void selectDatabase(const QString& name);
    ChangeRow readRow();
    void findAndApply(ChangeRow& row);
    void repeatRenames();
    void copyFormFile(const ChangeRow& row);
    void openHeldTables();
    // A slot's table, once a row opened it through `table`, stays open to the end of the replay: the rows
    // after it find it open in this process, where each reopen would look at its files again for another
    // program's changes.
    void keepSlotTableOpen(const bde::Table& table);
    // Commits the office tables' changes in one transaction (`commit`) or drops them, then closes the
    // tables of the replay; returns what failed.
    QStringList closeReplayTables(bool commit = false);
    void abandonMerge(const QString& report, bool plainReport, bool closeWizard);
    bde::Field rollupField(int column);   // a field of wwTblRollup by the positions found when the replay began
    std::array<int, 11> rollupColumns_{};
    std::vector<std::unique_ptr<bde::Table>> heldTables_;   // keep the office tables in memory until the end
    std::vector<std::unique_ptr<bde::Table>> heldSlotTables_;  // read only: outside the transaction
    std::unique_ptr<bde::Transaction> officeChanges_;         // over the held tables: all of the replay or none
    QList<QPair<QString, QString>> renamesLetThrough_;
    bool ownRowsInRollup_ = false;
    // The date and time of the earliest row that slots put into rollup.db in this merge: every row before
    // them is history, so the replay starts looking for this merge's rows there instead of at the first
    // row. None while no slot row came in, or once one came without a date and time.
    void noteNewRollupRow(const QDate& date, const QTime& time);
    // That date and time as the leading values of rollup.db's key, where the replay starts; none as above.
    std::optional<QVariantList> firstNewRollupKey() const;
    std::optional<std::pair<QDate, QTime>> earliestNewRollupRow_;
    bool newRollupRowUndated_ = false;

    MergeView& view_;
};

} // namespace pylune
