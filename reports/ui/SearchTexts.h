// The interface texts of the search windows by string number, from the
// program's language texts when a source is set, else built-in English.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace orbica::search_ui {

inline constexpr int TEXT_NO_HITS = 533;          // status line of a search without hits
inline constexpr int TEXT_PROGRESS_HEADING = 541; // heading of the progress column
inline constexpr int TEXT_WORKER_DONE = 544;      // appended to a worker's last line
inline constexpr int TEXT_PANE_CAPTION = 588;     // the pane's tab caption
inline constexpr int TEXT_LIBRARY = 666;          // the library as a place
inline constexpr int TEXT_SEARCHING = 704;        // status: searching for ...
inline constexpr int TEXT_HITS_FOUND = 705;       // summary: n ... query
inline constexpr int TEXT_HIT_FOUND = 9003;       // summary: 1 ... query
inline constexpr int TEXT_LIMIT_REACHED = 9001;   // summary addition when the hit limit was reached
inline constexpr int TEXT_UNREADABLE = 9002;       // notice heading: streams that could not be read

// Sets where texts come from (a text may be empty: then the built-in one).
void SetSearchTextSource(std::function<std::string(int)> source);
QString SearchText(int id);
// " n items found for query" (one item: the singular).
QString HitsFoundSummary(size_t count, const QString& query);

} // namespace orbica::search_ui
