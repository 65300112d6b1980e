#pragma once
// The file operations of the engine with one fault: each save of one table that no longer carries the
// pyluneno index fails as a full disk would, so that only the drop of that temporary index fails.

#include "bde/FileOps.h"
#include "paradox/TableImage.h"

#include <QString>

#include <system_error>

class FailingIndexDrop : public bde::PosixFileOps {
public:
    explicit FailingIndexDrop(QString table) : table_(std::move(table)) {}
    std::vector<std::filesystem::path> writeTable(const paradox::TableImage& image, const std::filesystem::path& dbFile) override
    {
        if (QString::fromStdString(dbFile.filename().string()).compare(table_, Qt::CaseInsensitive) == 0
            && !image.schema.indexPosition("pyluneno")) {
            ++failures;
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device), dbFile.string());
        }
        return bde::PosixFileOps::writeTable(image, dbFile);
    }
    // A table read by blocks drops an index by moving its files aside in the commit.
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override
    {
        const std::string ext = from.extension().string();
        const bool indexFile = ext.size() == 4 && (ext[1] == 'X' || ext[1] == 'x' || ext[1] == 'Y' || ext[1] == 'y');
        if (indexFile && QString::fromStdString(from.stem().string() + ".db").compare(table_, Qt::CaseInsensitive) == 0) {
            ++failures;
            throw std::system_error(std::make_error_code(std::errc::no_space_on_device), from.string());
        }
        bde::PosixFileOps::rename(from, to);
    }

    int failures = 0;

private:
    QString table_;
};
