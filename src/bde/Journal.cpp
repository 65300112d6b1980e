#include "Journal.h"

#include <sstream>
#include <stdexcept>

namespace bde {
namespace {

const std::string kFirstLine = "pylune table switch 1";
const std::string kNew = "new ";
const std::string kStale = "stale ";
const std::string kEnd = "end";

void checkName(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\n") != std::string::npos)
        throw std::invalid_argument("a family file name cannot be journalled: \"" + name + "\"");
}

} // namespace

std::string Journal::text() const
{
    std::string out = kFirstLine + "\n";
    for (const auto& name : newFiles) {
        checkName(name);
        out += kNew + name + "\n";
    }
    for (const auto& name : staleFiles) {
        checkName(name);
        out += kStale + name + "\n";
    }
    return out + kEnd + "\n";
}

std::optional<Journal> Journal::parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine)
        return std::nullopt;
    Journal journal;
    while (std::getline(in, line)) {
        if (line == kEnd)
            return in.peek() == std::char_traits<char>::eof() ? std::optional<Journal>(journal) : std::nullopt;
        if (line.starts_with(kNew) && line.size() > kNew.size())
            journal.newFiles.push_back(line.substr(kNew.size()));
        else if (line.starts_with(kStale) && line.size() > kStale.size())
            journal.staleFiles.push_back(line.substr(kStale.size()));
        else
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace bde
