/*
 * Moves a job's reports from the calling thread to the thread this object lives on. Refreshes are
 * queued and merged through one atomic flag, while a question blocks its caller until that thread
 * has produced an answer. Cancellation is tested on both sides of the crossing.
 */
#include "transfer/CTransferBridge.h"

#include "transfer/CDlgMergeConflict.h"

#include <QThread>

namespace orbica::transfer_ui {

using transfer::ConflictAnswer;

CTransferBridge::CTransferBridge(transfer::LibraryTransferJob& job, QObject* parent) : QObject(parent), m_job(job) {}

void CTransferBridge::Notify()
{
    // exchange() returns the old value, so three reports before the queue is served post one call.
    if (m_refreshPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a report arriving while the slots run posts a new
            // refresh.
            m_refreshPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

ConflictAnswer CTransferBridge::Ask(transfer::MergeConflictInfo& info)
{
    if (m_job.isCancelled())
        return ConflictAnswer::Stop;
    // A blocking queued call to the caller's own thread would deadlock.
    if (QThread::currentThread() == thread())
        return AskOnUiThread(info);
    ConflictAnswer answer = ConflictAnswer::Stop;
    QMetaObject::invokeMethod(this, [&] { answer = AskOnUiThread(info); }, Qt::BlockingQueuedConnection);
    return answer;
}

ConflictAnswer CTransferBridge::AskOnUiThread(transfer::MergeConflictInfo& info)
{
    if (m_job.isCancelled())
        return ConflictAnswer::Stop;
    if (m_answerer)
        return m_answerer(info);
    if (!m_dialogParent)
        return ConflictAnswer::Stop;
    CDlgMergeConflict dialog(info, m_dialogParent);
    int code = dialog.exec();
    // Tested again because the window can be destroyed while the dialog's event loop runs.
    if (m_dialogParent) { // the progress window comes back to the front
        m_dialogParent->raise();
        m_dialogParent->activateWindow();
    }
    if (code < static_cast<int>(ConflictAnswer::Merge) || code > static_cast<int>(ConflictAnswer::Stop))
        return ConflictAnswer::Skip;
    return static_cast<ConflictAnswer>(code);
}

} // namespace orbica::transfer_ui
