// The search engine: the catalogue half on the caller's thread, then a
// controller thread with WorkerCount() workers that stream the entries'
// content documents and archive listings (SearchWorkers.h).
//
// Start() matches the texts of the categories and entries below the scope
// and makes one job per content stream (an entry's main document and each
// continuation part). The workers share the jobs through one counter, each
// job's hits go into a slot of their own, and the controller joins the slots
// in library order once every worker has ended, so the order of the hits
// never depends on which worker was quicker.
//
// Invariants:
//  1. The criteria are copied at construction; nothing the user interface
//     changes afterwards reaches a running search.
//  2. m_slots[i] is written by at most one thread at a time: the catalogue
//     walk before the workers exist, then the one worker that took the job
//     owning slot i. m_hits is written by the controller after the workers
//     ended (or by Start when there is no job) and read after SearchEnded.
//  3. Jobs are taken in the order they were made, so the jobs taken form a
//     prefix of m_jobs; a job is left (and every later one) once the hits
//     of the completed slots ahead of it (m_donePrefixHits, which never
//     counts a slot behind an unfinished one) pass the limit, so the first
//     m_hitLimit hits in library order are all found.
//  4. The destructor stops the workers and joins the controller; after it
//     began, the notifier hears nothing more.
#pragma once

#include "reports/search/ElementNameSet.h"
#include "reports/search/LockedStreamSource.h"
#include "reports/search/SearchCriteria.h"
#include "reports/search/SearchHit.h"
#include "reports/search/SearchMatcher.h"
#include "reports/search/UnreadableStream.h"

#include <pugixml.hpp>

#include <atomic>
#include <mutex>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

class CCatalogXmlDoc;
class SearchNotifier;
class StreamPrecheck;

class CCatalogSearch {
public:
    static constexpr int MAX_WORKER_COUNT = 64;
    // One worker per processor the machine has, at most MAX_WORKER_COUNT.
    static int WorkerCount();
    static constexpr size_t DEFAULT_HIT_LIMIT = 50000;

    CCatalogSearch(const SearchCriteria& criteria, SearchNotifier* notifier, const SearchLibrary& library);
    virtual ~CCatalogSearch();
    CCatalogSearch(const CCatalogSearch&) = delete;
    CCatalogSearch& operator=(const CCatalogSearch&) = delete;

    // Most hits kept (at least 1); set before Start.
    void SetHitLimit(size_t limit) { m_hitLimit = limit ? limit : 1; }
    // Verdicts on the library's streams taken before the search began (for
    // a library nothing changes while it runs); set before Start. Not
    // owned: it must outlive the search.
    void SetPrecheck(StreamPrecheck* precheck) { m_precheck = precheck; }
    // The workers run at the caller's priority instead of a little below it
    // (which keeps a user interface quick): for a process without one, such
    // as orbica-tool. Set before Start.
    void KeepWorkersAtCallerPriority() { m_lowerWorkerPriority = false; }

    // Runs the catalogue half and starts the controller. Returns false when
    // there was nothing for the workers: the search has then ended already
    // (SearchEnded was called). Call once.
    bool Start();

    // Non-zero asks the workers to stop at their next callback.
    void SetStopFlag(int value) { m_stopFlag.store(value); }
    int GetStopFlag() const { return m_stopFlag.load(); }
    // Waits for the controller, which has ended or is about to once it has
    // reported SearchEnded.
    void DetachControllerThread();
    // True from Start until the hits are complete.
    bool IsRunning() const { return m_started && !m_finished.load(); }

    // After SearchEnded: the hits in library order, at most the limit.
    const std::vector<SearchHit>& GetHits() const { return m_hits; }
    bool HitLimitReached() const { return m_limitReached; }
    // After SearchEnded: the streams whose reading failed (or whose job
    // threw), in library order; their hits after the fault are missing.
    const std::vector<UnreadableStream>& GetUnreadableStreams() const { return m_unreadable; }
    // The criteria text as shown: ["text"].
    const std::string& GetQuery() const { return m_query; }
    const std::vector<SearchJob>& GetJobs() const { return m_jobs; }
    const SearchCriteria& GetCriteria() const { return m_criteria; }

private:
    friend void SearchControllerThread(CCatalogSearch* engine);
    friend void SearchWorkerThread(CCatalogSearch* engine);

    // Matches scope, its entries, and every category and entry below it.
    void MatchScope(const CCatalogXmlDoc& doc, const pugi::xml_node& scope);
    void MatchCategory(const std::vector<uint16_t>& path, const pugi::xml_node& category);
    void MatchEntry(const pugi::xml_node& entry, const std::vector<uint16_t>& path, uint16_t entryNumber);
    void MatchEntries(const pugi::xml_node& category, const std::vector<uint16_t>& path);
    void AddCatalogueHit(const std::string& text, const std::vector<uint16_t>& path, uint16_t entryNumber,
                         int fieldId);
    // Joins the slots into m_hits and marks the search finished.
    void CollectHits();
    // A new slot; catalogue slots are complete when made.
    size_t AddSlot(bool done);
    // A worker's slot holds all its hits; moves the completed prefix on.
    void MarkSlotDone(size_t slot);
    void AdvanceDonePrefix(); // under m_doneMutex, or before the workers start

    SearchCriteria m_criteria;              // invariant 1
    SearchMatcher m_matcher;                // the criteria's pattern
    SearchNotifier* m_notifier;             // not owned; may be null
    StreamPrecheck* m_precheck = nullptr;   // not owned; may be null
    SearchLibrary m_library;                // the open library and its lock
    std::string m_query;                    // ["text"]
    std::vector<SearchJob> m_jobs;          // built by Start, then read-only
    std::vector<std::vector<SearchHit>> m_slots; // invariant 2
    std::vector<uint8_t> m_slotDone;        // 1: the slot holds all its hits (under m_doneMutex once workers run)
    std::mutex m_doneMutex;                 // guards m_slotDone and the prefix while workers run
    size_t m_donePrefix = 0;                // slots [0, m_donePrefix) are all done
    std::atomic<size_t> m_donePrefixHits{0}; // hits in those slots (invariant 3)
    bool m_lastSlotIsCatalogue = false;     // the last slot takes catalogue hits
    std::string m_pathText;                 // while Start walks: the names down to the category matched
    std::vector<SearchHit> m_hits;          // the result (invariant 2)
    std::mutex m_unreadableMutex;           // guards m_unreadable while workers run
    std::vector<UnreadableStream> m_unreadable; // sorted by the controller once the workers ended
    size_t m_hitLimit = DEFAULT_HIT_LIMIT;
    bool m_limitReached = false;
    std::atomic<size_t> m_nextJob{0};       // index of the next job to take (invariant 3)
    std::vector<uint8_t> m_jobSettled;      // empty, or 1 per job the controller did before the workers started
    size_t m_catalogueHits = 0;             // catalogue hits found by the walk
    std::atomic<bool> m_slotLimitReached{false}; // some slot stopped at the limit
    std::atomic<int> m_stopFlag{0};         // non-zero: stop
    std::atomic<int> m_workerCounter{-1};   // gives each worker its number
    std::atomic<bool> m_deleting{false};    // the destructor runs: report nothing
    std::atomic<bool> m_finished{false};    // the hits are complete
    bool m_started = false;
    bool m_lowerWorkerPriority = true;      // the workers run below the caller
    ElementFieldMap m_contentMap;
    ElementFieldMap m_archiveMap;
    ElementNameSet m_contentNames;
    ElementNameSet m_archiveNames;
    std::thread m_controller;
};
