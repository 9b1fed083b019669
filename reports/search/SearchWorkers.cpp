#include "reports/search/SearchWorkers.h"

#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/ByteCursor.h"
#include "platform/xml/SaxReader.h"
#include "reports/search/CCatalogSearch.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/SearchNotifier.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Niceness added to the workers: below the user-interface thread.
constexpr int WORKER_NICENESS_STEP = 2;
constexpr size_t RECORD_LENGTH_BYTES = 4;
// Streams up to this size are copied whole (one locked read) and checked
// for the text before they are parsed; larger ones are streamed.
constexpr uint64_t MAX_COPIED_STREAM_BYTES = 32ull << 20;

void LowerThreadPriority()
{
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    int niceness = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, niceness + WORKER_NICENESS_STEP); // best effort
}

} // namespace

// Runs one worker's loop (see SearchWorkers.h); a friend of the engine.
void SearchWorkerThread(CCatalogSearch* engine)
{
    const int worker = engine->m_workerCounter.fetch_add(1) + 1;
    LowerThreadPriority();
    const size_t limit = engine->m_hitLimit;
    std::string bytes; // the stream being searched, when it is small enough to copy
    SearchNotifier* notifier = engine->m_notifier;

    while (engine->m_stopFlag.load(std::memory_order_relaxed) == 0) {
        const size_t index = engine->m_nextJob.fetch_add(1);
        if (index >= engine->m_jobs.size())
            break;
        const SearchJob& job = engine->m_jobs[index];
        // The hits of the completed slots ahead of this job are all in front
        // of its own: once they pass the limit, nothing from here on is kept
        // and the limit was truly reached. At exactly the limit the rest must
        // still run, to tell whether any hit lies beyond it. (Counting every
        // hit found so far would also count later jobs'.)
        if (engine->m_donePrefixHits.load() > limit)
            break;
        if (notifier)
            notifier->WorkerProgress(worker, job.displayText);

        std::vector<SearchHit>& slot = engine->m_slots[job.contentSlot];
        {
            CSearchContentHandler handler(&engine->m_criteria, &engine->m_matcher, &engine->m_stopFlag);
            handler.SetNames(&engine->m_contentNames, false);
            handler.SetEntry(job.categoryPath, job.entryNumber);
            handler.SetHitList(&slot);
            handler.SetHitLimit(limit);
            LockedLibraryStream stream(engine->m_library, job.streamName);
            if (stream.ReadAll(&bytes, MAX_COPIED_STREAM_BYTES)) {
                if (engine->m_matcher.MayMatchInDocument(bytes))
                    // Hits before an error or a stop are kept; the error
                    // itself is not yet told to the user.
                    (void)orbica::xml::ParseSax(bytes, handler);
            } else if (stream.IsOpen()) {
                LockedStreamSource source(stream, 0, stream.Size());
                (void)orbica::xml::ParseSax(source, handler); // as above
            }
            if (handler.HitLimitReached())
                engine->m_slotLimitReached.store(true);
            engine->MarkSlotDone(job.contentSlot);
        }

        if (job.continuationPart)
            continue;
        if (!engine->m_criteria.searchArchives) {
            engine->MarkSlotDone(job.archiveSlot);
            continue;
        }
        LockedLibraryStream listings(engine->m_library,
                                     orbica::library::GetArchiveStreamName(job.categoryPath, job.entryNumber));
        // Listings without the text anywhere need no parse.
        if (!listings.IsOpen() || (listings.ReadAll(&bytes, MAX_COPIED_STREAM_BYTES) &&
                                   !engine->m_matcher.MayMatchInListings(bytes))) {
            engine->MarkSlotDone(job.archiveSlot);
            continue;
        }
        std::vector<SearchHit>& archiveSlot = engine->m_slots[job.archiveSlot];
        CSearchContentHandler handler(&engine->m_criteria, &engine->m_matcher, &engine->m_stopFlag);
        handler.SetNames(&engine->m_archiveNames, true);
        handler.SetEntry(job.categoryPath, job.entryNumber);
        const uint64_t total = listings.Size();
        uint64_t position = 0;
        std::vector<SearchHit> recordHits;
        // Records: a 32-bit little-endian byte count, then that many bytes
        // of listing XML. A count beyond the stream ends the walk there.
        while (position < total && total - position >= RECORD_LENGTH_BYTES &&
               engine->m_stopFlag.load(std::memory_order_relaxed) == 0 && !handler.HitLimitReached()) {
            uint8_t lengthBytes[RECORD_LENGTH_BYTES];
            if (listings.ReadAt(position, lengthBytes, sizeof lengthBytes) != static_cast<int64_t>(sizeof lengthBytes))
                break;
            const uint64_t length = orbica::LoadU32LE(lengthBytes);
            const uint64_t start = position + RECORD_LENGTH_BYTES;
            recordHits.clear();
            handler.SetHitList(&recordHits);
            handler.SetHitLimit(limit > archiveSlot.size() ? limit - archiveSlot.size() : 0);
            LockedStreamSource source(listings, start, start + length);
            (void)orbica::xml::ParseSax(source, handler); // as above: the hits before a fault are kept
            // The listing names its archive with "/"; hit paths inside an
            // entry use "\" like the content documents, so go-to splits them.
            std::string archivePath = handler.GetArchivePath();
            std::replace(archivePath.begin(), archivePath.end(), '/', '\\');
            for (SearchHit& hit : recordHits) {
                hit.archivePath = archivePath;
                archiveSlot.push_back(std::move(hit));
            }
            position = start + length;
        }
        if (handler.HitLimitReached())
            engine->m_slotLimitReached.store(true);
        engine->MarkSlotDone(job.archiveSlot);
    }
    if (notifier)
        notifier->WorkerFinished(worker);
}

void SearchControllerThread(CCatalogSearch* engine)
{
    std::vector<std::thread> workers;
    workers.reserve(CCatalogSearch::WORKER_COUNT);
    for (int i = 0; i < CCatalogSearch::WORKER_COUNT; ++i) {
        try {
            workers.emplace_back(SearchWorkerThread, engine);
        } catch (const std::system_error&) {
            break; // the workers that started take the jobs
        }
    }
    if (workers.empty())
        SearchWorkerThread(engine); // no thread to spare: the controller works alone
    for (std::thread& worker : workers)
        worker.join();
    engine->CollectHits();
    if (!engine->m_deleting.load() && engine->m_notifier)
        engine->m_notifier->SearchEnded(engine->m_hits.size(), engine->m_limitReached);
}
