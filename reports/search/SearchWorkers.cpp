#include "reports/search/SearchWorkers.h"

#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/ByteCursor.h"
#include "platform/xml/SaxReader.h"
#include "reports/search/CCatalogSearch.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/ContentDocumentScanner.h"
#include "reports/search/SearchNotifier.h"
#include "reports/search/StreamPrecheck.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Niceness added to the workers: below the user-interface thread.
constexpr int WORKER_NICENESS_STEP = 2;
constexpr size_t RECORD_LENGTH_BYTES = 4;
// Streams up to this size are copied whole (one locked read) and checked
// for the text before they are parsed; larger ones are streamed.
constexpr uint64_t MAX_COPIED_STREAM_BYTES = StreamPrecheck::MAX_READ_BYTES;

void LowerThreadPriority()
{
    const id_t thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    int niceness = getpriority(PRIO_PROCESS, thread);
    if (errno == 0)
        setpriority(PRIO_PROCESS, thread, niceness + WORKER_NICENESS_STEP); // best effort
}

// Between two looks at the precheck's verdicts while it reads.
constexpr std::chrono::microseconds SETTLE_PAUSE{200};

} // namespace

// Runs one worker's loop (see SearchWorkers.h); a friend of the engine.
void SearchWorkerThread(CCatalogSearch* engine)
{
    const int worker = engine->m_workerCounter.fetch_add(1) + 1;
    if (engine->m_lowerWorkerPriority)
        LowerThreadPriority();
    const size_t limit = engine->m_hitLimit;
    std::string bytes; // the stream being searched, when it is small enough to copy
    std::vector<size_t> places; // where it holds the pattern's literal
    SearchNotifier* notifier = engine->m_notifier;
    StreamPrecheck* precheck = engine->m_precheck;

    auto noteUnreadable = [engine](size_t jobIndex, const SearchJob& job, std::string streamName,
                                   std::string reason) {
        std::lock_guard<std::mutex> guard(engine->m_unreadableMutex);
        engine->m_unreadable.push_back({jobIndex, std::move(streamName), job.displayText, std::move(reason)});
    };
    // A stop or the hit limit ends a parse as cancelled; anything else is a
    // stream that could not be read to its end.
    auto noteParse = [&](size_t jobIndex, const SearchJob& job, const std::string& streamName,
                         const orbica::Error& parsed) {
        if (parsed && parsed.code != orbica::ErrorCode::Cancelled)
            noteUnreadable(jobIndex, job, streamName, parsed.describe());
    };

    while (engine->m_stopFlag.load(std::memory_order_relaxed) == 0) {
        const size_t index = engine->m_nextJob.fetch_add(1);
        if (index >= engine->m_jobs.size())
            break;
        if (!engine->m_jobSettled.empty() && engine->m_jobSettled[index])
            continue; // the controller did it from the precheck's verdicts
        const SearchJob& job = engine->m_jobs[index];
        // The hits of the completed slots ahead of this job are all in front
        // of its own: once they pass the limit, nothing from here on is kept
        // and the limit was truly reached. At exactly the limit the rest must
        // still run, to tell whether any hit lies beyond it. (Counting every
        // hit found so far would also count later jobs'.)
        if (engine->m_donePrefixHits.load() > limit)
            break;

        // Each slot is marked done exactly once, also when the job throws:
        // the hits before the fault stay, the stream is reported, and the
        // other jobs go on.
        bool contentDone = false;
        bool archiveDone = job.continuationPart; // a part has no archive slot of its own
        auto markContentDone = [&] {
            engine->MarkSlotDone(job.contentSlot);
            contentDone = true;
        };
        auto markArchiveDone = [&] {
            engine->MarkSlotDone(job.archiveSlot);
            archiveDone = true;
        };
        std::string readingStream = job.streamName;
        try {
            if (notifier)
                notifier->WorkerProgress(worker, job.displayText);

            std::vector<SearchHit>& slot = engine->m_slots[job.contentSlot];
            const StreamPrecheck::Verdict verdict =
                precheck ? precheck->Claim(job.streamName) : StreamPrecheck::Verdict::Unknown;
            if (verdict == StreamPrecheck::Verdict::Absent) {
                markContentDone(); // read and tested already: no text of it can match
            } else {
                // Made only for a stream that is parsed: most are not.
                std::optional<CSearchContentHandler> handler;
                auto freshHandler = [&] {
                    handler.emplace(&engine->m_criteria, &engine->m_matcher, &engine->m_stopFlag);
                    handler->SetNames(&engine->m_contentNames, false);
                    handler->SetEntry(job.categoryPath, job.entryNumber);
                    handler->SetHitList(&slot);
                    handler->SetHitLimit(limit);
                };
                LockedLibraryStream stream(engine->m_library, job.streamName);
                if (stream.ReadAll(&bytes, MAX_COPIED_STREAM_BYTES)) {
                    // The quick reader takes the plain documents the program
                    // writes; whatever it leaves goes to the full parse, from
                    // the start. Hits before an error or a stop are kept.
                    if (verdict == StreamPrecheck::Verdict::Present || engine->m_matcher.MayMatchInDocument(bytes)) {
                        // Where the text is, so that files without it pass unheard.
                        const bool placed = engine->m_matcher.LiteralPlaces(bytes, &places);
                        freshHandler();
                        if (ScanContentDocument(bytes, *handler, placed ? &places : nullptr) ==
                            ScanResult::Unsupported) {
                            slot.clear();
                            freshHandler();
                            noteParse(index, job, job.streamName, orbica::xml::ParseSax(bytes, *handler));
                        }
                    }
                } else if (stream.IsOpen()) {
                    freshHandler();
                    LockedStreamSource source(stream, 0, stream.Size());
                    noteParse(index, job, job.streamName, orbica::xml::ParseSax(source, *handler));
                } else if (job.continuationPart) {
                    // The entry names the part, so a missing one is damage; an
                    // entry without any content stream is merely not enrolled.
                    noteUnreadable(index, job, job.streamName, "the stream is missing");
                }
                if (handler && handler->HitLimitReached())
                    engine->m_slotLimitReached.store(true);
                markContentDone();
            }

            if (job.continuationPart)
                continue;
            if (!engine->m_criteria.searchArchives) {
                markArchiveDone();
                continue;
            }
            readingStream = orbica::library::GetArchiveStreamName(job.categoryPath, job.entryNumber);
            const StreamPrecheck::Verdict listed =
                precheck ? precheck->Claim(readingStream) : StreamPrecheck::Verdict::Unknown;
            if (listed == StreamPrecheck::Verdict::Absent || listed == StreamPrecheck::Verdict::Missing) {
                markArchiveDone();
                continue;
            }
            LockedLibraryStream listings(engine->m_library, readingStream);
            // Listings without the text anywhere need no parse.
            if (!listings.IsOpen() || (listings.ReadAll(&bytes, MAX_COPIED_STREAM_BYTES) &&
                                       !engine->m_matcher.MayMatchInListings(bytes))) {
                markArchiveDone();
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
            // of listing XML. A count beyond the stream ends the walk there (reported).
            while (position < total && engine->m_stopFlag.load(std::memory_order_relaxed) == 0 &&
                   !handler.HitLimitReached()) {
                uint8_t lengthBytes[RECORD_LENGTH_BYTES];
                if (total - position < RECORD_LENGTH_BYTES ||
                    listings.ReadAt(position, lengthBytes, sizeof lengthBytes) !=
                        static_cast<int64_t>(sizeof lengthBytes)) {
                    noteUnreadable(index, job, readingStream,
                                   "a record's length cannot be read at offset " + std::to_string(position));
                    break;
                }
                const uint64_t length = orbica::LoadU32LE(lengthBytes);
                const uint64_t start = position + RECORD_LENGTH_BYTES;
                if (length > total - start) {
                    noteUnreadable(index, job, readingStream,
                                   "the record at offset " + std::to_string(position) + " runs past the stream's end");
                    break;
                }
                recordHits.clear();
                handler.SetHitList(&recordHits);
                handler.SetHitLimit(limit > archiveSlot.size() ? limit - archiveSlot.size() : 0);
                LockedStreamSource source(listings, start, start + length);
                noteParse(index, job, readingStream, orbica::xml::ParseSax(source, handler));
                // The listing names its archive with "/", as hit paths do.
                const std::string archivePath = handler.GetArchivePath();
                for (SearchHit& hit : recordHits) {
                    hit.archivePath = archivePath;
                    archiveSlot.push_back(std::move(hit));
                }
                position = start + length;
            }
            if (handler.HitLimitReached())
                engine->m_slotLimitReached.store(true);
            markArchiveDone();
        } catch (const std::exception& failure) {
            noteUnreadable(index, job, readingStream, std::string("the search of it failed: ") + failure.what());
        } catch (...) {
            noteUnreadable(index, job, readingStream, "the search of it failed");
        }
        if (!contentDone)
            engine->MarkSlotDone(job.contentSlot);
        if (!archiveDone)
            engine->MarkSlotDone(job.archiveSlot);
    }
    if (notifier)
        notifier->WorkerFinished(worker);
}

void SearchControllerThread(CCatalogSearch* engine)
{
    size_t pending = engine->m_jobs.size() - std::min(engine->m_nextJob.load(), engine->m_jobs.size());
    if (StreamPrecheck* precheck = engine->m_precheck) {
        // The precheck's threads read what the workers would, and they are
        // running already: they go on to the end (for a common text they
        // stop of themselves, soon). Meanwhile the jobs whose streams they
        // ruled out (or found missing where that is no damage) are done
        // here as their verdicts come in, and the rest once the precheck
        // ended; so only the streams that may hold the text are left to the
        // workers: for a rare text one or two, and no worker thread starts.
        using Verdict = StreamPrecheck::Verdict;
        const bool listings = engine->m_criteria.searchArchives;
        std::vector<size_t> open; // the jobs not done yet
        for (size_t index = engine->m_nextJob.load(); index < engine->m_jobs.size(); ++index)
            open.push_back(index);
        engine->m_jobSettled.assign(engine->m_jobs.size(), 0);
        // Does the jobs in open whose streams the precheck ruled out (their
        // slots are done, the workers skip them) and keeps the others. The
        // verdicts are only looked at until last, when the precheck has
        // ended and the jobs are claimed.
        auto settle = [&](bool last) {
            auto verdictOn = [&](std::string_view name) { return last ? precheck->Claim(name) : precheck->Peek(name); };
            size_t kept = 0;
            for (size_t index : open) {
                const SearchJob& job = engine->m_jobs[index];
                const Verdict content = verdictOn(job.streamName);
                // (a missing part is damage, noted by a worker)
                bool settled = content == Verdict::Absent || (content == Verdict::Missing && !job.continuationPart);
                if (settled && listings && !job.continuationPart) {
                    const Verdict archive =
                        verdictOn(orbica::library::GetArchiveStreamName(job.categoryPath, job.entryNumber));
                    settled = archive == Verdict::Absent || archive == Verdict::Missing;
                }
                if (!settled) {
                    open[kept++] = index;
                    continue;
                }
                engine->m_jobSettled[index] = 1;
                engine->MarkSlotDone(job.contentSlot);
                if (!job.continuationPart)
                    engine->MarkSlotDone(job.archiveSlot);
            }
            open.resize(kept);
        };
        for (;;) {
            if (engine->m_stopFlag.load(std::memory_order_relaxed) != 0 ||
                engine->m_donePrefixHits.load() > engine->m_hitLimit)
                break; // the workers end at once
            const bool last = precheck->Finished();
            settle(last);
            if (last)
                break;
            std::this_thread::sleep_for(SETTLE_PAUSE); // the precheck reads on
        }
        pending = open.size();
    }
    // The controller is one of the workers: a thread fewer to start.
    const int count = static_cast<int>(std::min<size_t>(pending, static_cast<size_t>(CCatalogSearch::WorkerCount())));
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(std::max(count - 1, 0)));
    for (int i = 1; i < count; ++i) {
        try {
            workers.emplace_back(SearchWorkerThread, engine);
        } catch (const std::system_error&) {
            break; // the workers that started take the jobs
        }
    }
    if (count > 0)
        SearchWorkerThread(engine);
    for (std::thread& worker : workers)
        worker.join();
    std::stable_sort(engine->m_unreadable.begin(), engine->m_unreadable.end(),
                     [](const UnreadableStream& a, const UnreadableStream& b) { return a.jobIndex < b.jobIndex; });
    engine->CollectHits();
    if (!engine->m_deleting.load() && engine->m_notifier)
        engine->m_notifier->SearchEnded(engine->m_hits.size(), engine->m_limitReached);
}
