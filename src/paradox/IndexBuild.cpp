#include "IndexBuild.h"

#include "FileIo.h"
#include "KeyOrder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace paradox {

// One sorted run, each entry with its sort key: from the scratch file a buffer at a time (each entry
// followed by its key), or from memory.
class IndexBuild::RunReader {
public:
    RunReader(InputFile* file, std::uint64_t begin, std::uint64_t end, std::size_t entrySize, std::size_t keySize,
              std::size_t bufferBytes)
        : file_(file), at_(begin), end_(end), entrySize_(entrySize), keySize_(keySize),
          entryStride_(entrySize + keySize), keyStride_(entrySize + keySize),
          buffer_(std::max<std::size_t>(1, bufferBytes / entryStride_) * entryStride_, '\0')
    {
        fill();
    }
    // The last run, held in memory as it came and read in `order` (the places of its entries, first to
    // last), each entry's key written by `writer` as the entry comes up.
    RunReader(std::string_view entries, const std::vector<std::uint32_t>& order, const OrderKeyWriter& writer,
              std::size_t entrySize)
        : entrySize_(entrySize), keySize_(writer.width()), entryStride_(entrySize), keyStride_(0),
          entries_(entries.data()), order_(order.data()), count_(order.size()), writer_(&writer), key_(keySize_, '\0')
    {
        settle();
    }

    bool done() const { return i_ >= count_; }
    const char* entry() const { return entries_ + place() * entryStride_; }
    const char* key() const { return writer_ ? key_.data() : keys_ + place() * keyStride_; }
    std::uint64_t head() const { return head_; }
    void next()
    {
        ++i_;
        if (done() && file_)
            fill();
        else
            settle();
    }

private:
    std::size_t place() const { return order_ ? order_[i_] : i_; }
    void settle()
    {
        if (done())
            return;
        if (writer_)
            writer_->write(key_.data(), entry());
        head_ = sortKeyHead(key(), keySize_);
    }
    void fill()
    {
        i_ = 0;
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), end_ - at_));
        count_ = bytes / entryStride_;
        if (bytes > 0 && file_->readAt(at_, bytes, buffer_.data()) != bytes)
            throw std::runtime_error("the scratch file of an index being built was cut short");
        at_ += bytes;
        entries_ = buffer_.data();
        keys_ = buffer_.data() + entrySize_;
        settle();
    }

    InputFile* file_ = nullptr;
    std::uint64_t at_ = 0, end_ = 0;
    std::size_t entrySize_, keySize_, entryStride_, keyStride_;
    std::string buffer_;
    const char* entries_ = nullptr;
    const char* keys_ = nullptr;
    const std::uint32_t* order_ = nullptr;
    std::size_t i_ = 0, count_ = 0;
    const OrderKeyWriter* writer_ = nullptr;  // the last run's: its keys are written, not read
    std::string key_;                         // the current entry's key, written
    std::uint64_t head_ = 0;
};

IndexBuild::IndexBuild(const TableSchema& schema, const IndexDef& index, std::filesystem::path scratch,
                       std::size_t runBytes)
    : schema_(schema), index_(index), layout_(schema, index), scratchPath_(std::move(scratch)), runBytes_(runBytes)
{
    // Sorting holds each entry, two 16-byte items of the radix sort and its place, not its sort key (written
    // when the sort asks for it); the sorted run is read through the places, so nothing is copied into
    // its order.
    const auto size = static_cast<std::size_t>(layout_.recordSize());
    keyWidth_ = layout_.sortKeyWriter().width();
    const std::size_t sorting = size + 2 * 16 + 4;
    runEntries_ = std::max<std::size_t>(1, runBytes_ / sorting);
    // Left as allocated: the entries are written in place, and only the pages they reach are touched.
    run_.reset(new char[runEntries_ * size]);
}

IndexBuild::~IndexBuild() = default;

void IndexBuild::add(const char* tableRecord, int block)
{
    const auto size = static_cast<std::size_t>(layout_.recordSize());
    layout_.writeEntry(run_.get() + runUsed_, tableRecord, block);
    runUsed_ += size;
    ++count_;
    if (runUsed_ / size >= runEntries_)
        spill();
}

void IndexBuild::addAll(BlockChain& chain)
{
    const std::size_t records = chain.size();
    const int threads = static_cast<int>(std::min<unsigned>(kMostThreads, std::max(1u, std::thread::hardware_concurrency())));
    if (count_ != 0 || threads < 2 || records > runEntries_) {
        chain.forEachRecord([this](const char* record, int block) { add(record, block); });
        return;
    }
    // Each record's entry goes to its place in the run, where add() would have put it: the run, and so the
    // files, are the same.
    const auto size = static_cast<std::size_t>(layout_.recordSize());
    char* run = run_.get();
    chain.forEachRecordSplit(threads, [&](std::size_t position, const char* record, int block) {
        layout_.writeEntry(run + position * size, record, block);
    });
    runUsed_ = records * size;
    count_ = records;
}

void IndexBuild::spill()
{
    const std::vector<std::uint32_t> order = layout_.sortOrder(run());
    if (!scratch_)
        scratch_ = std::make_unique<OutputFile>(scratchPath_);
    // Each entry followed by its key, in the run's order, a piece at a time.
    const auto size = static_cast<std::size_t>(layout_.recordSize());
    const std::size_t width = keyWidth_;
    const OrderKeyWriter writer = layout_.sortKeyWriter();
    std::string piece;
    piece.reserve(64 * 1024);
    for (const std::uint32_t at : order) {
        piece.append(run_.get() + at * size, size);
        piece.resize(piece.size() + width);
        writer.write(piece.data() + piece.size() - width, run_.get() + at * size);
        if (piece.size() + size + width > piece.capacity()) {
            scratch_->write(piece);
            piece.clear();
        }
    }
    scratch_->write(piece);
    runEnds_.push_back((runEnds_.empty() ? 0 : runEnds_.back()) + runUsed_ + order.size() * width);
    runUsed_ = 0;
}

std::error_code IndexBuild::removeScratch() noexcept
{
    std::error_code ec;
    if (!scratch_)
        return ec;
    scratch_.reset();  // closed; nothing more is read from it
    std::filesystem::remove(scratchPath_, ec);
    return ec;
}

std::vector<std::filesystem::path> IndexBuild::write(const Header& table, const IndexFileNames& names,
                                                     const std::filesystem::path& dataPath,
                                                     const std::filesystem::path& treePath, const Visit& visit)
{
    const auto size = static_cast<std::size_t>(layout_.recordSize());
    IndexFileWriter out(schema_, table, index_, names, count_, dataPath, treePath);
    const std::size_t width = keyWidth_;
    std::string previous;
    const auto emit = [&](const char* entry) {
        if (visit)
            visit(previous.empty() ? nullptr : previous.data(), entry);
        out.append(entry);
        if (visit)
            previous.assign(entry, size);
    };
    const std::vector<std::uint32_t> order = layout_.sortOrder(run());
    if (runEnds_.empty()) {
        for (const std::uint32_t at : order)
            emit(run_.get() + at * size);
        return out.finish();
    }

    scratch_->close();
    InputFile file(scratchPath_);
    // The runs read side by side take about as much memory as sorting one did.
    const std::size_t buffer = std::min<std::size_t>(64 * 1024, runBytes_ / (runEnds_.size() + 1));
    std::vector<RunReader> runs;
    runs.reserve(runEnds_.size() + 1);
    for (std::size_t r = 0; r < runEnds_.size(); ++r)
        runs.emplace_back(&file, r == 0 ? 0 : runEnds_[r - 1], runEnds_[r], size, width, buffer);
    const OrderKeyWriter writer = layout_.sortKeyWriter();
    runs.emplace_back(run(), order, writer, size);  // the last run, which came after all the others
    // Whether run a's entry comes before run b's: the least key first, of equal keys the one of the
    // earlier run, whose entries came first; a run that is done comes after all.
    const auto before = [&](std::size_t a, std::size_t b) {
        if (runs[a].done() || runs[b].done())
            return !runs[a].done();
        if (runs[a].head() != runs[b].head())
            return runs[a].head() < runs[b].head();
        const int c = std::memcmp(runs[a].key(), runs[b].key(), width);
        return c != 0 ? c < 0 : a < b;
    };
    // A tree of losers over the runs: each inner node keeps the run that lost the match there, so that
    // the next entry costs one match per level.
    const std::size_t k = runs.size();
    std::vector<std::size_t> loser(k), winner(2 * k);
    for (std::size_t r = 0; r < k; ++r)
        winner[k + r] = r;
    for (std::size_t n = k - 1; n >= 1; --n) {
        const std::size_t a = winner[2 * n], b = winner[2 * n + 1];
        const bool aFirst = before(a, b);
        winner[n] = aFirst ? a : b;
        loser[n] = aFirst ? b : a;
    }
    std::size_t first = k > 1 ? winner[1] : 0;
    while (!runs[first].done()) {
        emit(runs[first].entry());
        runs[first].next();
        std::size_t w = first;
        for (std::size_t n = (k + first) / 2; n >= 1; n /= 2)
            if (before(loser[n], w))
                std::swap(loser[n], w);
        first = w;
    }
    return out.finish();
}

} // namespace paradox
