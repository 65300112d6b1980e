#pragma once
// The merge of an incoming memo into the local one, paragraph by paragraph, used when the replay meets a
// memo change: the office's text is never simply overwritten by a field computer's.
//
// A paragraph already present locally is left alone; one that closely resembles a local paragraph (by
// character histogram) replaces that paragraph where it stands; any other is appended. A local paragraph
// that begins with a double quote is a quotation the user fixed on purpose: it is never edited, though an
// identical incoming copy still counts as present.

#include <QString>
#include <QStringList>

namespace pylune {

struct MemoMergeResult {
    QString merged;  // the local text with the incoming paragraphs merged in
    QString report;  // one short text for the activity log, never empty
    bool changed = false;  // merged differs from the local text
};

MemoMergeResult MergeMemo(const QString& incoming, const QString& local);

// The paragraphs of a memo: a CR LF CR LF that starts at the second character or later and is followed by
// a character above code 30 separates two paragraphs; any other CR LF CR LF stays inside its paragraph.
// An empty text has no paragraphs.
QStringList MemoParagraphs(const QString& text);

// How far apart the character counts of two texts are: the summed differences of each character's count,
// as a percentage of the shorter length (truncated); 1000 when either text is empty. 0 for anagrams.
int CharHistogramDistance(const QString& a, const QString& b);

} // namespace pylune
