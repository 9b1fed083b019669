// The pre-count of a folder tree (CountFolderTree): one pass over the
// listings, the kinds from the listing itself where the file system gives
// them, and the folders listed on a few threads at once, since the pass is
// the kernel's work on independent folders and the walk waits for it.
//
// Invariants of the shared work:
//  1. Every descriptor in m_queue is an open folder no one lists yet; the
//     queue holds at most MAX_QUEUED of them (a folder found when it is
//     full is counted by its finder at once), so open descriptors stay few.
//  2. m_busy counts the threads listing a folder; the count is over when
//     the queue is empty and no thread is busy, or when a thread threw
//     (m_stopped); the first exception is thrown again on the calling thread
//     once every helper has ended.
#include "enrol/CCatalogScanner.h"
#include "enrol/FolderListing.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orbica::enrol {

namespace {

// Nesting beyond this is not counted: the walk does not list it either.
constexpr int MAX_COUNT_DEPTH = CCatalogScanner::MAX_WALK_DEPTH;
constexpr size_t MAX_QUEUED = 64;
constexpr unsigned MAX_COUNT_THREADS = 4;

bool Continues(const std::atomic<bool>* flag) { return !flag || flag->load(std::memory_order_relaxed); }

class TreeCount {
public:
    TreeCount(std::atomic<uint64_t>* folders, std::atomic<uint64_t>* files, const std::atomic<bool>* continueFlag)
        : m_folders(folders), m_files(files), m_continueFlag(continueFlag)
    {
        m_queue.reserve(MAX_QUEUED); // queuing never allocates, so never throws with a descriptor in hand
    }
    ~TreeCount()
    {
        for (const auto& [fd, depth] : m_queue)
            close(fd);
    }

    void Run(int rootFd, unsigned threads)
    {
        Offer(rootFd, 1);
        std::vector<std::thread> helpers;
        helpers.reserve(threads);
        try {
            for (unsigned i = 1; i < threads; ++i)
                helpers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads count the same, only slower.
        }
        Work();
        for (std::thread& helper : helpers)
            helper.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    void Work()
    {
        try {
            TakeTasks();
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_stopped.store(true);
        }
        m_changed.notify_all();
    }

    void TakeTasks()
    {
        for (;;) {
            std::pair<int, int> task;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stopped.load() || !m_queue.empty() || m_busy == 0; });
                if (m_stopped.load() || m_queue.empty())
                    return; // invariant 2
                task = m_queue.back();
                m_queue.pop_back();
                ++m_busy;
            }
            struct Finished {
                TreeCount& count;
                ~Finished()
                {
                    {
                        std::lock_guard lock(count.m_mutex);
                        --count.m_busy;
                    }
                    count.m_changed.notify_all();
                }
            } finished{*this};
            CountFolder(task.first, task.second);
        }
    }

    // Queues fd for any thread; false when the queue is full.
    bool Offer(int fd, int depth)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.size() >= MAX_QUEUED)
                return false;
            m_queue.emplace_back(fd, depth);
        }
        m_changed.notify_one();
        return true;
    }

    void CountFolder(int fd, int depth)
    {
        FolderListing listing(fd);
        if (!listing.isOpen())
            return;
        DirectoryEntry entry;
        bool skip = false;
        uint64_t folders = 0, files = 0;
        while (Continues(m_continueFlag) && !m_stopped.load(std::memory_order_relaxed) &&
               listing.Next(&entry, &skip, true)) {
            if (skip)
                continue;
            if (!entry.isDirectory) {
                ++files;
                continue;
            }
            ++folders;
            if (depth >= MAX_COUNT_DEPTH)
                continue;
            const int child = OpenSubFolder(listing.fd(), entry.name);
            if (child >= 0 && !Offer(child, depth + 1))
                CountFolder(child, depth + 1);
        }
        if (m_folders)
            m_folders->fetch_add(folders, std::memory_order_relaxed);
        if (m_files)
            m_files->fetch_add(files, std::memory_order_relaxed);
    }

    std::atomic<uint64_t>* m_folders;
    std::atomic<uint64_t>* m_files;
    const std::atomic<bool>* m_continueFlag;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_queue; // (folder descriptor, depth); see invariant 1
    int m_busy = 0;                           // see invariant 2
    std::atomic<bool> m_stopped{false};       // a thread threw
    std::exception_ptr m_failure;             // the first exception
};

} // namespace

void CountFolderTree(const std::string& path, std::atomic<uint64_t>* folders, std::atomic<uint64_t>* files,
                     const std::atomic<bool>* continueFlag)
{
    const int rootFd = OpenRootFolder(path);
    if (rootFd < 0)
        return;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_COUNT_THREADS);
    TreeCount count(folders, files, continueFlag);
    count.Run(rootFd, threads);
}

} // namespace orbica::enrol
