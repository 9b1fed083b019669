// The find dialog's options without the dialog: the check boxes and the
// scope, their stored form (settings "serialized_param", "param_search"), and
// how a confirmed dialog fills the criteria block.
//
// Stored bits:
//   0x0001 date filter        0x0020 search archives
//   0x0002 size filter        0x0040 exact
//   0x0004 minimum on         0x0080 .. 0x0800 the five search-in boxes: names,
//   0x0008 case-sensitive            track details, picture details, audio
//   0x0010 maximum on                tags, document properties (in that order)
//   0x1000 scope: the selected category
// A stored 0 (or none) means first use: archives and the five search-in
// boxes on, everything else off, the whole library.
#pragma once

#include "reports/search/SearchCriteria.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica {
class CSettingsStore;
}

inline constexpr const char* FIND_OPTIONS_SECTION = "serialized_param";
inline constexpr const char* FIND_OPTIONS_KEY = "param_search";
inline constexpr const char* FIND_HISTORY_SECTION = "SearchCombo";
inline constexpr const char* FIND_HISTORY_PREFIX = "SearchHistoryCombo";
inline constexpr size_t FIND_HISTORY_SIZE = 10;

struct FindOptions {
    bool dateFilter = false;
    bool sizeFilter = false;
    bool minimumOn = false;
    bool maximumOn = false;
    bool caseSensitive = false;
    bool exact = false;
    bool searchArchives = true;
    bool searchIn[5] = {true, true, true, true, true}; // names, tracks, pictures, audio tags, properties
    int scope = 0;                                     // 0 whole library, 1 the selected category

    // 0 gives the defaults above (first use).
    static FindOptions FromBits(int bits);
    int ToBits() const;

    // The size filter off clears both limits' boxes.
    void Normalise();
    uint16_t SearchInBits() const;
};

FindOptions LoadFindOptions(const orbica::CSettingsStore& settings);
void SaveFindOptions(orbica::CSettingsStore& settings, const FindOptions& options);

// The search history, most recent first, at most FIND_HISTORY_SIZE texts.
std::vector<std::string> LoadFindHistory(const orbica::CSettingsStore& settings);
void SaveFindHistory(orbica::CSettingsStore& settings, const std::vector<std::string>& history);
// history with text put first (an older equal text removed), cut to size.
std::vector<std::string> AddToFindHistory(std::vector<std::string> history, const std::string& text);

// What the confirmed dialog gives the criteria: the text (FormCriteriaText),
// the flags, the dates as whole local days (from 00:00:00 of the first to
// 23:59:59 of the last) when the date filter is on, the limits when the size
// filter is on (a limit whose box is off is 0), the scope (selectedPath when
// the scope is 1, else empty) and the search-in bits.
void ApplyFindOptions(const FindOptions& options, const std::string& typedText, int64_t dateFrom, int64_t dateTo,
                      uint64_t minimumKb, uint64_t maximumKb, const std::vector<uint16_t>& selectedPath,
                      SearchCriteria* criteria);
