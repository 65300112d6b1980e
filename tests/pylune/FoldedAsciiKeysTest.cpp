// The replay's plan passes over an office row when FoldedAsciiKeys rules its key out: it may do so only
// where the replay's own list of changed keys would not find the key, and it should where the keys are
// plain ASCII.
#include "pylune/units/FoldedAsciiKeys.h"
#include "pylune/units/MergeWork.h"

#include <gtest/gtest.h>

namespace {

using pylune::FoldedAsciiKeys;
using pylune::MergeWork;

TEST(FoldedAsciiKeys, RulesOutOnlyKeysTheReplaysListWouldNotFind)
{
    const QStringList probes{"abc", "ABC", "aBd", "abcd", "ab", "", "a@b", "A@B", "a[", "A[", "a_", "A_", "a`", "A`",
                             "R4LDSEEWZW9B6BWCUYJNMT", "r4ldseewzw9b6bwcuyjnmt", "r4ldseewzw9b6bwcuyjnmu", "k", "K", "strasse", "ZZ9", "zz9", "zz{", "ZZ[", "0123456789abcdeF",
                             "0123456789ABCDEF", "0123456789ABCDEG"};
    struct Case {
        const char* what;
        QStringList keys;
        bool rulesOut;  // whether an absent probe is ruled out
    };
    const Case cases[] = {
        {"plain ASCII keys", {"abc", "ABD", "a@b", "A[", "a_", "R4LDSEEWZW9B6BWCUYJNMT", "", "zZ[", "0123456789abcdef"}, true},
        {"no key", {}, true},
        {"a key beyond ASCII (the Kelvin sign matches k without case)", {"abc", QString(QChar(0x212A))}, false},
        {"an accented key", {"ÉCOLE", "abc"}, false},
        {"a sharp s", {"straße"}, false},
    };
    for (const Case& c : cases) {
        FoldedAsciiKeys folded;
        for (const QString& key : c.keys)
            folded.add(key);
        const pylune::SortedKeys listed(c.keys.begin(), c.keys.end());
        for (const QString& probe : probes) {
            const std::string bytes = probe.toStdString();
            const bool found = MergeWork::isInSortedList(probe, listed);
            const bool mayHold = folded.mayHold(bytes);
            SCOPED_TRACE(std::string(c.what) + ", probe \"" + bytes + "\"");
            if (found)
                EXPECT_TRUE(mayHold);
            else
                EXPECT_EQ(mayHold, !c.rulesOut);
        }
    }
}

} // namespace
