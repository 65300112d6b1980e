#pragma once
// A sequence of row ids kept in chunks of a few hundred, so that adding or removing one in the middle of a
// large table's order moves a chunk's worth of ids instead of half the table's. Positions run over the whole
// sequence, as in a vector; at() finds its chunk by a binary search over the chunks' start positions.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bde {

class ChunkedIds {
public:
    using Id = std::uint32_t;

    void assign(const std::vector<Id>& ids);
    std::vector<Id> flat() const;

    std::size_t size() const { return size_; }
    Id at(std::size_t position) const;
    void insert(std::size_t position, Id id);  // position <= size()
    void erase(std::size_t position);          // position < size()
    // The position of `id` by a walk over all ids, or size() when it is not there.
    std::size_t indexOf(Id id) const;

    // The first position whose id fails `pred`, for a `pred` that holds for a leading run of the sequence and
    // then never again (as std::partition_point).
    template <typename Pred>
    std::size_t partitionPoint(Pred pred) const
    {
        const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(),
                                                [&](const std::vector<Id>& c) { return pred(c.back()); });
        if (chunk == chunks_.end())
            return size_;
        const auto c = static_cast<std::size_t>(chunk - chunks_.begin());
        const auto in = std::partition_point(chunk->begin(), chunk->end(), pred);
        return starts_[c] + static_cast<std::size_t>(in - chunk->begin());
    }

    static constexpr std::size_t kChunk = 512;  // ids per chunk when assigned; a chunk splits at twice that

private:
    std::size_t chunkOf(std::size_t position) const;
    void renumberFrom(std::size_t chunk);

    std::vector<std::vector<Id>> chunks_;  // never an empty one
    std::vector<std::size_t> starts_;      // the position of each chunk's first id
    std::size_t size_ = 0;
};

} // namespace bde
