// Blanks, tabs and a carriage return cut from both ends of a line of a
// line-based protocol or format.
#pragma once

#include <string_view>

namespace orbica {

constexpr std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace orbica
