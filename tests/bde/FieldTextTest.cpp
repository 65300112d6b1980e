// Text read through a field: straight from the table's code page, the same as the value decoded.
#include "BdeTestSupport.h"

#include "paradox/CodePage.h"

#include <gtest/gtest.h>

using bde::Table;
using paradox::FieldType;

TEST(FieldText, EveryByteOfEveryCodePageReadsAsItsCharacterInAlphaAndMemoFieldsOfEitherKindOfTable)
{
    TempDir dir;
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    for (const int codepage : {437, 850, 866, 1250, 1251, 1252})
        for (const bool keyed : {true, false}) {
            paradox::TableSchema schema;
            schema.fields = {{"Id", FieldType::Short, 0}, {"Text", FieldType::Alpha, 255}, {"Memo", FieldType::Memo, 10}};
            schema.keyFieldCount = keyed ? 1 : 0;
            schema.codepage = codepage;
            const QString name = QString("t%1%2.db").arg(codepage).arg(keyed ? "k" : "u");
            bdetest::createTable(dir, name, schema);
            const QString expected = QString::fromStdString(paradox::toUtf8(everyByte, codepage));
            Table t(dir.folder(), name);
            t.open();
            t.append();
            t.field("Id").setInteger(1);
            t.field("Text").setString(expected);
            t.field("Memo").setString(expected + expected);  // past the record, into the .mb
            t.post();
            t.append();
            t.field("Id").setInteger(2);  // text and memo left NULL
            t.post();
            t.close();

            t.open();
            const std::string what = std::to_string(codepage) + (keyed ? " keyed" : " unkeyed");
            t.first();
            // What the value decoded through UTF-8 gives, as the other typed reads see it.
            EXPECT_EQ(t.field("Text").asString(), expected) << what;
            EXPECT_EQ(t.field("Text").value().toString(), expected) << what;
            EXPECT_EQ(t.field("Memo").asString(), expected + expected) << what;
            t.next();
            EXPECT_TRUE(t.field("Text").asString().isNull()) << what;
            EXPECT_TRUE(t.field("Memo").asString().isNull()) << what;
            t.close();
        }
}
