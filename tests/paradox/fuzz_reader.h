#pragma once
// The reader's fuzz target. An input is a whole table family packed into one buffer:
//   u8 members (bit 0: .mb, bit 1: .px, bit 2: .xg0 and .yg0), then for the .db and each member present
//   a u32 little-endian length and that many bytes (a length past the end takes what is left).
// The target writes the files into a private temp folder and reads the table; FormatError is the only
// exception a damaged family may raise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace paradox::fuzz {

enum Member : std::uint8_t { Memo = 1, Primary = 2, Secondary = 4 };

// Returns true when the family read without error, false on a FormatError; anything else propagates.
bool readPackedFamily(const std::uint8_t* data, std::size_t size);

// Builds an input from files' bytes (empty = absent); `files` are .db, .mb, .px, .xg0, .yg0.
std::string packFamily(const std::vector<std::string>& files);

} // namespace paradox::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
