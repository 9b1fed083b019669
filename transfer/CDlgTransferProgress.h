// The modal progress window of a library export or import: the names being
// copied, two progress bars, the end result, and a button that stops the
// job (after a confirmation) or closes the window once the job has ended.
// Escape and the close box go through the same button. The window reads
// the job only through its snapshot and changes it only by a confirmed
// cancel; a cancelled job closes it.
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orbica::shell {
class LanguageResources;
}

namespace orbica::transfer_ui {

class CDlgTransferProgress : public QDialog {
    Q_OBJECT
public:
    CDlgTransferProgress(transfer::LibraryTransferJob& job, const shell::LanguageResources* language,
                         QWidget* parent = nullptr);

    // Shows the job's state (called on every report of the worker).
    void Refresh();

    QPushButton* closeButton() const { return m_close; }
    QString resultText() const;
    QString categoryText() const;
    QString entryText() const;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnCloseButton();

    transfer::LibraryTransferJob& m_job;
    const shell::LanguageResources* m_language;
    QLabel* m_icon = nullptr;
    QLabel* m_category = nullptr;
    QLabel* m_entry = nullptr;
    QLabel* m_result = nullptr;
    QProgressBar* m_step = nullptr;
    QProgressBar* m_overall = nullptr;
    QPushButton* m_close = nullptr;
    bool m_ending = false; // the window is closing on its own
};

} // namespace orbica::transfer_ui
