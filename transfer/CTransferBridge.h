// Carries a transfer worker's reports to the user-interface thread.
//
// Notify() only posts (the worker never waits for a refresh); several
// reports before the window gets to them make one refresh. Ask() is a
// blocking queued call: the worker waits while the conflict dialog runs on
// the user-interface thread. The user-interface thread never waits for the
// worker while a question can be pending: it waits in an event loop
// (CTransferCommands), which serves the call. A question that arrives when
// the job is cancelled, or after the window has gone, is answered "stop".
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>

namespace orbica::transfer_ui {

class CTransferBridge : public QObject, public transfer::TransferObserver {
    Q_OBJECT
public:
    explicit CTransferBridge(transfer::LibraryTransferJob& job, QObject* parent = nullptr);

    // The window the conflict dialog opens over; null: the question is stopped.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }

    // Tests answer the questions here instead of showing the dialog.
    using Answerer = std::function<transfer::ConflictAnswer(transfer::MergeConflictInfo&)>;
    void SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

    void Notify() override;
    transfer::ConflictAnswer Ask(transfer::MergeConflictInfo& info) override;

signals:
    // The job's progress changed (on the user-interface thread).
    void changed();

private:
    transfer::ConflictAnswer AskOnUiThread(transfer::MergeConflictInfo& info);

    transfer::LibraryTransferJob& m_job;
    QPointer<QWidget> m_dialogParent;
    Answerer m_answerer;
    std::atomic<bool> m_refreshPending{false};
};

} // namespace orbica::transfer_ui
