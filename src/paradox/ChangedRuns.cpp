#include "ChangedRuns.h"

#include "IndexTree.h"

#include <algorithm>

namespace paradox {

std::size_t ChangedRuns::firstEndingFrom(std::size_t i) const
{
    return static_cast<std::size_t>(
        std::partition_point(runs_.begin(), runs_.end(), [i](const Run& r) { return r.to < i; }) - runs_.begin());
}

void ChangedRuns::shiftFrom(std::size_t k, bool up)
{
    for (; k < runs_.size(); ++k) {
        Run& r = runs_[k];
        r.from = up ? r.from + 1 : r.from - 1;
        r.to = up ? r.to + 1 : r.to - 1;
    }
}

void ChangedRuns::add(std::size_t k, Run run)
{
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(k), run);
}

void ChangedRuns::changed(std::size_t i)
{
    const std::size_t k = firstEndingFrom(i + 1);
    if (k < runs_.size() && runs_[k].from <= i)
        return;
    add(k, {i, i + 1, 1});
    join();
}

void ChangedRuns::inserted(std::size_t i)
{
    const std::size_t k = firstEndingFrom(i);
    if (k < runs_.size() && runs_[k].from <= i)
        ++runs_[k].to;
    else
        add(k, {i, i + 1, 0});
    shiftFrom(k + 1, true);
    join();
}

void ChangedRuns::erased(std::size_t i)
{
    const std::size_t k = firstEndingFrom(i + 1);
    if (k < runs_.size() && runs_[k].from <= i)
        --runs_[k].to;
    else
        add(k, {i, i, 1});
    shiftFrom(k + 1, false);
    join();
}

void ChangedRuns::join()
{
    // The entries between two runs are in both lists: a run over both replaces them too.
    const auto merged = [](const Run& a, const Run& b) { return Run{a.from, b.to, a.replaced + (b.from - a.to) + b.replaced}; };
    // A run that replaced nothing with nothing (an entry put in and taken out again) is no change.
    std::erase_if(runs_, [](const Run& r) { return r.from == r.to && r.replaced == 0; });
    std::size_t out = 0;
    for (std::size_t k = 1; k < runs_.size(); ++k) {
        if (runs_[k].from <= runs_[out].to)
            runs_[out] = merged(runs_[out], runs_[k]);
        else
            runs_[++out] = runs_[k];
    }
    if (!runs_.empty())
        runs_.resize(out + 1);
    if (runs_.size() > kMostRuns) {
        Run all = runs_.front();
        for (std::size_t k = 1; k < runs_.size(); ++k)
            all = merged(all, runs_[k]);
        runs_.assign(1, all);
    }
}

Level1Change ChangedRuns::change() const
{
    Level1Change change;
    change.all = false;
    change.runs.reserve(runs_.size());
    // Entries before a run stand where they stood, moved by what the runs before it added or took away.
    std::ptrdiff_t moved = 0;
    for (const Run& r : runs_) {
        const auto oldFrom = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r.from) - moved);
        change.runs.push_back({oldFrom, oldFrom + r.replaced, r.from, r.to});
        moved += static_cast<std::ptrdiff_t>(r.to - r.from) - static_cast<std::ptrdiff_t>(r.replaced);
    }
    return change;
}

} // namespace paradox
