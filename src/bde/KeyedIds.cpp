#include "KeyedIds.h"

namespace bde {
namespace {

std::size_t hashOf(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

} // namespace

std::size_t KeyedIds::slotOf(std::string_view key) const
{
    if (slots_.empty())
        return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hashOf(key) & mask;; at = (at + 1) & mask) {
        const RowId id = slots_[at];
        if (id == kEmpty)
            return slots_.size();
        if (id != kGone && keyOf_(id) == key)
            return at;
    }
}

std::optional<RowId> KeyedIds::find(std::string_view key) const
{
    const std::size_t at = slotOf(key);
    if (at >= slots_.size())
        return std::nullopt;
    return slots_[at];
}

void KeyedIds::insert(std::string_view key, RowId id)
{
    if ((size_ + gone_ + 1) * 2 > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hashOf(key) & mask;
    while (slots_[at] != kEmpty && slots_[at] != kGone)
        at = (at + 1) & mask;
    if (slots_[at] == kGone)
        --gone_;
    slots_[at] = id;
    ++size_;
}

void KeyedIds::erase(std::string_view key)
{
    const std::size_t at = slotOf(key);
    if (at >= slots_.size())
        return;
    slots_[at] = kGone;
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
    // Twice the live ids at least, in a power of two; removed ids are left behind.
    std::size_t capacity = 16;
    while (capacity < (size_ + 1) * 4)
        capacity *= 2;
    std::vector<RowId> old;
    old.swap(slots_);
    slots_.assign(capacity, kEmpty);
    gone_ = 0;
    const std::size_t mask = capacity - 1;
    for (const RowId id : old) {
        if (id == kEmpty || id == kGone)
            continue;
        std::size_t at = hashOf(keyOf_(id)) & mask;
        while (slots_[at] != kEmpty)
            at = (at + 1) & mask;
        slots_[at] = id;
    }
}

} // namespace bde
