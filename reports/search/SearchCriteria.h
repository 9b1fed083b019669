// What one search looks for: the block the find dialog fills and the engine
// reads. One block lives for the whole run of the program, so the values of
// one search are where the next one starts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Search-in bits: which kinds of file information are matched besides the
// names of files and folders (always matched).
inline constexpr uint16_t SEARCH_IN_NAMES = 0x01;        // user-given names ("e3")
inline constexpr uint16_t SEARCH_IN_TRACKS = 0x02;       // audio-CD track details and the title tag
inline constexpr uint16_t SEARCH_IN_PICTURES = 0x04;     // picture comment, camera maker and model
inline constexpr uint16_t SEARCH_IN_AUDIO_TAGS = 0x08;   // artist, album, genre, year, lyrics
inline constexpr uint16_t SEARCH_IN_PROPERTIES = 0x10;   // version information and document properties
inline constexpr uint16_t SEARCH_IN_ALL = 0x1F;

struct SearchCriteria {
    std::string text;                  // the pattern (see MatchText)
    bool caseSensitive = false;        // false: letters compare without regard to case
    bool exact = false;                // true: the whole text must equal the pattern
    bool searchArchives = true;        // also match the entries' archive listings
    bool dateFilter = false;           // restrict files and folders to [dateFrom, dateTo]
    bool sizeFilter = false;           // restrict files to the size limits
    int64_t dateFrom = std::time(nullptr); // seconds since 1970 UTC, inclusive
    int64_t dateTo = std::time(nullptr);   // seconds since 1970 UTC, inclusive
    uint64_t minimumKb = 0;            // kilobytes of 1024 bytes; 0: no lower limit
    uint64_t maximumKb = 0;            // kilobytes; 0: no upper limit
    std::vector<uint16_t> scope;       // category path below which to search; empty: everything
    uint16_t searchIn = SEARCH_IN_ALL; // SEARCH_IN_* bits
};

// The first second (00:00:00) and the last second (23:59:59) of the local
// calendar day that holds time.
int64_t StartOfLocalDay(int64_t time);
int64_t EndOfLocalDay(int64_t time);

// The criteria text of what the user typed: blanks trimmed at both ends;
// unless exact, a text that does not begin with "*" or "?" gets a "*" in
// front so that it is found anywhere inside a name. Exact searches use the
// text as typed (trimmed).
std::string FormCriteriaText(const std::string& typed, bool exact);
