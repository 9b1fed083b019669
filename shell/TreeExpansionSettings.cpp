#include "shell/TreeExpansionSettings.h"

#include "catalogue/settings/CSettingsStore.h"

#include <charconv>

namespace orbica::shell {

namespace {

constexpr const char* SECTION = "LibraryTree";
constexpr const char* LIBRARY_KEY = "Library";
constexpr const char* EXPANDED_SECTION = "LibraryTree/Expanded";
constexpr const char* PATH_ITEM = "Path";
constexpr size_t MAX_BRANCHES = 4096; // a hand-edited file must not make the start crawl

// "2-3" -> {2, 3}; empty for anything else than numbers 1..65535 joined by "-".
library::CategoryPath ParsePath(const std::string& text)
{
    library::CategoryPath path;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        unsigned value = 0;
        auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || value == 0 || value > 0xFFFF)
            return {};
        path.push_back(static_cast<uint16_t>(value));
        if (next == end)
            break;
        if (*next != '-')
            return {};
        at = next + 1;
    }
    return path;
}

} // namespace

void SaveTreeExpansion(CSettingsStore& settings, const std::string& libraryPath,
                       const std::vector<library::CategoryPath>& expanded)
{
    std::vector<std::string> texts;
    for (const library::CategoryPath& path : expanded)
        texts.push_back(library::JoinCategoryPath(path, "-"));
    settings.WriteString(SECTION, LIBRARY_KEY, libraryPath.c_str());
    settings.WriteStringList(EXPANDED_SECTION, PATH_ITEM, texts);
}

std::vector<library::CategoryPath> LoadTreeExpansion(const CSettingsStore& settings, const std::string& libraryPath)
{
    std::vector<library::CategoryPath> expanded;
    if (libraryPath.empty() || settings.ReadString(SECTION, LIBRARY_KEY) != libraryPath)
        return expanded;
    std::vector<std::string> texts;
    settings.ReadStringList(EXPANDED_SECTION, PATH_ITEM, &texts);
    for (const std::string& text : texts) {
        if (expanded.size() == MAX_BRANCHES)
            break;
        if (library::CategoryPath path = ParsePath(text); !path.empty())
            expanded.push_back(std::move(path));
    }
    return expanded;
}

} // namespace orbica::shell
