// Small checks of RTF text for the tests: group balance that honours
// control symbols, and the picture groups a document holds.
#pragma once

#include <string>
#include <vector>

namespace docforge_test {

// The depth after the whole text, or -1 when a "}" closes below zero or the
// outermost group ends before the text does.
inline int GroupBalance(const std::string& rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth < 0)
                return -1;
            if (depth == 0 && rtf.find_first_not_of(" \r\n", i + 1) != std::string::npos)
                return -1; // the document ended early
        }
    }
    return depth;
}

// The header words of each "{\pict" group, up to its first blank.
inline std::vector<std::string> PictureHeaders(const std::string& rtf)
{
    std::vector<std::string> out;
    for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1))
        out.push_back(rtf.substr(at, rtf.find(' ', at) - at));
    return out;
}

} // namespace docforge_test
