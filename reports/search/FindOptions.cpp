#include "reports/search/FindOptions.h"

#include "catalogue/settings/CSettingsStore.h"

#include <algorithm>

namespace {

constexpr int BIT_DATE_FILTER = 0x0001;
constexpr int BIT_SIZE_FILTER = 0x0002;
constexpr int BIT_MINIMUM_ON = 0x0004;
constexpr int BIT_CASE_SENSITIVE = 0x0008;
constexpr int BIT_MAXIMUM_ON = 0x0010;
constexpr int BIT_ARCHIVES = 0x0020;
constexpr int BIT_EXACT = 0x0040;
constexpr int BIT_FIRST_SEARCH_IN = 0x0080; // then 0x0100 .. 0x0800
constexpr int BIT_SCOPE = 0x1000;

} // namespace

FindOptions FindOptions::FromBits(int bits)
{
    FindOptions options;
    if (bits == 0)
        return options;
    options.dateFilter = bits & BIT_DATE_FILTER;
    options.sizeFilter = bits & BIT_SIZE_FILTER;
    options.minimumOn = bits & BIT_MINIMUM_ON;
    options.caseSensitive = bits & BIT_CASE_SENSITIVE;
    options.maximumOn = bits & BIT_MAXIMUM_ON;
    options.searchArchives = bits & BIT_ARCHIVES;
    options.exact = bits & BIT_EXACT;
    for (int i = 0; i < 5; ++i)
        options.searchIn[i] = bits & (BIT_FIRST_SEARCH_IN << i);
    options.scope = (bits & BIT_SCOPE) ? 1 : 0;
    return options;
}

int FindOptions::ToBits() const
{
    int bits = 0;
    bits |= dateFilter ? BIT_DATE_FILTER : 0;
    bits |= sizeFilter ? BIT_SIZE_FILTER : 0;
    bits |= minimumOn ? BIT_MINIMUM_ON : 0;
    bits |= caseSensitive ? BIT_CASE_SENSITIVE : 0;
    bits |= maximumOn ? BIT_MAXIMUM_ON : 0;
    bits |= searchArchives ? BIT_ARCHIVES : 0;
    bits |= exact ? BIT_EXACT : 0;
    for (int i = 0; i < 5; ++i)
        bits |= searchIn[i] ? (BIT_FIRST_SEARCH_IN << i) : 0;
    bits |= scope == 1 ? BIT_SCOPE : 0;
    return bits;
}

void FindOptions::Normalise()
{
    if (!sizeFilter) {
        minimumOn = false;
        maximumOn = false;
    }
}

uint16_t FindOptions::SearchInBits() const
{
    uint16_t bits = 0;
    for (int i = 0; i < 5; ++i)
        if (searchIn[i])
            bits |= static_cast<uint16_t>(1 << i);
    return bits;
}

FindOptions LoadFindOptions(const orbica::CSettingsStore& settings)
{
    return FindOptions::FromBits(settings.ReadInt(FIND_OPTIONS_SECTION, FIND_OPTIONS_KEY, 0));
}

void SaveFindOptions(orbica::CSettingsStore& settings, const FindOptions& options)
{
    settings.WriteInt(FIND_OPTIONS_SECTION, FIND_OPTIONS_KEY, options.ToBits());
}

std::vector<std::string> LoadFindHistory(const orbica::CSettingsStore& settings)
{
    std::vector<std::string> history;
    for (size_t i = 0; i < FIND_HISTORY_SIZE; ++i) {
        const std::string key = FIND_HISTORY_PREFIX + std::to_string(i);
        std::string text = settings.ReadString(FIND_HISTORY_SECTION, key.c_str());
        if (text.empty())
            break;
        history.push_back(std::move(text));
    }
    return history;
}

void SaveFindHistory(orbica::CSettingsStore& settings, const std::vector<std::string>& history)
{
    for (size_t i = 0; i < FIND_HISTORY_SIZE; ++i) {
        const std::string key = FIND_HISTORY_PREFIX + std::to_string(i);
        settings.WriteString(FIND_HISTORY_SECTION, key.c_str(), i < history.size() ? history[i].c_str() : "");
    }
}

std::vector<std::string> AddToFindHistory(std::vector<std::string> history, const std::string& text)
{
    if (text.empty())
        return history;
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    if (history.size() > FIND_HISTORY_SIZE)
        history.resize(FIND_HISTORY_SIZE);
    return history;
}

void ApplyFindOptions(const FindOptions& options, const std::string& typedText, int64_t dateFrom, int64_t dateTo,
                      uint64_t minimumKb, uint64_t maximumKb, const std::vector<uint16_t>& selectedPath,
                      SearchCriteria* criteria)
{
    criteria->text = FormCriteriaText(typedText, options.exact);
    criteria->caseSensitive = options.caseSensitive;
    criteria->exact = options.exact;
    criteria->searchArchives = options.searchArchives;
    criteria->dateFilter = options.dateFilter;
    criteria->sizeFilter = options.sizeFilter;
    if (options.dateFilter) {
        criteria->dateFrom = StartOfLocalDay(dateFrom);
        criteria->dateTo = EndOfLocalDay(dateTo);
    }
    if (options.sizeFilter) {
        criteria->minimumKb = options.minimumOn ? minimumKb : 0;
        criteria->maximumKb = options.maximumOn ? maximumKb : 0;
    }
    criteria->scope.clear();
    if (options.scope == 1)
        criteria->scope = selectedPath;
    criteria->searchIn = options.SearchInBits();
}
