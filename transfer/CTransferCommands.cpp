/*
 * Runs the transfer commands of the main window from the file choice to the final status. Export
 * and import follow one path: check the library, choose a file, refuse the open library itself,
 * fill a job on the stack and give it to RunJob(), which returns only after the worker thread has
 * ended. The XML export hands the library and its lock to a dialog instead. The policy picked in
 * the import dialog is kept for the next import.
 */
#include "transfer/CTransferCommands.h"

#include "catalogue/transfer/LibraryTransfer.h"
#include "catalogue/transfer/SameFile.h"
#include "transfer/CDlgTransferProgress.h"
#include "transfer/CExportXMLDialog.h"
#include "ui/InterfaceText.h"
#include "transfer/CTransferBridge.h"
#include "transfer/TransferTexts.h"
#include "ui/CLibraryController.h"
#include "ui/LanguageResources.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "ui/MessageBoxes.h"

#include <QButtonGroup>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

namespace orbica::transfer_ui {

using namespace orbica::transfer;

CTransferCommands::CTransferCommands(shell::CLibraryController& controller, const shell::LanguageResources& language,
                                     QWidget* window)
    : QObject(window), m_controller(controller), m_language(language), m_window(window)
{
}

QString CTransferCommands::ChooseFile(bool exporting)
{
    if (m_chooser)
        return m_chooser(exporting);
    const QString title = QStringLiteral("Orbica+ %1")
                              .arg(QString::fromStdString(m_language.Tooltip(exporting ? 717 : 718)));
    const QString libraries = TransferText(&m_language, 686, "Orbica libraries") + QStringLiteral(" (*.cds)");
    if (exporting) {
        return shell::ChooseSaveFileName(m_window, title, QString(),
                                         libraries + QStringLiteral(";;") +
                                             TransferText(&m_language, 687, "All files") + QStringLiteral(" (*)"),
                                         QStringLiteral("cds"));
    }
    // The open dialog carries the choice of the conflict policy below its
    // own controls.
    QFileDialog dialog(m_window, title, QString(), libraries);
    // The group box below is added to the dialog's own layout, which only Qt's dialog offers; a
    // native one would not show it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* group = new QGroupBox(shell::InterfaceText(9600, "When a name already exists"), &dialog);
    auto* groupLayout = new QVBoxLayout(group);
    auto* buttons = new QButtonGroup(group);
    const QString texts[3] = {shell::InterfaceText(9601, "&Ask for every conflict"),
                              shell::InterfaceText(9602, "&Merge every conflicting item"),
                              shell::InterfaceText(9603, "S&kip every conflicting item")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(texts[i], group);
        // The casts below treat the ids 1 to 3 as ConflictPolicy values, so the order of the texts
        // has to follow that enum.
        buttons->addButton(radio, i + 1);
        groupLayout->addWidget(radio);
    }
    buttons->button(static_cast<int>(m_importPolicy))->setChecked(true);
    // rowCount() is the first free row, and the column span of -1 stretches the group to the right
    // edge of the grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(group, grid->rowCount(), 0, 1, -1);
    else
        dialog.layout()->addWidget(group);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Reached only after an accepted choice, so a cancelled dialog leaves the remembered policy as
    // it was.
    m_importPolicy = static_cast<ConflictPolicy>(buttons->checkedId());
    return dialog.selectedFiles().first();
}

// Shows the progress window over a job while a worker thread carries it out. The worker uses the
// caller's job and this frame's bridge by reference, so each way out has to pass worker->wait().
void CTransferCommands::RunJob(LibraryTransferJob& job)
{
    m_running = true;
    CDlgTransferProgress progress(job, &m_language, m_window);
    CTransferBridge bridge(job);
    bridge.SetDialogParent(&progress);
    connect(&bridge, &CTransferBridge::changed, &progress, &CDlgTransferProgress::Refresh);
    // Set before the thread starts, so the worker finds the observer from its first report on.
    job.observer = &bridge;

    shell::CLibraryController& controller = m_controller;
    QThread* worker = QThread::create([&job, &controller] {
        if (job.kind == TransferKind::Export)
            ExportCategoryToLibrary(job, controller.unguardedLibrary(), &controller.lock());
        else
            ImportLibraryFile(job, controller.unguardedLibrary(), &controller.lock());
    });
    QEventLoop waitLoop;
    // The signal comes from the worker thread, so quit() arrives as a queued event. If the worker
    // ends between the isFinished() test and exec() below, the event is still in the queue and
    // ends the loop.
    connect(worker, &QThread::finished, &waitLoop, &QEventLoop::quit);
    worker->start();
    if (onProgressWindow)
        onProgressWindow(&progress, &bridge);
    progress.exec();
    // Questions asked from now on are stopped; the loop serves them.
    bridge.SetDialogParent(nullptr);
    if (!worker->isFinished())
        waitLoop.exec();
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs aborts the program.
    worker->wait();
    delete worker;
    // The bridge dies with this function while the job lives on in the caller, so the pointer must
    // not stay behind.
    job.observer = nullptr;
    m_lastStatus = job.status();
    m_running = false;
}

void CTransferCommands::OnExportLibrary(const CTreePosition& position)
{
    if (!m_controller.isOpen())
        return;
    QString path = ChooseFile(true);
    if (path.isEmpty())
        return;
    // Made absolute so that the job's path does not depend on the working directory.
    path = QFileInfo(path).absoluteFilePath();
    if (IsSameFile(path.toStdString(), m_controller.path())) {
        shell::ShowWarning(m_window, TransferText(&m_language, 572, "The open library cannot be exported or imported into itself."));
        return;
    }
    LibraryTransferJob job;
    job.kind = TransferKind::Export;
    job.libraryPath = path.toStdString();
    job.categoryPath = position.categoryPath();
    // An export takes this fixed policy; the one chosen in the import dialog does not apply here.
    job.conflictPolicy = ConflictPolicy::MergeAll;
    job.texts = WorkerTexts(&m_language);
    RunJob(job);
}

// False covers a refused or cancelled import as well as one that ran without success; lastStatus()
// changes only when a job ran.
bool CTransferCommands::OnImportLibrary()
{
    if (!m_controller.isOpen() || m_controller.isReadOnly())
        return false;
    QString path = ChooseFile(false);
    if (path.isEmpty())
        return false;
    path = QFileInfo(path).absoluteFilePath();
    if (IsSameFile(path.toStdString(), m_controller.path())) {
        shell::ShowWarning(m_window, TransferText(&m_language, 572, "The open library cannot be exported or imported into itself."));
        return false;
    }
    LibraryTransferJob job;
    job.kind = TransferKind::Import;
    job.libraryPath = path.toStdString();
    job.conflictPolicy = m_importPolicy;
    job.texts = WorkerTexts(&m_language);
    RunJob(job);
    if (job.status() == TransferStatus::Succeeded)
        m_controller.SetModified(false); // the import saved the library
    return job.status() == TransferStatus::Succeeded;
}

void CTransferCommands::OnExportXml(const CTreePosition& position, const QString& pathText)
{
    if (!m_controller.isOpen())
        return;
    CExportXMLDialog dialog(m_controller.unguardedLibrary(), m_controller.lock(), position.categoryPath(), pathText,
                            &m_language, m_window);
    // Marks the dialog's whole modal run, since events handled inside exec() could otherwise close
    // the library that the dialog refers to.
    m_running = true;
    dialog.exec();
    m_running = false;
}

} // namespace orbica::transfer_ui
