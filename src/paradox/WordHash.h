#pragma once
// A 64-bit hash mixed a word of eight bytes at a time (a multiplication and a shift), for the checks kept
// in memory that a block read again still holds what it held: a tree's image compares each block with its
// parent's entry by it, and a directory each run it left in the tree file. Never written to a file.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace paradox {

class WordHash {
public:
    explicit WordHash(std::uint64_t seed) : hash_(seed) {}

    void add(std::uint64_t word)
    {
        hash_ = (hash_ ^ word) * 0x9E3779B97F4A7C15ull;
        hash_ ^= hash_ >> 29;
    }
    // `n` bytes, the last word padded with zeros.
    void addBytes(const char* bytes, std::size_t n)
    {
        std::size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + k, 8);
            add(word);
        }
        if (k < n) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + k, n - k);
            add(word);
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_;
};

} // namespace paradox
