#pragma once
// The byte encodings of field values inside a record. Every encoding is chosen by the format so that
// comparing the bytes of two values orders them as numbers, and all-zero bytes mean NULL.

#include <cstdint>
#include <string>
#include <string_view>

namespace paradox::encoding {

// Big-endian two's complement with the top bit flipped (S, I, +, D, T). `size` is 2 or 4.
void putInteger(char* dst, int size, std::int64_t value);
// Inline: a walk reads a number or two of every record it passes.
inline std::int64_t getInteger(const char* src, int size)
{
    std::uint64_t bits = static_cast<unsigned char>(src[0]) ^ 0x80u;
    for (int i = 1; i < size; ++i)
        bits = (bits << 8) | static_cast<unsigned char>(src[i]);
    // Sign-extend from size * 8 bits.
    const int shift = 64 - 8 * size;
    return static_cast<std::int64_t>(bits << shift) >> shift;
}

// Big-endian IEEE double; positive numbers get the sign bit set, negative ones are complemented (N, $, @).
void putDouble(char* dst, double value);
double getDouble(const char* src);

// 17-byte BCD: byte 0 is 0x80 (positive) | 0x40 (not NULL) | decimals, then 32 digit nibbles of which
// the last `decimals` are the fraction; a negative number has its nibbles complemented.
constexpr int kBcdSize = 17;
constexpr int kBcdDigits = 32;
// `decimalText` like "-12.5"; throws std::invalid_argument when it is not a number or does not fit.
void putBcd(char* dst, int decimals, std::string_view decimalText);
void putBcdNull(char* dst, int decimals);
bool isBcdNull(const char* src);
std::string getBcdText(const char* src);  // e.g. "-12.500000"

bool allZero(const char* src, int size);

// Little-endian control fields of headers, blocks and blob pointers.
inline std::uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(u[0] | (u[1] << 8));
}
inline std::uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<std::uint32_t>(u[3]) << 24);
}
inline void putLe16(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void putLe32(char* p, std::uint32_t v)
{
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

} // namespace paradox::encoding
