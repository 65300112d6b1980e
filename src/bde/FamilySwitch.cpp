#include "FamilySwitch.h"

#include "BlockCommit.h"

#include "Errors.h"
#include "FamilyFiles.h"
#include "FileOps.h"
#include "Journal.h"
#include "ScratchFolders.h"
#include "TableLock.h"
#include "TablePath.h"

#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace bde {
namespace {

struct SwitchPaths {
    fs::path folder;       // the table's folder
    fs::path engine;       // its hidden engine folder
    fs::path staging;      // the temporary folder of the new family
    fs::path journal;
    fs::path journalDraft;
    fs::path transaction;       // the journal of a transaction whose first table this is
    fs::path transactionDraft;
    fs::path transactionMark;   // in the temporary folder: which transaction it belongs to
    bool durable = true;   // syncs each step; not in a scratch folder

    explicit SwitchPaths(const fs::path& dbFile)
        : folder(dbFile.parent_path()), engine(engineFolder(dbFile)), durable(!isScratchFolder(folder))
    {
        const std::string stem = engineFileStem(dbFile);
        staging = engine / (stem + ".new");
        journal = engine / (stem + ".journal");
        journalDraft = engine / (stem + ".journal.tmp");
        transaction = engine / (stem + ".transaction");
        transactionDraft = engine / (stem + ".transaction.tmp");
        transactionMark = staging / ".transaction";
    }
};

bool fileExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

std::string readWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A table of a transaction keeps its temporary folder, and in it the mark naming the transaction, until
// the transaction's journal is gone (`keepStaging`): so the open of a table switched already still finds
// the transaction and finishes the others.
void completeSwitch(const SwitchPaths& at, const Journal& journal, const fs::path& dbFile, bool keepStaging = false)
{
    FileOps& ops = fileOps();
    for (const auto& name : journal.newFiles) {
        const fs::path waiting = at.staging / name;
        if (fileExists(waiting))
            ops.rename(waiting, at.folder / name);
        else if (!fileExists(at.folder / name))
            throw SaveError("The interrupted save of \"" + dbFile.string() + "\" cannot be completed: its file \"" +
                            name + "\" is missing");
    }
    for (const auto& name : journal.staleFiles)
        ops.remove(at.folder / name);
    if (at.durable)
        ops.syncFolder(at.folder);
    ops.remove(at.journal);
    if (at.durable)
        ops.syncFolder(at.engine);
    if (!keepStaging)
        ops.removeFolder(at.staging);
}

// The mark in a temporary folder: the transaction journal's path and the transaction's id.
std::string markText(const fs::path& journal, const std::string& id)
{
    return journal.string() + "\n" + id + "\n";
}

std::optional<std::pair<fs::path, std::string>> readMark(const fs::path& mark)
{
    if (!fileExists(mark))
        return std::nullopt;
    std::istringstream in(readWhole(mark));
    std::string journal, id;
    if (!std::getline(in, journal) || !std::getline(in, id) || journal.empty() || id.empty())
        return std::nullopt;
    return std::make_pair(fs::path(journal), id);
}

// Rolls forward the transaction whose whole journal is at `journalFile`, or, when it is not whole, drops
// it (rolled back). Takes every table's guard for writing, in path order, for the time of the switches.
void recoverTransaction(const fs::path& journalFile)
{
    FileOps& ops = fileOps();
    const auto journal = TransactionJournal::parse(readWhole(journalFile));
    if (!journal) {
        ops.remove(journalFile);
        return;
    }
    auto members = journal->members;
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.dbFile < b.dbFile; });
    std::vector<std::shared_ptr<TableLock>> locks;
    std::vector<TableLock::Guard> guards;
    guards.reserve(members.size());
    for (const auto& member : members) {
        locks.push_back(TableLock::forTable(member.dbFile));
        guards.push_back(locks.back()->guardForWriting(member.dbFile.filename().string()));
    }
    for (const auto& member : journal->members)
        completeSwitch(SwitchPaths(member.dbFile), member.switchOf, member.dbFile, true);
    ops.remove(journalFile);
    if (!isScratchFolder(journalFile.parent_path().parent_path()))
        ops.syncFolder(journalFile.parent_path());
    for (const auto& member : journal->members)
        ops.removeFolder(SwitchPaths(member.dbFile).staging);
}

} // namespace

void saveFamilies(const std::vector<FamilySave>& saves, bool& committed, fs::path& failing)
{
    committed = false;
    failing.clear();
    if (saves.empty())
        return;
    FileOps& ops = fileOps();
    std::vector<SwitchPaths> at;
    for (const auto& save : saves)
        at.emplace_back(save.dbFile);
    const SwitchPaths& first = at.front();
    TransactionJournal journal;
    journal.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    try {
        for (std::size_t i = 0; i < saves.size(); ++i) {
            const fs::path& dbFile = saves[i].dbFile;
            failing = dbFile;
            ops.createFolder(at[i].engine);
            ops.removeFolder(at[i].staging);
            ops.createFolder(at[i].staging);
            const auto written = ops.writeTable(*saves[i].image, at[i].staging / dbFile.filename());
            ops.writeFile(at[i].transactionMark, markText(first.transaction, journal.id));
            if (at[i].durable) {
                for (const auto& f : written)
                    ops.syncFile(f);
                ops.syncFile(at[i].transactionMark);
                ops.syncFolder(at[i].staging);
            }
            TransactionJournal::Member member{dbFile, {}};
            for (const auto& f : written)
                member.switchOf.newFiles.push_back(f.filename().string());
            for (const auto& old : managedFamilyFiles(dbFile)) {
                const std::string name = old.filename().string();
                if (std::find(member.switchOf.newFiles.begin(), member.switchOf.newFiles.end(), name) ==
                    member.switchOf.newFiles.end())
                    member.switchOf.staleFiles.push_back(name);
            }
            journal.members.push_back(std::move(member));
        }
        failing.clear();
        ops.writeFile(first.transactionDraft, journal.text());
        if (first.durable)
            ops.syncFile(first.transactionDraft);
        ops.rename(first.transactionDraft, first.transaction);
        committed = true;
        if (first.durable)
            ops.syncFolder(first.engine);
    } catch (...) {
        if (!committed) {
            // Best effort: what is left here is removed by the next open of each table anyway.
            try {
                ops.remove(first.transactionDraft);
                for (const auto& paths : at)
                    ops.removeFolder(paths.staging);
            } catch (const std::exception& e) {
                // The first failure is the one to report; these traces are cleared by the next open.
                qWarning("Table engine: leftovers of a failed commit stay until the next open: %s", e.what());
            }
        }
        throw;
    }
    for (std::size_t i = 0; i < saves.size(); ++i)
        completeSwitch(at[i], journal.members[i].switchOf, saves[i].dbFile, true);
    ops.remove(first.transaction);
    if (first.durable)
        ops.syncFolder(first.engine);
    for (const auto& paths : at)
        ops.removeFolder(paths.staging);
}

void saveFamily(const paradox::TableImage& image, const fs::path& dbFile, bool& committed)
{
    committed = false;
    const SwitchPaths at(dbFile);
    FileOps& ops = fileOps();
    Journal journal;
    try {
        ops.createFolder(at.engine);
        ops.removeFolder(at.staging);
        ops.createFolder(at.staging);
        const auto written = ops.writeTable(image, at.staging / dbFile.filename());
        if (at.durable) {
            for (const auto& f : written)
                ops.syncFile(f);
            ops.syncFolder(at.staging);
        }

        for (const auto& f : written)
            journal.newFiles.push_back(f.filename().string());
        for (const auto& old : managedFamilyFiles(dbFile)) {
            const std::string name = old.filename().string();
            if (std::find(journal.newFiles.begin(), journal.newFiles.end(), name) == journal.newFiles.end())
                journal.staleFiles.push_back(name);
        }
        ops.writeFile(at.journalDraft, journal.text());
        if (at.durable)
            ops.syncFile(at.journalDraft);
        ops.rename(at.journalDraft, at.journal);
        committed = true;
        if (at.durable)
            ops.syncFolder(at.engine);
    } catch (...) {
        if (!committed) {
            // Best effort: what is left here is removed by the next open anyway.
            try {
                ops.remove(at.journalDraft);
                ops.removeFolder(at.staging);
            } catch (const std::exception& e) {
                // The first failure is the one to report; these traces are cleared by the next open.
                qWarning("Table engine: leftovers of a failed save stay until the next open: %s", e.what());
            }
        }
        throw;
    }
    completeSwitch(at, journal, dbFile);
}

bool hasInterruptedSave(const fs::path& dbFile)
{
    const SwitchPaths at(dbFile);
    return fileExists(at.journal) || fileExists(at.staging) || fileExists(at.journalDraft) ||
           fileExists(at.transaction) || fileExists(at.transactionDraft) || hasUnfinishedBlockCommit(dbFile);
}

void recoverFamily(const fs::path& dbFile)
{
    const SwitchPaths at(dbFile);
    FileOps& ops = fileOps();
    if (fileExists(at.journal)) {
        if (const auto journal = Journal::parse(readWhole(at.journal))) {
            completeSwitch(at, *journal, dbFile);
            return;
        }
        // Never written whole, so never acted on: the old family stands.
        ops.remove(at.journal);
    }
    // A transaction this table is the first of, or one its waiting family belongs to.
    if (fileExists(at.transaction))
        recoverTransaction(at.transaction);
    if (const auto mark = readMark(at.transactionMark); mark && fileExists(mark->first)) {
        const auto journal = TransactionJournal::parse(readWhole(mark->first));
        if (!journal || journal->id == mark->second)
            recoverTransaction(mark->first);
    }
    ops.remove(at.journalDraft);
    ops.remove(at.transactionDraft);
    ops.removeFolder(at.staging);
}

} // namespace bde
