// The office's merge of 10,000 field change rows into the large office set, against two floors measured in
// the same run: copying the files of the tables that the merge writes (every merge reads and writes them once
// at least), and the table engine reading each of those tables and saving it once.

#include "BenchData.h"

#include "bde/Table.h"
#include "dataset/DataSetMaker.h"
#include "dataset/DemoEnvironment.h"
#include "platform/ScriptedUi.h"
#include "pylune/units/MainVars.h"
#include "pylune/units/MergeWork.h"
#include "pylune/units/TransferOut.h"
#include "pylune/windows/Progress.h"
#include "pylune/windows/Pymain.h"
#include "pylune/windows/Trmain.h"
#include "shared/Globals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

constexpr int kContacts = 50000;
constexpr int kChanges = 10000;

// The large field set's transfer file of its 10,000 change rows (all within the 60 days that travel).
const QString& fieldTransferFile()
{
    static const QString zip = [] {
        const QString dir = bench::makeFieldSet("merge-field", kContacts, kChanges);
        pylune::TransferView view;  // shows nothing
        pylune::TransferOut transfer(view);
        if (!transfer.btTransferClick())
            throw std::runtime_error("the field transfer failed");
        return dir + "/" + pylune::TransferZipName;
    }();
    return zip;
}

// The large office set as made, kept aside; each merge works on a fresh copy of it.
const QString& pristineOffice()
{
    static const QString dir = [] {
        const QString folder = bench::benchFolder() + "/merge-office-pristine";
        dataset::DataSetOptions options;
        options.kind = dataset::DataSetKind::Office;
        options.contacts = kContacts;
        options.changes = kChanges;
        dataset::makeDataSet(folder, options);
        return folder;
    }();
    return dir;
}

// A copy of the pristine office set with the alias pointing at it. The field's transfer file is made
// first: making it points the alias at the field set.
QString freshOffice()
{
    fieldTransferFile();
    namespace fs = std::filesystem;
    const fs::path target = (bench::benchFolder() + "/merge-office").toStdString();
    fs::remove_all(target);
    fs::copy(pristineOffice().toStdString(), target, fs::copy_options::recursive);
    // On a desk computer the office's files have long been on the disk: the copy's pages are written out
    // here, so that the merge's first syncs do not pay for them.
    ::sync();
    const QString dir = QString::fromStdString(target.string());
    dataset::writeDemoEnvironment(bench::programFolder(), dir);
    pylune::DataDir = dir;
    shared::CurrentWho = QString("DEM");
    return dir;
}

// The slot loaded and the databases chosen: what the wizard's pages do before Perform Pylune.
void prepareMerge(pylune::MergeWork& work, const QString& office)
{
    work.WizardDataDir = office;
    work.makeSlotDirectories();
    work.LoadZipFile(fieldTransferFile());
    work.filldblist();
}

// Modification time and size of each file of a folder.
std::map<QString, std::pair<qint64, qint64>> fileStamps(const QString& dir)
{
    std::map<QString, std::pair<qint64, qint64>> stamps;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files))
        stamps[f.fileName()] = {f.lastModified().toMSecsSinceEpoch(), f.size()};
    return stamps;
}

// The files of the office tables that a merge writes, found by merging once; their total size in bytes.
const QStringList& writtenFiles(qint64* bytes = nullptr)
{
    static qint64 total = 0;
    static const QStringList files = [] {
        platform::ScriptedUi ui;
        platform::ScopedUi scope(ui);
        const QString office = freshOffice();
        pylune::MergeView view;  // shows nothing
        pylune::MergeWork work(view);
        prepareMerge(work, office);
        const auto before = fileStamps(office);
        work.performPylune();
        if (!work.merged)
            throw std::runtime_error("the merge failed: " + ui.texts().join('\n').toStdString());
        QStringList changedTables;
        for (const auto& [name, stamp] : fileStamps(office)) {
            const auto was = before.find(name);
            if (was == before.end() || was->second != stamp)
                changedTables << QFileInfo(name).completeBaseName().toLower();
        }
        changedTables.removeDuplicates();
        QStringList list;
        for (const QFileInfo& f : QDir(office).entryInfoList(QDir::Files))
            if (changedTables.contains(f.completeBaseName().toLower()) && !f.fileName().endsWith(".txt")
                && f.fileName() != "pylmerge.run") {
                list << f.fileName();
                total += f.size();
            }
        return list;
    }();
    if (bytes)
        *bytes = total;
    return files;
}

void BM_Merge10000FieldRows(benchmark::State& state)
{
    platform::ScriptedUi ui;  // no window may open in a benchmark
    platform::ScopedUi scope(ui);
    writtenFiles();
    for (auto _ : state) {
        state.PauseTiming();
        const QString office = freshOffice();
        pylune::MergeView view;  // shows nothing
        pylune::MergeWork work(view);
        prepareMerge(work, office);
        state.ResumeTiming();
        work.performPylune();
        if (!work.merged) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_Merge10000FieldRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same merge started from the wizard's Perform Pylune, offscreen, with its progress and count shown as
// a user sees them. The slot is loaded and the pages turned before the timing; the activity log that the
// wizard shows at the end is closed as soon as it opens.
void BM_Merge10000FieldRowsThroughTheWizard(benchmark::State& state)
{
    platform::ScriptedUi ui;
    platform::ScopedUi scope(ui);
    writtenFiles();
    for (auto _ : state) {
        state.PauseTiming();
        freshOffice();
        pylune::Tfrmprogress progress;
        pylune::TfrmTrMain transfer{&progress};
        pylune::TfrmPyMain wizard{&progress, &transfer};
        wizard.show();
        ui.answerText(fieldTransferFile());
        wizard.BtnLoad->click();
        for (int page = wizard.page(); page < 4; page = wizard.page()) {
            wizard.btNext->click();
            if (wizard.page() == page) {
                state.SkipWithError("the wizard does not reach its last page");
                return;
            }
        }
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&wizard] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog != &wizard)
                dialog->reject();
        });
        closer.start();
        state.ResumeTiming();
        wizard.BtnMerge->click();
        state.PauseTiming();
        closer.stop();
        const bool merged = wizard.work.merged;
        state.ResumeTiming();
        if (!merged) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_Merge10000FieldRowsThroughTheWizard)->Unit(benchmark::kMillisecond)->Iterations(3);

// Copies `source` to `target` and, when `durable`, waits until the copy is on the disk, as the engine's
// saves do.
bool copyFile(const QString& source, const QString& target, bool durable)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size() || !out.flush())
        return false;
    return !durable || ::fsync(out.handle()) == 0;
}

// Reading and writing once the files of the tables that the merge writes, as they are after a merge; /1
// waits for each file to reach the disk.
void BM_CopyTheTablesAMergeWrites(benchmark::State& state)
{
    qint64 bytes = 0;
    const QStringList files = writtenFiles(&bytes);
    const QString office = bench::benchFolder() + "/merge-office";
    const QString target = bench::benchFolder() + "/merge-copy";
    for (auto _ : state) {
        // New files each time, as a save writes its family afresh before switching it in.
        state.PauseTiming();
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        state.ResumeTiming();
        for (const QString& name : files) {
            if (!copyFile(office + "/" + name, target + "/" + name, state.range(0) == 1)) {
                state.SkipWithError("a copy failed");
                return;
            }
        }
    }
    state.counters["files"] = double(files.size());
    state.counters["file_MB"] = double(bytes) / (1 << 20);
    state.SetLabel(files.join(' ').toStdString());
}
BENCHMARK(BM_CopyTheTablesAMergeWrites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The table engine's own floor for the same tables: each opened cold, one record posted unchanged so that
// the table is saved, and closed, which writes its files durably as the merge's close does.
void BM_EngineReadAndSaveOfTheSameTables(benchmark::State& state)
{
    QStringList tables;
    for (const QString& name : writtenFiles())
        if (name.endsWith(".db", Qt::CaseInsensitive))
            tables << name;
    const QString office = bench::benchFolder() + "/merge-office";
    for (auto _ : state) {
        state.PauseTiming();
        bench::forgetKeptImages(office);
        state.ResumeTiming();
        for (const QString& name : tables) {
            bde::Table table(office, name);
            table.open();
            table.first();
            if (!table.eof()) {
                table.edit();
                table.field(0).assign(table.field(0));
                table.post();
            }
            table.close();
        }
    }
    state.counters["tables"] = double(tables.size());
}
BENCHMARK(BM_EngineReadAndSaveOfTheSameTables)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
