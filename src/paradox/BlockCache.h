#pragma once
// A bounded cache of file blocks, one per process (process()), shared by every reader of every table, so
// that the memory a job holds depends on the cache's size and not on the tables' sizes. A block is known
// by its file (a key the caller chooses, such as the file's path) and its number; the cache holds the
// block's bytes as the file would give them after decryption. When the cached bytes exceed the capacity,
// the blocks used longest ago go first. A caller that writes a block puts its new bytes; a caller that
// learns that another process changed a file forgets the file's blocks.
//
// Invariant: bytes() <= capacity() after every call. Used from one thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace paradox {

// Called before a block is read from its file: what it returns is held while the read runs (a lock on the
// file, say), and it may raise to refuse the read (the file changed under the reader).
using DiskReadGuard = std::function<std::shared_ptr<void>()>;

class BlockCache {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t{16} << 20;

    explicit BlockCache(std::size_t capacityBytes = kDefaultCapacity) : capacity_(capacityBytes) {}
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;

    static BlockCache& process();

    std::size_t capacity() const { return capacity_; }
    void setCapacity(std::size_t bytes);  // evicts down to the new size at once
    std::size_t bytes() const { return bytes_; }
    std::uint64_t hits() const { return hits_; }
    std::uint64_t misses() const { return misses_; }

    // The block, from the cache or else from `load` (whose bytes are then kept, unless one block alone
    // exceeds the capacity). What `load` raises passes through and nothing is kept.
    std::shared_ptr<const std::string> get(const std::string& file, std::uint32_t block,
                                           const std::function<std::string()>& load);
    // Replaces (or adds) the cached bytes of a block just written; the second form keeps the caller's
    // bytes themselves, not a copy.
    void put(const std::string& file, std::uint32_t block, std::string bytes);
    void put(const std::string& file, std::uint32_t block, std::shared_ptr<const std::string> bytes);
    // A buffer of `size` bytes, its contents undefined, for a block about to be read: where it can, the
    // buffer of a block that left the cache while nobody else held it, so that a full cache that reads
    // block after block does not allocate and free a block's bytes each time.
    std::string spareBuffer(std::size_t size);
    void forget(const std::string& file);
    // The one block leaves at once, its room and buffer free for the next read: a block a handle changed
    // is read from the handle's own copy until its commit puts the new bytes here.
    void forget(const std::string& file, std::uint32_t block);
    void clear();

private:
    // A file is known inside by a number given to its name, so that a look-up neither copies nor hashes
    // the name again. Forgetting a file gives its name a new number: its blocks cached so far can no longer
    // be found, and leave as the blocks used longest ago do, so that forgetting costs nothing however
    // many of them there are.
    struct Key {
        std::uint32_t file;
        std::uint32_t block;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::shared_ptr<const std::string> bytes;
        std::string* own = nullptr;  // the same bytes when the cache made them: their buffer may serve again
    };
    using Lru = std::list<Entry>;  // most recently used first
    // Where each cached block is in the list, by key: open addressing in one array, a power of two long
    // and at most half full, so that a look-up is a multiplication and a probe or two. Every block read
    // is looked up, and a full cache takes one key out and puts one in for it.
    class Where {
    public:
        Lru::iterator* find(Key key);
        void insert(Key key, Lru::iterator it);  // a key not there
        void erase(Key key);                     // a key there
        void clear();

    private:
        static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};  // a file number never given
        struct Slot {
            Key key{kEmpty, 0};
            Lru::iterator it;
        };
        std::size_t home(Key key) const
        {
            return static_cast<std::size_t>(((std::uint64_t{key.file} << 32 | key.block) * 0x9E3779B97F4A7C15ull) >> shift_);
        }
        std::size_t slotOf(Key key) const;  // its slot, or the empty one where it would go
        void grow();

        std::vector<Slot> slots_;
        std::size_t used_ = 0;
        int shift_ = 64;
    };

    std::uint32_t fileNumber(const std::string& file);
    void keep(Key key, std::shared_ptr<const std::string> bytes, std::string* own);
    void drop(Lru::iterator it);
    // Lets go of an entry's bytes, keeping their buffer among the spares when nobody else holds them.
    void release(Entry& entry);
    void evictTo(std::size_t limit);

    std::size_t capacity_;
    std::size_t bytes_ = 0;
    std::uint64_t hits_ = 0, misses_ = 0;
    Lru lru_;
    Where where_;
    std::unordered_map<std::string, std::uint32_t> numbers_;  // by file name
    std::uint32_t nextNumber_ = 0;
    // A read ahead takes a buffer for each of its blocks before the blocks it pushes out give theirs back:
    // room for a few reads' worth.
    static constexpr std::size_t kSpareBytes = std::size_t{256} << 10;
    std::deque<std::string> spares_;  // the latest given back last
    std::size_t spareBytes_ = 0;  // their capacities, at most kSpareBytes
    std::string lastFile_;  // the name asked for last, and its number: most look-ups ask for it again
    std::uint32_t lastNumber_ = 0;
};

} // namespace paradox
