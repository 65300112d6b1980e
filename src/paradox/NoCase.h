#pragma once
// Table, field, index and file names compare without case. Names are UTF-8; letters of ASCII and of the
// Latin-1 range fold to upper case, which covers the names the code pages of these tables can hold.

#include <string>
#include <string_view>

namespace paradox {

std::string upperName(std::string_view utf8);
bool sameName(std::string_view a, std::string_view b);

} // namespace paradox
