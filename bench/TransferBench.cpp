// The transfer out of 10,000 change rows over the large field set, against Info-ZIP packing the same working
// copies with the same password: the archive is the part of the work that both do, so the zip time is the floor.

#include "BenchData.h"

#include "bde/Table.h"
#include "platform/ScriptedUi.h"
#include "shared/Globals.h"
#include "pylune/units/TransferOut.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

namespace {

constexpr int kContacts = 50000;
constexpr int kChanges = 10000;

// The large field set, made once per run; the alias points at it.
const QString& fieldSet()
{
    static const QString folder = bench::makeFieldSet("large-field", kContacts, kChanges);
    return folder;
}

void removeTransferFiles(const QString& dir)
{
    for (const QString& name : QDir(dir).entryList({"FLD*.zip"}, QDir::Files))
        QFile::remove(dir + "/" + name);
}

void BM_TransferOut10000Rows(benchmark::State& state)
{
    const QString dir = fieldSet();
    platform::ScriptedUi ui;  // no window may open in a benchmark
    platform::ScopedUi scope(ui);
    pylune::TransferView view;  // shows nothing
    for (auto _ : state) {
        state.PauseTiming();
        bench::forgetKeptImages(dir);  // each transfer reads the live tables cold, as the first in a session
        state.ResumeTiming();
        pylune::TransferOut transfer(view);
        if (!transfer.btTransferClick()) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.PauseTiming();
        removeTransferFiles(dir);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
}
BENCHMARK(BM_TransferOut10000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The part of a transfer that the table engine cannot leave out: reading the live tables whole, as every
// table is read when first opened, cold, and closing them unchanged.
void BM_ReadTheLiveTablesATransferReads(benchmark::State& state)
{
    const QString dir = fieldSet();
    std::int64_t bytes = 0;
    for (int kind = shared::tkFirstTable; kind <= shared::tkLastTable; ++kind)
        for (const QFileInfo& f : QDir(dir).entryInfoList({QFileInfo(shared::TableFiles[kind]).completeBaseName() + ".*"}, QDir::Files))
            bytes += f.size();
    for (auto _ : state) {
        state.PauseTiming();
        bench::forgetKeptImages(dir);
        state.ResumeTiming();
        for (int kind = shared::tkFirstTable; kind <= shared::tkLastTable; ++kind) {
            bde::Table table(dir, shared::TableFiles[kind]);
            table.open();
            table.close();
        }
    }
    state.counters["file_MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(BM_ReadTheLiveTablesATransferReads)->Unit(benchmark::kMillisecond)->Iterations(3);

// Info-ZIP packing the working copies that a transfer left in mergtmp!.
void BM_InfoZipOfTheSameWorkingCopies(benchmark::State& state)
{
    const QString zip = QStandardPaths::findExecutable("zip");
    if (zip.isEmpty()) {
        state.SkipWithError("Info-ZIP is not installed");
        return;
    }
    const QString dir = fieldSet();
    {
        platform::ScriptedUi ui;
        platform::ScopedUi scope(ui);
        pylune::TransferView view;  // shows nothing
        pylune::TransferOut transfer(view);
        if (!transfer.btTransferClick()) {
            state.SkipWithError("the transfer failed");
            return;
        }
        removeTransferFiles(dir);
    }
    const QString mergeTemp = dir + "/mergtmp!";
    QStringList members = QDir(mergeTemp).entryList(QDir::Files);
    const QString target = bench::benchFolder() + "/infozip.zip";
    for (auto _ : state) {
        QFile::remove(target);
        QProcess process;
        process.setWorkingDirectory(mergeTemp);
        process.start(zip, QStringList{"-q", "-j", "-P", "quorbintaplexy", target} + members);
        process.waitForFinished(-1);
        if (process.exitCode() != 0) {
            state.SkipWithError("zip failed");
            return;
        }
    }
}
BENCHMARK(BM_InfoZipOfTheSameWorkingCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
