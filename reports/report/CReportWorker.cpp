/*
 * Runs a report on its own thread and hands the finished output to a callback, unless the stop
 * flag was set.
 */
#include "reports/report/CReportWorker.h"

namespace orbica::report {

CReportWorker::~CReportWorker() { Stop(); }

bool CReportWorker::Start(ReportJob job, DoneFunction done)
{
    if (m_running.load())
        return false;
    // The last job's thread may still be inside done, as m_running is cleared before that call;
    // assigning to a joinable std::thread would end the program.
    Join();
    m_stop.store(false);
    m_running.store(true);
    m_thread = std::thread([this, job = std::move(job), done = std::move(done)]() {
        auto output = std::make_shared<ReportOutput>(RunReport(job, &m_stop));
        const bool stopped = m_stop.load() || output->result == REPORT_STOPPED;
        m_running.store(false);
        if (!stopped && done)
            done(std::move(output));
    });
    return true;
}

void CReportWorker::Stop()
{
    m_stop.store(true);
    Join();
}

void CReportWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace orbica::report
