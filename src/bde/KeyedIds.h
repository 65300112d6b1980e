#pragma once
// Row ids by their rows' primary keys, for a table read by blocks (BlockTable.h): one record, one id. An
// open-addressing table of ids, at most half full, that keeps no key of its own: the key of an id is read
// from the row the id names (`keyOf`), so that naming a row costs a few bytes, not a copy of its key and a
// node of a hash map.
//
// Used from one thread.

#include "RowOrder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace bde {

class KeyedIds {
public:
    // The key of a row that has an id here; it must stay the same while the id is here.
    using KeyOf = std::function<std::string_view(RowId)>;

    explicit KeyedIds(KeyOf keyOf) : keyOf_(std::move(keyOf)) {}

    // What a key is kept under: a caller that looks a key up and then adds it works it out once.
    static std::uint32_t hashOf(std::string_view key);

    std::optional<RowId> find(std::string_view key) const { return find(key, hashOf(key)); }
    std::optional<RowId> find(std::string_view key, std::uint32_t hash) const;
    // `key` must not have an id here yet; `hash` is hashOf(key).
    void insert(std::string_view key, RowId id) { insert(key, id, hashOf(key)); }
    void insert(std::string_view key, RowId id, std::uint32_t hash);
    // Removes the id of `key`, when there is one.
    void erase(std::string_view key);
    // Removes every id for which `keep(id)` says false, in one pass that reads no key. The table keeps
    // its size, for the new ids that follow, as many as were removed.
    template <class Keep>
    void keepOnly(Keep keep)
    {
        std::size_t removed = 0;
        for (Slot& slot : slots_)
            if (slot.id != kEmpty && slot.id != kGone && !keep(slot.id)) {
                slot.id = kGone;
                ++removed;
            }
        if (removed == 0)
            return;
        size_ -= removed;
        rehash(slots_.size());  // without the removed ones in the way of look-ups
    }
    void clear();
    std::size_t size() const { return size_; }

private:
    static constexpr RowId kEmpty = 0xFFFFFFFFu;
    static constexpr RowId kGone = 0xFFFFFFFEu;  // a removed id: probing goes on past it

    struct Slot {
        RowId id = kEmpty;
        std::uint32_t hash = 0;  // of the row's key
    };

    std::size_t slotOf(std::string_view key, std::uint32_t hash) const;  // where `key` is, or slots_.size()
    void grow();
    void rehash(std::size_t capacity);  // a power of two, more than twice size_

    KeyOf keyOf_;
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    std::size_t gone_ = 0;
};

} // namespace bde
