// The report window: the field chooser on the left, the preview on the
// right, a title, Generate, Save as (HTML, XML, RTF), Print, Print preview and
// Close. Modeless; the main window keeps at most one.
//
// States: no report -> generating (Generate) -> shown (WM_USER+700 with 7)
// or failed (a code from 2 to 6, whose message the preview shows). Print,
// Print preview and Save as are enabled exactly while a report is shown;
// Generate is disabled while one is being made.
//
// Invariants:
//  1. At most one worker runs; it owns a snapshot of the choices, so the
//     chooser may change while it runs.
//  2. The worker only posts WM_USER+700; the window never waits for it
//     except when it closes, after setting the stop flag (Stop and join).
//  3. Closing posts WM_USER+171 to the main window, which deletes the window.
#pragma once

#include "reports/report/CReportWorker.h"
#include "reports/report/ReportPipeline.h"
#include "reports/report/ReportRtfSave.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace orbica::reportui {

class CReportFieldsView;
class CReportPreviewCtrl;

class CDlgReport : public QDialog {
    Q_OBJECT
public:
    // Messages of the window.
    static constexpr int WM_PREVIEW_READY = 109; // sent by the preview
    static constexpr int WM_WORKER_DONE = 700;   // posted by the worker; wParam the result code

    enum SaveKind { SAVE_HTML = 1, SAVE_XML = 2, SAVE_RTF = 3 };

    struct Setup {
        report::ReportLibrary library;              // the open library (token taken at each Generate)
        std::function<std::string()> token;         // the library's current "orbica:" token
        std::string resourceFolder;                 // uiassets/ and lang/
        std::string languageCode = "en";
        std::function<QString(int)> text;           // interface strings by number
        QObject* mainWindow = nullptr;              // receives WM_USER+171
    };

    explicit CDlgReport(Setup setup, QWidget* parent = nullptr);
    ~CDlgReport() override;

    // Tests answer the save dialog; an empty path cancels.
    void SetSavePathHook(std::function<QString(SaveKind)> hook) { m_savePathHook = std::move(hook); }

    void OnGenerate();
    bool SaveAs(SaveKind kind, const QString& path);
    void OnPrint();
    void OnPrintPreview();
    // The shown report printed to a PDF file; done gets whether it worked.
    void PrintToPdf(const QString& path, std::function<void(bool)> done);

    bool reportReady() const { return m_reportReady; }
    bool isGenerating() const { return m_worker.IsRunning() || m_generationRequested; }
    CReportFieldsView* fieldsView() const { return m_fields; }
    CReportPreviewCtrl* preview() const { return m_preview; }
    QString status() const;
    // The sorted report XML of the shown report (empty before one).
    const std::string& reportXml() const;

signals:
    void reportShown();
    void reportFailed(int code);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void LoadResources();
    void OpenDocforge();
    void OnPreviewReady();
    void OnWorkerDone(int code);
    void OnSaveAs();
    QString AskSavePath(SaveKind kind);
    void ShowMessagePage(const QString& text);
    void UpdateCommandStates();
    void PrintWith(QPrinter* printer);
    void StopWorkerAndNotify();
    QString Text(int id, const char* fallback) const;

    Setup m_setup;
    report::ReportResources m_resources;
    pugi::xml_document m_fieldDocument;  // the chooser's document
    bool m_resourcesLoaded = false;
    std::vector<std::string> m_mediaTypeNames;

    QLineEdit* m_title = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_saveAs = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_printPreview = nullptr;
    QPushButton* m_close = nullptr;
    CReportFieldsView* m_fields = nullptr;
    CReportPreviewCtrl* m_preview = nullptr;

    report::CReportWorker m_worker;
    std::shared_ptr<report::ReportOutput> m_pendingOutput; // handed over by the worker's post
    std::shared_ptr<report::ReportOutput> m_shown;         // the report in the preview
    std::unique_ptr<report::ReportJob> m_pendingJob;       // Generate's snapshot, until the page is up
    bool m_reportReady = false;
    bool m_generationRequested = false;
    bool m_closed = false;
    std::function<QString(SaveKind)> m_savePathHook;
    // Docforge, registered while the window is open (the RTF save's writer).
    std::unique_ptr<report::DocforgeSession> m_docforge;
    xml::XsltParameters m_generatedParameters; // of the report being made
    xml::XsltParameters m_shownParameters;     // of the shown report, for the RTF stylesheet
};

} // namespace orbica::reportui
