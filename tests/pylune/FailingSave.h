#pragma once
// A file system seam for the units' tests: the real one, but one table's save fails as a full disk would,
// and a hook sees every operation first (a test may end the process there, as a crash would).

#include "bde/FileOps.h"

#include <QString>
#include <functional>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Fails the `occurrence`-th save of one table, once, as a full disk would.
class FailingSave : public bde::FileOps {
public:
    explicit FailingSave(QString table, int occurrence = 1) : table_(std::move(table)), left_(occurrence) {}
    std::vector<std::filesystem::path> writeTable(const paradox::TableImage& image, const std::filesystem::path& dbFile) override
    {
        see("writeTable", dbFile);
        failIfTheSave(dbFile);
        return real_.writeTable(image, dbFile);
    }
    void writeFile(const std::filesystem::path& f, const std::string& bytes) override { see("writeFile", f); real_.writeFile(f, bytes); }
    std::string readAt(const std::filesystem::path& f, std::uint64_t offset, std::size_t length) override
    {
        see("readAt", f);
        return real_.readAt(f, offset, length);
    }
    void writeAt(const std::filesystem::path& f, std::uint64_t offset, const std::string& bytes) override
    {
        see("writeAt", f);
        real_.writeAt(f, offset, bytes);
    }
    void writeRuns(const std::filesystem::path& f, const std::vector<bde::WriteRun>& runs) override
    {
        see("writeRuns", f);
        failIfTheSave(f);  // a save by blocks writes what changed of each file in one call
        real_.writeRuns(f, runs);
    }
    void resize(const std::filesystem::path& f, std::uint64_t size) override { see("resize", f); real_.resize(f, size); }
    void syncFile(const std::filesystem::path& f) override { see("syncFile", f); real_.syncFile(f); }
    void syncFolder(const std::filesystem::path& f) override { see("syncFolder", f); real_.syncFolder(f); }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override { see("rename", to); real_.rename(from, to); }
    void remove(const std::filesystem::path& f) override { see("remove", f); real_.remove(f); }
    void createFolder(const std::filesystem::path& f) override { see("createFolder", f); real_.createFolder(f); }
    void removeFolder(const std::filesystem::path& f) override { see("removeFolder", f); real_.removeFolder(f); }

    bool failed = false;
    std::function<void(const std::string& op, const std::filesystem::path& path)> beforeEach;

private:
    void failIfTheSave(const std::filesystem::path& dbFile)
    {
        if (!failed && QString::fromStdString(dbFile.filename().string()).compare(table_, Qt::CaseInsensitive) == 0
            && --left_ == 0) {
            failed = true;
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device), dbFile.string());
        }
    }
    void see(const std::string& op, const std::filesystem::path& path)
    {
        if (beforeEach)
            beforeEach(op, path);
    }

    QString table_;
    int left_;
    bde::PosixFileOps real_;
};
