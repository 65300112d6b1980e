#include "NoCase.h"

namespace paradox {
namespace {

void append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string upperName(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            out += static_cast<char>(c - 'a' + 'A');
        } else if ((c == 0xC3) && i + 1 < s.size()) {
            // U+00C0..U+00FF: the lower-case letters sit 0x20 above their capitals, except ÷ and ÿ.
            const auto next = static_cast<unsigned char>(s[i + 1]);
            const char32_t cp = 0xC0 + (next & 0x3F);
            if ((next & 0xC0) != 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            ++i;
            append(out, cp == 0xFF ? 0x178 : (cp >= 0xE0 && cp != 0xF7) ? cp - 0x20 : cp);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b)
{
    // Names are nearly always ASCII and are compared on every field look-up by name: compare those in place,
    // and fold only names with other letters.
    bool ascii = true;
    if (a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            if ((x | y) & 0x80) {
                ascii = false;
                break;
            }
            const auto fx = (x >= 'a' && x <= 'z') ? x - 'a' + 'A' : x;
            const auto fy = (y >= 'a' && y <= 'z') ? y - 'a' + 'A' : y;
            if (fx != fy)
                return false;
        }
        if (ascii)
            return true;
    } else {
        for (char c : a)
            ascii = ascii && !(static_cast<unsigned char>(c) & 0x80);
        for (char c : b)
            ascii = ascii && !(static_cast<unsigned char>(c) & 0x80);
        if (ascii)
            return false;  // ASCII names of different lengths never fold to one
    }
    return upperName(a) == upperName(b);
}

} // namespace paradox
