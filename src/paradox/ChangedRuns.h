#pragma once
// Which entries of a list changed since it was last taken, kept while the list changes: the runs of
// entries that changed in place, came or went, with how many of the entries taken each run replaced.
// A chain keeps one over its directory, so that a commit brings its tree file up to date by looking at
// the runs alone: the changes of a merge lie far apart in a large table, and the entries between them
// are most of the tree file.
//
// Past kMostRuns runs, the runs become one, from the first to the last: the least that holds them all.
// Used from one thread.

#include <cstddef>
#include <vector>

namespace paradox {

struct Level1Change;

class ChangedRuns {
public:
    static constexpr std::size_t kMostRuns = 256;

    // Entry i changed in place.
    void changed(std::size_t i);
    // A new entry stands at i; those from i on moved one up.
    void inserted(std::size_t i);
    // Entry i is gone; those after it moved one down.
    void erased(std::size_t i);
    // The list is taken as it stands: nothing has changed since.
    void clear() { runs_.clear(); }

    bool empty() const { return runs_.empty(); }
    std::size_t runs() const { return runs_.size(); }
    // The runs with the places of the entries they replaced among the entries taken.
    Level1Change change() const;

private:
    // Entries [from, to) of the list now stand where `replaced` entries of the list taken stood.
    struct Run {
        std::size_t from = 0, to = 0, replaced = 0;
    };
    // The first run that ends at i or after it.
    std::size_t firstEndingFrom(std::size_t i) const;
    void shiftFrom(std::size_t k, bool up);
    void add(std::size_t k, Run run);
    // Runs that touch become one, and too many become one.
    void join();

    std::vector<Run> runs_;  // in order, apart
};

} // namespace paradox
