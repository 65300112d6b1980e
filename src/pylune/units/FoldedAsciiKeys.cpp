#include "FoldedAsciiKeys.h"

namespace pylune {
namespace {

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

void FoldedAsciiKeys::add(const QString& key)
{
    if (!allAscii_)
        return;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(key.size()));
    for (const QChar c : key) {
        if (c.unicode() >= 0x80) {
            // Beyond ASCII, case folds otherwise (and a sign may match a letter): nothing is ruled out.
            allAscii_ = false;
            keys_.clear();
            return;
        }
        bytes += folded(static_cast<char>(c.unicode()));
    }
    keys_.insert(std::move(bytes));
}

bool FoldedAsciiKeys::mayHold(std::string_view asciiKey) const
{
    if (!allAscii_)
        return true;
    probe_.assign(asciiKey);
    for (char& c : probe_)
        c = folded(c);
    return keys_.count(probe_) > 0;
}

} // namespace pylune
