// The first test of the search workers, run before there are any: while a
// library opened for one search has its catalogue parsed and walked (the
// workers' jobs come from that walk), threads of its own read every content
// document and archive listing of the compound file and test each for the
// pattern's literal, as a worker would (SearchMatcher::MayMatchInDocument,
// MayMatchInListings). A worker that meets a stream found without it skips
// the stream unread; for a rare text that is nearly every stream, so the
// reading overlaps the catalogue instead of following it.
//
// Only for a library that nothing changes while the search runs
// (orbica-tool search, the benchmark): a verdict tells what the stream held
// when it was read. A stream the precheck has not read, could not read, or
// holds under a name other than the job's gets no verdict, and the worker
// reads it as before; so the hits are the same with or without a precheck.
//
// Each stream is read at most once: the precheck and the workers claim it
// (Claim), and a worker that meets a stream being read waits for its
// verdict. The search's controller follows the precheck to its end (Peek,
// Finished) and starts workers only for the streams not ruled out. The precheck's threads
// end early once most of the streams read may hold the text (a common
// text): a worker reads such a stream again, so going on would only double
// the reading. StopStarting ends them after the stream each is reading.
#pragma once

#include "platform/storage/Storage.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchMatcher.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class StreamPrecheck {
public:
    enum class Verdict {
        Unknown, // the caller reads and tests the stream itself
        Absent,  // read whole; its bytes cannot match
        Present, // read whole; its bytes may match (the test passed on them)
        Missing, // the library held no element of that name when the precheck began
    };

    // Starts threads threads (at least one) over root's streams for the
    // criteria's pattern. Without a literal to look for (a pattern with
    // wildcards) it starts none and every verdict is Unknown.
    StreamPrecheck(orbica::storage::Storage root, const SearchCriteria& criteria, int threads);
    ~StreamPrecheck(); // StopStarting, then waits for the threads
    StreamPrecheck(const StreamPrecheck&) = delete;
    StreamPrecheck& operator=(const StreamPrecheck&) = delete;

    // No stream is begun from now on; the ones being read are finished.
    void StopStarting() { m_stopStarting.store(true, std::memory_order_relaxed); }
    // Waits until every stream not claimed has its verdict (or StopStarting
    // ended the threads).
    void Wait();

    // The verdict on the stream named name, which the caller takes over: a
    // stream not yet begun is left to the caller (Unknown) and never read
    // here; a stream being read is waited for. A stream that has its
    // verdict keeps it: claimed again, it gives the same one.
    Verdict Claim(std::string_view name);
    // The verdict on the stream named name if it has one already (Unknown
    // while it is not read yet or is left to the caller); takes nothing.
    Verdict Peek(std::string_view name) const;
    // Every thread of the precheck has ended (Wait returns at once).
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }

    // The largest stream read whole, as the workers copy them.
    static constexpr uint64_t MAX_READ_BYTES = 32ull << 20;

private:
    enum State : uint32_t { UNCLAIMED, READING, ABSENT, PRESENT, LEFT };
    enum class Kind : uint8_t { Document, Listings };
    struct Entry {
        std::string name;
        Kind kind;
    };

    void Lead(int threads); // starts the helpers, lists the streams, then works
    void Work();
    State Check(const Entry& entry, std::string* bytes) const;
    // The state of the entry of name, or none (*verdict is then Missing or Unknown).
    std::atomic<uint32_t>* StateOf(std::string_view name, Verdict* verdict) const;
    void CountVerdict(State verdict); // stops when most streams may match

    orbica::storage::Storage m_root;
    SearchMatcher m_matcher;
    bool m_archives;                        // the listings are searched too
    std::vector<Entry> m_entries;           // written by the lead before m_ready, then read-only
    std::unordered_map<std::string_view, size_t> m_byName; // the same
    std::unordered_set<std::string> m_listed; // the same: every element's name, ASCII letters upper-cased
    bool m_listing = false;                 // the same: the listing succeeded (m_listed is all there is)
    std::unique_ptr<std::atomic<uint32_t>[]> m_states;      // the same; then one State per entry
    std::atomic<bool> m_ready{false};       // m_entries and m_byName are complete
    std::atomic<bool> m_stopStarting{false};
    std::atomic<bool> m_finished{false};    // the lead and its helpers have ended
    std::atomic<size_t> m_next{0};          // next entry to look at
    std::atomic<size_t> m_checked{0};       // streams read here so far
    std::atomic<size_t> m_present{0};       // of them, those that may match
    std::thread m_lead;
    std::vector<std::thread> m_helpers;     // started and joined by the lead
};
