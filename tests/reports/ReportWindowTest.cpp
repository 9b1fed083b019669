// The report window in the running program: opened from the main window
// (once), levels ticked in the chooser, Generate, the preview with its
// cover picture, HTML and XML saves, a PDF of the printed form, every level
// off, and a close while a report is being made.
#include "reports/reportui/CDlgReport.h"
#include "reports/reportui/CReportFieldsView.h"
#include "reports/reportui/CReportPreviewCtrl.h"
#include "shell/CCatalogApp.h"
#include "shell/CMainFrame.h"
#include "shell/LibrarySchemeHandler.h"
#include "platform/com/ClassTable.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"

#include "tests/reports/ReportFixture.h"
#include "../ui/controls/PageScript.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QtTest>

using namespace orbica::shell;
using orbica::reportui::CDlgReport;

// Runs as one slot that drives a single program instance, so the steps depend on their order: the
// saves need the report generated before them, and the closing steps need the earlier window gone.
// The messages caught on the way are collected in one list, which the later checks read.
class ReportWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;

    static std::string PngBytes()
    {
        // The size matters to later checks: the preview script looks for images 9 pixels wide, and
        // the RTF check expects goals worked out from 9 by 6.
        QImage picture(9, 6, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // Goes through every top-level widget, hidden ones included, so a closed window still counts
    // until it is deleted.
    static QList<CDlgReport*> ReportWindows()
    {
        QList<CDlgReport*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CDlgReport*>(widget))
                windows << window;
        return windows;
    }

    static void RunCommand(CMainFrame* frame, int id)
    {
        for (QAction* action : frame->actions())
            if (action->data().toInt() == id) {
                // A failed check here returns from this helper only; the test is marked as failed,
                // but the caller runs on.
                QVERIFY(action->isEnabled());
                action->trigger();
                return;
            }
        QFAIL("no such command");
    }

    // Looks the item up afresh on each call, because rows found earlier may not survive the
    // rebuild. Where several rows share the label, the first one found is changed.
    static void Tick(CDlgReport* window, const QString& label, bool on)
    {
        QTreeWidget* tree = window->fieldsView();
        const QList<QTreeWidgetItem*> items = tree->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY2(!items.isEmpty(), qPrintable(label));
        items.first()->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        QCoreApplication::processEvents(); // the view rebuilds its rows after the change
    }

    // A null result converts to an empty string or to 0, so callers that poll simply try again.
    static QVariant Evaluate(QWebEnginePage* page, const QString& script)
    {
        return orbica::test::RunPageScript(page, script, 20000, QVariant()); // no answer leaves the result null
    }

    // A file that can't be opened reads as an empty string, which also satisfies a check that some
    // text is absent; the save's own result is therefore checked first.
    static QString ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void reportWindowMakesShowsSavesAndPrints()
    {
        // Set before the program object exists, so that configuration looked up through this
        // variable lands in the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        QStringList messages;
        SetMessageHook([&messages](const MessageRequest& request) {
            qWarning("message: %s", qPrintable(request.text));
            messages << request.text;
            return QMessageBox::Ok;
        });
        const std::string library = m_home.filePath(QStringLiteral("report.cds")).toStdString();
        QVERIFY(report_test::BuildReportLibrary(library, PngBytes()));

        CCatalogApp app;
        // The process id keeps the instance name apart from that of another run at the same time.
        app.SetInstanceName(QStringLiteral("orbica-report-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(app.InitInstance({library}));
        CMainFrame* frame = app.mainFrame();
        RunCommand(frame, 761);
        RunCommand(frame, 761); // brings the same window to the front
        QCOMPARE(ReportWindows().size(), 1);
        CDlgReport* window = ReportWindows().first();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->showMinimized();
        // The window system reports state changes later, so the state is polled rather than read
        // once.
        QTRY_VERIFY(window->isMinimized());
        RunCommand(frame, 761); // a minimised window comes back too
        QTRY_VERIFY(!window->isMinimized());
        QCOMPARE(ReportWindows().size(), 1);
        auto* generate = window->findChild<QPushButton*>(QStringLiteral("Generate"));
        auto* print = window->findChild<QPushButton*>(QStringLiteral("Print"));
        QVERIFY(generate && print);
        QVERIFY(!print->isEnabled());

        // Every level off: a clear message, nothing to print.
        QSignalSpy failed(window, &CDlgReport::reportFailed);
        generate->click();
        // The wait counts only signals that arrive while it runs, so the failure has to come
        // through the event loop and not from within the click.
        QVERIFY(failed.wait(60000));
        QCOMPARE(failed.first().first().toInt(), 2);
        QVERIFY(!print->isEnabled());
        QVERIFY(window->status().startsWith(QStringLiteral("Choose at least one")));

        Tick(window, QStringLiteral("Discs and folders"), true);
        Tick(window, QStringLiteral("Audio CDs"), true);
        Tick(window, QStringLiteral("Summary"), true);
        // This title is the marker looked for in the status, the page, the RTF and the PDF text.
        window->findChild<QLineEdit*>(QStringLiteral("Title"))->setText(QStringLiteral("Orbica Shelf Report"));
        QSignalSpy shown(window, &CDlgReport::reportShown);
        generate->click();
        // Holds only because no events are handled between the click and this check.
        QVERIFY(!generate->isEnabled()); // one report at a time
        QVERIFY(shown.wait(60000));
        QVERIFY(generate->isEnabled() && print->isEnabled());
        QVERIFY(window->status().contains(QStringLiteral("Orbica Shelf Report")));

        // The preview shows the report with its covers served from the library.
        QWebEnginePage* page = window->preview()->page();
        QVERIFY(QTest::qWaitFor([&]() { return Evaluate(page, QStringLiteral("document.title")).toString() ==
                                                QStringLiteral("Orbica Shelf Report"); }, 30000));
        // The script yields false, read as 0, while some image is unloaded or broken (a broken one
        // has a natural width of 0), and otherwise the image count. A page without images also
        // gives 0, so only four loaded covers pass.
        QVERIFY(QTest::qWaitFor([&]() {
            return Evaluate(page, QStringLiteral("Array.from(document.images).every(function (i) {"
                                                 " return i.complete && i.naturalWidth === 9; }) && document.images.length"))
                       .toInt() == 4;
        }, 30000));
        if (qEnvironmentVariableIsSet("ORBICA_REPORT_SCREENSHOT")) // for a look at the window
            window->grab().save(qEnvironmentVariable("ORBICA_REPORT_SCREENSHOT"));

        QTemporaryDir out;
        const QString html = out.filePath(QStringLiteral("shelf.html"));
        QVERIFY(window->SaveAs(CDlgReport::SAVE_HTML, html));
        QVERIFY(ReadFile(html).contains(QStringLiteral("src=\"image/img2-1.png\"")));
        // One file for each of the four images counted in the preview.
        QCOMPARE(QDir(out.filePath(QStringLiteral("image"))).entryList(QDir::Files).size(), 4);
        const QString xml = out.filePath(QStringLiteral("shelf.xml"));
        QVERIFY(window->SaveAs(CDlgReport::SAVE_XML, xml));
        QVERIFY(!ReadFile(xml).contains(QStringLiteral("cover-image")));
        // Shows that the report in memory does hold the covers, so their absence from the saved
        // XML comes from the save.
        QVERIFY(QString::fromStdString(window->reportXml()).contains(QStringLiteral("cover-image")));
        // RTF through Docforge, registered while the window is open.
        QVERIFY(orbica::com::ClassTable::Instance().FindClass("Docforge.rtfCtl").has_value());
        const QString rtf = out.filePath(QStringLiteral("shelf.rtf"));
        QVERIFY(window->SaveAs(CDlgReport::SAVE_RTF, rtf));
        const QString rtfText = ReadFile(rtf);
        QVERIFY(rtfText.startsWith(QStringLiteral("{\\rtf1\\ansi")));
        QVERIFY(rtfText.contains(QStringLiteral("{\\fs50 Orbica Shelf Report\\par}")));
        // The goals are in twips, 15 to a pixel at 96 dots per inch: 9 x 15 = 135 and 6 x 15 = 90.
        // The PNG cover is written as a JPEG here.
        QVERIFY(rtfText.contains(QStringLiteral("\\picwgoal135\\pichgoal90\\jpegblip ")));

        const QString pdf = out.filePath(QStringLiteral("shelf.pdf"));
        bool printed = false, finished = false;
        // Two flags, so that a failed print ends the wait at once instead of running out the
        // minute.
        window->PrintToPdf(pdf, [&](bool ok) { printed = ok; finished = true; });
        QVERIFY(QTest::qWaitFor([&]() { return finished; }, 60000));
        QVERIFY(printed);
        QProcess pdftotext;
        // The dash sends the text to standard output. The tool must be on the path, or the wait
        // below fails.
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(pdftotext.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(QStringLiteral("Orbica Shelf Report")));

        // Closing while a report is made stops and joins the worker; the main
        // window then deletes the window.
        QPointer<CDlgReport> closing(window);
        generate->click();
        window->close();
        // The guarded pointer turns null on deletion, while the plain pointers to the window and
        // its buttons are left dangling; those used again are fetched anew below.
        QVERIFY(QTest::qWaitFor([&]() { return closing.isNull(); }, 30000));
        QVERIFY(ReportWindows().isEmpty());
        QVERIFY(!orbica::com::ClassTable::Instance().FindClass("Docforge.rtfCtl").has_value());

        // Without the RTF writer beside the program the window says so once as it
        // opens, and still works; the RTF save names the missing component.
        QVERIFY(!messages.join(QLatin1Char('\n')).contains(QStringLiteral("libDocforge.so")));
        QTemporaryDir empty;
        const std::string programFolder = orbica::shell::theProgramFolder;
        orbica::shell::theProgramFolder = empty.path().toStdString();
        RunCommand(frame, 761);
        // Put back as soon as the window is open. The RTF save further down is still refused, so
        // the component is not looked for again at that point.
        orbica::shell::theProgramFolder = programFolder;
        QCOMPARE(ReportWindows().size(), 1);
        window = ReportWindows().first();
        QCOMPARE(messages.filter(QStringLiteral("libDocforge.so")).size(), 1);
        QVERIFY(messages.last().startsWith(QStringLiteral("The component libDocforge.so could not be loaded.")));
        Tick(window, QStringLiteral("Summary"), true);
        // The earlier spies watched the deleted window, so the new one needs its own.
        QSignalSpy shownAgain(window, &CDlgReport::reportShown);
        generate = window->findChild<QPushButton*>(QStringLiteral("Generate"));
        generate->click();
        QVERIFY(shownAgain.wait(60000));
        QVERIFY(!window->SaveAs(CDlgReport::SAVE_RTF, out.filePath(QStringLiteral("none.rtf"))));
        QCOMPARE(messages.last(), QStringLiteral("Required component not found."));
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("none.rtf"))));
        closing = window;
        window->close();
        QVERIFY(QTest::qWaitFor([&]() { return closing.isNull(); }, 30000));
        app.ExitInstance();
        // The hook holds a reference to the local message list, so it is removed before the list
        // goes out of scope, yet after the exit, whose messages it can still catch.
        SetMessageHook({});
    }
};

int main(int argc, char** argv)
{
    // Qt WebEngine requires custom schemes to be registered before the application object is
    // created.
    RegisterWebSchemes();
    QApplication application(argc, argv);
    ReportWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "ReportWindowTest.moc"
