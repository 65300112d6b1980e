/*
 * Keeps a sequence of ids split into chunks, with starts_ holding each chunk's first position so
 * that chunkOf can find a position's chunk by binary search. Each edit changes one chunk and then
 * calls renumberFrom for the chunks after it. insert splits a chunk that grows past twice kChunk,
 * and erase drops a chunk left empty, so no chunk is ever empty.
 */
#include "ChunkedIds.h"

#include <stdexcept>
#include <string>

namespace bde {

void ChunkedIds::assign(const std::vector<Id>& ids)
{
    chunks_.clear();
    // Full chunks of kChunk ids and a shorter last one: 1100 ids give chunks of 512, 512 and 76.
    // No ids give no chunks.
    for (std::size_t at = 0; at < ids.size(); at += kChunk)
        chunks_.emplace_back(ids.begin() + static_cast<std::ptrdiff_t>(at),
                             ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), at + kChunk)));
    size_ = ids.size();
    renumberFrom(0);
}

std::vector<ChunkedIds::Id> ChunkedIds::flat() const
{
    std::vector<Id> ids;
    ids.reserve(size_);
    for (const auto& c : chunks_)
        ids.insert(ids.end(), c.begin(), c.end());
    return ids;
}

std::size_t ChunkedIds::chunkOf(std::size_t position) const
{
    // upper_bound finds the first chunk that starts after the position, so the one before it holds
    // the position. With starts 0, 512 and 1024, position 600 gives 2, then chunk 1.
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
}

ChunkedIds::Id ChunkedIds::at(std::size_t position) const
{
    if (position >= size_)
        throw std::out_of_range("position " + std::to_string(position) + " is past the end of an order");
    const std::size_t c = chunkOf(position);
    return chunks_[c][position - starts_[c]];
}

void ChunkedIds::insert(std::size_t position, Id id)
{
    if (position > size_)
        throw std::out_of_range("position " + std::to_string(position) + " is past the end of an order");
    if (chunks_.empty()) {
        chunks_.push_back({id});
        starts_.assign(1, 0);
        size_ = 1;
        return;
    }
    // At the very end the id joins the last chunk; elsewhere the chunk that holds the position.
    const std::size_t c = position == size_ ? chunks_.size() - 1 : chunkOf(position);
    auto& chunk = chunks_[c];
    chunk.insert(chunk.begin() + static_cast<std::ptrdiff_t>(position - starts_[c]), id);
    ++size_;
    // A chunk of 1025 ids keeps its first 512, and the other 513 become a new chunk. Its start of
    // 0 is a placeholder that renumberFrom(c + 1) sets.
    if (chunk.size() > 2 * kChunk) {
        std::vector<Id> upper(chunk.begin() + static_cast<std::ptrdiff_t>(kChunk), chunk.end());
        chunk.resize(kChunk);
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(upper));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(c + 1), 0);
    }
    renumberFrom(c + 1);
}

void ChunkedIds::erase(std::size_t position)
{
    if (position >= size_)
        throw std::out_of_range("position " + std::to_string(position) + " is past the end of an order");
    const std::size_t c = chunkOf(position);
    auto& chunk = chunks_[c];
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(position - starts_[c]));
    --size_;
    // An empty chunk would break partitionPoint's call to back(), so it is dropped, and the chunk
    // that now sits at c is renumbered too.
    if (chunk.empty()) {
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(c));
        renumberFrom(c);
    } else {
        renumberFrom(c + 1);
    }
}

std::size_t ChunkedIds::indexOf(Id id) const
{
    for (std::size_t c = 0; c < chunks_.size(); ++c)
        if (const auto it = std::find(chunks_[c].begin(), chunks_[c].end(), id); it != chunks_[c].end())
            return starts_[c] + static_cast<std::size_t>(it - chunks_[c].begin());
    return size_;
}

void ChunkedIds::renumberFrom(std::size_t chunk)
{
    // Each start from `chunk` on is the previous start plus the previous chunk's size, so the
    // starts below `chunk` must already be right.
    starts_.resize(chunks_.size());
    for (std::size_t c = chunk; c < chunks_.size(); ++c)
        starts_[c] = c == 0 ? 0 : starts_[c - 1] + chunks_[c - 1].size();
}

} // namespace bde
