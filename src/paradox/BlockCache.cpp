#include "BlockCache.h"

#include <algorithm>
#include <bit>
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
    if (Lru::iterator* at = where_.find(key)) {
        ++hits_;
        lru_.splice(lru_.begin(), lru_, *at);
        return (*at)->bytes;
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

void BlockCache::forget(const std::string& file, std::uint32_t block)
{
    if (Lru::iterator* at = where_.find(Key{fileNumber(file), block})) {
        const Lru::iterator it = *at;
        drop(it);
    }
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
    if (Lru::iterator* at = where_.find(key))
        drop(*at);
    if (bytes->size() > capacity_)
        return;
    const std::size_t limit = capacity_ - bytes->size();
    while (bytes_ > limit && !lru_.empty()) {
        const auto last = std::prev(lru_.end());
        if (bytes_ - last->bytes->size() > limit) {
            drop(last);  // more must go after it
            continue;
        }
        // The last block to leave makes room for this one in its place: its list entry is used again, not
        // freed and made anew, as a full cache does for every block it reads.
        where_.erase(last->key);
        bytes_ -= last->bytes->size();
        release(*last);
        last->key = key;
        last->bytes = std::move(bytes);
        last->own = own;
        bytes_ += last->bytes->size();
        lru_.splice(lru_.begin(), lru_, last);
        where_.insert(key, lru_.begin());
        return;
    }
    bytes_ += bytes->size();
    lru_.push_front(Entry{key, std::move(bytes), own});
    where_.insert(key, lru_.begin());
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

// ---- the look-up by key

std::size_t BlockCache::Where::slotOf(Key key) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = home(key);
    while (slots_[i].key.file != kEmpty && !(slots_[i].key == key))
        i = (i + 1) & mask;
    return i;
}

BlockCache::Lru::iterator* BlockCache::Where::find(Key key)
{
    if (used_ == 0)
        return nullptr;
    Slot& slot = slots_[slotOf(key)];
    return slot.key.file == kEmpty ? nullptr : &slot.it;
}

void BlockCache::Where::insert(Key key, Lru::iterator it)
{
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    Slot& slot = slots_[slotOf(key)];
    slot.key = key;
    slot.it = it;
    ++used_;
}

void BlockCache::Where::erase(Key key)
{
    // The keys after it that could stand in its place move back, so that no probe stops early at the gap.
    const std::size_t mask = slots_.size() - 1;
    std::size_t gap = slotOf(key);
    slots_[gap].key.file = kEmpty;
    --used_;
    for (std::size_t i = (gap + 1) & mask; slots_[i].key.file != kEmpty; i = (i + 1) & mask) {
        const std::size_t h = home(slots_[i].key);
        // Whether h lies cyclically in (gap, i]: then the key may stay where it is.
        const bool stays = gap < i ? (h > gap && h <= i) : (h > gap || h <= i);
        if (stays)
            continue;
        slots_[gap] = slots_[i];
        slots_[i].key.file = kEmpty;
        gap = i;
    }
}

void BlockCache::Where::clear()
{
    slots_.clear();
    used_ = 0;
    shift_ = 64;
}

void BlockCache::Where::grow()
{
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = std::max<std::size_t>(16, old.size() * 2);
    slots_.assign(size, Slot{});
    shift_ = 64 - std::countr_zero(size);
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.key.file != kEmpty) {
            slots_[slotOf(slot.key)] = slot;
            ++used_;
        }
}

} // namespace paradox
