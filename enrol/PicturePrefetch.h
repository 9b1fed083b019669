// Pictures of the folder being walked, read on a few threads ahead of the
// walk: the header reads (and thumbnails) of one folder's pictures are
// independent, while the walk writes their elements in listing order.
//
// The walk submits the pictures of a stretch of its listing, then takes
// each result in order as it writes the file's element, and drains the
// stretch before the folder closes (a job names its file by the folder's
// descriptor). A reading that fails or throws gives a result that is not ok,
// as the same reading on the walk's thread would.
//
// Invariants:
//  1. m_jobs holds the jobs with tickets [m_firstTicket, m_firstTicket +
//     m_jobs.size()); the front one is never one already taken.
//  2. Every job before m_nextJob has been started or dropped; a job is
//     started only when it is neither done nor started.
#pragma once

#include "enrol/picture/CPictureReader.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbica::enrol {

class PicturePrefetch {
public:
    struct Result {
        bool ok = false;
        PictureFacts facts;
        std::string thumbnail; // encoded, when one was asked for
    };

    // Starts threads workers (fewer when the system refuses more).
    explicit PicturePrefetch(unsigned threads);
    // Waits for the jobs started and ends the workers.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    bool HasWorkers() const { return !m_workers.empty(); }
    // The ticket the next Submit returns.
    size_t NextTicket() const;
    // Queues the reading of name in folderFd (see CPictureReader::Read).
    size_t Submit(int folderFd, const std::string& name, bool withThumbnail);
    // Waits for the job's result and hands it over (once per ticket).
    Result Take(size_t ticket);
    // Drops the jobs from ticket on (those no worker has started are not
    // read at all), waiting for the ones under way: afterwards none of them
    // touches its folder.
    void Drain(size_t fromTicket);

private:
    struct Job {
        int folderFd = -1;
        std::string name;
        bool withThumbnail = false;
        bool started = false;
        bool done = false;
        bool taken = false;
        Result result;
    };

    void Work();
    void DropTakenFront(); // with m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_queued;   // a job was submitted, or the end
    std::condition_variable m_finished; // a job ended
    std::deque<Job> m_jobs;             // see invariant 1
    size_t m_firstTicket = 0;
    size_t m_nextJob = 0;               // see invariant 2
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace orbica::enrol
