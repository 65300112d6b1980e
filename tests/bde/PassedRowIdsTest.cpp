// A walk over a large keyed table gives up the ids of the rows it passed once enough piled up, keeping
// those a handle still names, so that what the table holds for its rows stays bounded whatever it walks.
#include "BdeTestSupport.h"

#include "bde/BlockTable.h"
#include "bde/TableRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>

using bde::RowId;
using bde::Table;

namespace {

constexpr int kRows = 12000;  // enough new ids for the walks below to give them up twice or more

QString recnoOf(int i)
{
    return QString("R%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Last names in another order than the keys, so that a walk by the index reaches rows all over the table.
QString lastNameOf(int i)
{
    return QString("L%1").arg((i * 7919) % kRows, 6, 10, QLatin1Char('0'));
}

struct Contacts {
    TempDir dir;
    std::filesystem::path path;

    Contacts()
    {
        bdetest::createTable(dir, "contact.db", bdetest::contactSchema());
        Table t(dir.folder(), "contact.db");
        t.open();
        for (int i = 0; i < kRows; ++i)
            bdetest::appendContact(t, recnoOf(i), "MAIN", lastNameOf(i), QString("F%1").arg(i));
        path = t.filePath();
        t.close();
        bde::forgetClosedImage(path);
    }
};

std::string keyOf(const bde::BlockTable& table, RowId id)
{
    return table.codec().get(table.row(id), 0).asText();
}

} // namespace

// Ids given up serve the rows reached next; what a caller names keeps its id, and so do a deleted row
// and a decoded one. The order's last answer does not hand out an id given up since.
TEST(PassedRowIds, IdsGivenUpServeOtherRowsAndTheNamedOnesStay)
{
    Contacts contacts;
    bde::BlockTable table(contacts.path, {});
    bde::RowOrder& order = table.order(-1);

    const RowId named = order.at(10);
    const RowId decoded = order.at(20);
    ASSERT_EQ(keyOf(table, decoded), recnoOf(20).toStdString());  // row() decodes it
    const RowId deleted = order.at(30);
    table.remove(deleted);  // position 30 is row 31 from here on

    std::size_t mostHeld = 0;
    int givings = 0;
    for (std::size_t p = 0; p < order.size(); ++p) {
        const RowId id = order.at(p);
        const int row = static_cast<int>(p) + (p >= 30 ? 1 : 0);
        ASSERT_EQ(std::string(table.undecodedRecord(id) ? table.undecodedRecord(id) : table.row(id).record.data(), 7),
                  recnoOf(row).toStdString())
            << "position " << p;
        mostHeld = std::max(mostHeld, table.rowsHeld());
        if (table.rowIdsPiledUp()) {
            table.giveUpRowIdsExcept({named, id});
            ++givings;
            // The row just reached keeps its id and its record at hand.
            EXPECT_NE(table.undecodedRecord(id), nullptr) << "position " << p;
        }
    }
    EXPECT_GE(givings, 2);
    EXPECT_LT(mostHeld, std::size_t{2 * 1024 + 64});

    EXPECT_EQ(keyOf(table, named), recnoOf(10).toStdString());
    EXPECT_EQ(keyOf(table, decoded), recnoOf(20).toStdString());
    EXPECT_FALSE(table.isLive(deleted));
    EXPECT_EQ(keyOf(table, deleted), recnoOf(30).toStdString());

    // An id given up names no row until it is handed out again; the order asks the table again for the
    // place it answered last.
    const RowId atEnd = order.at(order.size() - 1);
    table.giveUpRowIdsExcept({});
    EXPECT_FALSE(table.isLive(atEnd));
    EXPECT_THROW(table.row(atEnd), std::logic_error);
    const RowId again = order.at(order.size() - 1);
    EXPECT_TRUE(table.isLive(again));
    EXPECT_EQ(keyOf(table, again), recnoOf(kRows - 1).toStdString());
}

// Handles that stand on a row, edit one, or stood on a row deleted since, go on as if nothing happened
// while another handle walks the whole table, by its key and by an index, again and again.
TEST(PassedRowIds, HandlesFindTheirRowsAfterAnotherWalkedThemAll)
{
    Contacts contacts;
    Table standing(contacts.dir.folder(), "contact.db");
    Table editing(contacts.dir.folder(), "contact.db");
    Table onDeleted(contacts.dir.folder(), "contact.db");
    Table walker(contacts.dir.folder(), "contact.db");
    for (Table* t : {&standing, &editing, &onDeleted, &walker})
        t->open();

    ASSERT_TRUE(standing.findKey({recnoOf(100)}));
    ASSERT_TRUE(editing.findKey({recnoOf(200)}));
    editing.edit();
    editing.field("FirstName").setString("edited");
    ASSERT_TRUE(onDeleted.findKey({recnoOf(300)}));
    ASSERT_TRUE(walker.findKey({recnoOf(300)}));
    walker.deleteRecord();

    for (int round = 0; round < 2; ++round) {
        int seen = 0;
        for (walker.first(); !walker.eof(); walker.next(), ++seen) {
            const int row = seen + (seen >= 300 ? 1 : 0);
            ASSERT_EQ(walker.field("Recno").asString(), recnoOf(row)) << "round " << round;
            ASSERT_EQ(walker.field("FirstName").asString(), QString("F%1").arg(row));
        }
        ASSERT_EQ(seen, kRows - 1);
    }
    walker.setIndexName("LastFirst");
    QString lastName;
    int seen = 0;
    for (walker.first(); !walker.eof(); walker.next(), ++seen) {
        const QString name = walker.field("LastName").asString();
        ASSERT_LT(lastName, name);
        lastName = name;
        const int row = walker.field("Recno").asString().mid(1).toInt();
        ASSERT_EQ(name, lastNameOf(row));
    }
    ASSERT_EQ(seen, kRows - 1);

    EXPECT_EQ(standing.field("Recno").asString(), recnoOf(100));
    standing.next();
    EXPECT_EQ(standing.field("Recno").asString(), recnoOf(101));
    standing.prior();
    standing.prior();
    EXPECT_EQ(standing.field("Recno").asString(), recnoOf(99));

    editing.post();
    EXPECT_EQ(editing.field("Recno").asString(), recnoOf(200));
    EXPECT_EQ(editing.field("FirstName").asString(), "edited");
    walker.setIndexName(QString());
    ASSERT_TRUE(walker.findKey({recnoOf(200)}));
    EXPECT_EQ(walker.field("FirstName").asString(), "edited");

    onDeleted.next();
    EXPECT_EQ(onDeleted.field("Recno").asString(), recnoOf(301));

    for (Table* t : {&standing, &editing, &onDeleted, &walker})
        t->close();
    const QStringList rows = bdetest::dumpTable(contacts.dir, "contact.db");
    ASSERT_EQ(rows.size(), kRows);  // the rows and the line of indexes
    EXPECT_EQ(rows.at(200).section('|', 0, 0), recnoOf(200));
    EXPECT_EQ(rows.at(200).section('|', 3, 3), "edited");
    EXPECT_EQ(rows.at(300).section('|', 0, 0), recnoOf(301));
}
