#include "pylune/units/RecordKeys.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace pylune;

TEST(RecordKeys, Base25Digits)
{
    struct Case { long long value; int digits; const char* text; };
    for (const Case& c : {Case{0, 4, "AAAA"}, Case{25, 4, "AABA"}, Case{390624, 4, "YYYY"}, Case{-26, 4, "AABB"},
                          Case{99998, 4, "GJYX"}}) {
        EXPECT_EQ(IntToBase25(c.value, c.digits), c.text) << c.value;
    }
}

TEST(RecordKeys, KeysStartWithTheDayAndAreDistinct)
{
    EXPECT_TRUE(NewRecordKey(QDate(2000, 1, 1)).startsWith("AAAA"));
    EXPECT_TRUE(NewRecordKey(QDate(2000, 1, 26)).startsWith("AABA"));

    const QDate day(2026, 12, 12);
    const QString dayGroup = IntToBase25(QDate(2000, 1, 1).daysTo(day), 4);
    QSet<QString> seen;
    for (int i = 0; i < 20000; ++i) {
        const QString key = NewRecordKey(day);
        ASSERT_EQ(key.size(), 24);
        ASSERT_TRUE(key.startsWith(dayGroup));
        for (QChar c : key)
            ASSERT_TRUE(c >= 'A' && c <= 'Y') << key.toStdString();
        // Stored keys keep 22 characters, so those must already be distinct.
        seen.insert(key.left(22));
    }
    EXPECT_EQ(seen.size(), 20000);
}

TEST(RecordKeys, ASeededGeneratorGivesTheSameKeys)
{
    const QDate day(2024, 5, 15);
    std::mt19937_64 first(42), second(42), other(43);
    const QString key = NewRecordKey(day, first);
    EXPECT_EQ(NewRecordKey(day, second), key);
    EXPECT_NE(NewRecordKey(day, other), key);
    EXPECT_NE(NewRecordKey(day, first), key) << "the generator moves on";
    // The groups come from the standard's fully defined engine without a library's distribution, so the key
    // of one seed is the same in every build (worked out apart from this code).
    EXPECT_EQ(key, "AOGBEQUCFNKEEAUEBVIJBSXX");
}

TEST(RecordKeys, ScrambleWalksTheKeyFromItsSecondCharacter)
{
    const QString key = "ABCDEFGHIJKLMNOP";
    EXPECT_EQ(ScramblePassword("", key), "");
    EXPECT_EQ(ScramblePassword(QString(201, 'x'), key).size(), 200);

    // First character meets 'B', the fifteenth 'P', the sixteenth 'A'.
    const QString plain(17, QChar(0));
    const QString scrambled = ScramblePassword(plain, key);
    EXPECT_EQ(scrambled.at(0), QChar('B'));
    EXPECT_EQ(scrambled.at(14), QChar('P'));
    EXPECT_EQ(scrambled.at(15), QChar('A'));
    EXPECT_EQ(scrambled.at(16), QChar('B'));

    // Scrambling twice gives the text back; an empty key changes nothing but the length.
    EXPECT_EQ(ScramblePassword(ScramblePassword("secret", key), key), "secret");
    EXPECT_EQ(ScramblePassword("secret", ""), "secret");
    EXPECT_TRUE(ScrambleKeyIsValid(""));
    EXPECT_TRUE(ScrambleKeyIsValid(key));
    EXPECT_FALSE(ScrambleKeyIsValid("short"));
}

TEST(RecordKeys, PersonNames)
{
    struct Case { const char *first, *last, *company, *name; };
    for (const Case& c : {Case{"", "Smith", "Acme", "Smith of Acme"}, Case{"Ann", "", "", "Ann"},
                          Case{"Ann", "Smith", "", "Ann Smith"}, Case{"", "", "Acme", "Acme"},
                          Case{"", "", "", ""}, Case{"Ann", "Smith", "Acme", "Ann Smith of Acme"}}) {
        EXPECT_EQ(FormatPersonName(c.first, c.last, c.company), c.name);
    }
}
