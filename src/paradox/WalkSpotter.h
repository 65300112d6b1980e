#pragma once
// Tells walks from look-ups among the block reads of one file, so that a walk reads ahead and a look-up
// reads its block alone. A walk reads each block right after the one it read last. Several cursors may walk
// one file at once (the replay walks the history twice over, in two places), their reads interleaved: a
// few walks are followed at once. A look-up that lands on the block after the last one read is no walk:
// only the third read in step goes on as one. A read of the first block starts a walk at once.

#include <array>

namespace paradox {

class WalkSpotter {
public:
    WalkSpotter() { walks_[0] = {1, 1, 0}; }

    // How many blocks to read from block `number`: `walkRun` where the read goes on a walk, else 1.
    int blocksToRead(int number, int walkRun)
    {
        Walk* walk = nullptr;
        for (Walk& w : walks_)
            if (w.next == number) {
                walk = &w;
                break;
            }
        if (walk) {
            ++walk->inStep;
        } else {
            walk = &walks_[0];
            for (Walk& w : walks_)
                if (w.used < walk->used)
                    walk = &w;
            *walk = {};
        }
        walk->used = ++clock_;
        const int run = walk->inStep >= 2 ? walkRun : 1;
        walk->next = number + run;
        return run;
    }

private:
    struct Walk {
        int next = 0;            // the block after its last read; 0: none
        int inStep = 0;          // how many reads before this one took the block after the last
        unsigned long used = 0;  // when it last read, by the clock below
    };
    std::array<Walk, 4> walks_{};
    unsigned long clock_ = 0;
};

} // namespace paradox
