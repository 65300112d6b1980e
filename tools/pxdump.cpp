// pxdump TABLE: prints a Paradox table's field list and then every record as one JSON object per line, in
// stored order (see dump/TableDump.h). TABLE is the .db file; the extension may be left out.

#include "dump/TableDump.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::cerr << "usage: pxdump TABLE   (a Paradox .db file)\n";
        return 2;
    }
    std::filesystem::path table = argv[1];
    if (!std::filesystem::exists(table) && !table.has_extension())
        table += ".db";
    try {
        std::ios::sync_with_stdio(false);
        tabledump::dumpTable(table, std::cout);
        std::cout.flush();
    } catch (const std::exception& e) {
        std::cerr << "pxdump: " << e.what() << "\n";
        return 1;
    }
    return std::cout ? 0 : 1;
}
