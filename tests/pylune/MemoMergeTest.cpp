#include "pylune/units/MemoMerge.h"

#include <gtest/gtest.h>

using namespace pylune;

namespace {

const QString Sep = QStringLiteral("\r\n\r\n");

QString paras(std::initializer_list<const char*> parts)
{
    QStringList list;
    for (const char* p : parts)
        list << QString::fromLatin1(p);
    return list.join(Sep);
}

} // namespace

TEST(MemoMerge, ParagraphsSplitOnlyBeforePrintableText)
{
    struct Case { QString text; QStringList paragraphs; };
    const Case cases[] = {
        {"", {}},
        {"One", {"One"}},
        {"One\r\n\r\nTwo\r\n\r\nThree", {"One", "Two", "Three"}},
        {"\r\n\r\nOne", {"\r\n\r\nOne"}},                 // a separator at the first character does not split
        {"One\r\n\r\n\r\nTwo", {"One\r\n", "Two"}},       // a third line end stays with the paragraph before
        {"One\r\n\r\n\tTwo", {"One\r\n\r\n\tTwo"}},       // followed by a control character
        {"One\r\n\r\n\x1fTwo", {"One", "\x1fTwo"}},       // code 31 counts as printable
        {"One\r\n\r\n Two", {"One", " Two"}},
        {"One\r\n\r\n", {"One\r\n\r\n"}},                 // nothing follows
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoParagraphs(c.text), c.paragraphs) << c.text.toStdString();
}

TEST(MemoMerge, HistogramDistance)
{
    struct Case { const char* a; const char* b; int distance; };
    const Case cases[] = {
        {"", "anything", 1000}, {"anything", "", 1000}, {"", "", 1000},
        {"same text", "same text", 0},
        {"listen", "silent", 0},    // order does not count
        {"abcd", "abce", 50},       // two counts off by one, over 4 characters
        {"ab", "abcd", 100},        // over the shorter length
        {"abc", "abcdefgh", 166},   // truncated
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharHistogramDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(MemoMerge, MergesParagraphByParagraph)
{
    struct Case {
        const char* name;
        QString incoming;
        QString local;
        QString merged;
        QString report;
    };
    const QString edited = " Paragraph #%1 was edited. Paragraph was edited.";
    const QString added = " Added new paragraph.";
    const Case cases[] = {
        {"identical but for trailing blanks and line ends", "Same text  ", "Same text\r\n\r\n", "Same text\r\n\r\n",
         "Memos are identical"},
        {"blank incoming memo", " \r\n", "Local text", "Local text", "Memo is empty"},
        {"empty local memo", paras({"First", "Second"}), "", paras({"First", "Second"}), added + added},
        {"blank local memo starts afresh", "New", "  \r\n", "New", added},
        {"every paragraph present", paras({"Two", "One"}), paras({"One", "Two", "Three"}), paras({"One", "Two", "Three"}),
         "No changes made"},
        {"small edit replaces the paragraph", paras({"Call Bob about the invoices", "Second note"}),
         paras({"Call Bob about the invoice", "Second note"}), paras({"Call Bob about the invoices", "Second note"}),
         edited.arg(1)},
        {"new paragraph appended", "Something else entirely", "Call Bob about the invoice",
         paras({"Call Bob about the invoice", "Something else entirely"}), added},
        {"a quotation is never edited", "\"Never call before ten\"", "\"Never call before nine\"",
         paras({"\"Never call before nine\"", "\"Never call before ten\""}), added},
        {"an identical quotation is present", "\"Quote\"", paras({"\"Quote\"", "Other"}), paras({"\"Quote\"", "Other"}),
         "No changes made"},
        // Similar to the first local paragraph but equal to the second: both local paragraphs must stay.
        {"exact match further down wins", "Meeting on Monday at nine", paras({"Meeting on Monday at ten", "Meeting on Monday at nine"}),
         paras({"Meeting on Monday at ten", "Meeting on Monday at nine"}), "No changes made"},
        // The edited paragraph also stands inside the first one: only its own place changes.
        {"replaced at its own place", "ring Bob tomorrow!", paras({"Notes: ring Bob tomorrow", "ring Bob tomorrow"}),
         paras({"Notes: ring Bob tomorrow", "ring Bob tomorrow!"}), edited.arg(2)},
        {"the most similar paragraph is edited", "Send the price list to Anne!",
         paras({"Send the price list to Ann", "Send the price list to Anne"}),
         paras({"Send the price list to Ann", "Send the price list to Anne!"}), edited.arg(2)},
        {"a paragraph is edited once", paras({"Budget is 600 dollars", "Budget is 700 dollars"}), "Budget is 500 dollars",
         paras({"Budget is 600 dollars", "Budget is 700 dollars"}), edited.arg(1) + added},
        // The local paragraph comes back later in the incoming memo, so the similar one is new, not an edit.
        {"a paragraph repeated later is not edited", paras({"Budget is 600 dollars", "Budget is 500 dollars"}),
         "Budget is 500 dollars", paras({"Budget is 500 dollars", "Budget is 600 dollars"}), added},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoMergeResult r = MergeMemo(c.incoming, c.local);
        EXPECT_EQ(r.merged, c.merged);
        EXPECT_EQ(r.report, c.report);
        EXPECT_EQ(r.changed, c.merged != c.local);
        // A change row replayed twice must find its paragraphs present the second time.
        if (r.changed) {
            const MemoMergeResult again = MergeMemo(c.incoming, r.merged);
            EXPECT_FALSE(again.changed) << again.report.toStdString();
            EXPECT_EQ(again.merged, r.merged);
        }
    }
}
