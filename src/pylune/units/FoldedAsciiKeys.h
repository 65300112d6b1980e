#pragma once
// The keys a replay has listed as changed, for as long as every one of them is plain ASCII, kept as hashes
// of their bytes folded to lower case: a walk over the office's own change rows then tells from a row's
// key bytes that no listed key matches it without case (as the replay's sorted list compares keys), and
// passes the row over without making its text. Two keys that hash alike only make a row go the long way.

#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace pylune {

class FoldedAsciiKeys {
public:
    void add(const QString& key);
    // False only where no key added matches `asciiKey` (plain ASCII) without case; true where one may, and
    // always once a key added was not plain ASCII.
    bool mayHold(std::string_view asciiKey) const;

private:
    static std::uint64_t foldedHash(std::string_view bytes);

    std::unordered_set<std::uint64_t> hashes_;  // of the keys added
    bool allAscii_ = true;
};

} // namespace pylune
