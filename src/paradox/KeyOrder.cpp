#include "KeyOrder.h"

#include "CodePage.h"
#include "Encoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace paradox {
namespace {

// Eight bytes below 0x80, each lower-case ASCII letter made upper-case: a byte is a letter when adding
// 0x80 - 'a' sets its top bit and adding 0x80 - 'z' - 1 does not (no byte carries into the next).
std::uint64_t foldedAscii(std::uint64_t eight)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    const std::uint64_t fromA = eight + ones * (0x80 - 'a');
    const std::uint64_t pastZ = eight + ones * (0x80 - 'z' - 1);
    const std::uint64_t letters = fromA & ~pastZ & (ones * 0x80);
    return eight - (letters >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

} // namespace

std::uint64_t sortKeyHead(const char* key, std::size_t width)
{
    std::uint64_t head = 0;
    if (width >= 8 && std::endian::native == std::endian::little) {
        std::memcpy(&head, key, 8);
        return __builtin_bswap64(head);
    }
    for (std::size_t b = 0; b < 8; ++b)
        head = head << 8 | (b < width ? static_cast<unsigned char>(key[b]) : 0u);
    return head;
}

namespace {

struct HeadItem {
    std::uint64_t head;  // the key's first eight bytes, the first the most significant
    std::uint32_t index;
};

// By the heads, a byte at a time from the least significant (a radix sort: stable, so equal heads keep
// the keys' own order); a byte that is the same in every head takes no pass.
void sortByHeads(std::vector<HeadItem>& items)
{
    const std::size_t count = items.size();
    std::vector<std::array<std::size_t, 256>> counts(8, std::array<std::size_t, 256>{});
    for (const HeadItem& item : items)
        for (std::size_t b = 0; b < 8; ++b)
            ++counts[b][(item.head >> (8 * b)) & 0xFF];
    std::vector<HeadItem> spare(count);
    for (std::size_t b = 0; b < 8; ++b) {
        std::array<std::size_t, 256>& c = counts[b];
        if (count == 0 || c[(items[0].head >> (8 * b)) & 0xFF] == count)
            continue;
        std::size_t at = 0;
        for (std::size_t& n : c)
            at += std::exchange(n, at);
        for (const HeadItem& item : items)
            spare[c[(item.head >> (8 * b)) & 0xFF]++] = item;
        items.swap(spare);
    }
}

// Each run of equal heads put in order by `sortRun` (a run's items, more than one).
template <typename SortRun>
std::vector<std::uint32_t> orderAfterTies(std::vector<HeadItem>& items, const SortRun& sortRun)
{
    for (auto run = items.begin(); run != items.end();) {
        const auto end = std::find_if(run, items.end(), [&](const HeadItem& i) { return i.head != run->head; });
        if (end - run > 1)
            sortRun(run, end);
        run = end;
    }
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        order[i] = items[i].index;
    return order;
}

} // namespace

std::vector<std::uint32_t> orderOfSortKeys(std::string_view keys, std::size_t width, std::size_t count)
{
    std::vector<HeadItem> items(count);
    const std::size_t headBytes = std::min<std::size_t>(width, 8);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = {sortKeyHead(keys.data() + i * width, width), static_cast<std::uint32_t>(i)};
    sortByHeads(items);
    // Equal heads: the rest of the key decides, then the key's place.
    return orderAfterTies(items, [&](auto run, auto end) {
        if (width > headBytes)
            std::sort(run, end, [&](const HeadItem& a, const HeadItem& b) {
                if (const int c = std::memcmp(keys.data() + a.index * width + headBytes,
                                              keys.data() + b.index * width + headBytes, width - headBytes))
                    return c < 0;
                return a.index < b.index;
            });
    });
}

std::vector<std::uint32_t> orderOfKeysWritten(std::size_t width, std::size_t count,
                                              const std::function<void(std::size_t, char*, std::size_t)>& keyAt)
{
    std::string key(width, '\0');
    const auto headAt = [&](std::size_t i) {
        keyAt(i, key.data(), std::min<std::size_t>(8, width));
        return sortKeyHead(key.data(), width);
    };
    return orderOfKeysWritten(width, count, headAt, keyAt);
}

std::vector<std::uint32_t> orderOfKeysWritten(std::size_t width, std::size_t count,
                                              const std::function<std::uint64_t(std::size_t)>& headAt,
                                              const std::function<void(std::size_t, char*, std::size_t)>& keyAt)
{
    std::vector<HeadItem> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = {headAt(i), static_cast<std::uint32_t>(i)};
    sortByHeads(items);
    // Equal heads: the keys of the run are written again, whole, and decide; then the key's place.
    std::string runKeys;
    std::vector<std::uint32_t> places;
    return orderAfterTies(items, [&](auto run, auto end) {
        if (width <= 8)
            return;
        const auto n = static_cast<std::size_t>(end - run);
        runKeys.resize(n * width);
        places.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            keyAt(run[static_cast<std::ptrdiff_t>(k)].index, runKeys.data() + k * width, width);
            places[k] = static_cast<std::uint32_t>(k);
        }
        std::sort(places.begin(), places.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (const int c = std::memcmp(runKeys.data() + a * width, runKeys.data() + b * width, width))
                return c < 0;
            return run[a].index < run[b].index;
        });
        std::vector<HeadItem> sorted(n);
        for (std::size_t k = 0; k < n; ++k)
            sorted[k] = run[places[k]];
        std::copy(sorted.begin(), sorted.end(), run);
    });
}

OrderKeyWriter::OrderKeyWriter(const TableSchema& schema, const KeyOrder& order)
{
    const std::vector<int> offsets = schema.fieldOffsets();
    const bool byteOrder = isByteOrderSortOrder(schema.sortOrder);
    const auto addField = [&](int field, bool caseInsensitive, bool invert) {
        if (field < 0 || field >= static_cast<int>(schema.fields.size()))
            throw std::out_of_range("field position " + std::to_string(field) + " is outside the table");
        const FieldDef& f = schema.fields[static_cast<std::size_t>(field)];
        if (isBlobType(f.type))
            throw std::invalid_argument("field '" + f.name + "' keeps its value outside the record");
        const int at = offsets[static_cast<std::size_t>(field)];
        if (f.type == FieldType::Alpha) {
            if (!byteOrder) {
                weights_ = dictionaryWeights(schema.codepage);
                add({Step::Kind::Weigh, at, f.size, invert});
            }
            if (caseInsensitive) {
                upper_ = upperCaseTable(schema.codepage);
                asciiFold_ = true;
                for (int c = 0; c < 0x80; ++c)
                    asciiFold_ = asciiFold_ && upper_[c] == (c >= 'a' && c <= 'z' ? c - 0x20 : c);
            }
            add({caseInsensitive ? Step::Kind::Fold : Step::Kind::Copy, at, f.size, invert});
        } else {
            add({f.type == FieldType::Bcd ? Step::Kind::Bcd : Step::Kind::Copy, at, f.storageSize(), invert});
        }
    };
    for (int field : order.fields)
        addField(field, order.caseInsensitive, order.descending);
    for (int field : order.tieFields)
        addField(field, false, false);
}

void OrderKeyWriter::add(Step step)
{
    switch (step.kind) {
    case Step::Kind::Copy:
    case Step::Kind::Fold: width_ += static_cast<std::size_t>(step.size); break;
    case Step::Kind::Weigh: width_ += 2 * static_cast<std::size_t>(step.size); break;
    case Step::Kind::Bcd: width_ += static_cast<std::size_t>(step.size) + 1; break;
    }
    // Bytes copied one after the other as they lie in the record are one copy.
    if (!steps_.empty()) {
        Step& last = steps_.back();
        if (step.kind == Step::Kind::Copy && last.kind == Step::Kind::Copy && last.invert == step.invert &&
            last.offset + last.size == step.offset) {
            last.size += step.size;
            return;
        }
    }
    steps_.push_back(step);
}

void OrderKeyWriter::write(char* out, const char* record, std::size_t atLeast) const
{
    const char* const begin = out;
    for (const Step& step : steps_) {
        const auto written = static_cast<std::size_t>(out - begin);
        if (written >= atLeast)
            return;
        const std::size_t wanted = atLeast - written;  // of this step's bytes and the ones after
        const auto* p = reinterpret_cast<const unsigned char*>(record) + step.offset;
        // Only as many of the field's bytes as the key still wants: each writes one, or two where weighed.
        std::size_t n = static_cast<std::size_t>(step.size);
        if (step.kind == Step::Kind::Copy || step.kind == Step::Kind::Fold)
            n = std::min(n, wanted);
        else if (step.kind == Step::Kind::Weigh)
            n = std::min(n, wanted / 2 + wanted % 2);
        char* const start = out;
        switch (step.kind) {
        case Step::Kind::Copy:
            std::memcpy(out, p, n);
            out += n;
            break;
        case Step::Kind::Fold: {
            std::size_t i = 0;
            // Eight letters at a time while they are ASCII, which the table folds as plain ASCII does.
            for (; asciiFold_ && i + 8 <= n; i += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, p + i, 8);
                if (eight & 0x8080808080808080ull)
                    break;
                eight = foldedAscii(eight);
                std::memcpy(out + i, &eight, 8);
            }
            for (; i < n; ++i)
                out[i] = static_cast<char>(upper_[p[i]]);
            out += n;
            break;
        }
        case Step::Kind::Weigh:
            for (std::size_t i = 0; i < n; ++i) {
                *out++ = static_cast<char>(weights_[p[i]] >> 8);
                *out++ = static_cast<char>(weights_[p[i]] & 0xFF);
            }
            break;
        case Step::Kind::Bcd:
            // NULL first, and every NULL alike whatever its bytes.
            if (encoding::isBcdNull(reinterpret_cast<const char*>(p))) {
                std::memset(out, 0, n + 1);
            } else {
                out[0] = '\1';
                std::memcpy(out + 1, p, n);
            }
            out += n + 1;
            break;
        }
        if (step.invert)
            for (char* b = start; b != out; ++b)
                *b = static_cast<char>(~static_cast<unsigned char>(*b));
    }
}

std::uint64_t OrderKeyWriter::head(const char* record, char* scratch) const
{
    // A key's first field of eight bytes or more, copied or folded as plain ASCII: its first eight bytes
    // are the head, read as one number.
    if (width_ >= 8 && !steps_.empty() && std::endian::native == std::endian::little) {
        const Step& first = steps_.front();
        const bool folds = first.kind == Step::Kind::Fold;
        if (first.size >= 8 && (first.kind == Step::Kind::Copy || (folds && asciiFold_))) {
            std::uint64_t eight;
            std::memcpy(&eight, record + first.offset, 8);
            if (!folds || !(eight & 0x8080808080808080ull)) {
                if (folds)
                    eight = foldedAscii(eight);
                if (first.invert)
                    eight = ~eight;
                return __builtin_bswap64(eight);
            }
        }
    }
    write(scratch, record, std::min<std::size_t>(8, width_));
    return sortKeyHead(scratch, width_);
}

void sortRowIds(const TableSchema& schema, const KeyOrder& order, const std::function<const Row&(std::uint32_t)>& rowAt,
                std::vector<std::uint32_t>& ids)
{
    std::size_t recordBytes = 0;
    for (int f : order.fields) {
        const FieldDef& def = schema.fields.at(static_cast<std::size_t>(f));
        if (isBlobType(def.type))
            throw std::invalid_argument("rows cannot be sorted on the blob field '" + def.name + "'");
    }
    for (const FieldDef& def : schema.fields)
        recordBytes += static_cast<std::size_t>(def.storageSize());

    // The keys laid out in the order of the ids, so that equal keys, which keep the order they come in,
    // keep the order of their ids.
    std::vector<std::uint32_t> byId(ids);
    std::sort(byId.begin(), byId.end());
    const OrderKeyWriter writer(schema, order);
    const std::size_t width = writer.width();
    std::string keys(width * byId.size(), '\0');
    for (std::size_t i = 0; i < byId.size(); ++i) {
        const Row& row = rowAt(byId[i]);
        if (row.record.size() < recordBytes)
            throw std::invalid_argument("row " + std::to_string(byId[i]) + " is too short for its table");
        writer.write(keys.data() + i * width, row.record.data());
    }
    const std::vector<std::uint32_t> positions = orderOfSortKeys(keys, width, byId.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        ids[i] = byId[positions[i]];
}

} // namespace paradox
