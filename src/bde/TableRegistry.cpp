#include "TableRegistry.h"

#include "Errors.h"

#include <QtGlobal>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace bde {
namespace {

struct Entry {
    std::unique_ptr<SharedTable> table;
    int leases = 0;
};

// Never destroyed, so that handles closed during static destruction still find it.
std::map<std::string, Entry>& images()
{
    static auto* all = new std::map<std::string, Entry>;
    return *all;
}

} // namespace

TableLease openShared(const fs::path& dbFile, TableLock::Mode mode)
{
    auto& all = images();
    const std::string key = dbFile.string();
    if (auto it = all.find(key); it != all.end()) {
        SharedTable& table = *it->second.table;
        TableLock::Hold hold = table.lock().hold(mode, table.name());
        ++it->second.leases;
        return TableLease(&table, std::move(hold), mode);
    }

    std::error_code ec;
    if (!fs::is_directory(dbFile.parent_path(), ec))
        throw EngineError("Table does not exist: \"" + dbFile.string() + "\" (no such folder)");
    auto table = std::make_unique<SharedTable>(dbFile, TableLock::forTable(dbFile));
    TableLock::Hold hold = table->lock().hold(mode, table->name());
    table->load();
    SharedTable* raw = table.get();
    all[key] = Entry{std::move(table), 1};
    return TableLease(raw, std::move(hold), mode);
}

bool isOpenInProcess(const fs::path& dbFile)
{
    return images().count(dbFile.string()) > 0;
}

TableLease::TableLease(SharedTable* table, TableLock::Hold hold, TableLock::Mode mode)
    : table_(table), hold_(std::move(hold)), mode_(mode)
{
}

TableLease::TableLease(TableLease&& other) noexcept
    : table_(other.table_), hold_(std::move(other.hold_)), mode_(other.mode_)
{
    other.table_ = nullptr;
}

TableLease& TableLease::operator=(TableLease&& other) noexcept
{
    if (this != &other) {
        try {
            release();
        } catch (const std::exception& e) {
            qWarning("Table engine: %s", e.what());
        }
        table_ = other.table_;
        hold_ = std::move(other.hold_);
        mode_ = other.mode_;
        other.table_ = nullptr;
    }
    return *this;
}

TableLease::~TableLease()
{
    try {
        release();
    } catch (const std::exception& e) {
        qWarning("Table engine: %s", e.what());
    }
}

void TableLease::release()
{
    if (!table_)
        return;
    SharedTable* table = table_;
    table_ = nullptr;
    auto& all = images();
    auto it = all.find(table->dbFile().string());
    if (it == all.end() || --it->second.leases > 0) {
        hold_.release();
        return;
    }
    // The last lease: save while the lock is still held, then drop the image whatever the save did.
    std::unique_ptr<SharedTable> owned = std::move(it->second.table);
    all.erase(it);
    struct ReleaseLast {
        TableLock::Hold& hold;
        ~ReleaseLast() { hold.release(); }
    } releaseLast{hold_};
    owned->save();
}

} // namespace bde
