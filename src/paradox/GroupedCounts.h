#pragma once
// The running counts of a chain's blocks, kept for groups of 64 blocks (a PrefixCounts over the groups'
// sums) instead of for every block: a table open for a merge can have a few hundred thousand blocks, and
// its directory holds every block's count already. A position is found by its group, then by adding up
// the counts of the group's blocks before it, which the caller reads (countAt(i), block i's count).

#include "PrefixCounts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace paradox {

class GroupedCounts {
public:
    static constexpr std::size_t kGroup = 64;

    std::uint64_t total() const { return groups_.total(); }
    std::size_t size() const { return size_; }

    // The counts from `from` on changed, came or went, n counts in all now; those before `from` are as
    // they were.
    template <class CountAt>
    void reassignFrom(std::size_t from, std::size_t n, CountAt countAt)
    {
        const std::size_t groups = (n + kGroup - 1) / kGroup;
        groups_.reassignFrom(std::min(from, size_) / kGroup, groups, [&](std::size_t g) {
            int sum = 0;
            for (std::size_t i = g * kGroup, end = std::min(n, (g + 1) * kGroup); i < end; ++i)
                sum += countAt(i);
            return sum;
        });
        size_ = n;
        forgetFound();
    }

    // Adds a count after the last one.
    void push(int count)
    {
        if (size_ % kGroup == 0)
            groups_.push(count);
        else
            groups_.add(groups_.size() - 1, count);
        ++size_;
        forgetFound();
    }

    // Count `index` changes by `delta` (the caller's countAt answers either way until the next call).
    void add(std::size_t index, int delta)
    {
        groups_.add(index / kGroup, delta);
        forgetFound();
    }

    // The sum of the counts before `index`.
    template <class CountAt>
    std::uint64_t before(std::size_t index, CountAt countAt) const
    {
        std::uint64_t sum = groups_.before(index / kGroup);
        for (std::size_t i = index / kGroup * kGroup; i < index; ++i)
            sum += static_cast<std::uint64_t>(countAt(i));
        return sum;
    }

    // The count that `position` (below total()) falls into, and the sum of the counts before it. The
    // place found last answers again while positions stay in its count, as a walk's do.
    using Place = PrefixCounts::Place;
    template <class CountAt>
    Place find(std::uint64_t position, CountAt countAt) const
    {
        if (position >= found_.start && position < foundEnd_)
            return found_;
        if (position >= total())
            return {size_, total()};
        const Place group = groups_.find(position);
        Place place{group.index * kGroup, group.start};
        std::uint64_t end = place.start + static_cast<std::uint64_t>(countAt(place.index));
        while (end <= position) {
            place.start = end;
            ++place.index;
            end += static_cast<std::uint64_t>(countAt(place.index));
        }
        found_ = place;
        foundEnd_ = end;
        return place;
    }

private:
    void forgetFound() { found_ = {}, foundEnd_ = 0; }

    PrefixCounts groups_;
    std::size_t size_ = 0;
    mutable Place found_;
    mutable std::uint64_t foundEnd_ = 0;
};

} // namespace paradox
