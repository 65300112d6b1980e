#include "MemoMerge.h"

#include <QHash>

#include <optional>
#include <vector>

namespace pylune {
namespace {

const QString ParagraphSeparator = QStringLiteral("\r\n\r\n");
constexpr int SimilarEnough = 20;  // CharHistogramDistance at or below which a paragraph counts as edited

struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};

// Where each paragraph of `text` stands in it.
std::vector<Span> paragraphSpans(const QString& text)
{
    std::vector<Span> spans;
    if (text.isEmpty())
        return spans;
    qsizetype start = 0;
    const qsizetype sepLength = ParagraphSeparator.size();
    for (qsizetype i = 1; i + sepLength < text.size(); ++i) {
        if (text[i + sepLength].unicode() > 30 && QStringView(text).sliced(i, sepLength) == ParagraphSeparator) {
            spans.push_back({start, i - start});
            start = i + sepLength;
            i = start - 1;  // the character after a separator is printable, so no separator starts there
        }
    }
    spans.push_back({start, text.size() - start});
    return spans;
}

// Blanks and control characters are what editors leave at the end of a memo; they carry no content.
QString withoutTrailingSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= 32)
        --end;
    return text.left(end);
}

bool isQuotation(const QString& paragraph)
{
    return !paragraph.isEmpty() && paragraph.front() == QLatin1Char('"');
}

} // namespace

QStringList MemoParagraphs(const QString& text)
{
    QStringList paragraphs;
    for (const Span& span : paragraphSpans(text))
        paragraphs << text.mid(span.start, span.length);
    return paragraphs;
}

int CharHistogramDistance(const QString& a, const QString& b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    if (shorter == 0)
        return 1000;
    QHash<char16_t, qint64> balance;
    for (QChar c : a)
        ++balance[c.unicode()];
    for (QChar c : b)
        --balance[c.unicode()];
    qint64 sum = 0;
    for (qint64 difference : std::as_const(balance))
        sum += difference < 0 ? -difference : difference;
    return static_cast<int>(sum * 100 / shorter);
}

MemoMergeResult MergeMemo(const QString& incoming, const QString& local)
{
    MemoMergeResult result{local, QString(), false};
    const QString in = withoutTrailingSpace(incoming);
    const QString lo = withoutTrailingSpace(local);
    if (in == lo) {
        result.report = QStringLiteral("Memos are identical");
        return result;
    }
    if (in.isEmpty()) {
        result.report = QStringLiteral("Memo is empty");
        return result;
    }

    // The local paragraphs are taken once; lo is a prefix of local, so their spans hold in local too.
    const std::vector<Span> localSpans = paragraphSpans(lo);
    std::vector<QString> localParagraphs;
    for (const Span& span : localSpans)
        localParagraphs.push_back(lo.mid(span.start, span.length));
    const QStringList incomingParagraphs = MemoParagraphs(in);

    // A local paragraph that an incoming one repeats exactly is present on both sides and must survive,
    // whatever order the incoming paragraphs come in, so it is never a candidate for replacement.
    std::vector<bool> present(localParagraphs.size(), false);
    for (const QString& p : incomingParagraphs)
        for (std::size_t j = 0; j < localParagraphs.size(); ++j)
            if (p == localParagraphs[j])
                present[j] = true;

    std::vector<std::optional<QString>> replacement(localParagraphs.size());
    QStringList appended;
    for (const QString& p : incomingParagraphs) {
        bool exact = false;
        for (const QString& q : localParagraphs)
            exact = exact || p == q;
        if (exact)
            continue;

        std::optional<std::size_t> best;
        int bestDistance = SimilarEnough + 1;
        for (std::size_t j = 0; j < localParagraphs.size(); ++j) {
            if (present[j] || replacement[j] || isQuotation(localParagraphs[j]))
                continue;
            const int distance = CharHistogramDistance(p, localParagraphs[j]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        if (best) {
            result.report += QStringLiteral(" Paragraph #%1 was edited.").arg(*best + 1);
            result.report += QStringLiteral(" Paragraph was edited.");
            replacement[*best] = p;
        } else {
            result.report += QStringLiteral(" Added new paragraph.");
            appended << p;
        }
    }

    if (!result.report.isEmpty()) {
        // Replacements go to each paragraph's own place, from the last one back so earlier spans stay
        // valid. A blank local memo has no paragraphs: the new ones start it afresh, not after its blanks.
        QString merged = lo.isEmpty() ? QString() : local;
        for (std::size_t j = localSpans.size(); j-- > 0;)
            if (replacement[j])
                merged.replace(localSpans[j].start, localSpans[j].length, *replacement[j]);
        for (const QString& p : appended)
            merged = merged.isEmpty() ? p : merged + ParagraphSeparator + p;
        result.merged = merged;
        result.changed = merged != local;
    }
    if (result.report.isEmpty())
        result.report = QStringLiteral("No changes made");
    return result;
}

} // namespace pylune
