#pragma once
#include <functional>
#include <vector>

namespace testsupport {

// A second process: forked at construction, when this process must have no table open, so that the child
// inherits none. The child runs the given steps on request, one at a time, and reports each step's int
// result (an exception counts as -1); between steps it keeps whatever it opened, so a table can be held in
// one process while the other tries it.
class Peer {
public:
    using Step = std::function<int()>;
    explicit Peer(std::vector<Step> steps);
    ~Peer();  // ends the child
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    int run(int step);

private:
    int toChild_ = -1;
    int fromChild_ = -1;
    int pid_ = -1;
};

} // namespace testsupport
