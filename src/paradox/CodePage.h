#pragma once
// Text in a table is kept in the table's single-byte code page (header field 0x6A); the rest of the system
// speaks UTF-8. These conversions are lossless both ways for every byte of a supported code page, so a
// value read and written back keeps its bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace paradox {

bool isSupportedCodePage(int codepage);                 // 437, 850, 866, 1250, 1251, 1252
std::string toUtf8(std::string_view bytes, int codepage);
// The UTF-16 characters of the bytes 0x80..0xFF (0x00..0x7F are ASCII in every supported code page), for a
// caller that decodes text itself; std::invalid_argument for a code page not supported.
const char16_t* upperHalfChars(int codepage);
// Characters the code page lacks become '?'.
std::string fromUtf8(std::string_view utf8, int codepage);

// Byte -> byte map that folds letters to upper case within the code page (for case-insensitive keys).
const unsigned char* upperCaseTable(int codepage);
// Byte -> weight of its base letter, upper case and without accents: the primary order of the
// dictionary sort orders, where "ascii" is plain byte order.
const std::uint16_t* dictionaryWeights(int codepage);

} // namespace paradox
