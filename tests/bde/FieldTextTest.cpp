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

TEST(FieldText, OneCharacterOfTheUpperHalfAnywhereInPlainTextIsReadAsItself)
{
    // Plain text takes a quicker road than text with a character of the code page's upper half: one such
    // character at any place, the last of a word of eight bytes or a tail shorter than one, must not send
    // the text down the plain road.
    TempDir dir;
    paradox::TableSchema schema;
    schema.fields = {{"Id", FieldType::Short, 0}, {"Text", FieldType::Alpha, 40}};
    schema.keyFieldCount = 1;
    schema.codepage = 437;
    bdetest::createTable(dir, "upper.db", schema);
    const QString plain = "abcdefghijklmnopqrs";
    std::vector<QString> texts{plain, "a", QString(u'\u00e9')};
    for (int at = 0; at < plain.size(); ++at)
        texts.push_back(QString(plain).replace(at, 1, QString(u'\u00e9')));
    Table t(dir.folder(), "upper.db");
    t.open();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        t.append();
        t.field("Id").setInteger(static_cast<int>(i));
        t.field("Text").setString(texts[i]);
        t.post();
    }
    t.close();
    t.open();
    std::size_t i = 0;
    for (t.first(); !t.eof(); t.next(), ++i) {
        ASSERT_LT(i, texts.size());
        EXPECT_EQ(t.field("Text").asString(), texts[i]) << i;
    }
    EXPECT_EQ(i, texts.size());
}
