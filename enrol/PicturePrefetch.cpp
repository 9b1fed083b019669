#include "enrol/PicturePrefetch.h"

#include "enrol/ContentDocument.h"

#include <algorithm>
#include <system_error>

namespace orbica::enrol {

PicturePrefetch::PicturePrefetch(unsigned threads)
{
    m_workers.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer workers read the same, only slower.
    }
}

PicturePrefetch::~PicturePrefetch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

size_t PicturePrefetch::NextTicket() const
{
    std::lock_guard lock(m_mutex);
    return m_firstTicket + m_jobs.size();
}

size_t PicturePrefetch::Submit(int folderFd, const std::string& name, bool withThumbnail)
{
    size_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        ticket = m_firstTicket + m_jobs.size();
        Job& job = m_jobs.emplace_back();
        job.folderFd = folderFd;
        job.name = name;
        job.withThumbnail = withThumbnail;
    }
    m_queued.notify_one();
    return ticket;
}

PicturePrefetch::Result PicturePrefetch::Take(size_t ticket)
{
    std::unique_lock lock(m_mutex);
    if (ticket < m_firstTicket || ticket >= m_firstTicket + m_jobs.size())
        return {};
    m_finished.wait(lock, [&] { return m_jobs[ticket - m_firstTicket].done; });
    Job& job = m_jobs[ticket - m_firstTicket];
    Result result = std::move(job.result);
    job.taken = true;
    DropTakenFront();
    return result;
}

void PicturePrefetch::Drain(size_t fromTicket)
{
    std::unique_lock lock(m_mutex);
    // The walk has left the folder (a cancel, a failure): what is not under
    // way is not wanted.
    for (size_t ticket = std::max(fromTicket, m_firstTicket); ticket < m_firstTicket + m_jobs.size(); ++ticket) {
        Job& job = m_jobs[ticket - m_firstTicket];
        if (!job.started)
            job.done = true;
    }
    m_finished.wait(lock, [&] {
        for (size_t ticket = std::max(fromTicket, m_firstTicket); ticket < m_firstTicket + m_jobs.size(); ++ticket)
            if (!m_jobs[ticket - m_firstTicket].done)
                return false;
        return true;
    });
    for (size_t ticket = std::max(fromTicket, m_firstTicket); ticket < m_firstTicket + m_jobs.size(); ++ticket)
        m_jobs[ticket - m_firstTicket].taken = true;
    DropTakenFront();
}

void PicturePrefetch::DropTakenFront()
{
    while (!m_jobs.empty() && m_jobs.front().taken) {
        m_jobs.pop_front();
        ++m_firstTicket;
    }
}

void PicturePrefetch::Work()
{
    CPictureReader reader; // one per thread: a reader serves one thread
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto skipDropped = [this] {
            if (m_nextJob < m_firstTicket)
                m_nextJob = m_firstTicket;
            while (m_nextJob < m_firstTicket + m_jobs.size() && m_jobs[m_nextJob - m_firstTicket].done)
                ++m_nextJob;
            return m_nextJob < m_firstTicket + m_jobs.size();
        };
        m_queued.wait(lock, [&] { return m_stopping || skipDropped(); });
        if (m_stopping)
            return;
        Job& job = m_jobs[m_nextJob - m_firstTicket]; // stays put: only done jobs are dropped
        job.started = true;
        ++m_nextJob;
        lock.unlock();
        // The job's fields do not change once submitted.
        Result result;
        try {
            result.ok = reader.Read(job.name, THUMBNAIL_BOX, &result.facts,
                                    job.withThumbnail ? &result.thumbnail : nullptr, job.folderFd);
        } catch (...) {
            result = Result{};
        }
        lock.lock();
        job.result = std::move(result);
        job.done = true;
        m_finished.notify_all();
    }
}

} // namespace orbica::enrol
