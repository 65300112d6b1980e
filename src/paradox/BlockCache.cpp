#include "BlockCache.h"

#include <iterator>
#include <vector>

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
    const auto [it, added] = numbers_.try_emplace(file, static_cast<std::uint32_t>(numbers_.size()));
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
    auto bytes = std::make_shared<const std::string>(load());
    keep(std::move(key), bytes);
    return bytes;
}

void BlockCache::put(const std::string& file, std::uint32_t block, std::string bytes)
{
    keep(Key{fileNumber(file), block}, std::make_shared<const std::string>(std::move(bytes)));
}

void BlockCache::forget(const std::string& file)
{
    // Only the file's own blocks are visited: a table opened among many cached ones pays for its own.
    const auto number = numbers_.find(file);
    if (number == numbers_.end())
        return;
    const auto of = byFile_.find(number->second);
    if (of == byFile_.end())
        return;
    const std::vector<std::uint32_t> blocks(of->second.begin(), of->second.end());
    for (const std::uint32_t block : blocks)
        if (const auto it = where_.find(Key{number->second, block}); it != where_.end())
            drop(it->second);
}

void BlockCache::clear()
{
    lru_.clear();
    where_.clear();
    byFile_.clear();
    bytes_ = 0;
}

void BlockCache::keep(Key key, std::shared_ptr<const std::string> bytes)
{
    if (const auto it = where_.find(key); it != where_.end())
        drop(it->second);
    if (bytes->size() > capacity_)
        return;
    evictTo(capacity_ - bytes->size());
    bytes_ += bytes->size();
    lru_.push_front(Entry{key, std::move(bytes)});
    byFile_[key.file].insert(key.block);
    where_.emplace(std::move(key), lru_.begin());
}

void BlockCache::drop(Lru::iterator it)
{
    bytes_ -= it->bytes->size();
    if (const auto of = byFile_.find(it->key.file); of != byFile_.end()) {
        of->second.erase(it->key.block);
        if (of->second.empty())
            byFile_.erase(of);
    }
    where_.erase(it->key);
    lru_.erase(it);
}

void BlockCache::evictTo(std::size_t limit)
{
    while (bytes_ > limit && !lru_.empty())
        drop(std::prev(lru_.end()));
}

} // namespace paradox
