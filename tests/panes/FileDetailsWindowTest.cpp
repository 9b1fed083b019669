// File details in the files pane of the real main window: a folder with two
// PDF files and a picture, enrolled as a user enrols it; the PDF rows open
// the file-properties window (its page shows the stored title as text, even
// where the title looks like markup), the picture row has its tooltip, and
// rows of different types carry different icons.
#include "panes/files/CDlgfileProps.h"
#include "panes/files/UIDataListView.h"
#include "panes/library/CTreeLogicalVols.h"
#include "panes/rightview/CRightView.h"

#include "catalogue/library/CategoryOperations.h"
#include "enrol/CEnrolmentRun.h"
#include "shell/CCatalogApp.h"
#include "shell/CMainFrame.h"
#include "shell/LibrarySchemeHandler.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CInfoDetailsTab.h"
#include "ui/controls/ControlSettings.h"

#include "catalogue/settings/CSettingsStore.h"
#include "../ui/controls/PageScript.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTreeView>
#include <QtTest>

using namespace orbica;
using namespace orbica::shell;

namespace {

// A PDF with an Info dictionary and one page, offsets computed as written.
QByteArray MakePdf(const QByteArray& title)
{
    // An object's number is its position in this list plus one, so the references 2 0 R and 3 0 R,
    // and 4 0 R for the Info dictionary in the trailer, hold just as long as this order does. The
    // title goes into a PDF literal string unescaped, so it must carry no backslash and no
    // unbalanced parenthesis.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Title (" + title + ") /Author (Ann Writer) /Producer (hand made) >>",
    };
    // The header is 9 bytes, so object 1 starts at offset 9. That object takes 8 + 33 + 8 = 49
    // bytes, which puts object 2 at 58. Each offset is noted before its object is appended.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Taken before the table is appended, since startxref has to point at the word xref itself.
    // The table counts five entries for four objects because entry 0 heads the free list.
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry is exactly 20 bytes: ten digits padded with zeros, then ten more
    // characters including the space before the line feed. Readers find entries by that fixed
    // width.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The file is flushed and closed when it goes out of scope, so the bytes are on disk once this
// returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them share the one application
// and library that initTestCase builds. A slot that lists another folder must come back to the
// root, since the next one looks its rows up there. The slot that closes the main window has to
// stay last.
class FileDetailsWindowTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_app and so destroyed after it: the folder outlives the application that
    // has files open in it.
    QTemporaryDir m_home;
    std::unique_ptr<CCatalogApp> m_app;
    QString m_folder;

    CMainFrame* Frame() const { return m_app->mainFrame(); }
    // Asks the frame anew at each call instead of keeping a pointer. The result is null if the
    // page is of another type.
    panes::UIDataListView* Files() const
    {
        return dynamic_cast<panes::UIDataListView*>(Frame()->rightView()->filesPage());
    }
    // Gives -1 for a name that is not listed. Rows move with sorting and navigation, so the tests
    // look a row up when they need it instead of keeping its number.
    int Row(const char* name) const { return Files()->logic().SelectItemByName(name); }
    // What a tooltip shows of its text.
    static QString Shown(const QString& tooltip)
    {
        // Follows the choice Qt makes for a tooltip: text that looks like markup is rendered,
        // other text is shown as it is. A name such as "<b>bold" therefore comes back whole just
        // when the pane has escaped it.
        if (!Qt::mightBeRichText(tooltip))
            return tooltip;
        QTextDocument document;
        document.setHtml(tooltip);
        return document.toPlainText();
    }
    // The text of an element of the properties page, as the page has it.
    QString PageText(const QString& script)
    {
        // The properties window must have been created by an earlier showing, because its pointer
        // is used unchecked. Scripts that yield a number or a boolean wrap it in String() so that
        // the comparison is between texts. The fallback text equals none of the expected values.
        return orbica::test::RunPageScript(Files()->propertiesWindow()->pageControl()->page(), script, 10000,
                                           QStringLiteral("<no answer>"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before the application exists, so that its settings are read and written below the
        // temporary folder and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // Answers message boxes with Ok, since a modal box would wait for a click that never
        // comes.
        SetMessageHook([](const MessageRequest&) { return QMessageBox::Ok; });
        m_folder = m_home.filePath(QStringLiteral("papers"));
        QDir().mkpath(m_folder);
        // The title holds tags, an ampersand and quotes, so that a page which inserted it as HTML
        // would show something else.
        WriteFile(m_folder + "/report.pdf", MakePdf("<b>Quarterly</b> report & \"notes\""));
        WriteFile(m_folder + "/second.pdf", MakePdf("Second paper"));
        // The size returns in the tooltip test, which looks for "90x60x".
        QImage picture(90, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_folder + "/photo.png"));
        QVERIFY(picture.save(m_folder + "/<b>bold &amp; odd.png", "PNG"));
        WriteFile(m_folder + "/notes.txt", "n");
        QDir().mkpath(m_folder + "/sub");
        WriteFile(m_folder + "/sub/inner.txt", "i");
        WriteFile(m_folder + "/page.html", "<html><head><title>A &lt;page&gt;</title>"
                                           "<meta name=\"description\" content=\"Notes\"></head><body></body></html>");
        // An archive without members: the 4-byte end record signature and 18 zero bytes make the
        // 22 bytes of a complete empty ZIP file.
        WriteFile(m_folder + "/bundle.zip", "PK\x05\x06" + QByteArray(18, '\0'));

        const QString libraryPath = m_home.filePath(QStringLiteral("details.cds"));
        {
            library::CLibraryFile file;
            // CreateLibrary and Save return an error object that is false on success, hence the
            // negation; AddCategory returns true on success.
            QVERIFY(!file.CreateLibrary(libraryPath.toStdString()));
            library::CategoryPath papers;
            // The category name contains markup for the status line test. Its path is written to
            // papers, which tells the enrolment where to put the new entry.
            QVERIFY(library::AddCategory(file.GetCatalogDoc(), "Papers <i>2026</i>", "", &papers));
            QVERIFY(!file.Save());
            LibraryLock lock;
            enrol::CEnrolmentRun run(file, lock);
            enrol::EnrolRequest request;
            request.rootPath = m_folder.toStdString();
            request.label = "Papers folder";
            request.boxes.filterOn = false;
            request.categoryPath = papers;
            Error error;
            QCOMPARE(int(run.Run(request, &error)), int(enrol::EnrolResult::Done));
            QVERIFY2(!error, error.describe().c_str());
            // Closed before the application opens the same path below, so the two never hold the
            // library at once.
            file.Close();
        }
        m_app = std::make_unique<CCatalogApp>();
        // The process number keeps the instance name apart from that of another run going on at
        // the same time.
        m_app->SetInstanceName(QStringLiteral("orbica-details-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance({libraryPath.toStdString()}));
        Frame()->resize(1000, 640);
        panes::CTreeLogicalVols* tree = Frame()->libraryTree();
        // Item path {1, 1} is the first entry of the first category, the folder enrolled above.
        // Selecting it makes the files pane list it, which the next line confirms.
        tree->setCurrentItem(tree->ItemOf(tree->logic().FindByItemPath({1, 1})));
        QVERIFY(Row("report.pdf") >= 0);
    }
    void cleanupTestCase()
    {
        // The application is missing if initTestCase stopped early. The hook goes last, so that a
        // message raised during the exit is still answered.
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetMessageHook({});
    }

    void aPdfRowShowsItsTitleInTheFilePropertiesWindow()
    {
        const int row = Row("report.pdf");
        // A PDF has document information and is drawn as a link, yet it has no listing to enter.
        // This combination is what sends the double click to the properties window.
        QVERIFY(Files()->HasDocumentInfo(row));
        QVERIFY(Files()->GetRowLinkState(row));
        QVERIFY(!Files()->CanActivateRow(row, nullptr));
        // A double click on a document row without a listing opens its properties.
        QTreeView* list = Files()->listView();
        // Emitting the signal spares working out where the row is painted.
        emit list->doubleClicked(list->model()->index(row, 0));
        panes::CDlgfileProps* window = Files()->propertiesWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The page loads and fills asynchronously, so its texts can be read only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(window->filled(), 20000);
        const QString title = QStringLiteral("<b>Quarterly</b> report & \"notes\"");
        QCOMPARE(PageText(QStringLiteral("document.getElementById('title').textContent")), title);
        // textContent alone would not show whether the title had become elements; a count of zero
        // b elements in the cells does.
        QCOMPARE(PageText(QStringLiteral("String(document.querySelectorAll('td b').length)")), QStringLiteral("0"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('auth').textContent")), QStringLiteral("Ann Writer"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('pages').textContent")), QStringLiteral("1"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('filename').textContent")), QStringLiteral("report.pdf"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('t_title').textContent")), QStringLiteral("Title"));
        QApplication::processEvents();
        QTest::qWait(300); // the page paints after its texts changed
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(window->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/file-properties-pdf.png")));

        // Another PDF refills the same page in place; closing only hides.
        const QUrl page = window->pageControl()->url();
        // No wait is needed after this call: the page for PDF files is already loaded, and just
        // its texts are replaced.
        QVERIFY(Files()->ShowFileProperties(Row("second.pdf")));
        QVERIFY(window->filled());
        QCOMPARE(window->pageControl()->url(), page);
        QCOMPARE(PageText(QStringLiteral("document.getElementById('title').textContent")), QStringLiteral("Second paper"));
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(Files()->ShowFileProperties(Row("report.pdf")));
        // The same pointer shows that closing hid the window and that the next showing used it
        // again.
        QCOMPARE(Files()->propertiesWindow(), window);
        QVERIFY(window->isVisible());
        window->close();
        // A page of another kind is loaded in its place, labels and all.
        QVERIFY(Files()->ShowFileProperties(Row("page.html")));
        QTRY_VERIFY_WITH_TIMEOUT(window->filled(), 20000);
        QCOMPARE(window->currentKind(), 0);
        QVERIFY(window->pageControl()->url() != page);
        QCOMPARE(PageText(QStringLiteral("document.getElementById('title').textContent")), QStringLiteral("A <page>"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('desc').textContent")), QStringLiteral("Notes"));
        QCOMPARE(PageText(QStringLiteral("document.getElementById('t_desc').textContent")), QStringLiteral("Description"));
        // This page has no author field, so the lookup gives null and the double negation turns it
        // into "false".
        QCOMPARE(PageText(QStringLiteral("String(!!document.getElementById('auth'))")), QStringLiteral("false"));

        // Alt+Enter on a document row shows its properties too.
        list->setCurrentIndex(list->model()->index(Row("second.pdf"), 0));
        // The key acts on the current row, which is why that is set first. The page goes back from
        // the HTML kind to the PDF kind, so filling has to be waited for again.
        QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
        QVERIFY(window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->filled(), 20000);
        QCOMPARE(PageText(QStringLiteral("document.getElementById('filename').textContent")), QStringLiteral("second.pdf"));
        // Escape closes it, also while its page has the focus.
        window->activateWindow();
        window->pageControl()->setFocus();
        // A web view hands its focus to an inner widget, and that is where a real key press would
        // arrive. The view itself is used if there is none.
        QTest::keyClick(window->pageControl()->focusWidget() ? window->pageControl()->focusWidget() : window->pageControl(),
                        Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        // Rows without document properties open nothing.
        QVERIFY(!Files()->ShowFileProperties(Row("notes.txt")));
    }

    void pictureRowsHaveTooltipsAndTypesTheirIcons()
    {
        QAbstractItemModel* model = Files()->listView()->model();
        const QString tooltip = Shown(model->index(Row("photo.png"), 0).data(Qt::ToolTipRole).toString());
        // The first line is the name followed by a space and a line feed, with the picture's
        // details after it.
        QVERIFY2(tooltip.startsWith(QStringLiteral("photo.png \n")), qPrintable(tooltip));
        QVERIFY2(tooltip.contains(QStringLiteral("90x60x")), qPrintable(tooltip));
        // A name that looks like markup shows as it stands.
        const QString odd = Shown(model->index(Row("<b>bold &amp; odd.png"), 0).data(Qt::ToolTipRole).toString());
        QVERIFY2(odd.startsWith(QStringLiteral("<b>bold &amp; odd.png \n")), qPrintable(odd));
        QVERIFY(model->index(Row("notes.txt"), 0).data(Qt::ToolTipRole).isNull());
        // Each type its own icon from the icon theme, not one generic file icon.
        QStringList names;
        for (const char* name : {"report.pdf", "photo.png", "notes.txt", "bundle.zip"}) {
            const QIcon icon = model->index(Row(name), 0).data(Qt::DecorationRole).value<QIcon>();
            // An icon taken from the theme keeps its name, which the comparison of the types below
            // relies on.
            QVERIFY2(!icon.isNull() && !icon.name().isEmpty(), name);
            names << icon.name();
        }
        names.removeDuplicates();
        // Four rows went in, so four names left after removing duplicates means that no two types
        // share an icon; one shared icon would leave three.
        QCOMPARE(names.size(), 4);
        QApplication::processEvents();
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/files-pane-icons.png")));
    }

    void theStatusLineShowsTheCategorysNameAsItStands()
    {
        Files()->ActivateFromList(Row("sub"), 0); // the status line names the folder listed
        auto* where = Frame()->findChild<QLabel*>(QStringLiteral("StatusPane724"));
        QVERIFY(where);
        QVERIFY2(where->text().startsWith(QStringLiteral("[Papers <i>2026</i>]")), qPrintable(where->text()));
        QCOMPARE(where->textFormat(), Qt::PlainText); // not taken as markup
        // Back to the root listing, where the following tests look for their rows.
        Files()->GoUp();
        QVERIFY(Row("report.pdf") >= 0);
    }

    void columnWidthsAreKeptUnderTheFilesPanesKey()
    {
        QHeaderView* header = Files()->listView()->header();
        // Resizing by code raises the same signal as dragging the header. The width must be in the
        // settings straight away, as nothing here closes the pane or saves.
        header->resizeSection(1, 137);
        std::vector<std::string> widths;
        QVERIFY(ControlSettings());
        QVERIFY(ControlSettings()->ReadStringList("cx_listctrl_cols/file0", "cx_d", &widths));
        QCOMPARE(int(widths.size()), header->count());
        QCOMPARE(widths[1], std::string("137"));
    }

    void aDocumentRowDoubleClickedRemovesTheLastArchivesPage()
    {
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        QTreeView* list = Files()->listView();
        QVERIFY(Files()->CanActivateRow(Row("bundle.zip"), nullptr));
        // The archive page has to be there first, or its absence after the PDF's double click
        // would prove nothing. The empty archive opens one all the same.
        emit list->doubleClicked(list->model()->index(Row("bundle.zip"), 0));
        QVERIFY(tabs->HasPageOfType(panes::PANE_ARCHIVE));
        // The PDF shows its properties and, like every file row, takes the
        // archive page of the zip away.
        emit list->doubleClicked(list->model()->index(Row("report.pdf"), 0));
        QVERIFY(Files()->propertiesWindow()->isVisible());
        QVERIFY(!tabs->HasPageOfType(panes::PANE_ARCHIVE));
        Files()->propertiesWindow()->close();
    }

    // Last: the main window closes.
    void closingTheMainWindowTakesThePropertiesWindowAlong()
    {
        QVERIFY(Files()->ShowFileProperties(Row("report.pdf")));
        panes::CDlgfileProps* window = Files()->propertiesWindow();
        QVERIFY(window->isVisible());
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose)); // it never keeps the program running
        // Becomes null if the window is deleted along with the frame, so the check below accepts
        // either outcome, deleted or merely hidden, without touching a dead pointer.
        QPointer<panes::CDlgfileProps> guard(window);
        Frame()->close();
        QVERIFY(!guard || !guard->isVisible());
    }
};

// The web schemes are registered before the application, as the program does.
int main(int argc, char** argv)
{
    RegisterWebSchemes();
    QApplication application(argc, argv);
    FileDetailsWindowTest test;
    // The result is the number of failed tests, so the process ends with zero when all passed.
    return QTest::qExec(&test, argc, argv);
}
#include "FileDetailsWindowTest.moc"
