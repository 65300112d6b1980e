#pragma once
// Counts kept so that the sum of any leading run of them, and the run a running total falls into, cost
// O(log n) (a Fenwick tree): how a chain of blocks turns a record's position into a block and back without
// adding up every block before it. Changing one count costs O(log n) as well; adding or removing a count
// means assigning the counts after it again (reassignFrom), which a chain does only when a block joins or
// leaves it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paradox {

class PrefixCounts {
public:
    void assign(const std::vector<int>& counts)
    {
        assign(counts.size(), [&counts](std::size_t i) { return counts[i]; });
    }
    // The n counts that countAt(0..n-1) gives, in one pass and without a copy of them.
    template <class CountAt>
    void assign(std::size_t n, CountAt countAt)
    {
        tree_.assign(n + 1, 0);
        tree_.shrink_to_fit();
        total_ = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const int count = countAt(i);
            total_ += static_cast<std::uint64_t>(count);
            tree_[i + 1] += static_cast<std::uint32_t>(count);
            if (const std::size_t up = (i + 1) + ((i + 1) & -(i + 1)); up < tree_.size())
                tree_[up] += tree_[i + 1];
        }
        forgetFound();
    }

    // The counts from `from` on changed, came or went, n counts in all now (countAt(i) each); those before
    // `from` are as they were. O(n - from + log n): a block that joins or leaves the middle of a chain
    // costs the counts after it, not all of them.
    template <class CountAt>
    void reassignFrom(std::size_t from, std::size_t n, CountAt countAt)
    {
        if (from > size() || from > n) {
            assign(n, countAt);
            return;
        }
        // A node up to `from` sums counts before it and keeps its sum; a node past it starts as its own
        // count and takes in the sums of the nodes below it.
        std::uint64_t total = before(from);
        if (n + 1 > tree_.capacity())
            tree_.reserve(n + 1 + n / 16);  // a chain grows a block at a time: not twice its size at once
        tree_.resize(n + 1);
        for (std::size_t k = from + 1; k <= n; ++k) {
            tree_[k] = static_cast<std::uint32_t>(countAt(k - 1));
            total += tree_[k];
        }
        // The nodes up to `from` whose parent lies past it are those a sum before `from` adds up.
        for (std::size_t k = from; k > 0; k -= k & -k)
            if (const std::size_t up = k + (k & -k); up <= n)
                tree_[up] += tree_[k];
        for (std::size_t k = from + 1; k <= n; ++k)
            if (const std::size_t up = k + (k & -k); up <= n)
                tree_[up] += tree_[k];
        total_ = total;
        forgetFound();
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
        if (tree_.size() == tree_.capacity())
            tree_.reserve(tree_.size() + tree_.size() / 16 + 1);
        tree_.push_back(static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(before(k - 1) - before(k - low)));
        total_ += static_cast<std::uint64_t>(count);
        forgetFound();
    }

    void add(std::size_t index, int delta)
    {
        for (std::size_t i = index + 1; i < tree_.size(); i += i & -i)
            tree_[i] += static_cast<std::uint32_t>(delta);
        total_ += delta;
        forgetFound();
    }

    // The sum of the counts before `index`.
    std::uint64_t before(std::size_t index) const
    {
        std::uint64_t sum = 0;
        for (std::size_t i = index; i > 0; i -= i & -i)
            sum += tree_[i];
        return sum;
    }

    // The count that `position` (below total()) falls into, and the sum of the counts before it. The
    // place found last answers again while positions stay in its count, as a walk's do.
    struct Place {
        std::size_t index = 0;
        std::uint64_t start = 0;
    };
    Place find(std::uint64_t position) const
    {
        if (position >= found_.start && position < foundEnd_)
            return found_;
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
        if (at < size()) {
            found_ = place;
            foundEnd_ = before(at + 1);
        }
        return place;
    }

private:
    void forgetFound() { found_ = {}, foundEnd_ = 0; }

    // 1-based partial sums. Four bytes each: a file of 65,535 blocks holds fewer records than four bytes count,
    // and a table keeps one for every block of its chain for as long as it is open. Sums below zero never
    // stand, so the arithmetic wraps as it would in a wider type.
    std::vector<std::uint32_t> tree_;
    std::uint64_t total_ = 0;
    mutable Place found_;               // what find() found last, until a count changes
    mutable std::uint64_t foundEnd_ = 0;  // the sum of the counts up to found_'s, its own included
};

} // namespace paradox
