#include "BlockCache.h"

#include <algorithm>
#include <iterator>

namespace paradox {

BlockCache& BlockCache::process()
{
    // Never destroyed, so that readers closed during static destruction still find it.
    static auto* cache = new BlockCache;
    return *cache;
}

void BlockCache::setCapacity(std::size_t bytes)
{
    capacity_ = bytes;
    evictTo(capacity_);
}

std::uint32_t BlockCache::fileNumber(const std::string& file)
{
    if (!lastFile_.empty() && file == lastFile_)
        return lastNumber_;
    const auto [it, added] = numbers_.try_emplace(file, nextNumber_);
    if (added)
        ++nextNumber_;
    lastFile_ = file;
    lastNumber_ = it->second;
    return lastNumber_;
}

std::shared_ptr<const std::string> BlockCache::get(const std::string& file, std::uint32_t block,
                                                   const std::function<std::string()>& load)
{
    Key key{fileNumber(file), block};
    if (const auto it = where_.find(key); it != where_.end()) {
        ++hits_;
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->bytes;
    }
    ++misses_;
    auto bytes = std::make_shared<std::string>(load());
    keep(std::move(key), bytes, bytes.get());
    return bytes;
}

void BlockCache::put(const std::string& file, std::uint32_t block, std::string bytes)
{
    auto made = std::make_shared<std::string>(std::move(bytes));
    keep(Key{fileNumber(file), block}, made, made.get());
}

void BlockCache::put(const std::string& file, std::uint32_t block, std::shared_ptr<const std::string> bytes)
{
    keep(Key{fileNumber(file), block}, std::move(bytes), nullptr);
}

std::string BlockCache::spareBuffer(std::size_t size)
{
    // Only a buffer made for a block of this size: a larger one would hold memory the cache does not count.
    const auto fits = std::find_if(spares_.rbegin(), spares_.rend(),
                                   [size](const std::string& s) { return s.capacity() >= size && s.capacity() - size < 64; });
    if (fits == spares_.rend())
        return std::string(size, '\0');
    std::string spare = std::move(*fits);
    if (&*fits != &spares_.back())
        *fits = std::move(spares_.back());
    spares_.pop_back();
    spareBytes_ -= spare.capacity();
    spare.resize(size);
    return spare;
}

void BlockCache::release(Entry& entry)
{
    // Only the cache holds the bytes, and it made them: nothing can read them any more.
    if (entry.own && entry.bytes.use_count() == 1 && entry.own->capacity() <= kSpareBytes) {
        // The spares held longest go to make room: when the reads turn to blocks of another size, the
        // buffers that fit the old size would otherwise fill the spares for good.
        while (spareBytes_ + entry.own->capacity() > kSpareBytes) {
            spareBytes_ -= spares_.front().capacity();
            spares_.pop_front();
        }
        spareBytes_ += entry.own->capacity();
        spares_.push_back(std::move(*entry.own));
    }
    entry.bytes.reset();
    entry.own = nullptr;
}

void BlockCache::forget(const std::string& file)
{
    const auto number = numbers_.find(file);
    if (number == numbers_.end())
        return;
    number->second = nextNumber_++;
    if (file == lastFile_)
        lastNumber_ = number->second;
}

void BlockCache::clear()
{
    spares_.clear();
    spareBytes_ = 0;
    lru_.clear();
    where_.clear();
    bytes_ = 0;
}

void BlockCache::keep(Key key, std::shared_ptr<const std::string> bytes, std::string* own)
{
    if (const auto it = where_.find(key); it != where_.end())
        drop(it->second);
    if (bytes->size() > capacity_)
        return;
    const std::size_t limit = capacity_ - bytes->size();
    while (bytes_ > limit && !lru_.empty()) {
        const auto last = std::prev(lru_.end());
        if (bytes_ - last->bytes->size() > limit) {
            drop(last);  // more must go after it
            continue;
        }
        // The last block to leave makes room for this one in its place: its list entry and its look-up
        // entry are used again, not freed and made anew, as a full cache does for every block it reads.
        auto found = where_.extract(last->key);
        bytes_ -= last->bytes->size();
        release(*last);
        last->key = key;
        last->bytes = std::move(bytes);
        last->own = own;
        bytes_ += last->bytes->size();
        lru_.splice(lru_.begin(), lru_, last);
        found.key() = key;
        found.mapped() = lru_.begin();
        where_.insert(std::move(found));
        return;
    }
    bytes_ += bytes->size();
    lru_.push_front(Entry{key, std::move(bytes), own});
    where_.emplace(key, lru_.begin());
}

void BlockCache::drop(Lru::iterator it)
{
    bytes_ -= it->bytes->size();
    where_.erase(it->key);
    release(*it);
    lru_.erase(it);
}

void BlockCache::evictTo(std::size_t limit)
{
    while (bytes_ > limit && !lru_.empty())
        drop(std::prev(lru_.end()));
}

} // namespace paradox
