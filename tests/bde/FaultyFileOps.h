#pragma once
// The real file system with faults on request, for the tests of durable saves and transactions.

#include "bde/FileOps.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

struct SimulatedCrash : std::runtime_error {
    SimulatedCrash() : std::runtime_error("simulated crash") {}
};

// The real file system with faults on request: a crash before step `crashAt` (that step and every later
// one throw, as if the process had died), or one failing operation.
class FaultyFileOps : public bde::FileOps {
public:
    std::optional<int> crashAt;
    std::string failOp;           // "writeTable", "writeFile", "rename", ...
    int failOccurrence = 1;       // the n-th call of that operation fails
    std::string failPath;         // counted only on paths holding this, when given
    int failErrno = EACCES;
    bool partialWrite = false;    // a failing writeTable leaves half-written files behind

    int steps = 0;
    bool crashed = false;
    // The commit point was passed: a family switch's journal renamed into place, or a block commit's rollback
    // journal removed before any failure (after one, a removal is the commit putting the files back).
    bool committed = false;
    std::vector<std::string> log;

    std::vector<fs::path> writeTable(const paradox::TableImage& image, const fs::path& dbFile) override
    {
        step("writeTable", dbFile);
        if (shouldFail("writeTable", dbFile)) {
            if (partialWrite)
                for (const auto& f : real.writeTable(image, dbFile))
                    fs::resize_file(f, fs::file_size(f) / 2);
            fail(dbFile);
        }
        return real.writeTable(image, dbFile);
    }
    void writeFile(const fs::path& f, const std::string& bytes) override { run("writeFile", f, [&] { real.writeFile(f, bytes); }); }
    std::string readAt(const fs::path& f, std::uint64_t offset, std::size_t length) override
    {
        std::string bytes;
        run("readAt", f, [&] { bytes = real.readAt(f, offset, length); });
        return bytes;
    }
    void writeAt(const fs::path& f, std::uint64_t offset, const std::string& bytes) override
    {
        run("writeAt", f, [&] { real.writeAt(f, offset, bytes); });
    }
    void resize(const fs::path& f, std::uint64_t size) override { run("resize", f, [&] { real.resize(f, size); }); }
    void syncFile(const fs::path& f) override { run("syncFile", f, [&] { real.syncFile(f); }); }
    void syncFolder(const fs::path& f) override { run("syncFolder", f, [&] { real.syncFolder(f); }); }
    void rename(const fs::path& from, const fs::path& to) override
    {
        run("rename", to, [&] { real.rename(from, to); });
        if (to.extension() == ".journal" || to.extension() == ".transaction")
            committed = true;
    }
    void remove(const fs::path& f) override
    {
        run("remove", f, [&] { real.remove(f); });
        if (f.extension() == ".rollback" && !failed)
            committed = true;
    }
    void createFolder(const fs::path& f) override { run("createFolder", f, [&] { real.createFolder(f); }); }
    void removeFolder(const fs::path& f) override { run("removeFolder", f, [&] { real.removeFolder(f); }); }

private:
    void step(const std::string& op, const fs::path& path)
    {
        if (crashed || (crashAt && steps == *crashAt)) {
            crashed = true;
            throw SimulatedCrash();
        }
        ++steps;
        log.push_back(op + " " + path.filename().string());
    }
    bool shouldFail(const std::string& op, const fs::path& path)
    {
        return op == failOp && path.string().find(failPath) != std::string::npos && --failOccurrence == 0;
    }
    [[noreturn]] void fail(const fs::path& path)
    {
        failed = true;
        throw std::system_error(failErrno, std::generic_category(), "injected failure on \"" + path.string() + "\"");
    }
    template <typename F>
    void run(const std::string& op, const fs::path& path, F&& f)
    {
        step(op, path);
        if (shouldFail(op, path))
            fail(path);
        f();
    }

    bool failed = false;
    bde::PosixFileOps real;
};

