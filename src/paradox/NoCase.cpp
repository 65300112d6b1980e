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
    return upperName(a) == upperName(b);
}

} // namespace paradox
