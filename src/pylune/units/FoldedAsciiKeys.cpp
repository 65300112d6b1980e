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
    return !allAscii_ || keys_.find(asciiKey) != keys_.end();
}

std::size_t FoldedAsciiKeys::FoldedHash::operator()(std::string_view key) const noexcept
{
    // FNV-1a: the keys are short, and a byte at a time needs no folded copy.
    std::size_t hash = 14695981039346656037ull;
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(folded(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool FoldedAsciiKeys::FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i]))
            return false;
    return true;
}

} // namespace pylune
