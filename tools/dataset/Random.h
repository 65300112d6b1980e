#pragma once
// The data sets' only source of chance: a generator seeded from the data set's seed and the identity of
// what it makes (contact 17, event 3 of contact 17, ...). Contact 17 is then the same in every data set of
// one seed, whatever the number of contacts and whether the set is the office's or the field's, so that
// the two name the same records by the same keys. The generator is splitmix64, fully defined here and
// cheap to start (a data set starts one per record), and so are the reductions: the standard distributions
// leave their results to each library.

#include <cstdint>
#include <iterator>

namespace dataset {

class Random {
public:
    // A stream for one thing made from `seed`: `what` and `which` name it.
    Random(std::uint64_t seed, std::uint64_t what, std::uint64_t which = 0)
        : state_(mix(mix(mix(seed) ^ what) ^ which))
    {
    }

    std::uint64_t next() { return mix(state_ += kGolden); }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int lowest, int highest) { return lowest + below(highest - lowest + 1); }
    bool percent(int chance) { return below(100) < chance; }
    template <typename List>
    const auto& pick(const List& list) { return list[below(static_cast<int>(std::size(list)))]; }

    // A uniform random bit generator, for the functions that draw from one (pylune::NewRecordKey).
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }
    result_type operator()() { return next(); }

private:
    static constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

    static std::uint64_t mix(std::uint64_t x)
    {
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }

    std::uint64_t state_;
};

} // namespace dataset
