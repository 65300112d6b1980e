#pragma once
// The keys a replay has listed as changed, folded to lower case, for as long as every one of them is plain
// ASCII: a walk over the office's own change rows then tells from a row's key bytes that no listed key
// matches it without case (as the replay's sorted list compares keys), and passes the row over without
// making its text.

#include <QString>

#include <string>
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
    // Hashed and compared with ASCII letters folded, so that a row's key bytes are looked up where they
    // lie: the plan asks once for each of the office's rows.
    struct FoldedHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    std::unordered_set<std::string, FoldedHash, FoldedEqual> keys_;
    bool allAscii_ = true;
};

} // namespace pylune
