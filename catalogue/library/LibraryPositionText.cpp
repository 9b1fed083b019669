#include "catalogue/library/LibraryPositionText.h"

#include <charconv>

namespace orbica::library {

namespace {

bool ParseNumber(std::string_view text, uint16_t* out)
{
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535)
        return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool ParseCategoryPosition(std::string_view text, CategoryPath* path)
{
    path->clear();
    if (!text.empty() && text.front() == '/')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '/')
        text.remove_suffix(1);
    if (text.empty())
        return true;
    while (true) {
        size_t slash = text.find('/');
        uint16_t number = 0;
        if (!ParseNumber(text.substr(0, slash), &number))
            return false;
        path->push_back(number);
        if (slash == std::string_view::npos)
            return true;
        text.remove_prefix(slash + 1);
    }
}

bool ParseEntryPosition(std::string_view text, CategoryPath* path, uint16_t* n)
{
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    return ParseCategoryPosition(text.substr(0, colon), path) && ParseNumber(text.substr(colon + 1), n);
}

std::string FormatCategoryPosition(const CategoryPath& path) { return JoinCategoryPath(path, "/"); }

std::string FormatEntryPosition(const CategoryPath& path, uint16_t n)
{
    return FormatCategoryPosition(path) + ":" + std::to_string(n);
}

} // namespace orbica::library
