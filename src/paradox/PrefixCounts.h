#pragma once
// Counts kept so that the sum of any leading run of them, and the run a running total falls into, cost
// O(log n) (a Fenwick tree): how a chain of blocks turns a record's position into a block and back without
// adding up every block before it. Changing one count costs O(log n) as well; adding or removing a count
// means assigning them all again (O(n)), which a chain does only when a block joins or leaves it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paradox {

class PrefixCounts {
public:
    void assign(const std::vector<int>& counts)
    {
        tree_.assign(counts.size() + 1, 0);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            tree_[i + 1] += counts[i];
            if (const std::size_t up = (i + 1) + ((i + 1) & -(i + 1)); up < tree_.size())
                tree_[up] += tree_[i + 1];
        }
        total_ = 0;
        for (const int c : counts)
            total_ += c;
    }

    std::uint64_t total() const { return total_; }
    std::size_t size() const { return tree_.empty() ? 0 : tree_.size() - 1; }

    // Adds a count after the last one, in O(log n).
    void push(int count)
    {
        if (tree_.empty())
            tree_.push_back(0);
        const std::size_t k = tree_.size();  // the new count's 1-based place
        // Its node sums the counts (k - lowbit(k), k]: the new one and those before it that lower nodes hold.
        const std::size_t low = k & -k;
        tree_.push_back(count + static_cast<std::int64_t>(before(k - 1) - before(k - low)));
        total_ += static_cast<std::uint64_t>(count);
    }

    void add(std::size_t index, int delta)
    {
        for (std::size_t i = index + 1; i < tree_.size(); i += i & -i)
            tree_[i] += delta;
        total_ += delta;
    }

    // The sum of the counts before `index`.
    std::uint64_t before(std::size_t index) const
    {
        std::int64_t sum = 0;
        for (std::size_t i = index; i > 0; i -= i & -i)
            sum += tree_[i];
        return static_cast<std::uint64_t>(sum);
    }

    // The count that `position` (below total()) falls into, and the sum of the counts before it.
    struct Place {
        std::size_t index = 0;
        std::uint64_t start = 0;
    };
    Place find(std::uint64_t position) const
    {
        std::size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        Place place;
        std::size_t at = 0;
        for (; step > 0; step /= 2)
            if (at + step < tree_.size() && place.start + static_cast<std::uint64_t>(tree_[at + step]) <= position) {
                at += step;
                place.start += static_cast<std::uint64_t>(tree_[at]);
            }
        place.index = at;
        return place;
    }

private:
    std::vector<std::int64_t> tree_;  // 1-based partial sums
    std::uint64_t total_ = 0;
};

} // namespace paradox
