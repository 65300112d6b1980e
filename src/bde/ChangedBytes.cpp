#include "ChangedBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace bde {
namespace {

constexpr std::size_t kGranule = 32;             // compared at once
constexpr std::size_t kJoinGap = 4 * kGranule;   // equal bytes between two changes that go out with them: a write less
constexpr std::size_t kChunk = 16 * kGranule;    // passed over at once where equal
constexpr std::size_t kSlice = 64 * 1024;        // read and compared at once
constexpr std::size_t kMostlyChanged = 4;        // a piece of which more than a quarter differs goes out whole

struct Stretch {
    std::size_t from = 0, to = 0;
};

// Where `now` differs from `was` (both `length` bytes), granule by granule, close stretches joined. Equal
// stretches, most of a changed block, are passed over a chunk of granules at a time.
std::vector<Stretch> differences(const char* now, const char* was, std::size_t length)
{
    std::vector<Stretch> out;
    for (std::size_t chunk = 0; chunk < length; chunk += kChunk) {
        const std::size_t chunkEnd = std::min(length, chunk + kChunk);
        if (std::memcmp(now + chunk, was + chunk, chunkEnd - chunk) == 0)
            continue;
        for (std::size_t at = chunk; at < chunkEnd; at += kGranule) {
            const std::size_t n = std::min(kGranule, chunkEnd - at);
            if (std::memcmp(now + at, was + at, n) == 0)
                continue;
            if (!out.empty() && at - out.back().to <= kJoinGap)
                out.back().to = at + n;
            else
                out.push_back({at, at + n});
        }
    }
    return out;
}

class Trimmer {
public:
    Trimmer(std::uint64_t oldSize, const ReadOldBytes* readOld)
        : oldSize_(oldSize), readOld_(readOld), was_(readOld ? std::make_unique_for_overwrite<char[]>(kSlice) : nullptr)
    {
    }

    // One piece of a write, at `offset` in the file.
    void piece(std::uint64_t offset, std::string_view bytes)
    {
        if (bytes.empty())
            return;
        if (!readOld_ || offset >= oldSize_) {
            whole(offset, bytes);
            return;
        }
        const std::size_t below = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), oldSize_ - offset));
        for (std::size_t at = 0; at < below; at += kSlice)
            compare(offset + at, bytes.substr(at, std::min(kSlice, below - at)));
        if (below < bytes.size())
            whole(offset + below, bytes.substr(below));
    }

    ChangedWrites result;

private:
    void compare(std::uint64_t offset, std::string_view now)
    {
        (*readOld_)(offset, now.size(), was_.get());
        const std::vector<Stretch> changed = differences(now.data(), was_.get(), now.size());
        std::size_t changedBytes = 0;
        for (const Stretch& s : changed)
            changedBytes += s.to - s.from;
        if (changedBytes == 0)
            return;
        if (changedBytes * kMostlyChanged > now.size()) {
            whole(offset, now);
            return;
        }
        for (const Stretch& s : changed) {
            result.runs.push_back({offset + s.from, {now.substr(s.from, s.to - s.from)}});
            result.oldBytes.emplace_back(was_.get() + s.from, s.to - s.from);
        }
    }

    // Written as it came: behind the last run where that one ends here and keeps no old bytes.
    void whole(std::uint64_t offset, std::string_view bytes)
    {
        const bool follows = !result.runs.empty() && result.oldBytes.back().empty() && lastEnd_ == offset;
        if (!follows) {
            result.runs.push_back({offset, {}});
            result.oldBytes.emplace_back();
        }
        result.runs.back().pieces.push_back(bytes);
        lastEnd_ = offset + bytes.size();
    }

    const std::uint64_t oldSize_;
    const ReadOldBytes* readOld_;  // none: nothing is compared
    std::uint64_t lastEnd_ = 0;    // where the last run written whole ends
    std::unique_ptr<char[]> was_;
};

ChangedWrites runsOf(const std::vector<paradox::FileWrite>& writes, std::uint64_t oldSize, const ReadOldBytes* readOld)
{
    Trimmer trimmer(oldSize, readOld);
    for (const paradox::FileWrite& w : writes) {
        std::uint64_t at = w.offset;
        for (const std::string_view piece : w.pieces()) {
            trimmer.piece(at, piece);
            at += piece.size();
        }
    }
    return std::move(trimmer.result);
}

} // namespace

ChangedWrites changedBytesOf(const std::vector<paradox::FileWrite>& writes, std::uint64_t oldSize,
                             const ReadOldBytes& readOld)
{
    return runsOf(writes, oldSize, &readOld);
}

ChangedWrites allOf(const std::vector<paradox::FileWrite>& writes)
{
    return runsOf(writes, 0, nullptr);
}

} // namespace bde
