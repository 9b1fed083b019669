// The report window's worker: one thread that runs one report job.
//
// Invariants:
//  1. At most one thread runs; Start() refuses while one does.
//  2. done is called on the worker thread exactly once per job that was not
//     stopped, after the output is complete; it must only hand the output
//     on (post it), never wait for the caller's thread.
//  3. Stop() sets the stop flag and joins; after it returns no call of done
//     is running or will follow, and the destructor does the same.
#pragma once

#include "reports/report/ReportPipeline.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace orbica::report {

class CReportWorker {
public:
    using DoneFunction = std::function<void(std::shared_ptr<ReportOutput>)>;

    CReportWorker() = default;
    ~CReportWorker();
    CReportWorker(const CReportWorker&) = delete;
    CReportWorker& operator=(const CReportWorker&) = delete;

    // Starts job; false when a job still runs.
    bool Start(ReportJob job, DoneFunction done);
    // Asks the running job to stop and waits for its thread.
    void Stop();
    // Waits for a thread that has ended (or is about to: it posted its end).
    void Join();
    bool IsRunning() const { return m_running.load(); }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};

} // namespace orbica::report
