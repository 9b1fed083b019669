/*
 * Runs the report window: the user picks levels and fields, a worker thread makes the report, and
 * the result is previewed, saved or printed. Generate only prepares a job and shows a waiting
 * page; the worker starts when the preview control reports that it is ready. The worker's output
 * returns as a posted event, so controls are touched on the window's thread only. Saving and
 * printing use the last report shown, not the current choices. However the window is closed,
 * StopWorkerAndNotify ends the worker and tells the main window.
 */
#include "reports/reportui/CDlgReport.h"

#include "ui/dialogs/CHelpWindow.h"

#include "reports/reportui/CReportFieldsView.h"
#include "reports/reportui/CReportPreviewCtrl.h"

#include "Docforge/IrtfCtl.h"
#include "catalogue/settings/CUISettingXml.h"
#include "reports/report/ReportSave.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"
#include "ui/PrivateMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace orbica::reportui {

namespace {

using shell::PrivateMessageEvent;

// The worker's end, with its output.
class WorkerDoneEvent : public PrivateMessageEvent {
public:
    // output must not be null. The base class is initialised before m_output, so the result is
    // read before the pointer is moved away.
    explicit WorkerDoneEvent(std::shared_ptr<report::ReportOutput> output)
        : PrivateMessageEvent(CDlgReport::WM_WORKER_DONE, static_cast<quintptr>(output->result)),
          m_output(std::move(output))
    {
    }
    std::shared_ptr<report::ReportOutput> output() const { return m_output; }

private:
    // Shared ownership keeps the report alive while the event waits in the queue.
    std::shared_ptr<report::ReportOutput> m_output;
};

constexpr int STRING_REPORT = 529;          // "Report" before the title in the status line
constexpr int STRING_GENERATING = 805;
constexpr int STRING_START_HINT = 807;
constexpr int STRING_SAVE_TITLE = 806;      // "Save the report as %s"
constexpr int STRING_FILTER = 712;          // "%s files"
constexpr int STRING_PICTURES_FAILED = 808;
constexpr int STRING_SAVE_FAILED = 809;
constexpr int STRING_COMPONENT_MISSING = 569;
constexpr int STRING_UNREADABLE_ENTRIES = 9798;

// The message of a result code.
int MessageOfCode(int code)
{
    // Only these two codes have a text of their own; every other one gets the general failure
    // text.
    switch (code) {
    case report::REPORT_NO_LEVEL: return 706;
    case report::REPORT_NO_LIBRARY: return 707;
    default: return 710;
    }
}

// reportXml() returns a reference, so it needs an object that outlives the call when there is no
// report.
const std::string EMPTY;

} // namespace

// The controls must exist before LoadResources, which hands the field document to m_fields, and
// before UpdateCommandStates, which sets the buttons. The hint page starts no report, since no
// generation has been requested yet.
CDlgReport::CDlgReport(Setup setup, QWidget* parent) : QDialog(parent), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("ReportWindow"));
    shell::CHelpWindow::InstallF1(this, QStringLiteral("CDlgReport"));
    setAttribute(Qt::WA_DeleteOnClose, false); // the main window deletes it on WM_USER+171
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    setModal(false);
    BuildControls();
    LoadResources();
    UpdateCommandStates();
    ShowMessagePage(Text(STRING_START_HINT, "Tick the levels and fields of the report on the left, then press Generate."));
    resize(1000, 700);
}

// Covers a window that is destroyed without having been closed: the worker's callback uses this,
// so the thread must end first.
CDlgReport::~CDlgReport() { m_worker.Stop(); }

void CDlgReport::OpenDocforge()
{
    // The session only has to stay alive: the RTF save finds the writer through the class table
    // and never uses this pointer.
    m_docforge = std::make_unique<report::DocforgeSession>();
    if (Error error = m_docforge->Open(shell::theProgramFolder)) {
        m_docforge.reset(); // the RTF save then says the component is missing
        // Said once, as the window opens; the rest of the window works without it.
        shell::ShowError(this, Text(STRING_COMPONENT_MISSING, "The component %s could not be loaded.")
                                   .replace(QStringLiteral("%s"), QString::fromLatin1(docforge::DOCFORGE_FILE)) +
                                   QStringLiteral("\n") + QString::fromStdString(error.describe()));
    }
}

// The fallback is used both when there is no text source and when the source gives an empty
// string.
QString CDlgReport::Text(int id, const char* fallback) const
{
    QString text = m_setup.text ? m_setup.text(id) : QString();
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

void CDlgReport::BuildControls()
{
    // Keeps only what follows the last line break, since a string may hold several lines; "Report"
    // without a break stays whole.
    setWindowTitle(Text(761, "Report").section(QLatin1Char('\n'), -1));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Buttons appear in the order of these calls. The stretch added further down pushes Help and
    // Close to the right edge.
    auto makeButton = [this, buttons](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        auto* button = new QPushButton(style()->standardIcon(icon), text, this);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    m_generate = makeButton(QStringLiteral("Generate"), Text(810, "Generate"), QStyle::SP_MediaPlay);
    m_saveAs = makeButton(QStringLiteral("SaveAs"), Text(811, "Save as"), QStyle::SP_DialogSaveButton);
    m_print = makeButton(QStringLiteral("Print"), Text(812, "Print"), QStyle::SP_FileIcon);
    m_printPreview = makeButton(QStringLiteral("PrintPreview"), Text(813, "Print preview"),
                                QStyle::SP_FileDialogContentsView);
    buttons->addStretch(1);
    QPushButton* help = makeButton(QStringLiteral("Help"), Text(57670, "Help").section(QLatin1Char('\n'), -1),
                                   QStyle::SP_DialogHelpButton);
    connect(help, &QPushButton::clicked, this,
            [this]() { shell::CHelpWindow::ShowTopic(this, QStringLiteral("CDlgReport")); });
    m_close = makeButton(QStringLiteral("Close"), Text(814, "Close"), QStyle::SP_DialogCloseButton);
    layout->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(Text(815, "Report title"), left));
    m_title = new QLineEdit(left);
    m_title->setObjectName(QStringLiteral("Title"));
    leftLayout->addWidget(m_title);
    m_fields = new CReportFieldsView(left);
    // Unlike Text(), this has no fallback: a missing string reaches the view as an empty one.
    m_fields->SetTextSource([this](int id) { return m_setup.text ? m_setup.text(id) : QString(); });
    leftLayout->addWidget(m_fields, 1);
    m_preview = new CReportPreviewCtrl(splitter);
    splitter->addWidget(left);
    splitter->addWidget(m_preview);
    // Only the preview gets a stretch factor, so it takes the extra width when the window grows.
    // The starting sizes add up to 1000, the width set in the constructor.
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({330, 670});
    layout->addWidget(splitter, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("Status"));
    layout->addWidget(m_status);

    connect(m_generate, &QPushButton::clicked, this, &CDlgReport::OnGenerate);
    connect(m_saveAs, &QPushButton::clicked, this, &CDlgReport::OnSaveAs);
    connect(m_print, &QPushButton::clicked, this, &CDlgReport::OnPrint);
    connect(m_printPreview, &QPushButton::clicked, this, &CDlgReport::OnPrintPreview);
    // Close takes the same way out as the Escape key, through reject().
    connect(m_close, &QPushButton::clicked, this, &CDlgReport::reject);
}

void CDlgReport::LoadResources()
{
    xml::SetXsltReadableFolder(m_setup.resourceFolder);
    Error error = report::LoadReportResources(m_setup.resourceFolder, m_setup.languageCode, &m_resources);
    // The field document is parsed only if the resources were loaded, and either error ends in the
    // same message.
    if (!error)
        error = report::ParseFieldDocument(m_resources.fieldDocument, &m_fieldDocument);
    if (error) {
        // The window opens all the same; Generate then finds no level.
        shell::ShowError(this, Text(STRING_COMPONENT_MISSING, "The component %s could not be loaded.")
                                   .replace(QStringLiteral("%s"), QStringLiteral("report stylesheets")) +
                                   QStringLiteral("\n") + QString::fromStdString(error.describe()));
        // Drops whatever a failed parse may have left, so that Generate does not work with half a
        // document.
        m_fieldDocument.reset();
        return;
    }
    m_resourcesLoaded = true;
    CUISettingXml(m_setup.languageCode).GetTextList("//MediaTypes/n", &m_mediaTypeNames);
    // The view is given the address of the member, so m_fieldDocument must stay in place while the
    // view uses it.
    m_fields->SetDocument(&m_fieldDocument);
    OpenDocforge();
}

QString CDlgReport::status() const { return m_status->text(); }

// Gives the XML of the last report that succeeded. A later run that fails does not replace
// m_shown, so this can be older than the page in the preview.
const std::string& CDlgReport::reportXml() const { return m_shown ? m_shown->sortedXml : EMPTY; }

// Must be called after each change to m_reportReady or to the state of the worker, because nothing
// else enables or disables these buttons.
void CDlgReport::UpdateCommandStates()
{
    const bool generating = isGenerating();
    m_generate->setEnabled(!generating);
    m_saveAs->setEnabled(m_reportReady && !generating);
    m_print->setEnabled(m_reportReady && !generating);
    m_printPreview->setEnabled(m_reportReady && !generating);
}

void CDlgReport::ShowMessagePage(const QString& text)
{
    // The text is escaped because error messages may hold "<" or "&", which would otherwise be
    // read as markup. The bytes are UTF-8 to match the charset the page declares.
    const QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                                        "<body style=\"font-family:sans-serif;font-size:10pt;\">%1</body></html>")
                             .arg(text.toHtmlEscaped());
    m_preview->LoadFromStream(page.toUtf8());
}

// First half of making a report. It takes a snapshot of everything the worker needs and then shows
// the waiting page; OnPreviewReady does the second half. From here until a new report succeeds,
// saving and printing are refused.
void CDlgReport::OnGenerate()
{
    if (isGenerating())
        return; // one worker at a time
    m_reportReady = false;
    m_generationRequested = true;
    // The snapshot of the choices is taken now, on this thread.
    m_fields->WriteChoices();
    auto job = std::make_unique<report::ReportJob>(report::MakeReportJob(
        m_setup.library, m_fieldDocument, m_resources, m_title->text().toStdString(),
        [this](int id) { return m_setup.text ? m_setup.text(id).toStdString() : std::string(); }, m_mediaTypeNames));
    if (m_setup.token)
        job->library.token = m_setup.token();
    // Times in the report as the user's locale writes them.
    const QLocale locale = QLocale::system();
    report::SetDateTimeFormats(&job->displayParameters, locale.dateFormat(QLocale::ShortFormat).toStdString(),
                               locale.timeFormat(QLocale::LongFormat).toStdString());
    // Kept apart because the job is moved into the worker. OnWorkerDone makes them the shown
    // parameters only on success, so an RTF save always uses the labels and choices of the report
    // on screen.
    m_generatedParameters = job->displayParameters;
    // Stored before the page is loaded, because OnPreviewReady does nothing unless it finds both
    // the flag and the job.
    m_pendingJob = std::move(job);
    UpdateCommandStates();
    ShowMessagePage(Text(STRING_GENERATING, "Making the report..."));
}

void CDlgReport::OnPreviewReady()
{
    // The preview may also report ready for pages that have nothing to do with Generate, such as
    // the start hint; those are ignored.
    if (!m_generationRequested || !m_pendingJob)
        return;
    // Cleared at once, so a second ready message for the same Generate cannot start another
    // worker.
    m_generationRequested = false;
    // The window joins the worker before it goes, so this outlives every
    // call of the callback; postEvent is safe from any thread.
    m_worker.Start(std::move(*m_pendingJob), [this](std::shared_ptr<report::ReportOutput> output) {
        QCoreApplication::postEvent(this, new WorkerDoneEvent(std::move(output)));
    });
    m_pendingJob.reset();
    UpdateCommandStates();
}

void CDlgReport::OnWorkerDone(int code)
{
    // The event is posted from inside the worker's callback, so the thread may still be finishing
    // when it arrives. Join waits for its end before another one can be started.
    m_worker.Join();
    // Moving leaves the member empty, so this report cannot be taken for the output of a later
    // run.
    std::shared_ptr<report::ReportOutput> output = std::move(m_pendingOutput);
    if (code == report::REPORT_DONE && output) {
        // The output and its parameters are replaced together, since the RTF save needs the pair
        // to belong to one report.
        m_shown = output;
        m_shownParameters = m_generatedParameters;
        m_preview->LoadFromStream(QByteArray::fromStdString(output->html));
        m_reportReady = true;
        const QString title = m_title->text().trimmed();
        // A title "Films" gives "Report:", a tab and "Films"; an empty or blank title gives just
        // "Report".
        m_status->setText(title.isEmpty() ? Text(STRING_REPORT, "Report")
                                          : Text(STRING_REPORT, "Report") + QStringLiteral(":\t") + title);
        UpdateCommandStates();
        if (!output->unreadableEntries.empty()) {
            QStringList labels;
            for (const std::string& label : output->unreadableEntries)
                labels << QString::fromStdString(label);
            // The number is filled in first and the labels last, so a label that itself contains
            // "%1" is not taken for a placeholder.
            shell::ShowWarning(this, Text(STRING_UNREADABLE_ENTRIES,
                                          "The contents of %1 entries could not be read; the report shows them "
                                          "without their files and tracks:\n%2")
                                         .arg(labels.size())
                                         .arg(labels.join(QStringLiteral("\n"))));
        }
        emit reportShown();
        return;
    }
    // Reached for every code but success, and also for a success without output. The details of
    // the error are added only for REPORT_FAILED.
    QString message = Text(MessageOfCode(code), "The report could not be made") + QStringLiteral(".");
    if (output && output->error && code == report::REPORT_FAILED)
        message += QStringLiteral("\n") + QString::fromStdString(output->error.describe());
    ShowMessagePage(message);
    // The status line has room for the first line only; the page above shows the details too.
    m_status->setText(message.section(QLatin1Char('\n'), 0, 0));
    UpdateCommandStates();
    emit reportFailed(code);
}

// Takes the two private messages that drive a report and leaves the rest to QDialog. The type is
// compared before the cast, and an event with the worker's number but another class is passed on
// as well.
bool CDlgReport::event(QEvent* event)
{
    // Only the worker's own event carries an output.
    if (auto* done = event->type() == shell::PrivateEventType(WM_WORKER_DONE) ? dynamic_cast<WorkerDoneEvent*>(event)
                                                                              : nullptr) {
        // Handed over through the member because OnWorkerDone receives only the code.
        m_pendingOutput = done->output();
        // An event that was already queued when the window closed is used up here without touching
        // the preview.
        if (!m_closed)
            OnWorkerDone(static_cast<int>(done->wParam()));
        return true;
    }
    if (event->type() == shell::PrivateEventType(WM_PREVIEW_READY)) {
        OnPreviewReady();
        // The cast is not checked, so events of this type must be PrivateMessageEvent objects.
        static_cast<PrivateMessageEvent*>(event)->setResult(1);
        return true;
    }
    return QDialog::event(event);
}

void CDlgReport::OnSaveAs()
{
    QMenu menu(this);
    QAction* html = menu.addAction(Text(816, "Save as &HTML..."));
    QAction* xml = menu.addAction(Text(817, "Save as &XML..."));
    QAction* rtf = menu.addAction(Text(818, "Save as &RTF..."));
    // Opens just below the button and waits. A menu closed without a choice gives null.
    QAction* chosen = menu.exec(m_saveAs->mapToGlobal(QPoint(0, m_saveAs->height())));
    if (!chosen || (chosen != html && chosen != xml && chosen != rtf))
        return;
    const SaveKind kind = chosen == html ? SAVE_HTML : chosen == xml ? SAVE_XML : SAVE_RTF;
    const QString path = AskSavePath(kind);
    if (!path.isEmpty())
        SaveAs(kind, path);
}

// Returns an empty string when the user cancels, which OnSaveAs takes as "do not save". If a hook
// is set, it answers instead and no dialog appears.
QString CDlgReport::AskSavePath(SaveKind kind)
{
    if (m_savePathHook)
        return m_savePathHook(kind);
    const QString word = kind == SAVE_HTML ? QStringLiteral("HTML") : kind == SAVE_XML ? QStringLiteral("XML")
                                                                                       : QStringLiteral("RTF");
    const QString pattern = kind == SAVE_HTML  ? QStringLiteral("(*.htm *.html)")
                            : kind == SAVE_XML ? QStringLiteral("(*.xml)")
                                               : QStringLiteral("(*.rtf)");
    QFileDialog dialog(this, Text(STRING_SAVE_TITLE, "Save the report as %s").replace(QStringLiteral("%s"), word));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(Text(STRING_FILTER, "%s files").replace(QStringLiteral("%s"), word) + QLatin1Char(' ') + pattern);
    // Added when the user types no extension: "films" saved as HTML becomes "films.html".
    dialog.setDefaultSuffix(kind == SAVE_HTML  ? QStringLiteral("html")
                            : kind == SAVE_XML ? QStringLiteral("xml")
                                               : QStringLiteral("rtf"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

// Returns true only if everything was written. An HTML page saved with some pictures missing still
// gives false after the warning, although the file is there.
bool CDlgReport::SaveAs(SaveKind kind, const QString& path)
{
    if (!m_shown || !m_reportReady)
        return false;
    Error error;
    if (kind == SAVE_HTML) {
        report::ReportLibrary library = m_setup.library;
        const report::HtmlSaveResult saved = report::SaveReportHtml(m_shown->html, path.toStdString(), library);
        error = saved.error;
        if (!error && !saved.failedPictures.empty()) {
            QStringList names;
            for (const std::string& name : saved.failedPictures)
                names << QString::fromStdString(name);
            shell::ShowWarning(this, Text(STRING_PICTURES_FAILED, "The report was saved, but these pictures could "
                                                                 "not be written:\n%s")
                                         .replace(QStringLiteral("%s"), names.join(QStringLiteral(", "))));
            return false;
        }
    } else if (kind == SAVE_XML) {
        error = report::SaveReportXml(m_shown->sortedXml, path.toStdString());
    } else if (kind == SAVE_RTF) {
        // Uses the sorted XML and the parameters kept from the same run, not what the controls say
        // now.
        error = report::SaveReportRtf(m_shown->sortedXml, m_resources.rtfStylesheet, m_resources.baseUri,
                                      m_shownParameters, path.toStdString());
        // Recognised by its text, so SaveReportRtf must return this constant unchanged for the
        // short message to appear.
        if (error && error.message == report::RTF_COMPONENT_MISSING) {
            shell::ShowError(this, QString::fromLatin1(report::RTF_COMPONENT_MISSING));
            return false;
        }
    } else {
        return false;
    }
    if (error) {
        shell::ShowError(this, Text(STRING_SAVE_FAILED, "The report could not be saved:\n%s")
                                   .replace(QStringLiteral("%s"), QString::fromStdString(error.describe())));
        return false;
    }
    return true;
}

// The printer belongs to the caller and must last until printing has ended, which the local event
// loop ensures. It is also the slot of the print preview, which expects its pages to be painted
// when the slot returns.
void CDlgReport::PrintWith(QPrinter* printer)
{
    // The preview prints asynchronously; the caller needs the pages now.
    QEventLoop loop;
    // Connected before printing starts, so the end cannot be missed and leave the loop waiting.
    connect(m_preview, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    m_preview->print(printer);
    loop.exec();
}

void CDlgReport::OnPrint()
{
    if (!m_reportReady)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The dialog writes the user's settings into printer, which is then used as it is.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintWith(&printer);
}

void CDlgReport::OnPrintPreview()
{
    if (!m_reportReady)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, this);
    // The preview dialog may ask for its pages more than once, for instance after a change of page
    // layout, and each request prints the report anew.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &CDlgReport::PrintWith);
    dialog.exec();
}

// Returns before the file is written; done is called later with the outcome. Without a report
// ready it is called at once with false. done may be empty.
void CDlgReport::PrintToPdf(const QString& path, std::function<void(bool)> done)
{
    if (!m_reportReady) {
        if (done)
            done(false);
        return;
    }
    // On the heap because the lambda needs the handle that connect() returns only after the lambda
    // has been made. Disconnecting makes it fire once; otherwise a later PDF would call this done
    // again.
    auto* connection = new QMetaObject::Connection;
    *connection = connect(m_preview->page(), &QWebEnginePage::pdfPrintingFinished, this,
                          [connection, done](const QString&, bool ok) {
                              disconnect(*connection);
                              delete connection;
                              if (done)
                                  done(ok);
                          });
    m_preview->page()->printToPdf(path);
}

// Runs its steps once, however often it is called. Closing by the title bar comes here twice,
// since QDialog's closeEvent calls reject() on a visible dialog.
void CDlgReport::StopWorkerAndNotify()
{
    if (m_closed)
        return;
    // Set before the worker is stopped, so that a result arriving from now on is dropped by
    // event().
    m_closed = true;
    m_generationRequested = false;
    m_pendingJob.reset();
    m_worker.Stop(); // sets the flag and joins: the builder checks it often
    m_docforge.reset(); // released as the window closes
    // Posted rather than handled on the spot: the main window deletes this dialog on the message,
    // and the close must finish first.
    if (m_setup.mainWindow)
        shell::PostPrivateMessage(m_setup.mainWindow, shell::WM_REPORT_CLOSED);
}

void CDlgReport::closeEvent(QCloseEvent* event)
{
    StopWorkerAndNotify();
    QDialog::closeEvent(event);
}

// Escape and the Close button arrive here without a close event, so the worker has to be stopped
// here too.
void CDlgReport::reject()
{
    StopWorkerAndNotify();
    QDialog::reject();
}

} // namespace orbica::reportui
