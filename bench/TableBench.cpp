// The table engine's costs on the tables the system works on: walking and writing change rows, walking
// contacts, key look-ups, and the temporary "pyluneno" index. Each "open" is cold: the image that the
// engine keeps after a close is dropped first, so the files are read and the indexes built every time
// (the files themselves stay in the system's page cache).
//
// Memory counters, measured once per benchmark outside the timing: file_MB (the table's family on disk),
// heap_x (heap held by the open table, as a multiple of the files) and peak_x (the peak of resident memory
// while opening and walking, or writing, as a multiple of the files).

#include "BenchData.h"
#include "Memory.h"

#include "dataset/ChangeLog.h"
#include "dataset/DataSetMaker.h"
#include "dataset/Layouts.h"

#include "bde/Table.h"
#include "bde/TableRegistry.h"

#include "paradox/BlockChain.h"
#include "paradox/Encoding.h"
#include "paradox/FileIo.h"
#include "paradox/IndexTree.h"
#include "paradox/TreeImage.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <cstdio>
#include <cstring>
#include <map>

namespace bench {
namespace {

constexpr int kChangeRows = 100'000;
constexpr int kContacts = 50'000;
constexpr int kKeylessRows = 100'000;
constexpr double kMB = 1024.0 * 1024.0;

void openCold(bde::Table& table)
{
    bde::forgetClosedImage(table.filePath());
    table.open();
}

// Reads every field of every change row, as the replay and the transfer do.
std::size_t walkChangeRows(bde::Table& t)
{
    bde::Field date = t.field("DateGMT"), time = t.field("Time"), who = t.field("Who"), name = t.field("FieldName"),
               to = t.field("To"), db = t.field("DB"), memo = t.field("Memo"), source = t.field("Source"),
               recno = t.field("Recno"), kind = t.field("Database"), action = t.field("Action");
    std::size_t sum = 0;
    for (t.first(); !t.eof(); t.next()) {
        sum += date.asDate().day() + time.asTime().second() + who.asString().size() + name.asString().size() +
               to.asString().size() + db.asString().size() + memo.asString().size() + source.asInteger() +
               recno.asString().size() + kind.asInteger() + action.asInteger();
    }
    return sum;
}

// Reads the fields a list of contacts shows.
std::size_t walkContacts(bde::Table& t)
{
    std::vector<bde::Field> fields;
    for (const char* name : {"Recno", "DB", "FirstName", "LastName", "Company", "City", "Phone1", "EMail1", "Memo"})
        fields.push_back(t.field(name));
    std::size_t sum = 0;
    for (t.first(); !t.eof(); t.next())
        for (const bde::Field& f : fields)
            sum += f.asString().size();
    return sum;
}

// `work` returns the heap it still holds when it reports (0: nothing to report). The engine's kept image
// of the table is dropped first, so the baseline does not hold it.
template <typename Work>
void measureMemory(benchmark::State& state, const std::filesystem::path& family, Work work)
{
    bde::forgetClosedImage(family);
    resetPeak();
    const std::size_t rssBefore = residentBytes();
    const std::size_t heapBefore = heapInUse();
    const std::size_t heapHeld = work();
    const double files = static_cast<double>(familyBytes(family));
    state.counters["file_MB"] = files / kMB;
    if (heapHeld > 0)
        state.counters["heap_x"] = (static_cast<double>(heapHeld) - static_cast<double>(heapBefore)) / files;
    state.counters["peak_x"] = (static_cast<double>(peakResidentBytes()) - static_cast<double>(rssBefore)) / files;
}

void BM_OpenWalkChangeRows(benchmark::State& state)
{
    const QString folder = changeTableFolder(kChangeRows);
    bde::Table table(folder, "merge.db");
    measureMemory(state, table.filePath(), [&] {
        openCold(table);
        benchmark::DoNotOptimize(walkChangeRows(table));
        const std::size_t held = heapInUse();
        table.close();
        return held;
    });
    for (auto _ : state) {
        openCold(table);
        benchmark::DoNotOptimize(walkChangeRows(table));
        table.close();
    }
    state.SetItemsProcessed(state.iterations() * kChangeRows);
}
BENCHMARK(BM_OpenWalkChangeRows)->Unit(benchmark::kMillisecond);

// A table that the process closed and opens again, unchanged: the kept image serves it.
void BM_ReopenWalkChangeRows(benchmark::State& state)
{
    bde::Table table(changeTableFolder(kChangeRows), "merge.db");
    table.open();
    table.close();
    for (auto _ : state) {
        table.open();
        benchmark::DoNotOptimize(walkChangeRows(table));
        table.close();
    }
    state.SetItemsProcessed(state.iterations() * kChangeRows);
}
BENCHMARK(BM_ReopenWalkChangeRows)->Unit(benchmark::kMillisecond);

// Create, append every row, close (which saves the family durably).
void BM_WriteChangeRows(benchmark::State& state)
{
    const auto& records = changeRecords(kChangeRows);
    const QString folder = QDir(benchFolder()).filePath("written");
    QDir().mkpath(folder);
    const auto family = std::filesystem::path(folder.toStdString()) / "merge.db";
    writeChangeTable(folder, "merge.db", records);  // so that the family exists to be measured
    measureMemory(state, family, [&] {
        writeChangeTable(folder, "merge.db", records);
        return std::size_t{0};
    });
    for (auto _ : state)
        writeChangeTable(folder, "merge.db", records);
    state.SetItemsProcessed(state.iterations() * kChangeRows);
}
BENCHMARK(BM_WriteChangeRows)->Unit(benchmark::kMillisecond);

void BM_OpenWalkContacts(benchmark::State& state)
{
    bde::Table table(contactSetFolder(kContacts), "contact.db");
    measureMemory(state, table.filePath(), [&] {
        openCold(table);
        benchmark::DoNotOptimize(walkContacts(table));
        const std::size_t held = heapInUse();
        table.close();
        return held;
    });
    for (auto _ : state) {
        openCold(table);
        benchmark::DoNotOptimize(walkContacts(table));
        table.close();
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(BM_OpenWalkContacts)->Unit(benchmark::kMillisecond);

// Look-ups of keys that exist, in random order: the primary key of contacts (one field), the contacts'
// LastFirst index (three fields) and the change rows' key (date, time, user).
void BM_KeyLookups(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const QString folder = which == 2 ? changeTableFolder(kChangeRows) : contactSetFolder(kContacts);
    bde::Table table(folder, which == 2 ? "merge.db" : "contact.db");
    table.open();
    std::vector<QVariantList> keys;
    const QStringList fields = which == 0   ? QStringList{"Recno"}
                               : which == 1 ? QStringList{"DB", "LastName", "FirstName"}
                                            : QStringList{"DateGMT", "Time", "Who"};
    for (table.first(); !table.eof(); table.next()) {
        QVariantList key;
        for (const QString& f : fields)
            key << table.field(f).value();
        keys.push_back(key);
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = (i * 7919) % order.size();  // a fixed scramble; 7919 is prime to both sizes
    if (which == 1)
        table.setIndexName("LastFirst");
    std::size_t next = 0;
    for (auto _ : state) {
        if (!table.findKey(keys[order[next]]))
            state.SkipWithError("a key that exists was not found");
        next = (next + 1) % order.size();
    }
    table.close();
    state.SetLabel(which == 0 ? "contact Recno" : which == 1 ? "contact LastFirst" : "merge DateGMT,Time,Who");
}
BENCHMARK(BM_KeyLookups)->Arg(0)->Arg(1)->Arg(2);

// Adds the case-insensitive "pyluneno" index to a keyless-kind table and drops it again; with argument 1
// each step is saved, as a transfer and a merge leave it.
void BM_AddDropPylunenoIndex(benchmark::State& state)
{
    const bool save = state.range(0) == 1;
    bde::Table table(keylessTableFolder(kKeylessRows), "actions.db");
    table.setExclusive(true);
    table.open();
    bde::IndexOptions options;
    options.caseInsensitive = true;
    for (auto _ : state) {
        table.addIndex("pyluneno", "pyluneno", options);
        if (save)
            table.flush();
        table.deleteIndex("pyluneno");
        if (save)
            table.flush();
    }
    table.close();
    state.SetItemsProcessed(state.iterations() * kKeylessRows);
    state.SetLabel(save ? "saved after each step" : "in memory");
}
BENCHMARK(BM_AddDropPylunenoIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The data blocks under a tree of `blocks` level-1 entries, made when read: block b holds kTreeBlockRows
// records whose keys count on from the key of its tree entry, and is chained between b - 1 and b + 1.
constexpr int kTreeKeyBytes = 30;
constexpr int kTreeBlockRows = 4;

std::string treeBenchKey(int number)
{
    char text[kTreeKeyBytes + 1] = {};
    std::snprintf(text, sizeof text, "key %010d", number);
    return std::string(text, kTreeKeyBytes);
}

class MadeBlocks : public paradox::BlockStorage {
public:
    explicit MadeBlocks(int blocks)
    {
        header_.recordSize = kTreeKeyBytes + 4;
        header_.blockSize = 4096;
        header_.keyFields = 1;
        header_.fileBlocks = blocks;
        header_.firstBlock = 1;
        header_.lastBlock = blocks;
        header_.numRecords = static_cast<std::uint32_t>(blocks * kTreeBlockRows);
    }
    const paradox::Header& header() const override { return header_; }
    paradox::Header& header() override { return header_; }
    std::shared_ptr<const std::string> block(int number) override
    {
        if (const auto it = written_.find(number); it != written_.end())
            return it->second;
        auto bytes = std::make_shared<std::string>(static_cast<std::size_t>(header_.blockSize), '\0');
        paradox::encoding::putLe16(bytes->data(), static_cast<std::uint16_t>(number < header_.fileBlocks ? number + 1 : 0));
        paradox::encoding::putLe16(bytes->data() + 2, static_cast<std::uint16_t>(number - 1));
        paradox::encoding::putLe16(bytes->data() + 4, static_cast<std::uint16_t>((kTreeBlockRows - 1) * header_.recordSize));
        for (int i = 0; i < kTreeBlockRows; ++i)
            std::memcpy(bytes->data() + paradox::kBlockHeaderSize + i * header_.recordSize,
                        treeBenchKey(number * 10 + i).data(), kTreeKeyBytes);
        return bytes;
    }
    void writeBlock(int number, std::string bytes) override
    {
        written_[number] = std::make_shared<const std::string>(std::move(bytes));
    }
    int allocateBlock() override { return ++header_.fileBlocks; }
    void freeBlock(int) override {}

private:
    paradox::Header header_;
    std::map<int, std::shared_ptr<const std::string>> written_;
};

// What a commit of one changed row costs the tree of a big table: the tree file is opened, the chain of
// data blocks built from it, the first row of a block in the middle rewritten with a new key, and the
// tree brought to the chain's level-1 entries and its patches made.
void BM_TreeImageOpenAndUpdate(benchmark::State& state)
{
    const int blocks = static_cast<int>(state.range(0));
    std::vector<paradox::TreeEntry> level1;
    level1.reserve(static_cast<std::size_t>(blocks));
    for (int b = 1; b <= blocks; ++b)
        level1.push_back({treeBenchKey(b * 10), b, kTreeBlockRows});
    const paradox::FieldDef keyField{"Key", paradox::FieldType::Alpha, kTreeKeyBytes};
    const auto px = std::filesystem::path(benchFolder().toStdString()) / "tree.px";
    paradox::writeWholeFile(px, paradox::treeFileBytes(paradox::FileType::PrimaryIndex, {keyField}, level1, 0x0C, 4096, 0,
                                                       "tree.db"));
    const paradox::Header header = paradox::parseHeader(paradox::InputFile(px).readAll(), px.string());
    std::string changed(static_cast<std::size_t>(kTreeKeyBytes + 4), '\0');
    std::memcpy(changed.data(), treeBenchKey(blocks / 2 * 10 + 5).data(), kTreeKeyBytes);
    const std::size_t position = static_cast<std::size_t>(blocks / 2 - 1) * kTreeBlockRows;
    {
        // The heap an open tree and its chain hold, as a multiple of the tree file.
        const std::size_t before = heapInUse();
        MadeBlocks storage(blocks);
        paradox::TreeImage tree(px, header);
        paradox::BlockChain chain(storage, "tree.db", kTreeKeyBytes, tree.level1());
        state.counters["heap_x"] = (static_cast<double>(heapInUse()) - static_cast<double>(before)) /
                                   static_cast<double>(std::filesystem::file_size(px));
    }
    std::size_t written = 0;
    for (auto _ : state) {
        MadeBlocks storage(blocks);
        paradox::TreeImage tree(px, header);
        paradox::BlockChain chain(storage, "tree.db", kTreeKeyBytes, tree.level1());
        chain.overwrite(position, changed);
        tree.update(chain.level1(), chain.level1Change());
        const auto patches = tree.patches();
        written += patches.at(0).writes.size();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
    state.counters["blocks_written"] = static_cast<double>(written) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TreeImageOpenAndUpdate)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The large data set of the demo and the tests: 50,000 contacts and 10,000 change rows.
void BM_MakeLargeDataSet(benchmark::State& state)
{
    for (auto _ : state) {
        const QString folder = QDir(benchFolder()).filePath("large");
        dataset::DataSetOptions options;
        options.contacts = kContacts;
        options.changes = 10'000;
        options.today = QDate(2024, 5, 15);
        dataset::makeDataSet(folder, options);
    }
}
BENCHMARK(BM_MakeLargeDataSet)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace bench
