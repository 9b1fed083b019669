#include "platform/regexp/WildcardMask.h"

namespace orbica {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// "." becomes "\.", "*" ".*" and "?" "." (in that order, so the dots that
// the stars bring are not escaped).
std::string TranslateMaskPart(std::string_view part, bool stars)
{
    std::string out;
    out.reserve(part.size() * 2);
    for (char c : part) {
        if (c == '.')
            out += "\\.";
        else if (c == '*' && stars)
            out += ".*";
        else if (c == '?')
            out += ".";
        else
            out.push_back(c);
    }
    return out;
}

} // namespace

std::vector<std::string> SplitMaskList(std::string_view list)
{
    std::vector<std::string> masks;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view piece = list.substr(start, end - start);
        while (!piece.empty() && IsBlank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && IsBlank(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty())
            masks.emplace_back(piece);
        start = end + 1;
    }
    return masks;
}

std::string BuildMaskPattern(const std::vector<std::string>& masks)
{
    // Each mask is one alternative "head{tail}$": the head is the part before
    // the first "*" (anchored with "^"), the tail, in a group, the rest. A
    // mask without "*" is all tail and anchored too, so that "readme.txt"
    // does not take "old-readme.txt"; every alternative carries its own "$",
    // so that a mask's meaning does not depend on its place in the list.
    std::string pattern;
    for (size_t i = 0; i < masks.size(); ++i) {
        const std::string& mask = masks[i];
        const size_t star = mask.find('*');
        std::string head;
        std::string_view tail = mask;
        if (star == std::string::npos) {
            head = "^";
        } else if (star > 0) {
            head = "^" + TranslateMaskPart(std::string_view(mask).substr(0, star), false);
            tail = std::string_view(mask).substr(star);
        }
        if (i > 0)
            pattern.push_back('|');
        pattern += head + "{" + TranslateMaskPart(tail, true) + "}$";
    }
    return pattern;
}

bool CompileMasks(const std::vector<std::string>& masks, RegExp& re, Error* error)
{
    if (masks.empty()) {
        re = RegExp();
        if (error)
            *error = Error(ErrorCode::InvalidArgument, "no masks");
        return false;
    }
    Error result = re.Parse(BuildMaskPattern(masks), false);
    if (error)
        *error = result;
    return result.ok();
}

} // namespace orbica
