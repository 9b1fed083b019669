// The program started in-process, as a user would start it: settings,
// library argument, autosave, failing saves, the second instance, signals,
// and a screenshot of the main window.
#include "shell/CCatalogApp.h"
#include "ui/CLibraryController.h"
#include "panes/library/CTreeLogicalVols.h"
#include "panes/files/UIDataListView.h"
#include "panes/properties/UIPropertyView.h"
#include "panes/rightview/CRightView.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/controls/CHtmlCtrl.h"
#include "shell/CMainFrame.h"
#include "shell/LibrarySchemeHandler.h"
#include "reports/ui/CFindDialog.h"
#include "reports/ui/CSearchCommand.h"
#include "reports/ui/UISearchListView.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/MessageBoxes.h"
#include "ui/PrivateMessages.h"
#include "ui/ProgramGlobals.h"
#include "ui/dialogs/CHelpWindow.h"

#include "tests/shell/LibraryFixture.h"

#include "catalogue/ResourceFolder.h"
#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/settings/CUISettingXml.h"
#include "drives/CCDDriveManager.h"
#include "platform/scsi/FakeDriveTransport.h"
#include "../ui/controls/PageScript.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDockWidget>
#include <QMenuBar>
#include <QLabel>
#include <QLineEdit>
#include <QDir>
#include <QHeaderView>
#include <QTreeView>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <clocale>
#include <csignal>
#include <langinfo.h>
#include <pugixml.hpp>
#include <cstdio>
#include <sys/resource.h>

using namespace orbica::shell;

class MainFrameTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QStringList m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::No;
    std::unique_ptr<CCatalogApp> m_app;
    int m_instance = 0;

    QString Library(const QString& name) const { return m_home.filePath(name); }

    bool Start(const std::vector<std::string>& arguments)
    {
        m_app = std::make_unique<CCatalogApp>();
        m_app->SetInstanceName(QStringLiteral("orbica-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_instance));
        return m_app->InitInstance(arguments);
    }
    void Stop()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
    }
    CMainFrame* Frame() const { return m_app ? m_app->mainFrame() : nullptr; }
    // Types text into the property page's price field as a user would and
    // waits until the page's mirror in C++ holds it.
    static bool TypePrice(orbica::panes::UIPropertyView* view, const QString& text)
    {
        const auto typed = orbica::test::StartPageScript(
            view->control()->page(), QStringLiteral("var e=document.getElementById('price'); e.value='%1';"
                                                    "e.dispatchEvent(new Event('input',{bubbles:true}));")
                                         .arg(text));
        QString mirrored;
        return QTest::qWaitFor(
            [&]() { return typed->done && view->control()->GetElementText("price", &mirrored) && mirrored == text; },
            10000);
    }
    // The price stored for entry 1 of category 1 (the fixture's "Best of").
    static std::string StoredPrice(const CCatalogXmlDoc& doc)
    {
        std::string price;
        CCatalogXmlDoc::GetChildText(orbica::library::FindDisc(doc, {1}, 1), &price, orbica::library::INDEX_PRICE,
                                     nullptr);
        return price;
    }
    // Saves widget's picture under the build folder's screenshots, named with
    // the scale it was drawn at ("find-dialog@2x.png").
    static bool SaveShot(QWidget* widget, const QString& name)
    {
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        const QImage shot = widget->grab().toImage();
        const int scale = qRound(widget->devicePixelRatioF());
        const QString file = QStringLiteral(ORBICA_BINARY_DIR "/screenshots/%1%2.png")
                                 .arg(name, scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString());
        return !shot.isNull() && shot.save(file);
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).removeRecursively();
        QDir().mkpath(m_home.path());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_messages.clear();
        m_answer = QMessageBox::No;
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request.text;
            const bool question = request.buttons.testFlag(QMessageBox::Yes) ||
                                  request.buttons.testFlag(QMessageBox::Discard);
            return question ? m_answer : QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        Stop();
        SetMessageHook({});
    }

    // A first start has no settings yet and says nothing about it.
    void missingSettingsStartQuietly()
    {
        QVERIFY(Start({}));
        QVERIFY(Frame());
        QVERIFY(m_messages.isEmpty());
        // About two thirds of the screen, and inside it.
        const QRect screen = Frame()->screen()->availableGeometry();
        QVERIFY(Frame()->width() <= screen.width() && Frame()->height() <= screen.height());
        QVERIFY(screen.contains(Frame()->pos()));
        QVERIFY(Frame()->height() >= screen.height() / 2);
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Orbica+"));
        QVERIFY(!Frame()->action(148)->isEnabled()); // nothing to save without a library
        QVERIFY(!Frame()->createPopupMenu()); // a right click on the toolbar offers no nameless entries
        Stop();
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("config/orbica/orbica.cfg"))));
        m_messages.clear();
        QVERIFY(Start({}));
        QVERIFY(m_messages.isEmpty()); // the new settings file is read next time
    }

    void corruptSettingsAreKeptAside()
    {
        QDir().mkpath(m_home.filePath(QStringLiteral("config/orbica")));
        QFile damaged(m_home.filePath(QStringLiteral("config/orbica/orbica.cfg")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x01\x02 definitely not settings");
        damaged.close();
        QVERIFY(Start({}));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].startsWith(QStringLiteral("Configuration file is missing or corrupted!")));
        Stop();
        QVERIFY(QFile::exists(m_home.filePath(QStringLiteral("config/orbica/orbica.cfg.bad"))));
    }

    void aSettingsSaveThatFailsIsTold()
    {
        QVERIFY(Start({}));
        Stop();
        QVERIFY(Start({}));
        m_messages.clear();
        // The settings folder becomes a file: the save at exit cannot write.
        const QString folder = m_home.filePath(QStringLiteral("config/orbica"));
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Stop();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("The settings could not be saved")), qPrintable(m_messages[0]));
    }

    void aLanguageCodeThatIsNoWordFallsBackToEnglish()
    {
        {
            orbica::CSettingsStore settings;
            QVERIFY(settings.Open());
            QVERIFY(settings.WriteString("App-Preference", "lang", "../../tmp"));
            QVERIFY(settings.Save());
        }
        QVERIFY(Start({}));
        QCOMPARE(theLanguageCommand, 770);
        QCOMPARE(Frame()->action(137)->toolTip(), QStringLiteral("New library"));
    }

    // A language whose interface settings do not parse starts, and says so
    // once, naming the file.
    void brokenInterfaceSettingsAreTold()
    {
        const QString programResources = QString::fromStdString(orbica::FindResourceFolder());
        QVERIFY(!programResources.isEmpty());
        const QString resources = m_home.filePath(QStringLiteral("resources"));
        QVERIFY(QDir().mkpath(resources + QStringLiteral("/lang/fr")));
        for (const QString& name : QDir(programResources).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (name != QStringLiteral("lang"))
                QVERIFY(QFile::link(programResources + "/" + name, resources + "/" + name));
        for (const QString& code : {QStringLiteral("en"), QStringLiteral("it")})
            QVERIFY(QFile::link(programResources + "/lang/" + code, resources + "/lang/" + code));
        const QString french = programResources + QStringLiteral("/lang/fr");
        for (const QString& name : QDir(french).entryList(QDir::Files))
            if (name != QStringLiteral("UISetting.XML"))
                QVERIFY(QFile::link(french + "/" + name, resources + "/lang/fr/" + name));
        QFile broken(resources + QStringLiteral("/lang/fr/UISetting.XML"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<UISetting><ToolBarTexts><t1>Nouveau</ToolBarTexts></UISetting>");
        broken.close();
        {
            orbica::CSettingsStore settings;
            QVERIFY(settings.Open());
            QVERIFY(settings.WriteString("App-Preference", "lang", "fr"));
            QVERIFY(settings.Save());
        }
        const QByteArray oldResources = qgetenv("ORBICA_RESOURCE_DIR");
        qputenv("ORBICA_RESOURCE_DIR", resources.toUtf8());
        const bool started = Start({});
        if (oldResources.isNull())
            qunsetenv("ORBICA_RESOURCE_DIR");
        else
            qputenv("ORBICA_RESOURCE_DIR", oldResources);
        QVERIFY(started);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("lang/fr/UISetting.XML")), qPrintable(m_messages[0]));
        QVERIFY2(m_messages[0].startsWith(QStringLiteral("Les r")), qPrintable(m_messages[0])); // in its language
    }

    // Under a user locale that writes a decimal comma, the numbers the program
    // formats and reads with the C library (an f-number written into the
    // library, XPath numbers of a search) keep the C locale's point, while
    // dates keep the user's language.
    void numbersKeepTheirPointUnderACommaLocale()
    {
        const QString locales = m_home.filePath(QStringLiteral("locales"));
        QVERIFY(QDir().mkpath(locales));
        QProcess build;
        build.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                                   QStringLiteral("UTF-8"), locales + QStringLiteral("/de_DE.UTF-8")});
        if (!build.waitForFinished(60000) || build.exitCode() != 0)
            QSKIP("localedef cannot build de_DE.UTF-8 here (the package locales is missing)");
        const QByteArray oldPath = qgetenv("LOCPATH");
        const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
        qputenv("LOCPATH", locales.toUtf8());
        const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        auto restore = qScopeGuard([&]() {
            std::setlocale(LC_ALL, oldLocale.c_str());
            if (oldPath.isNull())
                qunsetenv("LOCPATH");
            else
                qputenv("LOCPATH", oldPath);
        });
        QVERIFY(german);
        auto formatted = []() {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 2.8);
            return QString::fromLatin1(text);
        };
        QCOMPARE(formatted(), QStringLiteral("2,8")); // what the user's locale alone would write

        QVERIFY(Start({}));
        QCOMPARE(formatted(), QStringLiteral("2.8"));
        QCOMPARE(pugi::xpath_query("number('2.5') * 2").evaluate_number(pugi::xml_node()), 5.0);
        QCOMPARE(QString::fromUtf8(nl_langinfo(DAY_1)), QStringLiteral("Sonntag"));
    }

    void libraryArgumentIsOpenedAndShown()
    {
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(Library("music.cds").toStdString())), QString());
        QVERIFY(Start({Library("music.cds").toStdString()}));
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Orbica+ - [%1]").arg(Library("music.cds")));
        QCOMPARE(Frame()->libraryTree()->DescribeItems(),
                 QStringList({"1\tcategory\tMusic", "1:1\tentry\tBest of", "2\tcategory\tFilms"}));
        QCOMPARE(QString::fromStdString(theLibraryTitle), QStringLiteral("music"));
        QVERIFY(!theLibraryReadOnly);

        // A file that does not open (as a second start forwards it) leaves
        // the open library's name on its tree.
        QVERIFY(!m_app->OpenDocumentFile(Library("other.cds").toStdString()));
        QCOMPARE(QString::fromStdString(theLibraryTitle), QStringLiteral("music"));
        QCOMPARE(Frame()->libraryTree()->topLevelItem(0)->text(0), QStringLiteral("MUSIC"));
    }

    void editCommandsFollowTheTreeSelection()
    {
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(Library("edit.cds").toStdString())), QString());
        QVERIFY(Start({Library("edit.cds").toStdString()}));
        auto* tree = Frame()->libraryTree();
        // The commands act on the tree only while it has the focus.
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame()));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTreeWidgetItem* root = tree->topLevelItem(0);
        tree->setCurrentItem(root);
        QVERIFY(!Frame()->action(143)->isEnabled());   // the library itself is never deleted
        QVERIFY(!Frame()->action(57635)->isEnabled()); // nor cut
        QVERIFY(!Frame()->action(57637)->isEnabled()); // nothing cut yet
        tree->setCurrentItem(root->child(0));          // "Music"
        QVERIFY(Frame()->action(143)->isEnabled());
        QVERIFY(!Frame()->action(57637)->isEnabled());
        Frame()->action(57635)->trigger();
        tree->setCurrentItem(root->child(1));          // "Films"
        QVERIFY(Frame()->action(57637)->isEnabled());
    }

    // Delete belongs to the widget with the focus: pressed in the files pane
    // it leaves the entry shown in the library alone.
    void deleteInTheFilesPaneLeavesTheEntry()
    {
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(Library("keep.cds").toStdString())), QString());
        QVERIFY(Start({Library("keep.cds").toStdString()}));
        m_answer = QMessageBox::Yes; // a question would be answered with yes
        m_messages.clear();
        auto* tree = Frame()->libraryTree();
        QApplication::setActiveWindow(Frame());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)); // "Best of"
        QWidget* files = Frame()->findChild<QWidget*>(QStringLiteral("FileList"));
        QVERIFY(files);
        QTRY_VERIFY(files->isVisible());
        files->setFocus();
        QTRY_VERIFY(files->hasFocus());
        QVERIFY(!Frame()->action(143)->isEnabled());
        QTest::keyClick(files, Qt::Key_Delete);
        Frame()->action(143)->trigger(); // even a command that slipped through
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(tree->DescribeItems(),
                 QStringList({"1\tcategory\tMusic", "1:1\tentry\tBest of", "2\tcategory\tFilms"}));
        tree->setFocus();
        QTRY_VERIFY(Frame()->action(143)->isEnabled()); // back in the tree, Delete deletes the entry
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(tree->DescribeItems(), QStringList({"1\tcategory\tMusic", "2\tcategory\tFilms"}));
    }

    // A start without a library comes back as the last run ended: its
    // library, the branches open in the tree, the widths of the file list.
    void restartRestoresTheLastLibraryBranchesAndColumns()
    {
        const std::string path = Library("again.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        QTreeWidgetItem* music = tree->topLevelItem(0)->child(0);
        music->setExpanded(true);
        tree->setCurrentItem(music->child(0));
        auto* files = Frame()->findChild<QTreeView*>(QStringLiteral("FileList"));
        QVERIFY(files);
        files->header()->resizeSection(0, 333);
        files->header()->resizeSection(1, 77);
        // The window's inside comes back where it was (with a window
        // manager's frame around it, the frame's place would make it climb).
        Frame()->setGeometry(40, 60, 700, 480);
        QTRY_COMPARE(Frame()->geometry(), QRect(40, 60, 700, 480));
        Stop();

        QVERIFY(Start({}));
        QCOMPARE(Frame()->geometry(), QRect(40, 60, 700, 480));
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Orbica+ - [%1]").arg(QString::fromStdString(path)));
        tree = Frame()->libraryTree();
        QVERIFY(tree->topLevelItem(0)->child(0)->isExpanded());
        QVERIFY(!tree->topLevelItem(0)->child(1)->isExpanded());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        files = Frame()->findChild<QTreeView*>(QStringLiteral("FileList"));
        QVERIFY(files);
        QCOMPARE(files->header()->sectionSize(0), 333);
        QCOMPARE(files->header()->sectionSize(1), 77);
    }

    void driveButtonTogglesTheTrayOfTheOnlyDrive()
    {
        QVERIFY(Start({}));
        orbica::drives::CCDDriveManager* machine = theDriveManager;
        orbica::scsi::DiscModel model;
        model.vendor = "HP ";
        auto transport = std::make_unique<orbica::scsi::FakeDriveTransport>(model);
        orbica::scsi::FakeDriveTransport* drive = transport.get();
        orbica::drives::CCDDriveManager manager;
        QCOMPARE(manager.AddDrive(std::move(transport)), 0);
        theDriveManager = &manager;
        Frame()->UpdateCommandStates();
        Frame()->RetranslateUi();
        QAction* button = Frame()->action(161);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->iconText(), QStringLiteral("Tray closed"));
        button->trigger();
        QVERIFY(drive->TrayOpen());
        QCOMPARE(button->iconText(), QStringLiteral("Tray open"));
        button->trigger();
        QVERIFY(!drive->TrayOpen());
        QCOMPARE(button->iconText(), QStringLiteral("Tray closed"));
        theDriveManager = machine;
        Frame()->UpdateCommandStates();
        QCOMPARE(button->isEnabled(), machine && machine->GetDriveCount() > 0);
    }

    void autosaveRewritesOnlyAModifiedLibrary()
    {
        const std::string path = Library("auto.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        Frame()->SetAutosaveInterval(40);
        const std::string unchanged = orbica::fixture::ReadWholeFile(path);
        QTest::qWait(200);
        QCOMPARE(orbica::fixture::ReadWholeFile(path), unchanged);

        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 0, 0);
        QVERIFY(Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->windowTitle().endsWith(QStringLiteral("*]")), 5000);
        QVERIFY(!m_app->controller().isModified());
    }

    // Names the files pane wrote into the library's storage wait for the
    // library's save (one commit with the catalogue): the library shows as
    // modified until then.
    void namesTheFilesPaneSavedMarkTheLibraryModified()
    {
        const std::string path = Library("pane.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        QVERIFY(!m_app->controller().isModified());
        SendPrivateMessage(Frame(), WM_FILES_PANE_MODIFIED, 1, 0);
        QVERIFY(m_app->controller().isFilesPaneModified());
        SendPrivateMessage(Frame(), WM_FILES_PANE_MODIFIED, 0, 0); // the pane wrote its document
        QVERIFY(!m_app->controller().isFilesPaneModified());
        QVERIFY(m_app->controller().isModified());
        QVERIFY(Frame()->windowTitle().endsWith(QStringLiteral("*]")));
    }

    // An edit open in the property page goes into the autosave, and the
    // page keeps showing it; closing the page commits too.
    void autosaveTakesTheEditsOfThePropertyPage()
    {
        const std::string path = Library("page.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // "Music"
        Frame()->action(160)->trigger();                       // its property page
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("comment") &&
                                     !view->IsModified(), 20000);
        const auto typed = orbica::test::StartPageScript(
            view->control()->page(), QStringLiteral("var e=document.getElementById('comment'); e.value='Kept by autosave';"
                                                    "e.dispatchEvent(new Event('input',{bubbles:true}));"));
        QTRY_VERIFY_WITH_TIMEOUT(typed->done && view->IsModified(), 10000);
        QVERIFY(!m_app->controller().isModified());

        Frame()->SetAutosaveInterval(40);
        const auto stored = [&]() {
            orbica::panes::PropertyFillOptions options;
            orbica::shell::LockedLibrary locked = m_app->controller().LockLibrary();
            const orbica::panes::PropertyPageContent page =
                orbica::panes::FillPropertyPage(locked->GetCatalogDoc(), view->position(), options);
            const std::string* comment = page.Value("comment");
            return comment ? *comment : std::string();
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored(), std::string("Kept by autosave"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_app->controller().isModified(), 5000);
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        QString text;
        QVERIFY(view->control()->GetElementText("comment", &text));
        QCOMPARE(text, QStringLiteral("Kept by autosave"));
        QVERIFY(!view->IsModified());
    }

    // Closing the window commits the property page's edits; a value the
    // page refuses is said and keeps the window open.
    void closingCommitsThePropertyPage()
    {
        const std::string path = Library("close.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)); // "Best of"
        Frame()->action(160)->trigger();
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("price"), 20000);
        const auto type = [&](const QString& text) { return TypePrice(view, text); };
        QVERIFY(type(QStringLiteral("lots")));
        m_messages.clear();
        Frame()->close();
        QVERIFY(Frame()->isVisible());
        QCOMPARE(m_messages.size(), 1);
        // Nor do the category's properties open over a value the page refused.
        int prompts = 0;
        tree->SetCategoryPrompt([&](QString*, QString*) { ++prompts; return false; });
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // its category
        m_messages.clear();
        Frame()->action(ID_CATEGORY_PROPERTIES)->trigger();
        QCOMPARE(prompts, 0);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(type(QStringLiteral("3")));
        QVERIFY(Frame()->close());
        Stop();
        orbica::library::CLibraryFile file;
        bool readOnly = false, created = false;
        QVERIFY(!file.OpenLibrary(path, &readOnly, &created));
        QCOMPARE(StoredPrice(file.GetCatalogDoc()), std::string("3"));
    }

    // The property-pages command adds and removes the property page; the
    // search results in the bar stay, and the page's edits are kept.
    void propertyPagesCommandLeavesTheSearchResults()
    {
        const std::string path = Library("toggle.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)); // "Best of"
        auto* search = Frame()->findChild<orbica::search_ui::CSearchCommand*>();
        QVERIFY(search);
        search->SetDialogRunner([](SearchCriteria* criteria, const QString&, const std::vector<uint16_t>&) {
            criteria->text = "best";
            return true;
        });
        Frame()->action(159)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!search->IsRunning(), 10000);
        QDockWidget* bar = Frame()->bottomBar();
        QVERIFY(bar->isVisible() && search->pane());
        Frame()->UpdateCommandStates();
        QVERIFY(!Frame()->action(160)->isChecked()); // the bar holds the results only

        Frame()->action(160)->trigger();
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QVERIFY(Frame()->action(160)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("price"), 20000);
        QVERIFY(TypePrice(view, QStringLiteral("lots")));
        m_messages.clear();
        Frame()->action(160)->trigger(); // refused: the page keeps the value
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(Frame()->findChild<orbica::panes::UIPropertyView*>());
        QVERIFY(TypePrice(view, QStringLiteral("7")));
        Frame()->action(160)->trigger();
        QTRY_VERIFY(!Frame()->findChild<orbica::panes::UIPropertyView*>());
        QVERIFY(bar->isVisible() && search->pane()); // the results are still shown
        QVERIFY(!Frame()->action(160)->isChecked());
        QVERIFY(m_app->controller().isModified());
        QCOMPARE(StoredPrice(m_app->controller().unguardedLibrary().GetCatalogDoc()), std::string("7"));

        // Closed with the bar's close button, the page leaves the results
        // shown, and the command's check mark follows.
        Frame()->action(160)->trigger();
        QVERIFY(Frame()->action(160)->isChecked());
        auto* close = bar->findChild<QWidget*>(QStringLiteral("CloseButton"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!Frame()->findChild<orbica::panes::UIPropertyView*>());
        QVERIFY(bar->isVisible());
        QTRY_VERIFY(search->pane()->isVisible());
        QVERIFY2(!bar->windowTitle().startsWith(QStringLiteral("Properties")), qPrintable(bar->windowTitle()));
        QVERIFY(!Frame()->action(160)->isChecked());
    }

    // The property page following the tree leaves the search results as
    // they are: closing the page shows them again, whole.
    void theSearchResultsSurviveThePropertyPage()
    {
        const std::string path = Library("results.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* search = Frame()->findChild<orbica::search_ui::CSearchCommand*>();
        search->SetDialogRunner([](SearchCriteria* criteria, const QString&, const std::vector<uint16_t>&) {
            criteria->text = "best";
            return true;
        });
        Frame()->action(159)->trigger();
        QDockWidget* bar = Frame()->bottomBar();
        QTRY_VERIFY_WITH_TIMEOUT(!search->IsRunning() && bar->windowTitle().contains(QStringLiteral("found")), 10000);
        auto* tabs = static_cast<orbica::shell::CTabBar*>(bar)->panes();
        Frame()->action(160)->trigger();
        QCOMPARE(tabs->GetPageCount(), 2);
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // the page follows the tree
        auto* close = bar->findChild<QWidget*>(QStringLiteral("CloseButton"));
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton); // the property page, current
        QTRY_VERIFY(!Frame()->findChild<orbica::panes::UIPropertyView*>());
        QVERIFY(search->pane() && search->pane()->isVisible());
        auto* list = search->pane()->findChild<QTreeWidget*>();
        QVERIFY(list);
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    // A window destroyed while it is shown (its close refused, or the
    // program ended from outside) hides its bars on the way out, after its
    // own members are gone: nothing of it may run then.
    void destroyingAShownWindowWithItsBottomBarIsSafe()
    {
        const std::string path = Library("shown.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        Frame()->action(160)->trigger();
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("price"), 20000);
        QVERIFY(TypePrice(view, QStringLiteral("lots")));
        Frame()->close(); // refused: the page holds a value that does not read
        QVERIFY(Frame()->isVisible());
        Stop();
    }

    // The tree asks the bottom bar to show the selected node (WM_USER+107)
    // once the main window says the bar holds the property page (+114).
    void theBottomBarShowsTheTreesNodeOnceItHoldsThePropertyPage()
    {
        const std::string path = Library("bar.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        QCOMPARE(SendPrivateMessage(Frame(), WM_HAS_PROPERTY_PAGE), qintptr(0));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(1)); // "Films": the bar stays closed
        QVERIFY(!Frame()->findChild<orbica::panes::UIPropertyView*>());
        SendPrivateMessage(Frame(), WM_SHOW_BOTTOM_ITEM, 0x10000, -1); // the library's page
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QCOMPARE(SendPrivateMessage(Frame(), WM_HAS_PROPERTY_PAGE), qintptr(1));
        QVERIFY(Frame()->findChild<QDockWidget*>(QStringLiteral("TabBar"))->isVisible());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // "Music"
        QTRY_COMPARE_WITH_TIMEOUT(view->pageKind(), orbica::panes::PropertyPageKind::Category, 20000);
        QCOMPARE(view->position().categoryPath(), std::vector<uint16_t>({1}));
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)); // "Best of"
        QTRY_COMPARE_WITH_TIMEOUT(view->position().kind, uint8_t(CTreePosition::KIND_ENTRY), 20000);
        QCOMPARE(view->position().entryNumber, uint16_t(1));
    }

    void savingNowThroughTheMessage()
    {
        const std::string path = Library("now.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 1, 0);
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        QVERIFY(m_messages.isEmpty() || m_messages.first().startsWith(QStringLiteral("Configuration")));
    }

    // Data beyond numbers travels typed; a message that carries numbers
    // where the window expects data (a list's edit notification, say) is
    // never taken for a pointer.
    void messagesCarryTypedDataAndStrayNumbersAreIgnored()
    {
        const std::string path = Library("typed.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        const QStringList items = Frame()->libraryTree()->DescribeItems();
        for (int message : {int(WM_SELECT_TREE_POSITION), int(WM_PUSH_CONTENT_TO_PAGES), int(WM_LINK_FILES_PANE),
                            int(WM_SET_VIEW_TITLE), int(WM_SET_LOCATION_TEXT), int(WM_GET_SELECTION_PATH),
                            int(WM_GET_PAGE_CAPTION), int(WM_LIST_EDIT_NOTIFY)})
            SendPrivateMessage(Frame(), message, 0x10, 0x20);
        QCOMPARE(Frame()->libraryTree()->DescribeItems(), items);

        auto* location = Frame()->findChild<QLineEdit*>(QStringLiteral("LocationLine"));
        QVERIFY(location);
        SendPrivateMessageCarrying(Frame(), WM_SET_LOCATION_TEXT, QStringLiteral("/media/disc"));
        QCOMPARE(location->text(), QStringLiteral("/media/disc"));
        SendPrivateMessageCarrying(Frame(), WM_SET_LOCATION_TEXT, std::string("not a QString"));
        QCOMPARE(location->text(), QString()); // a payload of another type is none

        Frame()->libraryTree()->setCurrentItem(Frame()->libraryTree()->topLevelItem(0)->child(0)); // "Music"
        const std::optional<std::string> selection = AskPrivateMessage<std::string>(Frame(), WM_GET_SELECTION_PATH);
        QVERIFY(selection);
        QVERIFY2(selection->find("Music") != std::string::npos, selection->c_str());
    }

    void aFailingStorageKeepsTheMarkAndTheCloseAsks()
    {
        const std::string path = Library("full.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        m_messages.clear();
        // Grow the catalogue past what the file may hold.
        pugi::xml_node root = m_app->controller().LockLibrary()->GetCatalogDoc().GetRoot();
        root.append_child("b").append_child("c").text().set(std::string(50000, 'y').c_str());
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = orbica::fixture::ReadWholeFile(path).size();
        setrlimit(RLIMIT_FSIZE, &limit);

        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 1, 0);
        QVERIFY(Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("could not be saved")));

        m_answer = QMessageBox::Cancel; // keep the window and the changes
        Frame()->close();
        QVERIFY(Frame()->isVisible());
        QVERIFY(m_app->controller().isModified());
        QVERIFY(m_messages.last().contains(QStringLiteral("Nothing is lost")));
        QVERIFY(m_messages.last().contains(QStringLiteral("under a new name")));

        // With room on the disk again the close saves: no restart, nothing discarded.
        setrlimit(RLIMIT_FSIZE, &saved);
        const qsizetype asked = m_messages.size();
        Frame()->close();
        QVERIFY(!Frame()->isVisible());
        QCOMPARE(m_messages.size(), asked);
        QVERIFY(!m_app->controller().isModified());
        QVERIFY(orbica::fixture::ReadWholeFile(path).size() > 50000); // the grown catalogue is in the file
    }

    void aLibraryReplacedUnderTheWindowIsNotSavedInto()
    {
        const std::string path = Library("replaced.cds").toStdString();
        const std::string other = Library("other.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(other)), QString());
        const std::string otherBytes = orbica::fixture::ReadWholeFile(other);
        QVERIFY(Start({path}));
        m_messages.clear();
        QCOMPARE(::rename(other.c_str(), path.c_str()), 0); // mv other.cds replaced.cds
        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 0, 0);
        m_answer = QMessageBox::Cancel;
        Frame()->close();
        QVERIFY(Frame()->isVisible());
        QVERIFY(m_messages.last().contains(QStringLiteral("another program")));
        QVERIFY(orbica::fixture::ReadWholeFile(path) == otherBytes);
        m_answer = QMessageBox::Discard;
        Frame()->close();
        QVERIFY(!Frame()->isVisible());
        QVERIFY(orbica::fixture::ReadWholeFile(path) == otherBytes);
    }

    void sigtermClosesAndSaves()
    {
        const std::string path = Library("signal.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 0, 0);
        const std::string before = orbica::fixture::ReadWholeFile(path);
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->isVisible(), 5000);
        QVERIFY(!m_app->controller().isModified());
        QVERIFY(orbica::fixture::ReadWholeFile(path) != before);
    }

    void secondInstanceHandsOverItsLibrary()
    {
        const std::string first = Library("first.cds").toStdString();
        const std::string second = Library("second.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(first)), QString());
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(second)), QString());
        QVERIFY(Start({first}));
        const QString instanceName = QStringLiteral("orbica-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_instance);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORBICA_INSTANCE_NAME"), instanceName);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(QString::fromStdString(theProgramFolder) + QStringLiteral("/orbica"), {QString::fromStdString(second)});
        QVERIFY(process.waitForStarted(5000));
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
            QTest::qWait(20);
        QCOMPARE(process.state(), QProcess::NotRunning);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(clock.elapsed() < 5000, "the second instance must end quickly");
        QTRY_COMPARE_WITH_TIMEOUT(Frame()->windowTitle(), QStringLiteral("Orbica+ - [%1]").arg(QString::fromStdString(second)), 5000);
    }

    // A second start that names a library that cannot be opened leaves the
    // running window with its library and ends with a failure of its own.
    void secondStartWithABadLibraryKeepsTheFirst_data()
    {
        QTest::addColumn<QString>("badName");
        QTest::newRow("missing") << QStringLiteral("missing.cds");
        QTest::newRow("not a library") << QStringLiteral("text.cds");
        QTest::newRow("the library already open") << QStringLiteral("first.cds");
    }
    void secondStartWithABadLibraryKeepsTheFirst()
    {
        QFETCH(QString, badName);
        const std::string first = Library("first.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(first)), QString());
        QFile text(Library("text.cds"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just some words\n");
        text.close();
        QVERIFY(Start({first}));
        m_messages.clear();
        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 0, 0);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ORBICA_INSTANCE_NAME"), m_app->instanceName());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(theProgramFolder) + QStringLiteral("/orbica"), {Library(badName)});
        QVERIFY(process.waitForStarted(5000));
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
            QTest::qWait(20);
        QCOMPARE(process.state(), QProcess::NotRunning);
        QTest::qWait(100);
        QVERIFY(Frame()->isVisible());
        // The title says whether changes wait, as Save does.
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Orbica+ - [%1%2]")
                                             .arg(Library("first.cds"), m_app->controller().isModified() ? "*" : ""));
        QCOMPARE(Frame()->action(148)->isEnabled(), m_app->controller().isModified());
        QVERIFY(m_app->controller().isOpen());
        QCOMPARE(QString::fromStdString(m_app->controller().path()), Library("first.cds"));
        QVERIFY(Frame()->libraryTree()->topLevelItemCount() == 1);
        if (badName == QStringLiteral("first.cds")) {
            QCOMPARE(process.exitCode(), 0); // the window came forward with that library
            QVERIFY(m_messages.isEmpty());
        } else {
            QCOMPARE(process.exitCode(), int(CCatalogApp::EXIT_START_FAILED));
            QVERIFY(process.readAllStandardError().contains(Library(badName).toUtf8()));
            QCOMPARE(m_messages.size(), 1);
        }
    }

    void sigtermWithADialogOpenClosesBoth()
    {
        const std::string path = Library("dialog.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        SendPrivateMessage(Frame(), WM_LIBRARY_MODIFIED, 0, 0);
        QDialog dialog(Frame());
        QTimer::singleShot(50, []() { ::raise(SIGTERM); });
        QTimer::singleShot(5000, &dialog, &QDialog::accept); // only if the signal did nothing
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QTRY_VERIFY_WITH_TIMEOUT(!Frame()->isVisible(), 5000);
        QVERIFY(!m_app->controller().isModified()); // saved on the way out
    }

    // Which library commands are enabled, by the state of the library, the
    // kind of node selected in the tree and a search running.
    void commandEnablingFollowsLibraryAndSelection()
    {
        const std::string path = Library("enable.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path, "not a picture")), QString());
        const QList<int> ids = {145, 9157, 766, 159, 722, 728, 155, 57669, 137, 57601};
        auto states = [&]() {
            Frame()->UpdateCommandStates();
            QString out;
            for (int id : ids)
                out += Frame()->action(id)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return out;
        };
        //                                    145 9157 766 159 722 728 155 help new open
        QVERIFY(Start({}));
        QCOMPARE(states(), QStringLiteral("0000001111")); // no library
        Stop();
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        QTreeWidgetItem* music = tree->topLevelItem(0)->child(0);
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(states(), QStringLiteral("1011001111")); // the library itself
        tree->setCurrentItem(music);
        QCOMPARE(states(), QStringLiteral("1111001111")); // a category: no picture commands
        tree->setCurrentItem(music->child(0));
        QCOMPARE(states(), QStringLiteral("1011111111")); // an entry with a stored picture
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        QCOMPARE(states(), QStringLiteral("1111001111")); // "Films"

        // A search running: find stays enabled (it stops the search), and
        // the rest is as without one. Holding the library keeps its workers
        // waiting, so the search is still running while the states are read.
        tree->setCurrentItem(music->child(0));
        auto* search = Frame()->findChild<orbica::search_ui::CSearchCommand*>();
        QVERIFY(search);
        search->SetDialogRunner([](SearchCriteria* criteria, const QString&, const std::vector<uint16_t>&) {
            criteria->text = "best";
            return true;
        });
        {
            auto held = m_app->controller().LockLibrary();
            Frame()->action(159)->trigger();
            QVERIFY(search->IsRunning());
            QCOMPARE(states(), QStringLiteral("1011111111"));
            QVERIFY(Frame()->action(159)->isChecked()); // shown as the stop button
        }
        QTRY_VERIFY_WITH_TIMEOUT(!search->IsRunning() && !Frame()->action(159)->isChecked(), 10000);
        QCOMPARE(states(), QStringLiteral("1011111111"));

        theLibraryReadOnly = true;
        tree->setCurrentItem(music);
        QCOMPARE(states(), QStringLiteral("0000001111")); // read-only: nothing that changes it
        theLibraryReadOnly = false;
    }

    void removingThePictureAsksWithNoAsDefault()
    {
        const std::string path = Library("picture.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path, "bytes")), QString());
        QVERIFY(Start({path}));
        QList<QMessageBox::StandardButton> defaults;
        SetMessageHook([&](const MessageRequest& request) {
            defaults << request.defaultButton;
            return m_answer;
        });
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
        auto& storage = m_app->controller();
        const auto hasPicture = [&]() {
            return storage.unguardedLibrary().GetStorage().hasElement(orbica::fixture::FixturePictureStream());
        };
        m_answer = QMessageBox::No;
        Frame()->action(728)->trigger();
        QVERIFY(hasPicture());
        QVERIFY(!storage.isModified());
        m_answer = QMessageBox::Yes;
        Frame()->action(728)->trigger();
        QVERIFY(!hasPicture());
        QVERIFY(storage.isModified());
        QCOMPARE(defaults, QList<QMessageBox::StandardButton>({QMessageBox::No, QMessageBox::No}));
        QVERIFY(!Frame()->action(728)->isEnabled());
    }

    void switchingToFrenchAndBack()
    {
        QVERIFY(Start({}));
        auto texts = [&]() {
            QStringList out;
            out << Frame()->menuBar()->actions().first()->text() << Frame()->action(137)->iconText()
                << Frame()->action(159)->toolTip() << Frame()->libraryBar()->windowTitle()
                << Frame()->action(161)->iconText();
            return out;
        };
        const QStringList english = texts();
        QCOMPARE(english, QStringList({"&File", "New", "Find", "Library", "Drives"}));
        Frame()->action(771)->trigger();
        QCOMPARE(texts(), QStringList({QStringLiteral("&Fichier"), QStringLiteral("Nouveau"), QStringLiteral("Rechercher"),
                                       QStringLiteral("Bibliothèque"), QStringLiteral("Lecteurs")}));
        QVERIFY(Frame()->action(771)->isChecked());
        // Other windows follow, Qt's own standard buttons too.
        const auto findDialogTexts = [&]() {
            SearchCriteria criteria;
            orbica::search_ui::CFindDialog dialog(&criteria, nullptr, QString(), {}, Frame());
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            std::vector<orbica::ListColumnDef> columns; // the headings of the panes' lists
            orbica::CUISettingXml().GetListColumns("UISearchListView", &columns);
            return QStringList({dialog.windowTitle(), buttons ? buttons->button(QDialogButtonBox::Cancel)->text() : QString(),
                                columns.empty() ? QString() : QString::fromStdString(columns[0].heading)});
        };
        QCOMPARE(findDialogTexts(), QStringList({QStringLiteral("Rechercher"), QStringLiteral("Annuler"), QStringLiteral("Emplacement")}));
        // So does the reason a library did not open.
        std::string failure;
        QVERIFY(!Frame()->OpenLibraryFile(Library("missing.cds").toStdString(), &failure));
        QVERIFY2(QString::fromStdString(failure).startsWith(QStringLiteral("La bibliothèque ")) &&
                     QString::fromStdString(failure).contains(QStringLiteral("le fichier n'existe pas")),
                 failure.c_str());
        // F1 opens the help at the main window's page, in the language shown.
        Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Frame()));
        QTest::keyClick(Frame(), Qt::Key_F1);
        auto* help = Frame()->findChild<CHelpWindow*>();
        QVERIFY(help);
        QVERIFY2(help->currentPage().endsWith(QStringLiteral("/help/fr/index.html")), qPrintable(help->currentPage()));
        help->close();
        Frame()->action(772)->trigger();
        QCOMPARE(Frame()->menuBar()->actions().first()->text(), QStringLiteral("&File")); // Italian has "File" too
        QCOMPARE(Frame()->action(137)->iconText(), QStringLiteral("Nuovo"));
        Frame()->action(770)->trigger();
        QCOMPARE(texts(), english);
        QCOMPARE(findDialogTexts(), QStringList({QStringLiteral("Find"), QStringLiteral("Cancel"), QStringLiteral("Place")}));
    }

    // The library opened at start may be typed as a relative name: it is
    // opened from the folder the program started in and kept as its full
    // path, so the recent list still names it from elsewhere. A "&" of its
    // name is shown in the menu.
    void aRelativeStartLibraryIsKeptAsItsFullPath()
    {
        const QString folder = m_home.filePath(QStringLiteral("start"));
        QVERIFY(QDir().mkpath(folder));
        const QString full = folder + QStringLiteral("/Tom & Jerry.cds");
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(full.toStdString())), QString());
        {
            orbica::CSettingsStore settings;
            QVERIFY(settings.Open());
            QVERIFY(settings.WriteString("App-Preference", "DefaultLib", "Tom & Jerry.cds"));
            QVERIFY(settings.Save());
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        const bool started = Start({});
        QDir::setCurrent(before);
        QVERIFY(started);
        QCOMPARE(QString::fromStdString(theLibraryPath), full);
        QCOMPARE(Frame()->windowTitle(), QStringLiteral("Orbica+ - [%1]").arg(full));
        auto* recent = Frame()->findChild<QMenu*>(QStringLiteral("RecentMenu"));
        QVERIFY(recent && !recent->actions().isEmpty());
        QCOMPARE(recent->actions().first()->toolTip(), full);
        QVERIFY2(recent->actions().first()->text().contains(QStringLiteral("&&")),
                 qPrintable(recent->actions().first()->text()));
        Stop();
        orbica::CSettingsStore settings;
        QVERIFY(settings.Open());
        std::vector<std::string> stored;
        QVERIFY(settings.ReadStringList("Recent_Librarys", "Library", &stored));
        QCOMPARE(stored, std::vector<std::string>({full.toStdString()}));
    }

    // A language switch makes the panes again in the new language, for the
    // node selected; the property page's edits go into the library first,
    // and a value it refuses keeps the language as it was.
    void theLanguageSwitchRemakesThePanes()
    {
        const std::string path = Library("language.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        auto* tree = Frame()->libraryTree();
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0)); // "Best of"
        const auto heading = [&]() {
            auto* files = dynamic_cast<orbica::panes::UIDataListView*>(Frame()->rightView()->filesPage());
            return files && files->listView()->model() ? files->listView()->model()->headerData(0, Qt::Horizontal).toString()
                                                      : QString();
        };
        const QString english = heading();
        QVERIFY(!english.isEmpty());
        Frame()->action(160)->trigger();
        auto* view = Frame()->findChild<orbica::panes::UIPropertyView*>();
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(view->control()->pageReady() && view->control()->HasElement("price"), 20000);
        QVERIFY(TypePrice(view, QStringLiteral("lots")));
        m_messages.clear();
        Frame()->action(771)->trigger();
        QCOMPARE(m_messages.size(), 1); // the refused value
        QVERIFY(Frame()->action(770)->isChecked());
        QCOMPARE(Frame()->menuBar()->actions().first()->text(), QStringLiteral("&File"));
        QVERIFY(TypePrice(view, QStringLiteral("7")));

        Frame()->action(771)->trigger();
        QVERIFY(Frame()->action(771)->isChecked());
        const QString french = heading();
        QVERIFY2(!french.isEmpty() && french != english, qPrintable(english + QStringLiteral(" / ") + french));
        QCOMPARE(theCurrentPosition.entryNumber, uint16_t(1)); // the same node
        QVERIFY(Frame()->findChild<orbica::panes::UIPropertyView*>()); // shown again
        QVERIFY(Frame()->action(160)->isChecked());
        QCOMPARE(StoredPrice(m_app->controller().unguardedLibrary().GetCatalogDoc()), std::string("7"));
        Frame()->action(770)->trigger();
        QCOMPARE(heading(), english);
    }

    // No toolbar button hides behind the overflow arrow, whatever the
    // language and the width: where the texts do not fit, the icons stand
    // alone; with room again the texts come back.
    void theToolBarKeepsEveryButtonInSight_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 770;
        QTest::newRow("French") << 771;
        QTest::newRow("Italian") << 772;
    }
    void theToolBarKeepsEveryButtonInSight()
    {
        QFETCH(int, language);
        QVERIFY(Start({}));
        Frame()->action(language)->trigger();
        auto* toolBar = Frame()->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        QVERIFY(toolBar);
        const auto allInSight = [&]() {
            for (QAction* action : toolBar->actions()) {
                QWidget* button = toolBar->widgetForAction(action);
                if (!action->isSeparator() && (!button || !button->isVisible()))
                    return false;
            }
            return true;
        };
        Frame()->resize(1600, 600);
        QVERIFY(QTest::qWaitFor([&]() { return toolBar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon; }));
        QVERIFY(allInSight());
        Frame()->resize(760, 600); // narrower than any language's texts
        QVERIFY(QTest::qWaitFor([&]() { return toolBar->toolButtonStyle() == Qt::ToolButtonIconOnly; }));
        QVERIFY(QTest::qWaitFor(allInSight));
        QVERIFY(!toolBar->actions().isEmpty() && !toolBar->actions().first()->toolTip().isEmpty());
        Frame()->resize(1600, 600);
        QVERIFY(QTest::qWaitFor([&]() { return toolBar->toolButtonStyle() == Qt::ToolButtonTextUnderIcon; }));
        QVERIFY(QTest::qWaitFor(allInSight));
    }

    // The status bar's counts are never cut: a longer text widens its pane.
    void theStatusCountsAreShownWhole()
    {
        QVERIFY(Start({}));
        auto* files = Frame()->findChild<QLabel*>(QStringLiteral("StatusPane721"));
        QVERIFY(files);
        files->setText(QStringLiteral("12 345 fichiers, 1 234 dossiers"));
        QVERIFY(QTest::qWaitFor([&]() {
            return files->contentsRect().width() >= files->fontMetrics().horizontalAdvance(files->text());
        }));
    }

    void screenshotOfTheMainWindow()
    {
        const std::string path = Library("shown.cds").toStdString();
        QCOMPARE(QString::fromStdString(orbica::fixture::MakeFixtureLibrary(path)), QString());
        QVERIFY(Start({path}));
        Frame()->resize(900, 560);
        QTest::qWait(50);
        QVERIFY(SaveShot(Frame(), QStringLiteral("main-window")));
    }

    // The find dialog fits a 1600 x 1000 screen at twice the scale (800 x
    // 500 of its own pixels), and is shot as people see it.
    void findDialogFitsAScaledScreen()
    {
        QVERIFY(Start({}));
        SearchCriteria criteria;
        orbica::search_ui::CFindDialog dialog(&criteria, nullptr, QStringLiteral("Library"), {}, Frame());
        const QSize wanted = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
        QVERIFY2(wanted.width() <= 800 && wanted.height() <= 500,
                 qPrintable(QStringLiteral("%1 x %2").arg(wanted.width()).arg(wanted.height())));
        dialog.show();
        QTest::qWait(20);
        QVERIFY(SaveShot(&dialog, QStringLiteral("find-dialog")));
    }
};

int main(int argc, char** argv)
{
    RegisterWebSchemes();
    QApplication application(argc, argv);
    MainFrameTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MainFrameTest.moc"
