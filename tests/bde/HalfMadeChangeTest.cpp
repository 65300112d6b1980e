#include "BdeTestSupport.h"

#include "bde/Errors.h"
#include "paradox/Header.h"
#include "paradox/TableImage.h"

#include <gtest/gtest.h>

#include <fstream>

using bde::Table;
namespace fs = std::filesystem;

// A change that fails after it has written some of the table's blocks (here: an index block turns out
// damaged once the row is in the data file) leaves the table's files as they were: its commit is refused
// instead of writing a data file and an index that disagree, and the table reads as before.
TEST(HalfMadeChange, IsNeverCommitted)
{
    TempDir dir;
    bdetest::createTable(dir, "contact.db", bdetest::contactSchema());
    {
        Table t(dir.folder(), "contact.db");
        t.open();
        for (int i = 0; i < 30; ++i)
            bdetest::appendContact(t, QString("R%1").arg(i, 3, 10, QChar('0')), "MAIN", QString("Name%1").arg(i), "Ann");
        t.close();
    }
    const QStringList before = bdetest::dumpTable(dir, "contact.db");
    {
        // The first block of the LastFirst index claims more records than a block holds.
        const fs::path index = dir / "contact.xg0";
        ASSERT_TRUE(fs::exists(index));
        std::fstream f(index, std::ios::in | std::ios::out | std::ios::binary);
        char start[4];
        f.read(start, 4);
        const int headerSize = static_cast<unsigned char>(start[2]) | (static_cast<unsigned char>(start[3]) << 8);
        f.seekp(headerSize + 4);
        f.write("\xff\x7f", 2);
    }

    Table t(dir.folder(), "contact.db");
    t.open();
    EXPECT_THROW(bdetest::appendContact(t, "R500", "MAIN", "Late", "Bo"), paradox::FormatError);
    try {
        t.flush();
        ADD_FAILURE() << "a half-made change was committed";
    } catch (const bde::SaveError& e) {
        EXPECT_NE(std::string(e.what()).find("half way"), std::string::npos) << e.what();
    }
    try {
        t.close();
    } catch (const bde::SaveError&) {
    }
    EXPECT_EQ(bdetest::dumpTable(dir, "contact.db").mid(0, 30), before.mid(0, 30));
}
