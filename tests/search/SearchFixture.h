// A small library made for the search tests: categories, entries with
// content documents (one with a continuation part) and archive listings.
//
//   1 "Music" (comment "Rock and pop")
//     1/1 "Rock"
//       1/1:1 "Disc 1", artist "Alpha Band", one continuation part, listings
//         readme.txt                      1200 bytes, 2020-06-15
//         docs\                           2019-03-01
//           report.pdf                    3000000 bytes, PDF: title "Annual", author "Jane Author"
//           archive.zip                   5000 bytes, listing record 0
//           photo.jpg                     camera maker "Canon"
//         music\  -> part 1
//           song.mp3                      title "Night Song", artist "The Band", album "Best Album"
//   2 "Films"
//     2:1 "Disc 2", location "/media/films"
//         big_rare_name.mkv               3 GiB (stored as a negative "e"), 2021-01-10
//         (a folder without a name that holds "orphan.txt")
//         after.txt
//     2:2 "Disc 3", no streams
//   Disc 1's listings: record 0 "docs\archive.zip" with inner\notes.txt and
//   readme.txt (2019), record 1 "other.tar" with readme.txt (2021).
#pragma once

#include "reports/search/CCatalogSearch.h"
#include "reports/search/SearchNotifier.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace search_test {

// Last-write times of the fixture (UTC seconds).
inline constexpr int64_t TIME_2019_03_01 = 1551441600; // 12:00 UTC
inline constexpr int64_t TIME_2020_06_15 = 1592222400;
inline constexpr int64_t TIME_2021_01_10 = 1610280000;

// Writes the library into a new file at path; false when it cannot.
bool BuildFixtureLibrary(const std::string& path);

// One element of a content document: a folder ("a") or a file ("b") with
// its name and the children that follow the name.
struct ContentItem {
    bool folder = false;
    bool hasName = true;
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields; // element name, text
    std::vector<ContentItem> children;
};
// A content document: root "a1" with the items; partPath non-empty makes a
// continuation part ("i" -1 and "e2").
std::string ContentDocumentXml(const std::vector<ContentItem>& items, const std::string& partPath = {},
                               const std::vector<std::pair<std::string, int>>& parts = {});
// One listing record: the 32-bit length and the listing XML.
std::string ListingRecord(const std::string& archivePath, const std::vector<ContentItem>& items);

// Waits for the end of a search.
class WaitingNotifier final : public SearchNotifier {
public:
    void WorkerProgress(int worker, const std::string&) override;
    void SearchEnded(size_t, bool) override;
    void Wait();
    int endedCount() const { return m_ended; }
    int maxWorker() const { return m_maxWorker; }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_ended = 0;
    int m_maxWorker = -1;
};

// Runs a search over the library at path and returns its hits; prechecked
// opens the library as orbica-tool search does (OpenLibraryForSearch.h).
std::vector<SearchHit> RunSearch(const std::string& path, const SearchCriteria& criteria, size_t limit = 0,
                                 bool* limitReached = nullptr, bool prechecked = false);
// One line per hit with everything it holds, for comparing hit lists.
std::vector<std::string> DescribeHits(const std::vector<SearchHit>& hits);

} // namespace search_test
