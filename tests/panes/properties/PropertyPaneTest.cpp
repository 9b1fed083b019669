// The property pane in a real web view: each page kind loads and is filled
// (a screenshot of each is saved for people to look at), an edit made in
// the page and committed by its "app:commit" link reaches the library
// document in the C number form and marks the library modified, a refused
// price is reported and changes nothing, and leaving a node commits its
// edits.
#include "panes/properties/UIPropertyView.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CMultiTab.h"
#include "ui/controls/ControlMessages.h"
#include "../../ui/controls/PageScript.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

using namespace orbica;
using namespace orbica::panes;

namespace {

const char* LIBRARY = R"(<a>
<b g="1"><c>Music</c>
  <e g="1"><h>Live</h><p>1</p><r>Alive</r><q>Band</q><j>0</j><o>3599</o><n>12</n><s>12.5</s></e>
  <e g="2"><h>Extra</h><p>3</p><n>10</n><m>650</m></e>
  <e g="3"><h>Films</h><p>9</p><m>4480</m></e>
  <e g="4"><h>Photos</h><p>13</p><a1><a2>1C</a2><a3><a4>raw</a4><a5>44</a5></a3></a1></e>
</b></a>)";

// The owner's window: counts the library-modified notices and marks the
// library modified, as the main window does.
class Host : public QWidget {
public:
    int modified = 0;
    shell::CLibraryController* controller = nullptr;

protected:
    bool event(QEvent* event) override
    {
        if (shell::PrivateMessageEvent::IsPrivate(event)) {
            if (static_cast<shell::PrivateMessageEvent*>(event)->message() == shell::WM_LIBRARY_MODIFIED)
            {
                ++modified;
                controller->SetModified(true);
            }
            return true;
        }
        return QWidget::event(event);
    }
};

QVariant RunScript(shell::CHtmlCtrl* control, const QString& code)
{
    return test::RunPageScript(control->page(), code);
}

CTreePosition Entry(uint16_t n)
{
    CTreePosition position;
    position.assign({1});
    position.kind = n ? CTreePosition::KIND_ENTRY : CTreePosition::KIND_CATEGORY;
    position.entryNumber = n;
    return position;
}

} // namespace

class PropertyPaneTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    shell::CLibraryController m_controller;
    Host m_host;
    UIPropertyView* m_view = nullptr;
    QStringList m_messages;

    // Shows the node and waits until its page is filled.
    bool ShowNode(const CTreePosition& position, const QString& expectedHeading)
    {
        theCurrentPosition = position;
        m_view->ShowContent((1 << 16) | position.kind, 0);
        return QTest::qWaitFor(
            [&]() {
                return m_view->control()->pageReady() &&
                       RunScript(m_view->control(),
                                 QStringLiteral("(document.getElementById('filename')||document.getElementById('t_lib'))"
                                                ".textContent"))
                               .toString() == expectedHeading;
            },
            20000);
    }

    // Types text into a field of the page as the user would.
    bool Type(const QString& id, const QString& text)
    {
        RunScript(m_view->control(), QStringLiteral("(function(){var e=document.getElementById(%1); e.value=%2;"
                                                    "e.dispatchEvent(new Event('input',{bubbles:true}));})()")
                                         .arg(QStringLiteral("'") + id + "'", QStringLiteral("'") + text + "'"));
        QString mirrored;
        return QTest::qWaitFor([&]() { return m_view->control()->GetElementText(id, &mirrored) && mirrored == text; },
                               10000);
    }

    std::string Stored(uint16_t n, char letter)
    {
        std::string text;
        CCatalogXmlDoc::GetChildText(library::FindDisc(m_controller.unguardedLibrary().GetCatalogDoc(), {1}, n), &text,
                                     letter - 'a', nullptr);
        return text;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        shell::SetMessageHook([this](const shell::MessageRequest& request) {
            m_messages << request.text;
            return QMessageBox::Ok;
        });
        QVERIFY(m_dir.isValid());
        const std::string path = m_dir.filePath("shelf.cds").toStdString();
        QVERIFY(!m_controller.CreateNew(path));
        QVERIFY(m_controller.unguardedLibrary().GetCatalogDoc().LoadXml(LIBRARY).ok());
        m_host.controller = &m_controller;
        m_host.resize(700, 420);
        m_view = new UIPropertyView(&m_host, &m_controller);
        m_view->SetRect(QRect(0, 0, 700, 420));
        m_view->Show(true);
        m_host.show();
    }

    void cleanupTestCase() { shell::SetMessageHook({}); }

    void eachPageKindIsFilled()
    {
        const QString shots = QStringLiteral(ORBICA_BINARY_DIR "/screenshots/property-pages");
        QDir().mkpath(shots);
        CTreePosition library;
        library.kind = CTreePosition::KIND_LIBRARY;
        const struct {
            CTreePosition position;
            QString heading;
            PropertyPageKind kind;
        } cases[] = {
            {library, "Library", PropertyPageKind::Library},    {Entry(0), "Category: Music", PropertyPageKind::Category},
            {Entry(1), "CD: Live", PropertyPageKind::AudioDisc}, {Entry(2), "CD: Extra", PropertyPageKind::ExtraDisc},
            {Entry(3), "DVD: Films", PropertyPageKind::DataDisc}, {Entry(4), "Photos", PropertyPageKind::Folder},
        };
        for (const auto& c : cases) {
            QVERIFY2(ShowNode(c.position, c.heading), qPrintable(c.heading));
            QCOMPARE(m_view->pageKind(), c.kind);
            QTest::qWait(100);
            m_view->control()->grab().save(shots + "/" + QString::fromUtf8(PropertyPageName(c.kind).data()) + ".png");
        }
        // The folder's exception row went in as text cells.
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('ttsubsetting').rows.length").toInt(), 2);
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('ttsubsetting').rows[1].cells[0].textContent")
                     .toString(),
                 QStringLiteral("raw"));
    }

    void editAndCommitThroughThePage()
    {
        QVERIFY(ShowNode(Entry(1), "CD: Live"));
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('price').value").toString(),
                 QStringLiteral("12,5"));
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('year').value").toString(), QString());
        const int before = m_host.modified;
        QVERIFY(Type("album", "Best <of> & more"));
        QVERIFY(Type("price", "1.234,50"));
        QVERIFY(m_view->IsModified());
        RunScript(m_view->control(), "document.querySelector('a[href=\"app:commit\"]').click()");
        QVERIFY(QTest::qWaitFor([&]() { return Stored(1, 'r') == "Best <of> & more"; }, 10000));
        QCOMPARE(Stored(1, 's'), std::string("1234.50"));
        QCOMPARE(Stored(1, 'j'), std::string("0")); // shown empty, left alone
        QCOMPARE(m_host.modified, before + 1);

        // Saved and opened again, the library holds the edit.
        QVERIFY(m_controller.isModified());
        QVERIFY(!m_controller.Save());
        const std::string path = m_controller.path();
        m_controller.unguardedLibrary().Close();
        QVERIFY(!m_controller.Open(path, true));
        QCOMPARE(Stored(1, 'r'), std::string("Best <of> & more"));
        QCOMPARE(Stored(1, 's'), std::string("1234.50"));
    }

    void aRefusedPriceChangesNothing()
    {
        QVERIFY(ShowNode(Entry(1), "CD: Live"));
        m_messages.clear();
        QVERIFY(Type("price", "12.50")); // a German user's "12.50" is no price
        QVERIFY(!m_view->Commit());
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains("12.50"));
        QCOMPARE(Stored(1, 's'), std::string("1234.50"));
        // The page keeps the user's text and its node.
        QString text;
        QVERIFY(m_view->control()->GetElementText("price", &text));
        QCOMPARE(text, QStringLiteral("12.50"));
        QVERIFY(Type("price", "12,50"));
        QVERIFY(m_view->Commit());
        QCOMPARE(Stored(1, 's'), std::string("12.50"));
    }

    // The autosave's commit: no message, the page keeps what the user typed
    // (also what came after the texts were read), and a refused value keeps
    // every edit in the page.
    void aQuietCommitLeavesThePageAsTyped()
    {
        QVERIFY(ShowNode(Entry(1), "CD: Live"));
        m_messages.clear();
        QVERIFY(Type("artist", "The Band"));
        QVERIFY(Type("price", "7.5")); // no price in a German form
        QVERIFY(!m_view->CommitQuietly());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(Stored(1, 'q'), std::string("Band"));
        QVERIFY(m_view->IsModified());

        QVERIFY(Type("price", "7,5"));
        const int before = m_host.modified;
        QVERIFY(m_view->CommitQuietly());
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(Stored(1, 'q'), std::string("The Band"));
        QCOMPARE(QString::fromStdString(Stored(1, 's')), QStringLiteral("7.5"));
        QCOMPARE(m_host.modified, before + 1);
        QVERIFY(!m_view->IsModified());
        // Not refilled: the field reads as typed, no longer marked changed.
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('price').value").toString(),
                 QStringLiteral("7,5"));
        QTRY_COMPARE(RunScript(m_view->control(), "document.getElementById('price').className").toString(), QString());
        QVERIFY(m_view->CommitQuietly()); // nothing left to commit
        QCOMPARE(m_host.modified, before + 1);
    }

    // The keys the container offers: the editing keys with their
    // modifiers, only while the focus is in the page.
    void editingKeysAreTakenInsideThePage()
    {
        const int ctrlA = QKeyCombination(Qt::ControlModifier, Qt::Key_A).toCombined();
        QVERIFY(m_view->PreTranslateMessage(m_view->control(), ctrlA));
        QVERIFY(m_view->PreTranslateMessage(m_view->control(), Qt::Key_Escape));
        QVERIFY(!m_view->PreTranslateMessage(m_view->control(), Qt::Key_A));
        QVERIFY(!m_view->PreTranslateMessage(&m_host, ctrlA));
    }

    void leavingANodeCommitsItsEdits()
    {
        QVERIFY(ShowNode(Entry(3), "DVD: Films"));
        QVERIFY(Type("loc", "Shelf 4"));
        QVERIFY(ShowNode(Entry(1), "CD: Live"));
        QCOMPARE(Stored(3, 'i'), std::string("Shelf 4"));
    }

    // The category pane asks for an entry of the category on show: the
    // key's high word names it, the tree still points at the category.
    void anEntryNamedByTheKeyIsShownFromItsCategory()
    {
        theCurrentPosition = Entry(0);
        m_view->ShowContent(CTreePosition::KIND_ENTRY, static_cast<qintptr>((quintptr{3} << 16) | 1));
        QVERIFY(QTest::qWaitFor(
            [&]() {
                return m_view->control()->pageReady() &&
                       RunScript(m_view->control(), "document.getElementById('filename').textContent").toString() ==
                           QStringLiteral("DVD: Films");
            },
            20000));
        QCOMPARE(m_view->position().entryNumber, uint16_t(3));
        QCOMPARE(m_view->pageKind(), PropertyPageKind::DataDisc);
    }

    // A loaded page takes its labels from the interface language.
    void labelsComeFromTheLanguage()
    {
        shell::CMultiTab::SetCaptionTextSource([](unsigned id) {
            return id == 631 ? QStringLiteral("Interprète <b>") : id == 660 ? QStringLiteral("Dossiers") : QString();
        });
        QVERIFY(ShowNode(Entry(2), "CD: Extra"));
        QTRY_COMPARE(RunScript(m_view->control(), "document.getElementById('t_artist').textContent").toString(),
                     QStringLiteral("Interprète <b>"));
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('t_folders').textContent").toString(),
                 QStringLiteral("Dossiers"));
        QCOMPARE(RunScript(m_view->control(), "document.getElementById('t_album').textContent").toString(),
                 QStringLiteral("Album")); // no text of its own: the English one
        shell::CMultiTab::SetCaptionTextSource({});
    }

    // Edits of an entry deleted meanwhile: said once, and the page moves on
    // (it would otherwise refuse every other node, and the program's close).
    void editsOfADeletedEntryDoNotHoldThePage()
    {
        QVERIFY(ShowNode(Entry(4), "Photos"));
        QVERIFY(Type("loc", "Gone shelf"));
        {
            CCatalogXmlDoc& doc = m_controller.unguardedLibrary().GetCatalogDoc();
            pugi::xml_node entry = library::FindDisc(doc, {1}, 4);
            QVERIFY(entry);
            entry.parent().remove_child(entry);
        }
        m_messages.clear();
        QVERIFY(ShowNode(Entry(1), "CD: Live"));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(!m_view->IsModified());
    }
};

QTEST_MAIN(PropertyPaneTest)
#include "PropertyPaneTest.moc"
