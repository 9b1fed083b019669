// What a running search tells the user interface. The engine calls these
// from its own threads: an implementation queues what it is told to the
// user-interface thread (never waits on it) and must outlive the engine.
#pragma once

#include <cstddef>
#include <string>

class SearchNotifier {
public:
    virtual ~SearchNotifier() = default;

    // On the caller's thread inside CCatalogSearch::Start, before any hit:
    // query is the criteria text as shown to the user.
    virtual void SearchStarted(const std::string& query) {}
    // On a worker thread: worker (0 .. CCatalogSearch::WorkerCount() - 1) now parses the entry of displayText.
    virtual void WorkerProgress(int worker, const std::string& displayText) {}
    // On a worker thread: that worker has no more jobs.
    virtual void WorkerFinished(int worker) {}
    // Once per search, last of all: the hits are complete (hitCount of them;
    // limitReached when more were found than the hit limit keeps). From the
    // controller thread, or from Start when there was nothing for workers.
    // Not called when the engine is deleted before the search ended.
    virtual void SearchEnded(size_t hitCount, bool limitReached) {}
};
