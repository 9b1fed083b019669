/*
 * Collects the export options, runs the exporter on a worker thread and reports how it ended.
 * m_worker marks a running export: StartExport sets it, and OnExportEnded joins the thread, clears
 * it and only then reads the outcome. A normal end arrives there through the thread's finished
 * signal; closing or destroying the dialog gets there through StopAndWait. The library and the
 * lock are held by reference and must outlive the dialog.
 */
#include "transfer/CExportXMLDialog.h"

#include "catalogue/TextHelpers.h"
#include "catalogue/transfer/CLibraryXmlExport.h"
#include "transfer/TransferTexts.h"
#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "ui/controls/CHistoryComboBox.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include <mutex>

namespace orbica::transfer_ui {

CExportXMLDialog::CExportXMLDialog(library::CLibraryFile& library, LibraryLock& lock,
                                   const library::CategoryPath& selectedCategory, const QString& pathText,
                                   const shell::LanguageResources* language, QWidget* parent)
    : QDialog(parent), m_library(library), m_lock(lock), m_selectedCategory(selectedCategory), m_language(language)
{
    setObjectName(QStringLiteral("exportXmlDialog"));
    shell::CHelpWindow::InstallF1(this, objectName());
    setWindowTitle(shell::InterfaceText(9582, "Export XML"));
    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(pathText, this);
    where->setTextFormat(Qt::PlainText);
    layout->addWidget(where);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(shell::InterfaceText(9583, "Output file:"), this));
    m_output = new QLineEdit(this);
    m_output->setMinimumWidth(320);
    m_browse = new QPushButton(shell::InterfaceText(9584, "&Browse..."), this);
    fileRow->addWidget(m_output, 1);
    fileRow->addWidget(m_browse);
    layout->addLayout(fileRow);

    auto* scope = new QGroupBox(shell::InterfaceText(9585, "Export"), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    // The shared parent, the group box, is what makes the two radio buttons exclude each other.
    m_wholeLibrary = new QRadioButton(shell::InterfaceText(9586, "The whole &library"), scope);
    m_selected = new QRadioButton(shell::InterfaceText(9587, "The selected &category"), scope);
    scopeLayout->addWidget(m_wholeLibrary);
    scopeLayout->addWidget(m_selected);
    (m_selectedCategory.empty() ? m_wholeLibrary : m_selected)->setChecked(true);
    // With no category selected there is nothing this choice could export, so it stays disabled
    // and the whole library is checked.
    m_selected->setEnabled(!m_selectedCategory.empty());
    layout->addWidget(scope);

    m_audio = new QCheckBox(shell::InterfaceText(9588, "Include &audio CDs"), this);
    m_audio->setChecked(true);
    m_coverFiles = new QCheckBox(shell::InterfaceText(9589, "Cover &pictures as files beside the export"), this);
    m_useFilter = new QCheckBox(shell::InterfaceText(9590, "Only &files of these types:"), this);
    m_useFilter->setChecked(true);
    m_filter = new shell::CHistoryComboBox(false, this);
    m_filter->setEditable(true);
    m_filter->LoadHistory(QStringLiteral("TypeFiler"), QStringLiteral("ExportXML"));
    layout->addWidget(m_audio);
    layout->addWidget(m_coverFiles);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(m_useFilter);
    filterRow->addWidget(m_filter, 1);
    layout->addLayout(filterRow);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("exportStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_export = new QPushButton(shell::InterfaceText(9591, "&Export"), this);
    m_export->setDefault(true);
    m_cancel = new QPushButton(shell::InterfaceText(9579, "Close"), this);
    buttons->addWidget(m_export);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &CExportXMLDialog::OnBrowse);
    connect(m_export, &QPushButton::clicked, this, &CExportXMLDialog::StartExport);
    connect(m_cancel, &QPushButton::clicked, this, &CExportXMLDialog::reject);
    connect(m_useFilter, &QCheckBox::toggled, this, &CExportXMLDialog::UpdateControls);
    connect(m_output, &QLineEdit::textChanged, this, &CExportXMLDialog::UpdateControls);
    // Export starts out disabled, as the output field is still empty.
    UpdateControls();
}

// The worker uses m_exporter, m_lock and m_error, so it must have ended before the members go.
// After reject() there is no worker left and this does nothing.
CExportXMLDialog::~CExportXMLDialog() { StopAndWait(); }

void CExportXMLDialog::UpdateControls()
{
    // During an export the controls stay as SetControlsEnabled left them.
    if (m_worker)
        return;
    m_filter->setEnabled(m_useFilter->isChecked());
    m_export->setEnabled(!m_output->text().trimmed().isEmpty());
}

void CExportXMLDialog::SetControlsEnabled(bool enabled)
{
    // The cancel button is left out on purpose of the list: it must stay usable during an export,
    // since it is the way to stop one.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_browse, m_export, m_wholeLibrary, m_audio, m_coverFiles,
                                                           m_useFilter, m_filter, m_output})
        widget->setEnabled(enabled);
    m_selected->setEnabled(enabled && !m_selectedCategory.empty());
    // The loop has just enabled the filter box and the export button without conditions; this
    // disables them again where the filter is unchecked or the output path is blank. It works only
    // once m_worker is null.
    if (enabled)
        UpdateControls();
}

void CExportXMLDialog::OnBrowse()
{
    const QString path = shell::ChooseSaveFileName(this, shell::InterfaceText(9582, "Export XML"), m_output->text(),
                                                   shell::InterfaceText(9592, "XML files (*.xml);;All files (*)"),
                                                   QStringLiteral("xml"));
    if (path.isEmpty())
        return;
    // Triggers textChanged, and through it UpdateControls, which enables the export button.
    m_output->setText(path);
}

void CExportXMLDialog::StartExport()
{
    // This method is public, so it cannot rely on the button being disabled. The m_worker test
    // also keeps m_exporter from being replaced under a running thread.
    if (m_worker || m_output->text().trimmed().isEmpty())
        return;
    m_filter->SaveHistory(true);
    transfer::XmlExportOptions options;
    // A relative path is resolved against the current directory: "out.xml" in /home/music becomes
    // /home/music/out.xml, and the cover folder below becomes /home/music.
    options.outputPath = QFileInfo(m_output->text().trimmed()).absoluteFilePath().toStdString();
    if (m_selected->isChecked())
        options.categoryPath = m_selectedCategory;
    options.includeAudioCds = m_audio->isChecked();
    if (m_coverFiles->isChecked())
        options.coverFolder = QFileInfo(QString::fromStdString(options.outputPath)).absolutePath().toStdString();
    if (m_useFilter->isChecked()) {
        // "*.mp3; ;*.flac;" gives two masks: the split drops the empty part at the end, and the
        // trim test drops the blank one. A blank filter adds no mask, just as an unchecked one.
        for (const QString& mask : m_filter->WindowText().trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!mask.trimmed().isEmpty())
                options.masks.push_back(mask.trimmed().toStdString());
    }
    options.libraryText = TransferText(m_language, 666, "Library").toStdString();
    options.libraryPath = m_library.GetPath();
    m_exporter = std::make_unique<transfer::CLibraryXmlExport>(m_library.GetCatalogDoc(), m_library.GetStorage(),
                                                               options);
    SetControlsEnabled(false);
    m_lastResult.clear();
    m_status->setText(shell::InterfaceText(9593, "Exporting..."));
    // The lock is taken inside the thread, so waiting for another holder delays the worker and not
    // the start of the export in the window. It is held for the whole run and released when the
    // function returns.
    m_worker = QThread::create([this] {
        // The worker reads the library; the lock keeps the autosave away.
        std::lock_guard<LibraryLock> guard(m_lock);
        m_error = m_exporter->Run();
    });
    // Connected before start(), so that even a very short run cannot end unnoticed. The signal
    // comes from the worker and is queued to the dialog's thread, where OnExportEnded may touch
    // the widgets.
    connect(m_worker, &QThread::finished, this, &CExportXMLDialog::OnExportEnded);
    m_worker->start();
}

void CExportXMLDialog::OnExportEnded()
{
    // After StopAndWait has called this method directly, the queued finished signal can still
    // arrive; it then finds no worker and is dropped.
    if (!m_worker)
        return;
    // Once the thread is joined, m_error and the exporter's counters can be read without a race.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    // A stopped export counts as ok when Run returned no error; only the wording differs, for
    // example "Stopped: 12 entries written to" and the path. The output field was disabled
    // meanwhile, so it still shows the path the run began with.
    const bool ok = !m_error;
    if (ok) {
        const int entries = m_exporter->entriesWritten();
        const QString count = entries == 1 ? shell::InterfaceText(9594, "1 entry")
                                           : shell::InterfaceText(9595, "%1 entries").arg(entries);
        m_lastResult = (m_exporter->stopped() ? shell::InterfaceText(9596, "Stopped: %1 written to %2")
                                              : shell::InterfaceText(9597, "%1 written to %2"))
                           .arg(count, m_output->text());
    } else {
        m_lastResult = QString::fromStdString(m_error.describe());
    }
    // Must follow the clearing of m_worker, or UpdateControls would return early.
    SetControlsEnabled(true);
    m_status->setText(ok ? m_lastResult : shell::InterfaceText(9598, "The XML export failed."));
    // Sent before the message boxes, so listeners need not wait until the user has dismissed one.
    emit exportEnded(ok);
    if (!ok)
        shell::ShowError(this, shell::InterfaceText(9599, "The XML export failed.\n%1").arg(m_lastResult));
    else if (const auto& cut = m_exporter->unreadableStreams(); !cut.empty())
        shell::ShowWarning(this, shell::InterfaceText(9799, "%1 parts of the library could not be read whole; the "
                                                           "export holds them as far as they read:\n%2")
                                     .arg(cut.size())
                                     .arg(QString::fromStdString(JoinTexts(cut, "\n"))));
}

// On return the worker is gone and its result is recorded. OnExportEnded is called directly
// because the queued signal would be delivered only later, by the event loop.
void CExportXMLDialog::StopAndWait()
{
    if (!m_worker)
        return;
    m_exporter->Stop();
    m_worker->wait(); // the worker never waits for this thread
    OnExportEnded();
}

void CExportXMLDialog::reject()
{
    // The dialog closes only after the worker has ended, so closing may take as long as the
    // exporter needs to stop.
    StopAndWait();
    QDialog::reject();
}

} // namespace orbica::transfer_ui
