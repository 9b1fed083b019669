/*
 * Shows a running transfer job and lets the user stop it or, once it has ended, dismiss the
 * window. Refresh copies a snapshot of the job into the widgets, while OnCloseButton asks the job
 * for its status at the moment of the click. Escape and the close box are led to that same method
 * until m_ending is set; from then on they close the window without further questions. The job is
 * held by reference and must outlive the window.
 */
#include "transfer/CDlgTransferProgress.h"

#include "transfer/TransferTexts.h"
#include "ui/InterfaceText.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orbica::transfer_ui {

using transfer::TransferStatus;

namespace {

// An empty name gives an empty label instead of a bare pair of quotes.
QString Quoted(const std::string& name)
{
    return name.empty() ? QString() : QStringLiteral("  \"%1\"").arg(QString::fromStdString(name));
}

} // namespace

CDlgTransferProgress::CDlgTransferProgress(transfer::LibraryTransferJob& job, const shell::LanguageResources* language,
                                           QWidget* parent)
    : QDialog(parent), m_job(job), m_language(language)
{
    setObjectName(QStringLiteral("transferProgress"));
    shell::CHelpWindow::InstallF1(this, objectName());
    const bool exporting = job.kind == transfer::TransferKind::Export;
    setWindowTitle(exporting ? TransferText(language, 697, "Export library")
                             : TransferText(language, 698, "Import library"));
    auto* layout = new QVBoxLayout(this);
    auto* pictures = new QHBoxLayout;
    auto* from = new QLabel(this);
    auto* to = new QLabel(this);
    from->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16));
    to->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(16, 16));
    pictures->addWidget(from);
    pictures->addWidget(new QLabel(QStringLiteral("\u2192"), this));
    pictures->addWidget(to);
    pictures->addStretch();
    layout->addLayout(pictures);
    m_category = new QLabel(this);
    m_entry = new QLabel(this);
    for (QLabel* label : {m_category, m_entry}) {
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(360);
        layout->addWidget(label);
    }
    m_step = new QProgressBar(this);
    m_overall = new QProgressBar(this);
    layout->addWidget(m_step);
    layout->addWidget(m_overall);
    auto* resultRow = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_result = new QLabel(this);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setWordWrap(true);
    m_result->setMinimumHeight(m_result->fontMetrics().lineSpacing() * 3); // a path and a line of text
    m_result->setObjectName(QStringLiteral("resultText"));
    resultRow->addWidget(m_icon, 0, Qt::AlignTop);
    resultRow->addWidget(m_result, 1);
    layout->addLayout(resultRow);
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &CDlgTransferProgress::OnCloseButton);
    // Fills the labels and names the close button, which was created without a text.
    Refresh();
}

QString CDlgTransferProgress::resultText() const { return m_result->text(); }
QString CDlgTransferProgress::categoryText() const { return m_category->text(); }
QString CDlgTransferProgress::entryText() const { return m_entry->text(); }

void CDlgTransferProgress::Refresh()
{
    const transfer::TransferProgress progress = m_job.Snapshot();
    m_category->setText(Quoted(progress.categoryName));
    m_entry->setText(Quoted(progress.entryLabel));
    m_overall->setValue(progress.percentDone);
    m_step->setValue(progress.stepPercent);
    // Only a failed or succeeded job sets an icon again below.
    m_icon->clear();
    switch (progress.status) {
    case TransferStatus::Cancelled:
        if (!m_ending) {
            m_ending = true;
            // Closing is queued, not done at once, because the constructor also calls Refresh: a
            // done() before exec() has started would be lost and the window would open all the
            // same. m_ending lets repeated reports queue it only once.
            QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        }
        break;
    case TransferStatus::Failed: {
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
        const QString failed = shell::InterfaceText(9578, "The Operation Failed.");
        // With the error text "Disk full" the label shows that line and the general failure
        // message below it; without one, the general message alone.
        m_result->setText(progress.errorText.empty()
                              ? failed
                              : QString::fromStdString(progress.errorText) + QLatin1Char('\n') + failed);
        m_close->setText(shell::InterfaceText(9579, "Close"));
        break;
    }
    case TransferStatus::Succeeded:
        m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
        m_result->setText(progress.resultText.empty() ? shell::InterfaceText(9580, "Succeeded.")
                                                      : QString::fromStdString(progress.resultText) + QLatin1Char('.'));
        m_close->setText(shell::InterfaceText(9579, "Close"));
        break;
    case TransferStatus::Running:
    case TransferStatus::Finishing:
        m_result->setText(TransferText(m_language, 715, "Running..."));
        m_close->setText(shell::InterfaceText(9581, "Stop"));
        break;
    }
}

void CDlgTransferProgress::OnCloseButton()
{
    // The label on the button dates from the last Refresh, so the decision rests on the job's
    // present status: a click on "Stop" just after the job has ended closes the window without a
    // question.
    const TransferStatus status = m_job.status();
    if (status == TransferStatus::Running) {
        if (!shell::AskYesNo(this, TransferText(m_language, 513, "Do you want to stop the operation?")))
            return;
        // The job goes on working while the question is open, so the cancel can come too late.
        // m_ending is set before done() so that a close event arriving during the closing is
        // accepted by closeEvent.
        if (m_job.RequestCancel()) {
            m_ending = true;
            done(QDialog::Rejected);
        }
        return; // the job ended meanwhile: its result is shown
    }
    if (status == TransferStatus::Finishing)
        return; // ending on its own; the result follows
    // Reached for a failed job as well as a successful one, so Accepted only means that the window
    // was dismissed after the end; success must be read from the job.
    m_ending = true;
    done(QDialog::Accepted);
}

void CDlgTransferProgress::reject()
{
    // Without this way out, Escape during the closing would go back to OnCloseButton and could ask
    // again.
    if (m_ending) {
        QDialog::reject();
        return;
    }
    OnCloseButton();
}

void CDlgTransferProgress::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // The event is refused first, as OnCloseButton may leave the window open; if the window is to
    // go, done() closes it.
    event->ignore();
    OnCloseButton();
}

} // namespace orbica::transfer_ui
