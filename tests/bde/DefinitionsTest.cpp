/*
 * Tests how bde::Table creates, replaces, empties, deletes and bulk-copies tables on disk, each
 * test in its own TempDir. fillContacts writes a three-row contact table through the bdetest
 * helpers. The tests then open Table handles on it by folder and file name and compare schemas,
 * dumped rows and EngineError cases. The last test reaches the table through a session alias
 * instead of a folder.
 */
#include "BdeTestSupport.h"
#include "SameFields.h"

#include "bde/Errors.h"
#include "bde/Session.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using bde::EngineError;
using bde::Table;

namespace {

// Creates contact.db from contactSchema and appends two MAIN rows (R1, R3) and one SIDE row (R2),
// then closes it, so every test starts with a closed table holding three rows.
void fillContacts(const TempDir& dir)
{
    bdetest::createTable(dir, "contact.db", bdetest::contactSchema());
    Table t(dir.folder(), "contact.db");
    t.open();
    bdetest::appendContact(t, "R1", "MAIN", "Smith", "Ann");
    bdetest::appendContact(t, "R2", "SIDE", "Jones", "Bob");
    bdetest::appendContact(t, "R3", "MAIN", "Adams", "Cy");
    t.close();
}

} // namespace

TEST(Definitions, AWorkingCopyTakesTheLiveTablesDefinitionsWholeAndRowsByPosition)
{
    TempDir dir;
    // The subfolder must exist first, because createTable in a missing folder throws (see the next
    // test).
    fs::create_directories(dir / "mergtmp!");
    fillContacts(dir);

    Table live(dir.folder(), "contact.db");
    Table copy(dir.folder(), "mergtmp!\\contact!.db");
    const paradox::TableSchema liveSchema = live.schema();  // on a closed handle
    copy.createTable(liveSchema);
    const paradox::TableSchema copied = copy.schema();
    EXPECT_TRUE(testsupport::SameFields(copied, liveSchema));
    EXPECT_EQ(copied.keyFieldCount, liveSchema.keyFieldCount);
    // The copy must carry the live table's single secondary index, under its name and over the
    // same fields.
    ASSERT_EQ(copied.indexes.size(), 1u);
    EXPECT_EQ(copied.indexes[0].name, "LastFirst");
    EXPECT_EQ(copied.indexes[0].fields, liveSchema.indexes[0].fields);
    // The live header carries over past its counts (so the copy even keeps the live table's name inside).
    constexpr std::size_t kCounts = 0x78;
    // Guards the substr calls below, since std::string::substr throws std::out_of_range when its
    // start is past the size.
    ASSERT_GT(liveSchema.headerTemplate.size(), kCounts);
    // Only the bytes from the offset on are compared, so the leading part of the header may differ
    // between the two files.
    EXPECT_EQ(copied.headerTemplate.substr(kCounts), liveSchema.headerTemplate.substr(kCounts));
    EXPECT_EQ(copied.blockSize, liveSchema.blockSize);

    // The main database's contacts by the "LastFirst" range, copied field by field.
    live.setIndexName("LastFirst");
    live.open();
    // On the LastFirst index, the MAIN..MAIN range leaves R1 and R3 and drops R2 (SIDE).
    live.setRange({"MAIN"}, {"MAIN"});
    copy.open();
    for (live.first(); !live.eof(); live.next()) {
        copy.append();
        // Field i of the copy takes field i of the live row, so matching is by position, which
        // holds because both tables were made from liveSchema.
        for (int i = 0; i < copy.fieldCount(); ++i)
            copy.field(i).assign(live.field(i));
        copy.post();
    }
    EXPECT_EQ(bdetest::dump(copy), (QStringList{"R1|MAIN|Smith|Ann|", "R3|MAIN|Adams|Cy|"}));
    copy.close();
    // Recreating over a closed table that holds rows discards them, as isEmpty shows after
    // reopening.
    copy.createTable(liveSchema);  // "the new table replaces the old one"
    copy.open();
    EXPECT_TRUE(copy.isEmpty());
}

TEST(Definitions, CreatingReplacesATableButNotOneThatIsOpenOrInAMissingFolder)
{
    TempDir dir;
    fillContacts(dir);
    // "CONTACT.DB" and "contact" name the same file as contact.db, which is why createTable below
    // is refused while this handle holds it open.
    Table contact(dir.folder(), "CONTACT.DB");
    contact.open();
    Table again(dir.folder(), "contact");
    EXPECT_THROW(again.createTable(bdetest::contactSchema()), EngineError);
    contact.close();
    // Once the other handle is closed, the table is replaced by one of a different layout, with
    // changeRowSchema's fields and no indexes.
    again.createTable(bdetest::changeRowSchema());
    again.open();
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(again.fieldNames().first(), "DateGMT");
    EXPECT_TRUE(again.indexNames().isEmpty());
    again.close();

    // A missing folder makes both create and open throw.
    Table nowhere(dir.folder(), "no-such-folder\\x.db");
    EXPECT_THROW(nowhere.createTable(bdetest::changeRowSchema()), EngineError);
    EXPECT_THROW(nowhere.open(), EngineError);
    Table missing(dir.folder(), "absent.db");
    EXPECT_THROW(missing.open(), EngineError);
    EXPECT_FALSE(missing.exists());

    paradox::TableSchema bad = bdetest::changeRowSchema();
    // fields[0] is DateGMT (see above), so this name differs only in case from an existing field
    // and the schema is refused.
    bad.fields[1].name = "dategmt";
    EXPECT_THROW(Table(dir.folder(), "bad.db").createTable(bad), EngineError);
    bad = bdetest::changeRowSchema();
    bad.keyFieldCount = 0;
    // An index added while keyFieldCount is 0 is also refused.
    bad.indexes.push_back({"i", {0}, false, false, false});
    EXPECT_THROW(Table(dir.folder(), "bad.db").createTable(bad), EngineError);
    // Neither refused create leaves a bad.db behind.
    EXPECT_FALSE(Table(dir.folder(), "bad.db").exists());
}

TEST(Definitions, EmptyingKeepsTheStructureAndDeletingRemovesTheWholeFamily)
{
    TempDir dir;
    fillContacts(dir);
    Table contact(dir.folder(), "contact.db");
    contact.emptyTable();  // closed: opened for the call
    contact.open();
    EXPECT_EQ(contact.recordCount(), 0);
    EXPECT_EQ(contact.indexNames(), QStringList{"LastFirst"});
    // A table open in this very handle cannot be deleted.
    EXPECT_THROW(contact.deleteTable(), EngineError);
    contact.close();

    // Writes an extra family file, contact.VAL, so the delete must remove it along with the table.
    std::ofstream(dir / "contact.VAL") << "validity checks";
    contact.deleteTable();
    EXPECT_FALSE(contact.exists());
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();  // only the hidden engine folder is left
    // Deleting a table that is already gone throws.
    EXPECT_THROW(contact.deleteTable(), EngineError);
}

TEST(Definitions, BatchAppendCopiesByPositionAndCountsRepeatedKeys)
{
    TempDir dir;
    bdetest::createTable(dir, "merge.db", bdetest::changeRowSchema());
    bdetest::createTable(dir, "rollup.db", bdetest::changeRowSchema());
    {
        Table merge(dir.folder(), "merge.db");
        merge.open();
        bdetest::appendChangeRow(merge, {QDate(2024, 1, 1), QTime(1, 0), "A", "f", "1", "MAIN", "memo one"});
        bdetest::appendChangeRow(merge, {QDate(2024, 1, 2), QTime(1, 0), "B", "f", "2", "SIDE", ""});
        merge.close();
    }
    Table merge(dir.folder(), "merge.db");
    Table rollup(dir.folder(), "rollup.db");
    // Neither handle is opened; batchAppend works on closed tables and reports appended rows and
    // key violations separately.
    auto result = rollup.batchAppend(merge);
    EXPECT_EQ(result.appended, 2);
    EXPECT_EQ(result.keyViolations, 0);
    result = rollup.batchAppend(merge);  // the same rows again are refused by the key
    EXPECT_EQ(result.appended, 0);
    EXPECT_EQ(result.keyViolations, 2);

    // Another layout with the same types in other names and a narrower text: matched by position.
    paradox::TableSchema other = bdetest::changeRowSchema();
    // Each field gets an x prefix, so no name matches the source and only position can pair the
    // fields.
    for (auto& f : other.fields)
        f.name = "x" + f.name;
    // Narrows field 4 to 3; the values copied here ("1") still fit.
    other.fields[4].size = 3;
    bdetest::createTable(dir, "other.db", other);
    Table target(dir.folder(), "other.db");
    target.open();
    merge.open();
    // Only the MAIN row passes the filter, and batchAppend copies only the rows the source's
    // filter lets through.
    merge.setFilter({{"DB", "MAIN"}});
    result = target.batchAppend(merge);
    EXPECT_EQ(result.appended, 1);
    EXPECT_EQ(bdetest::dump(target), (QStringList{"2024-01-01|01:00:00|A|f|1|MAIN|memo one||||"}));
    // The source keeps its filter after the append.
    EXPECT_EQ(bdetest::dump(merge).size(), 1);

    // A value the target's field cannot hold (a database name in a number) is left empty; the row still goes.
    paradox::TableSchema numbered = other;
    // Field 5 becomes a Short number, so "MAIN" cannot be stored; that field stays empty while the
    // row is still appended.
    numbered.fields[5] = {"xDB", paradox::FieldType::Short, 0};
    bdetest::createTable(dir, "numbered.db", numbered);
    Table numbers(dir.folder(), "numbered.db");
    numbers.open();
    result = numbers.batchAppend(merge);
    EXPECT_EQ(result.appended, 1);
    EXPECT_EQ(bdetest::dump(numbers), (QStringList{"2024-01-01|01:00:00|A|f|1||memo one||||"}));
    // A table cannot be batch-appended to itself.
    EXPECT_THROW(merge.batchAppend(merge), EngineError);
}

TEST(Definitions, ADatabaseNameMayBeAnAliasOfTheSession)
{
    bdetest::ScopedConfigHome home;
    TempDir data;
    fillContacts(data);
    // The alias is registered as "KIRVO" and looked up as "kirvo", so the lookup ignores case.
    bde::Session::instance().addStandardAlias("KIRVO", data.folder());
    Table t("kirvo", "CONTACT.DB");
    t.open();
    EXPECT_EQ(t.recordCount(), 3);
    // filePath resolves to the canonical path of the file on disk, contact.db, although the handle
    // asked for "CONTACT.DB".
    EXPECT_EQ(t.filePath(), fs::weakly_canonical(data / "contact.db"));
}
