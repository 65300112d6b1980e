#include "FamilySwitch.h"

#include "Errors.h"
#include "FamilyFiles.h"
#include "FileOps.h"
#include "Journal.h"
#include "ScratchFolders.h"
#include "TablePath.h"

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
    bool durable = true;   // syncs each step; not in a scratch folder

    explicit SwitchPaths(const fs::path& dbFile)
        : folder(dbFile.parent_path()), engine(engineFolder(dbFile)), durable(!isScratchFolder(folder))
    {
        const std::string stem = engineFileStem(dbFile);
        staging = engine / (stem + ".new");
        journal = engine / (stem + ".journal");
        journalDraft = engine / (stem + ".journal.tmp");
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

void completeSwitch(const SwitchPaths& at, const Journal& journal, const fs::path& dbFile)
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
    ops.removeFolder(at.staging);
}

} // namespace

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
            } catch (...) {
            }
        }
        throw;
    }
    completeSwitch(at, journal, dbFile);
}

bool hasInterruptedSave(const fs::path& dbFile)
{
    const SwitchPaths at(dbFile);
    return fileExists(at.journal) || fileExists(at.staging) || fileExists(at.journalDraft);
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
    ops.remove(at.journalDraft);
    ops.removeFolder(at.staging);
}

} // namespace bde
