// The audio-CD pane in a real window and web view: an audio entry added
// from the fake drive lists its tracks, an edited title reaches the entry's
// content stream only when it is saved (and not at all when the user gives
// it up on leaving the entry), and the disc-information page shows the
// entry's texts as text and is made again when the stylesheet setting
// changes, not when it stays.
#include "panes/audio/UIAduioListView.h"

#include "../../enrol/disc/DiscTestSupport.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/ResourceFolder.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/settings/CUISettingXml.h"
#include "panes/PaneServices.h"
#include "panes/files/LibraryContentStreams.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/ControlSettings.h"
#include "../../ui/controls/PageScript.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace orbica;
using namespace orbica::panes;

namespace {

// Hands back the script's value as a QVariant, which callers turn into text or a number.
QVariant RunScript(shell::CHtmlCtrl* control, const QString& code)
{
    return test::RunPageScript(control->page(), code);
}

} // namespace

// The slots share one library, one pane and one entry, and Qt Test runs them in the order of
// declaration. Titles saved by one test are therefore still stored in the next, and each test that
// compares the stored stream takes its own "before" first.
class AudioPaneTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    shell::CLibraryController m_controller;
    std::unique_ptr<CSettingsStore> m_settings;
    QWidget m_host;
    UIAduioListView* m_pane = nullptr;
    // The pane gets this document as a bare pointer; the test keeps the ownership, as the right
    // view does in the program.
    std::unique_ptr<CCatalogXmlDoc> m_content;
    uint16_t m_entry = 0;
    // The texts of the questions asked so far. They pile up across tests, so a test that causes
    // questions clears the list at its end.
    QStringList m_questions;
    bool m_answerYes = false;
    bool m_answerCancel = false; // when Cancel is offered
    // The buttons of the latest question, which show whether Cancel was on offer.
    QMessageBox::StandardButtons m_offered;

    // The category {1} is "Music", the first one added in initTestCase. The same path is used for
    // the disc's request and for the current position, and the three have to agree.
    std::string StreamName() const { return library::ContentStreamName({1}, m_entry); }

    // Reads from the library and not from the lent document, so it shows what has been stored and
    // not what is still being edited.
    std::string StoredStream() { return ReadLibraryStream(StreamName(), 1 << 20).toStdString(); }

    // Shows the entry as the right view does: its content document lent.
    void ShowEntry()
    {
        // A new document is filled from the stored stream every time, so edits given up in an
        // earlier test do not come back with it.
        m_content = std::make_unique<CCatalogXmlDoc>();
        {
            // The inner block lets go of the library before the pane is called, so that the pane's
            // own code does not run while this function holds the lock.
            shell::LockedLibrary file = m_controller.LockLibrary();
            // The loader returns an error, false on success. QVERIFY in a helper leaves only the
            // helper: the failure is recorded, but the calling test goes on.
            QVERIFY(!MakeContentLoader(file.get())(StreamName(), *m_content));
        }
        theCurrentPosition.assign({1});
        theCurrentPosition.kind = CTreePosition::KIND_ENTRY;
        theCurrentPosition.entryNumber = m_entry;
        // The document travels as an integer. Passing 0 in its place, as the tests below do, makes
        // the pane let go of the entry.
        m_pane->ShowContent(0, reinterpret_cast<qintptr>(m_content.get()));
    }

    void EditTitle(int row, const QString& text)
    {
        // Changing the item's text makes QTreeWidget emit itemChanged, as it does when the user
        // types into the cell, so no editor has to be opened. The row is counted as shown.
        m_pane->trackList()->topLevelItem(row)->setText(AudioPaneLogic::COLUMN_TITLE, text);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        shell::theResourceFolder = FindResourceFolder();
        m_settings = std::make_unique<CSettingsStore>(m_dir.filePath("orbica.cfg").toStdString(), "tester");
        QVERIFY(m_settings->Open());
        shell::SetControlSettings(m_settings.get());
        // Answers message boxes in place of the user; a real modal box would hold up the test run.
        // Each request's text and buttons are recorded first. Cancel is given only where it is
        // offered, otherwise the answer falls back to Yes or No, as m_answerYes says.
        shell::SetMessageHook([this](const shell::MessageRequest& request) {
            m_questions << request.text;
            m_offered = request.buttons;
            if (m_answerCancel && (request.buttons & QMessageBox::Cancel))
                return QMessageBox::Cancel;
            return m_answerYes ? QMessageBox::Yes : QMessageBox::No;
        });
        QVERIFY(!m_controller.CreateNew(m_dir.filePath("shelf.cds").toStdString()));
        SetPaneLibrary(&m_controller);
        {
            // Locked just long enough to add the category; the lock is gone before the disc is
            // enrolled below.
            shell::LockedLibrary file = m_controller.LockLibrary();
            library::CategoryPath path;
            QVERIFY(library::AddCategory(file->GetCatalogDoc(), "Music", {}, &path));
        }
        // An audio disc from the fake drive, with texts that look like markup.
        enrol::test::DiscRig rig("audio-isrc-from-3.json");
        enrol::DiscEnrolRequest request;
        Error error;
        // The preview is read in a separate step so that a track's title can be changed before the
        // run stores it.
        QVERIFY(enrol::ReadDiscPreview(rig.drive.manager, rig.drive.index, nullptr, &request.preview, &error));
        // Tracks count from 0, so this is the second track and appears in row 1 of the list.
        request.preview.tracks[1].title = "Second <b>bold</b>";
        request.album = "<img src=x onerror=alert(1)> & Co";
        request.artist = "The Band";
        request.categoryPath = {1};
        request.driveIndex = rig.drive.index;
        // The run is given the library and its lock as two things and no LockedLibrary is held at
        // this point, so the locking is left to the run.
        enrol::CDiscEnrolmentRun run(m_controller.unguardedLibrary(), m_controller.lock(), rig.drive.manager);
        // Compared as integers so that a failure prints both values; QCOMPARE has no text for an
        // enum class it does not know.
        QCOMPARE(static_cast<int>(run.Run(request, &error, nullptr)), static_cast<int>(enrol::EnrolResult::Done));
        // The number exists only once the run has added the entry, and StreamName and ShowEntry
        // depend on it.
        m_entry = run.EntryNumber();

        m_host.resize(800, 500);
        m_pane = new UIAduioListView(&m_host, true);
        m_pane->SetRect(QRect(0, 0, 800, 500));
        m_pane->Show(true);
        m_host.show();
    }

    void cleanupTestCase()
    {
        // The pane goes first, while the library and settings it was given are still in place. The
        // hook has to be cleared too, because it captures this object.
        delete m_pane;
        SetPaneLibrary(nullptr);
        shell::SetControlSettings(nullptr);
        shell::SetMessageHook({});
    }

    void listsTheTracks()
    {
        ShowEntry();
        QTreeWidget* list = m_pane->trackList();
        QCOMPARE(list->topLevelItemCount(), 4);
        // The cell shows the tags letter for letter, as they were put into the preview.
        QCOMPARE(list->topLevelItem(1)->text(AudioPaneLogic::COLUMN_TITLE), QStringLiteral("Second <b>bold</b>"));
        QCOMPARE(list->topLevelItem(2)->text(AudioPaneLogic::COLUMN_LENGTH), QStringLiteral("4:00"));
        QCOMPARE(list->topLevelItem(2)->text(AudioPaneLogic::COLUMN_ISRC), QStringLiteral("GBAYE0601498"));
        QVERIFY(list->topLevelItem(0)->flags() & Qt::ItemIsEditable);
        QString title;
        m_pane->GetTitleText(&title);
        QCOMPARE(title, QStringLiteral("AUDIO CD"));
        // isVisibleTo asks whether the bar would show if the host did, so the result does not
        // depend on the window really being on screen.
        QVERIFY(!m_pane->commitBar()->isVisibleTo(&m_host));
    }

    void editsAreWrittenOnlyWhenSaved()
    {
        ShowEntry();
        // Saved first, so that the modified state checked at the end comes from this edit and not
        // from an earlier change to the library.
        QVERIFY(!m_controller.Save());
        const std::string before = StoredStream();
        // The spaces round the title are on purpose: the list has to show "Opening" without them
        // further down.
        EditTitle(0, QStringLiteral("  Opening  "));
        QVERIFY(m_pane->IsModified());
        QVERIFY(m_pane->commitBar()->isVisibleTo(&m_host));
        // The edit is in the pane and the Save bar is showing, but the stored stream is still the
        // same byte for byte.
        QCOMPARE(StoredStream(), before);
        // Sorting keeps the edit on its track.
        m_pane->SortByColumn(AudioPaneLogic::COLUMN_NUMBER); // now descending
        // With four tracks in descending order the first track is in the last row, row 3. The
        // second sort by the same column turns the order back.
        QCOMPARE(m_pane->trackList()->topLevelItem(3)->text(AudioPaneLogic::COLUMN_TITLE), QStringLiteral("Opening"));
        m_pane->SortByColumn(AudioPaneLogic::COLUMN_NUMBER);

        // The button is found by its object name, so renaming it in the pane breaks this line.
        // click() runs the connected slots at once, and the result can be checked straight after.
        m_pane->commitBar()->findChild<QPushButton*>(QStringLiteral("AudioSave"))->click();
        QVERIFY(!m_pane->IsModified());
        QVERIFY(!m_pane->commitBar()->isVisibleTo(&m_host));
        const std::string after = StoredStream();
        QVERIFY(after != before);
        QVERIFY(after.find("Opening") != std::string::npos);
        // Pressing Save is already the answer, so no question may come up.
        QVERIFY(m_questions.isEmpty());
        // The library's save commits them; until then it shows as modified.
        QVERIFY(m_controller.isModified());
        QVERIFY(!m_controller.Save());
        QVERIFY(!m_controller.isModified());
    }

    void leavingTheEntryAsksAndNoDropsTheEdits()
    {
        ShowEntry();
        const std::string before = StoredStream();
        EditTitle(2, QStringLiteral("Dropped"));
        m_answerYes = false;
        m_pane->ShowContent(0, 0); // the right view lets go of the entry
        // Letting go of the entry with an open edit asks exactly once.
        QCOMPARE(m_questions.size(), 1);
        QVERIFY(m_questions[0].contains(QStringLiteral("AUDIO CD")));
        QCOMPARE(StoredStream(), before);
        QVERIFY(!m_pane->IsModified());

        // Loading the entry again brings back the stored title, so "Kept" is a new edit and not
        // one on top of "Dropped".
        ShowEntry();
        EditTitle(2, QStringLiteral("Kept"));
        m_answerYes = true;
        m_pane->ShowContent(0, 0);
        // The count includes the question from the first half. ShowEntry in between added none,
        // since nothing was modified then.
        QCOMPARE(m_questions.size(), 2);
        QVERIFY(StoredStream().find("Kept") != std::string::npos);
        m_questions.clear();
    }

    // Leaving the library or closing the window may be called off: the
    // edits stay; moving to another entry cannot, so it offers no Cancel.
    void cancelKeepsTheEditsWhereLeavingMayBeCalledOff()
    {
        ShowEntry();
        const std::string before = StoredStream();
        EditTitle(2, QStringLiteral("Still here"));
        m_answerCancel = true;
        // The argument true allows Cancel. A false result tells the caller to stay where it is;
        // true means the edits have been dealt with and leaving may go on.
        QVERIFY(!m_pane->SettleEdits(true));
        QVERIFY(m_offered & QMessageBox::Cancel);
        QVERIFY(m_pane->IsModified());
        QCOMPARE(StoredStream(), before);
        QVERIFY(!m_pane->commitBar()->isHidden());

        m_answerCancel = false;
        m_answerYes = true; // asked again, now saved
        QVERIFY(m_pane->SettleEdits(true));
        QVERIFY(StoredStream().find("Still here") != std::string::npos);

        // SettleEdits saved but did not let go of the entry, so the same list can be edited again.
        EditTitle(2, QStringLiteral("Dropped"));
        m_answerYes = false;
        // The answer is No this time, and the buttons recorded are those of this question, not of
        // the two asked by SettleEdits.
        m_pane->ShowContent(0, 0);
        QVERIFY(!(m_offered & QMessageBox::Cancel));
        QVERIFY(!m_pane->IsModified());
        m_questions.clear();
    }

    // A language switch while the list is shown: its headings follow.
    void theHeadingsFollowTheLanguage()
    {
        ShowEntry();
        QTreeWidget* list = m_pane->trackList();
        QCOMPARE(list->headerItem()->text(AudioPaneLogic::COLUMN_NUMBER), QStringLiteral("Track"));
        // Taken before the switch to show that the new headings do not reset a column that is wide
        // enough.
        const int width = list->columnWidth(AudioPaneLogic::COLUMN_TITLE);
        CUISettingXml::SetInterfaceLanguage("fr");
        QEvent change(QEvent::LanguageChange);
        // The event goes to the host window; QWidget passes a language change on to its children,
        // which is how it reaches the pane in the program as well.
        QCoreApplication::sendEvent(&m_host, &change);
        QCOMPARE(list->headerItem()->text(AudioPaneLogic::COLUMN_NUMBER), QStringLiteral("Piste"));
        QCOMPARE(list->columnWidth(AudioPaneLogic::COLUMN_TITLE), width);
        // Italian's "Traccia" is wider than the track column was: it grows.
        CUISettingXml::SetInterfaceLanguage("it");
        QCoreApplication::sendEvent(&m_host, &change);
        QCOMPARE(list->headerItem()->text(AudioPaneLogic::COLUMN_NUMBER), QStringLiteral("Traccia"));
        // The size hint is the width the heading needs, so a section at least that wide does not
        // cut it off.
        QVERIFY(list->header()->sectionSize(0) >= list->header()->sectionSizeHint(0));
        // The language is set for the whole program, so it is put back to English for the tests
        // that follow.
        CUISettingXml::SetInterfaceLanguage("en");
        QCoreApplication::sendEvent(&m_host, &change);
        QCOMPARE(list->headerItem()->text(AudioPaneLogic::COLUMN_NUMBER), QStringLiteral("Track"));
    }

    void discInformationPage()
    {
        ShowEntry();
        // The spy has to be there before the view mode changes, because the page is rendered
        // inside that call and the signal would be missed.
        QSignalSpy rendered(m_pane, &UIAduioListView::discInfoRendered);
        m_pane->SetViewMode(UIAduioListView::VIEW_DISC_INFO);
        QCOMPARE(rendered.size(), 1);
        QVERIFY(m_pane->page()->isVisibleTo(&m_host));
        QVERIFY(!m_pane->trackList()->isVisibleTo(&m_host));
        shell::CHtmlCtrl* page = m_pane->page();
        // The web view loads the page in its own time, so the text is polled for up to 20 seconds.
        // The script returns an empty text while the element does not exist yet, where reading
        // textContent directly would raise an error.
        QVERIFY(QTest::qWaitFor([&]() {
            return RunScript(page, QStringLiteral("document.getElementById('album') ? "
                                                  "document.getElementById('album').textContent.trim() : ''"))
                       .toString() == QStringLiteral("<img src=x onerror=alert(1)> & Co");
        }, 20000));
        // Texts stay texts: no element came from the library's texts.
        QCOMPARE(RunScript(page, QStringLiteral("document.querySelectorAll('#album *, #tracks b').length")).toInt(), 0);
        QVERIFY(RunScript(page, QStringLiteral("document.getElementById('tracks').textContent"))
                    .toString()
                    .contains(QStringLiteral("Second <b>bold</b>")));
        m_host.grab().save(m_dir.filePath("audio-page.png"));

        // Preferences closed unchanged: nothing is made again.
        m_pane->RenderDiscInfo();
        // Neither the entry nor the stylesheet setting has changed, so the count of rendered pages
        // stays at one.
        QCOMPARE(rendered.size(), 1);
        // A stylesheet of the user's own: the page is made with it.
        QFile mine(m_dir.filePath("mine.xsl"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                   "<xsl:output method='html'/><xsl:template match='/'><html><body><p id='mine'>MINE "
                   "<xsl:value-of select='count(Contents/track-item)'/></p></body></html></xsl:template>"
                   "</xsl:stylesheet>");
        // Closing writes out what QFile still buffers; without it the pane could read half a
        // stylesheet.
        mine.close();
        // Writing the setting alone does not touch the page; the next RenderDiscInfo notices the
        // change and makes it again.
        m_settings->WriteString("App-Preference", "DefaultXSLFile", mine.fileName().toStdString().c_str());
        m_pane->RenderDiscInfo();
        QCOMPARE(rendered.size(), 2);
        // renderedPage is up to date as soon as the call returns, whereas the web view below has
        // to be waited for. The 4 is the number of tracks on the disc.
        QVERIFY(m_pane->renderedPage().contains("MINE"));
        QVERIFY(QTest::qWaitFor([&]() {
            return RunScript(page, QStringLiteral("document.getElementById('mine') ? "
                                                  "document.getElementById('mine').textContent : ''"))
                       .toString()
                       .simplified() == QStringLiteral("MINE 4");
        }, 20000));
        m_settings->WriteString("App-Preference", "DefaultXSLFile", "");
        m_pane->SetViewMode(UIAduioListView::VIEW_TRACKS);
        QVERIFY(m_pane->trackList()->isVisibleTo(&m_host));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output for
// it has to be included at the end; without it the program does not link.
QTEST_MAIN(AudioPaneTest)
#include "AudioPaneTest.moc"
