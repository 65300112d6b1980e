#include "KeyedIds.h"

#include <cstring>

namespace bde {
std::uint32_t KeyedIds::hashOf(std::string_view key)
{
    // Eight bytes at a time, each mixed in by a multiplication and a shift: the keys are a primary key's
    // bytes, short, and every row a walk reaches is named by one.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
    std::size_t at = 0;
    for (; at + 8 <= key.size(); at += 8) {
        std::uint64_t eight = 0;
        std::memcpy(&eight, key.data() + at, 8);
        h = (h ^ eight) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, key.data() + at, key.size() - at);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t KeyedIds::slotOf(std::string_view key, std::uint32_t hash) const
{
    if (slots_.empty())
        return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.id == kEmpty)
            return slots_.size();
        // The row's key is read only when the hashes agree.
        if (slot.id != kGone && slot.hash == hash && keyOf_(slot.id) == key)
            return at;
    }
}

std::optional<RowId> KeyedIds::find(std::string_view key, std::uint32_t hash) const
{
    const std::size_t at = slotOf(key, hash);
    if (at >= slots_.size())
        return std::nullopt;
    return slots_[at].id;
}

void KeyedIds::insert(std::string_view, RowId id, std::uint32_t hash)
{
    if ((size_ + gone_ + 1) * 2 > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    while (slots_[at].id != kEmpty && slots_[at].id != kGone)
        at = (at + 1) & mask;
    if (slots_[at].id == kGone)
        --gone_;
    slots_[at] = Slot{id, hash};
    ++size_;
}

void KeyedIds::erase(std::string_view key)
{
    const std::size_t at = slotOf(key, hashOf(key));
    if (at >= slots_.size())
        return;
    slots_[at].id = kGone;
    --size_;
    ++gone_;
}

void KeyedIds::clear()
{
    slots_.clear();
    size_ = 0;
    gone_ = 0;
}

void KeyedIds::grow()
{
    // Room for twice the live ids and the one coming, in a power of two (the table doubles as it fills to
    // half); removed ids are left behind.
    std::size_t capacity = 16;
    while (capacity < (size_ + 2) * 2)
        capacity *= 2;
    rehash(capacity);
}

void KeyedIds::rehash(std::size_t capacity)
{
    // The hashes kept in the slots place the ids again without reading a key.
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(capacity, Slot{});
    gone_ = 0;
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.id == kEmpty || slot.id == kGone)
            continue;
        std::size_t at = slot.hash & mask;
        while (slots_[at].id != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

} // namespace bde
