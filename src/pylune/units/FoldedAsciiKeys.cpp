#include "FoldedAsciiKeys.h"

#include <cstring>
#include <string>

namespace pylune {
namespace {

// Eight bytes with each upper-case ASCII letter made lower-case, as the replay's caseless comparison
// folds them: a byte is such a letter when its top bit is clear, adding 0x80 - 'A' sets it and adding
// 0x80 - 'Z' - 1 does not (with the top bits cleared first, no byte carries into the next).
std::uint64_t foldedEight(std::uint64_t eight)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t low = eight & (ones * 0x7F);
    const std::uint64_t letters = (low + ones * (0x80 - 'A')) & ~(low + ones * (0x80 - 'Z' - 1)) & ~eight & (ones * 0x80);
    return eight + (letters >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

std::uint64_t mixed(std::uint64_t hash)
{
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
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
            hashes_.clear();
            return;
        }
        bytes += static_cast<char>(c.unicode());
    }
    hashes_.insert(foldedHash(bytes));
}

bool FoldedAsciiKeys::mayHold(std::string_view asciiKey) const
{
    return !allAscii_ || hashes_.count(foldedHash(asciiKey)) > 0;
}

std::uint64_t FoldedAsciiKeys::foldedHash(std::string_view bytes)
{
    // Eight bytes at a time: the plan hashes the key of each of the office's rows.
    std::uint64_t hash = mixed(bytes.size());
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes.data() + at, 8);
        hash = mixed(hash ^ foldedEight(eight));
    }
    if (at < bytes.size()) {
        std::uint64_t rest = 0;
        std::memcpy(&rest, bytes.data() + at, bytes.size() - at);
        hash = mixed(hash ^ foldedEight(rest));
    }
    return mixed(hash);
}

} // namespace pylune
