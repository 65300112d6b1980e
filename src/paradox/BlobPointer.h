#pragma once
// The pointer a blob field (M, B, F, O, G) keeps in its record, after the leader that holds the value's
// first bytes: `u32 place, u32 length, u16 modification number`, little-endian. `place` is the .mb offset
// of the value's block with the entry index in its low byte (BlobLayout.h); 0 means the whole value lives in
// the leader (or, for a length of 0, that the field is empty). This is the one place that lays it out.

#include "Encoding.h"
#include "Schema.h"

#include <cstdint>

namespace paradox {

struct BlobPointer {
    static constexpr int kSize = kBlobPointerSize;

    std::uint32_t place = 0;
    std::uint32_t length = 0;
    std::uint16_t modification = 0;

    // `p` points at the pointer, i.e. `leader` bytes into the field.
    static BlobPointer read(const char* p)
    {
        return {encoding::le32(p), encoding::le32(p + 4), encoding::le16(p + 8)};
    }
    void write(char* p) const
    {
        encoding::putLe32(p, place);
        encoding::putLe32(p + 4, length);
        encoding::putLe16(p + 8, modification);
    }
    bool inLeader() const { return place == 0; }
};

} // namespace paradox
