// How the everyday jobs scale with the office: a merge of 100 field rows, the loading of its transfer file
// into a slot, and a transfer out of 100 rows, each over data sets of 5,000, 50,000 and 200,000 contacts
// whose eight keyless tables grow with them (5 rows per 100 contacts each), so that the "pyluneno" index
// that every transfer and merge adds to them is measured at scale. Run one size with a filter such as
// --benchmark_filter='Scale/50000$'.
//
// The data sets are made by mkdataset, one process per set, and kept under the build folder between runs
// (bench-data/ beside the program, or $PYLUNE_BENCH_DATA), named with the day they were made on, since
// the rows that travel are those of the last 60 days. The counter peak_MB is the resident peak of the
// measured work alone: the kept images of closed tables are dropped and the high-water mark reset just
// before it.

#include "BenchData.h"
#include "Memory.h"

#include "dataset/DemoEnvironment.h"
#include "platform/ScriptedUi.h"
#include "pylune/units/MainVars.h"
#include "pylune/units/MergeWork.h"
#include "pylune/units/TransferOut.h"
#include "shared/Globals.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100;            // the field's change rows that travel
constexpr int kKeylessPer100 = 5;     // keyless rows per hundred contacts, in each of the eight tables

QString dataCache()
{
    const QString configured = qEnvironmentVariable("PYLUNE_BENCH_DATA");
    const QString dir = configured.isEmpty() ? QCoreApplication::applicationDirPath() + "/bench-data" : configured;
    QDir().mkpath(dir);
    return dir;
}

// The office as its earlier merges leave it: its own change rows are history in rollup.db, and each merge
// copies them there again (rollup.db refuses them, having them already). The merge's own steps make it.
void addEarlierMergesHistory(const QString& dir)
{
    dataset::writeDemoEnvironment(bench::programFolder(), dir);
    pylune::MergeView view;  // shows nothing
    pylune::MergeWork work(view);
    work.WizardDataDir = dir;
    if (!work.createRollupTable())
        throw std::runtime_error("rollup.db could not be made in " + dir.toStdString());
    work.wwTblMerge.setTableName(QStringLiteral("merge.db"));
    work.copyOneMergeToRollupTable(0);
    work.wwTblMerge.close();
    work.wwTblRollup.close();
}

// A data set made by mkdataset in a process of its own, or the one a run of the same day left; with
// `mergedBefore`, an office with the history of its earlier merges.
QString cachedSet(bool field, int contacts, int changes, bool mergedBefore = false)
{
    const QString name = QStringLiteral("%1-%2-%3%4-%5")
                             .arg(field ? "field" : "office")
                             .arg(contacts)
                             .arg(changes)
                             .arg(mergedBefore ? "-merged" : "")
                             .arg(QDate::currentDate().toString(Qt::ISODate));
    const QString dir = dataCache() + "/" + name;
    if (QFile::exists(dir + "/made"))
        return dir;
    QDir(dir).removeRecursively();
    QStringList arguments{dir, "--contacts", QString::number(contacts), "--changes", QString::number(changes),
                          "--keyless-rows", QString::number(kKeylessPer100)};
    if (field)
        arguments << "--field";
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral(MKDATASET_PROGRAM), arguments);
    if (!maker.waitForFinished(-1) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
        throw std::runtime_error("mkdataset failed for " + name.toStdString());
    if (mergedBefore)
        addEarlierMergesHistory(dir);
    QFile(dir + "/made").open(QIODevice::WriteOnly);
    return dir;
}

// A copy of a cached set in the run's folder, with the demo environment pointing at it.
QString workingCopy(const QString& source, const QString& name)
{
    const fs::path target = (bench::benchFolder() + "/" + name).toStdString();
    fs::remove_all(target);
    fs::copy(source.toStdString(), target, fs::copy_options::recursive);
    fs::remove(target / "made");
    // On a desk computer the office's files have long been on the disk: the copy's pages are written out
    // here, so that the first sync of the measured work does not pay for them.
    ::sync();
    const QString dir = QString::fromStdString(target.string());
    dataset::writeDemoEnvironment(bench::programFolder(), dir);
    pylune::DataDir = dir;
    return dir;
}

// The field set of `contacts` contacts and its 100 rows, copied for this run; the alias points at it.
QString fieldSet(int contacts)
{
    const QString dir = workingCopy(cachedSet(true, contacts, kRows), QStringLiteral("scale-field-%1").arg(contacts));
    QDir().mkpath(dir + "/mergtmp!");
    shared::CurrentWho = QString("FLD");
    return dir;
}

// The field set's transfer file, made once per run and size.
const QString& transferFile(int contacts)
{
    static std::map<int, QString> files;
    QString& zip = files[contacts];
    if (zip.isEmpty()) {
        const QString dir = fieldSet(contacts);
        pylune::TransferView view;  // shows nothing
        pylune::TransferOut transfer(view);
        if (!transfer.btTransferClick())
            throw std::runtime_error("the field transfer failed");
        zip = bench::benchFolder() + QStringLiteral("/scale-%1.zip").arg(contacts);
        QFile::remove(zip);
        QFile::rename(dir + "/" + pylune::TransferZipName, zip);
    }
    return zip;
}

// A fresh copy of the office of `contacts` contacts with `ownChanges` older change rows of its own (by
// default a fifth as many as contacts), with or without the history of earlier merges.
QString freshOffice(int contacts, int ownChanges = -1, bool mergedBefore = false)
{
    transferFile(contacts);  // made first: making it points the alias at the field set
    const QString dir = workingCopy(cachedSet(false, contacts, ownChanges < 0 ? contacts / 5 : ownChanges, mergedBefore),
                                    QStringLiteral("scale-office"));
    shared::CurrentWho = QString("DEM");
    return dir;
}

// Each case runs its work as often, whatever its speed: `peak_MB` is the highest of a repetition's runs, and
// the heap's pages change from one run to the next, so that a case left to run as often as its time allows
// would show a higher peak for faster code. The first repetition of a process also fills the block cache,
// which the others find full: take the median of repetitions (--benchmark_repetitions=5).
constexpr int kRuns = 5;

// Measures the resident peak of one piece of work, from just before it.
class PeakMeter {
public:
    void start(const QString& folder)
    {
        bench::forgetKeptImages(folder);
        bench::resetPeak();
        base_ = bench::residentBytes();
    }
    void stop() { peak_ = std::max(peak_, bench::peakResidentBytes() - std::min(base_, bench::peakResidentBytes())); }
    void report(benchmark::State& state) const { state.counters["peak_MB"] = double(peak_) / (1 << 20); }

private:
    std::size_t base_ = 0;
    std::size_t peak_ = 0;
};

// Every merge copies the office's own change rows of the last year into rollup.db (refused there after the
// first merge, which takes them all) and builds the "pyluneno" index over the eight keyless tables: work
// that grows with those tables whatever the engine. An everyday merge meets an office that merged before;
// the first merge on a machine is measured apart. With `ownChanges` the office keeps that many change rows
// at every size, so that what grows is the office alone.
void mergeScale(benchmark::State& state, int ownChanges, bool mergedBefore)
{
    const int contacts = static_cast<int>(state.range(0));
    platform::ScriptedUi ui;  // no window may open in a benchmark
    platform::ScopedUi scope(ui);
    PeakMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        const QString office = freshOffice(contacts, ownChanges, mergedBefore);
        pylune::MergeView view;  // shows nothing
        pylune::MergeWork work(view);
        work.WizardDataDir = office;
        work.makeSlotDirectories();
        work.LoadZipFile(transferFile(contacts));
        work.filldblist();
        meter.start(office);
        state.ResumeTiming();
        work.performPylune();
        state.PauseTiming();
        meter.stop();
        state.ResumeTiming();
        if (!work.merged) {
            state.SkipWithError("the merge failed");
            return;
        }
    }
    meter.report(state);
}
void BM_MergeScale(benchmark::State& state)
{
    mergeScale(state, -1, true);
}
BENCHMARK(BM_MergeScale)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_MergeScaleFirstMerge(benchmark::State& state)
{
    mergeScale(state, -1, false);
}
BENCHMARK(BM_MergeScaleFirstMerge)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_MergeScaleOwnChanges1000(benchmark::State& state)
{
    mergeScale(state, 1000, true);
}
BENCHMARK(BM_MergeScaleOwnChanges1000)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_LoadScale(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    platform::ScriptedUi ui;
    platform::ScopedUi scope(ui);
    PeakMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        const QString office = freshOffice(contacts);
        pylune::MergeView view;
        pylune::MergeWork work(view);
        work.WizardDataDir = office;
        work.makeSlotDirectories();
        meter.start(office);
        state.ResumeTiming();
        const bool loaded = work.LoadZipFile(transferFile(contacts));
        state.PauseTiming();
        meter.stop();
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the load failed");
            return;
        }
    }
    meter.report(state);
}
BENCHMARK(BM_LoadScale)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

void BM_TransferScale(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    platform::ScriptedUi ui;
    platform::ScopedUi scope(ui);
    const QString dir = fieldSet(contacts);
    PeakMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        meter.start(dir);  // each transfer reads the live tables cold, as the first in a session
        state.ResumeTiming();
        pylune::TransferView view;  // shows nothing
        pylune::TransferOut transfer(view);
        const bool done = transfer.btTransferClick();
        state.PauseTiming();
        meter.stop();
        QFile::remove(dir + "/" + pylune::TransferZipName);
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the transfer failed");
            return;
        }
    }
    meter.report(state);
}
BENCHMARK(BM_TransferScale)->Arg(5000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(kRuns);

} // namespace
