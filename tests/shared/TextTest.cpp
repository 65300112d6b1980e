#include "shared/Utility.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace shared;

TEST(TextTests, WhiteSpaceIsExactlyTheFiveCharacters)
{
    for (char16_t c = 0; c < 256; ++c) {
        const bool expected = c == 8 || c == 9 || c == 10 || c == 13 || c == 32;
        EXPECT_EQ(IsWhiteSpace(QChar(c)), expected) << int(c);
    }
    EXPECT_FALSE(IsWhiteSpace(QChar(0x2003)));  // an em space is no blank here

    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("\t\r\n \b"));
    EXPECT_FALSE(IsBlank(" \f "));
    EXPECT_FALSE(IsBlank("\v"));
    EXPECT_FALSE(IsBlank("  x "));
}

TEST(TextTests, DigitsAreTheTenAsciiDigitsOnly)
{
    const QString text = QStringLiteral("a1b2\u0663c3\uff14 9");  // with an Arabic-Indic and a full-width digit
    EXPECT_EQ(DigitsOnly(text), "1239");
    EXPECT_EQ(CountDigits(text), 4);
    EXPECT_FALSE(IsDigit(QChar(0x0663)));
    EXPECT_TRUE(IsDigit('0'));
    EXPECT_TRUE(IsDigit('9'));
    EXPECT_FALSE(IsDigit('/'));
    EXPECT_FALSE(IsDigit(':'));
}

TEST(TextTests, MemoIsBlankWhenEveryLineIs)
{
    EXPECT_TRUE(MemoIsBlank(QStringList{}));
    EXPECT_TRUE(MemoIsBlank(QStringList{"", " \t", "\r"}));
    EXPECT_FALSE(MemoIsBlank(QStringList{" ", "x"}));

    QPlainTextEdit memo;
    EXPECT_TRUE(MemoIsBlank(memo));
    memo.setPlainText("  \n\t\n");
    EXPECT_TRUE(MemoIsBlank(memo));
    memo.setPlainText("\n  body");
    EXPECT_FALSE(MemoIsBlank(memo));
}

TEST(EmailAddress, DelimitersAreTheEightCharacters)
{
    const QString delimiters = "[]>():;<";
    for (char16_t c = 32; c < 127; ++c)
        EXPECT_EQ(IsAddressDelimiter(QChar(c)), delimiters.contains(QChar(c))) << char(c);
}

TEST(EmailAddress, NormalisesToTheLookupKeyWithItsQuirks)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"no address here", ""},
        {"", ""},
        {"John Smith <John.Smith@Example.COM>", "john.smith@example.com"},
        {"(ann@x.com)", "ann@x.com"},
        {"see:bob@host.org;next", "bob@host.org"},
        {"bob@mail.example.com", "bob@example.com"},       // two periods after the '@': "mail." goes
        {"bob@mail.example", "bob@mail.example"},          // one period: kept whole
        {"ann@gmail.co.uk", "ann@gco.uk"},                 // "mail." wherever it stands
        {"my.email.box@host.co.uk", "my.box@host.co.uk"},  // "email." before the '@' too
        {"mail.man@host.com", "mail.man@host.com"},        // one period after the '@'
        {"joe@email.msn.com", "joe@msn.com"},              // the free-mail provider's host form
        {"JOE@EMAIL.MSN.COM.AU", "joe@msn.com"},
        {"x@y.com, next", "x@y.com,"},                     // a comma is taken in
        {"\"ann@x.com\" <ann@x.com>", "\"ann@x.com\""},    // and so is a double quote
        {"a @b.com", "@b.com"},                            // the walk left stops at once
        {"a@ b.com", "a@"},
        {"\ttab@here.net\r\n", "tab@here.net"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractEmailAddress(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TranslateText, ReturnsItsArgument)
{
    EXPECT_EQ(TranslateText("Unable to open %s"), "Unable to open %s");
    EXPECT_EQ(GetRegistryKey(), "Software\\Corlane Corporation\\Corlane\\Pro\\1.0");
}
