// Browsing in the main window, started in-process as a user starts it: a
// library made through the library API and an enrolment run of a real
// folder (names with quotes and "&", a folder large enough for a
// continuation part), shown in the library tree, listed in the files pane,
// navigated with the folder tree following, renamed, moved by drag and
// drop and deleted.
#include "panes/archive/UIArchiveListView.h"
#include "catalogue/settings/CSettingsStore.h"
#include "ui/controls/ControlSettings.h"
#include "panes/properties/UIPropertyView.h"
#include "panes/audio/UIAduioListView.h"
#include "panes/category/UICategoryListView.h"
#include "panes/cover/UICoverView.h"
#include "panes/thumbs/UIThumbnailView.h"
#include "panes/player/UIPlayerView.h"
#include "panes/files/UIDataListView.h"
#include "panes/library/CFolderView.h"
#include "panes/library/CTreeLogicalVols.h"
#include "panes/rightview/CRightView.h"

#include "catalogue/StorageHelpers.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "enrol/CEnrolmentRun.h"
#include "shell/CCatalogApp.h"
#include "ui/CLibraryController.h"
#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "ui/MessageBoxes.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/CInfoDetailsTab.h"

#include <QBuffer>
#include <QDockWidget>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QtTest>

using namespace orbica;
using namespace orbica::shell;
using orbica::panes::FilesPaneLogic;

namespace {

constexpr int BIG_FOLDER_FILES = 1001; // more than a folder keeps inline
const char* const FOLDER_CATEGORY = "Films & \"Series\"";
const char* const QUOTED_FOLDER = "Docs \"q\" & [1]";

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class BrowseWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<CCatalogApp> m_app;
    QList<MessageRequest> m_messages;
    QMessageBox::StandardButton m_answer = QMessageBox::No;
    QString m_library;
    QString m_folder;

    CMainFrame* Frame() const { return m_app->mainFrame(); }
    panes::CTreeLogicalVols* Tree() const { return Frame()->libraryTree(); }
    panes::UIDataListView* Files() const { return dynamic_cast<panes::UIDataListView*>(Frame()->rightView()->filesPage()); }

    // The content document stored under name in the open library, as saved XML.
    bool StoredXml(const std::string& name, std::string* xml)
    {
        CCatalogXmlDoc part;
        bool created = false;
        storage::Storage root = m_app->controller().LockLibrary()->GetStorage();
        return !library::CLibraryFile::LoadFromStorage(name, root, part, &created, false) && !part.SaveXml(*xml);
    }
    QTreeWidgetItem* Item(const library::CategoryPath& path) const
    {
        return Tree()->ItemOf(Tree()->logic().FindByItemPath(path));
    }
    QStringList Rows() const
    {
        QStringList rows;
        const FilesPaneLogic& logic = Files()->logic();
        for (int row = 0; row < logic.RowCount() && row < 8; ++row)
            rows << QString::fromStdString(logic.CellText(row, 0));
        return rows;
    }
    void DoubleClickRow(const QString& name)
    {
        const int row = name == ".." ? 0 : Files()->logic().SelectItemByName(name.toStdString());
        QVERIFY(row >= 0);
        QTreeView* list = Files()->listView();
        QModelIndex index = list->model()->index(row, 0);
        QVERIFY(index.isValid());
        emit list->doubleClicked(index);
    }
    bool HasStream(const std::string& name) { return m_app->controller().LockLibrary()->GetStorage().hasElement(name); }
    // folder enrolled as a new entry labelled label in category.
    static void Enrol(library::CLibraryFile& file, const library::CategoryPath& category, const QString& folder,
                      const char* label)
    {
        LibraryLock lock;
        enrol::CEnrolmentRun run(file, lock);
        enrol::EnrolRequest request;
        request.rootPath = folder.toStdString();
        request.label = label;
        request.boxes.filterOn = false;
        request.categoryPath = category;
        Error error;
        QCOMPARE(int(run.Run(request, &error)), int(enrol::EnrolResult::Done));
        QVERIFY2(!error, error.describe().c_str());
    }
    // A new library libraryName in the test's home with folder as entry 1
    // of category 1, opened.
    void OpenFolderAsLibrary(const QString& folder, const QString& libraryName)
    {
        const QString path = m_home.filePath(libraryName);
        {
            library::CLibraryFile file;
            QVERIFY(!file.CreateLibrary(path.toStdString()));
            library::CategoryPath category;
            QVERIFY(library::AddCategory(file.GetCatalogDoc(), "C", "", &category));
            Enrol(file, category, folder, "S");
            QVERIFY(!QTest::currentTestFailed());
            file.Close();
        }
        QVERIFY(Frame()->OpenLibraryFile(path.toStdString()));
    }

    // The library: "Music" with an audio entry, the folder's category with
    // the enrolled folder, and an empty "Other".
    void MakeLibrary()
    {
        m_folder = m_home.filePath(QStringLiteral("holiday"));
        QDir().mkpath(m_folder + "/" + QUOTED_FOLDER + "/inner");
        QDir().mkpath(m_folder + "/Big");
        WriteFile(m_folder + "/" + QUOTED_FOLDER + "/b.txt", "bb");
        WriteFile(m_folder + "/" + QUOTED_FOLDER + "/a.txt", "aaaa");
        WriteFile(m_folder + "/top & \"quoted\".txt", "x");
        for (int i = 0; i < BIG_FOLDER_FILES; ++i)
            WriteFile(m_folder + QStringLiteral("/Big/f%1.dat").arg(i, 4, 10, QLatin1Char('0')), "1");
        MakeArchive(m_folder + "/" + QUOTED_FOLDER + "/inner/arch.zip");
        // Pictures, each recorded with a thumbnail, and a text file among them.
        QDir().mkpath(m_folder + "/" + QUOTED_FOLDER + "/inner/pics");
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            QImage picture(120 + 40 * i, 80, QImage::Format_RGB32);
            picture.fill(colours[i]);
            QVERIFY(picture.save(m_folder + "/" + QUOTED_FOLDER + QStringLiteral("/inner/pics/p%1.png").arg(i)));
        }
        WriteFile(m_folder + "/" + QUOTED_FOLDER + "/inner/pics/notes.txt", "n");
        // Two tagged songs beside them, made by sox and lame (scripts/setup-deps.sh).
        for (int i = 1; i <= 2; ++i) {
            const QString wav = m_home.filePath(QStringLiteral("s%1.wav").arg(i));
            QCOMPARE(QProcess::execute(QStringLiteral("sox"), {"-n", "-r", "8000", "-c", "1", wav, "synth", "0.2",
                                                                 "sine", "440"}),
                     0);
            QCOMPARE(QProcess::execute(QStringLiteral("lame"),
                                       {"--quiet", "--tt", QStringLiteral("Song %1").arg(i), "--tn",
                                        QString::number(3 - i), wav,
                                        m_folder + "/" + QUOTED_FOLDER + QStringLiteral("/inner/pics/s%1.mp3").arg(i)}),
                     0);
        }

        library::CLibraryFile file;
        QVERIFY(!file.CreateLibrary(m_library.toStdString()));
        CCatalogXmlDoc& doc = file.GetCatalogDoc();
        library::CategoryPath music, films, other;
        QVERIFY(library::AddCategory(doc, "Music", "", &music));
        QVERIFY(library::AddDisc(doc, music, "Best of"));
        QVERIFY(library::AddCategory(doc, FOLDER_CATEGORY, "", &films));
        QVERIFY(library::AddCategory(doc, "Other", "", &other));
        QVERIFY(!file.Save());

        Enrol(file, films, m_folder, "Holiday & \"more\"");
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(HasPartOne(file));
        file.Close();
    }
    // A zip with a folder A (holding x.txt) and top.txt, commented
    // "Zip comment", made with the zip program (scripts/setup-deps.sh).
    void MakeArchive(const QString& path)
    {
        const QString source = m_home.filePath(QStringLiteral("zipped"));
        QDir().mkpath(source + "/A");
        WriteFile(source + "/A/x.txt", "xx");
        WriteFile(source + "/top.txt", "top!");
        QProcess zip;
        zip.setWorkingDirectory(source);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-qrz"), path, QStringLiteral(".")});
        QVERIFY(zip.waitForStarted());
        zip.write("Zip comment\n");
        zip.closeWriteChannel();
        QVERIFY(zip.waitForFinished());
        QCOMPARE(zip.exitCode(), 0);
    }
    static bool HasPartOne(library::CLibraryFile& file)
    {
        return file.GetStorage().hasElement(library::GetContentPartStreamName({2}, 1, 1));
    }

private slots:
    void init()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        m_messages.clear();
        m_answer = QMessageBox::No;
        SetMessageHook([this](const MessageRequest& request) {
            m_messages << request;
            return request.buttons.testFlag(QMessageBox::Yes) ? m_answer : QMessageBox::Ok;
        });
        m_library = m_home.filePath(QStringLiteral("browse.cds"));
        QFile::remove(m_library);
        MakeLibrary();
        m_app = std::make_unique<CCatalogApp>();
        m_app->SetInstanceName(QStringLiteral("orbica-browse-test-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(m_app->InitInstance({m_library.toStdString()}));
        m_messages.clear();
    }
    void cleanup()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        SetMessageHook({});
    }

    void treeShowsTheLibraryInItsOrder()
    {
        QCOMPARE(Tree()->topLevelItem(0)->text(0), QStringLiteral("BROWSE"));
        // The library itself is selected: no page, no title, no location line.
        QCOMPARE(theCurrentPosition.kind, CTreePosition::KIND_LIBRARY);
        QVERIFY(Frame()->rightView()->title().isEmpty());
        QVERIFY(!Frame()->rightView()->findChild<QLineEdit*>(QStringLiteral("LocationLine"))->isVisible());
        QCOMPARE(Frame()->rightView()->container()->GetPageCount(), 0);
        QCOMPARE(Tree()->DescribeItems(),
                 QStringList({"1\tcategory\tMusic", "1:1\tentry\tBest of", QStringLiteral("2\tcategory\t") + FOLDER_CATEGORY,
                              "2:1\tentry\tHoliday & \"more\"", "3\tcategory\tOther"}));
        // Opened by the user, an item orders its children: those with
        // children first, then by text.
        Tree()->collapseItem(Tree()->topLevelItem(0));
        Tree()->expandItem(Tree()->topLevelItem(0));
        QStringList order;
        for (int i = 0; i < Tree()->topLevelItem(0)->childCount(); ++i)
            order << Tree()->topLevelItem(0)->child(i)->text(0);
        QCOMPARE(order, QStringList({FOLDER_CATEGORY, "Music", "Other"}));

        Tree()->setCurrentItem(Item({2}));
        QCOMPARE(theCurrentPosition.kind, CTreePosition::KIND_CATEGORY);
        QCOMPARE(Frame()->findChild<QLabel*>(QStringLiteral("StatusPane724"))->text(), QStringLiteral("1 entry"));
        QCOMPARE(Tree()->GetSelectionPathText(" -> "), QString::fromUtf8(FOLDER_CATEGORY));
    }

    void selectingAnEntryListsItsRootAndNavigationFollowsTheFolderTree()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        QCOMPARE(theCurrentPosition.kind, CTreePosition::KIND_ENTRY);
        QVERIFY(Files());
        QCOMPARE(Rows(), QStringList({"Big", QUOTED_FOLDER, "top & \"quoted\".txt"}));
        QCOMPARE(Frame()->rightView()->title(), QStringLiteral("Holiday & \"more\""));
        QVERIFY(Frame()->folderTree()->isEnabled());
        QCOMPARE(Frame()->folderTree()->logic().root()->text, std::string("[") + FOLDER_CATEGORY + "]Holiday & \"more\"");

        DoubleClickRow(QUOTED_FOLDER);
        QCOMPARE(Rows(), QStringList({"..", "inner", "a.txt", "b.txt"}));
        QCOMPARE(Frame()->folderTree()->SelectedNames(), std::vector<std::string>{QUOTED_FOLDER});
        // Types from the desktop's MIME database, sizes and times in the locale.
        QAbstractItemModel* rows = Files()->listView()->model();
        QCOMPARE(rows->index(1, FilesPaneLogic::COLUMN_TYPE).data().toString(), QStringLiteral("Folder"));
        QCOMPARE(rows->index(2, FilesPaneLogic::COLUMN_TYPE).data().toString(),
                 QMimeDatabase().mimeTypeForFile(QStringLiteral("a.txt"), QMimeDatabase::MatchExtension).comment());
        QCOMPARE(rows->index(2, FilesPaneLogic::COLUMN_SIZE).data().toString(), QLocale().formattedDataSize(4, 1, QLocale::DataSizeTraditionalFormat));
        const QFileInfo written(m_folder + "/" + QUOTED_FOLDER + "/a.txt");
        QCOMPARE(rows->index(2, FilesPaneLogic::COLUMN_MODIFIED).data().toString(),
                 QLocale().toString(QDateTime::fromSecsSinceEpoch(written.lastModified().toSecsSinceEpoch()), QLocale::ShortFormat));
        QCOMPARE(Frame()->rightView()->locationText(), QStringLiteral("/") + QUOTED_FOLDER);
        QCOMPARE(Frame()->findChild<QLabel*>(QStringLiteral("StatusPane721"))->text(), QStringLiteral("2 files, 1 folder"));
        // The files pane has one view form, details: only that command applies.
        QVERIFY(!Frame()->action(ID_VIEW_MODE_1)->isEnabled());
        QVERIFY(Frame()->action(ID_VIEW_MODE_2)->isEnabled());
        QVERIFY(Frame()->action(ID_VIEW_MODE_2)->isChecked());
        Tree()->setCurrentItem(Item({2}));     // a category: no files pane, no counts
        QVERIFY(Frame()->findChild<QLabel*>(QStringLiteral("StatusPane721"))->text().isEmpty());
        QVERIFY(Frame()->rightView()->locationText().isEmpty());
        QVERIFY(Frame()->action(ID_VIEW_MODE_1)->isEnabled()); // the category pane has both forms
        QVERIFY(Frame()->action(ID_VIEW_MODE_2)->isEnabled());
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow(QUOTED_FOLDER);

        // Sorting by size, then descending: folders stay first.
        Files()->listView()->header()->sectionClicked(1);
        QCOMPARE(Rows(), QStringList({"..", "inner", "b.txt", "a.txt"}));
        Files()->listView()->header()->sectionClicked(1);
        QCOMPARE(Rows(), QStringList({"..", "inner", "a.txt", "b.txt"}));
        Files()->SortItems(0, true);

        DoubleClickRow("..");
        QCOMPARE(Rows(), QStringList({"Big", QUOTED_FOLDER, "top & \"quoted\".txt"}));
        QVERIFY(Frame()->folderTree()->SelectedNames().empty());

        // The folder tree's selection lists its folder: the big one lies in
        // a continuation part.
        panes::CFolderView* folders = Frame()->folderTree();
        QModelIndex root = folders->treeModel()->index(0, 0);
        QModelIndex big = folders->treeModel()->index(0, 0, root);
        QCOMPARE(big.data().toString(), QStringLiteral("Big"));
        folders->setCurrentIndex(big);
        QCOMPARE(Files()->logic().loadedPart(), 0);
        QCOMPARE(Files()->logic().RowCount(), BIG_FOLDER_FILES + 1);
        QCOMPARE(Rows().mid(0, 3), QStringList({"..", "f0000.dat", "f0001.dat"}));
    }

    void renameWritesTheContentStreamWithTheLibrary()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow("Big");
        const int row = Files()->logic().SelectItemByName("f0007.dat");
        QAbstractItemModel* model = Files()->listView()->model();
        QVERIFY(model->setData(model->index(row, FilesPaneLogic::COLUMN_USER_NAME), QStringLiteral("seven & \"co\"")));
        QVERIFY(m_app->controller().isFilesPaneModified());
        QVERIFY(Frame()->SaveLibrary());
        QVERIFY(!m_app->controller().isFilesPaneModified());

        std::string xml;
        QVERIFY(StoredXml(library::GetContentPartStreamName({2}, 1, 1), &xml));
        QVERIFY(xml.find("<e3><![CDATA[seven & \"co\"]]></e3>") != std::string::npos);
    }

    void renamesAndNewCategoriesGoThroughTheLibraryFirst()
    {
        QTreeWidgetItem* entry = Item({2, 1});
        Tree()->setCurrentItem(entry);
        entry->setText(0, QString()); // an edit that ends empty is refused
        QCOMPARE(entry->text(0), QStringLiteral("Holiday & \"more\""));
        entry->setText(0, QStringLiteral(" Trip  "));
        QCOMPARE(Frame()->rightView()->title(), QStringLiteral(" Trip  "));
        std::string label;
        CCatalogXmlDoc::GetChildText(library::FindDisc(m_app->controller().LockLibrary()->GetCatalogDoc(), {2}, 1), &label, 7,
                                     nullptr);
        QCOMPARE(label, std::string(" Trip  "));
        QVERIFY(m_app->controller().isModified());
        QVERIFY(!(Tree()->topLevelItem(0)->flags() & Qt::ItemIsEditable)); // the library's own label stays

        Tree()->SetCategoryPrompt([](QString* name, QString* description) {
            *name = QStringLiteral("  New & \"one\"  ");
            description->clear();
            return true;
        });
        Tree()->expandItem(Item({1}));            // a branch the user opened
        Frame()->action(ID_NEW_CATEGORY)->trigger();
        QCOMPARE(Tree()->currentItem()->text(0), QStringLiteral("New & \"one\""));
        QCOMPARE(theCurrentPosition.categoryPath(), (std::vector<uint16_t>{2, 2}));
        QVERIFY(Item({1})->isExpanded()); // stays open across the rebuild

        // The same name again adds nothing and marks nothing.
        QVERIFY(Frame()->SaveLibrary());
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        m_messages.clear();
        Tree()->setCurrentItem(Item({2}));
        // The dialog comes back with what was typed; here the user cancels.
        QStringList shown;
        Tree()->SetCategoryPrompt([&shown](QString* name, QString* description) {
            shown << *name + QLatin1Char('|') + *description;
            if (shown.size() > 1)
                return false;
            *name = QStringLiteral("new & \"ONE\"");
            *description = QStringLiteral("typed");
            return true;
        });
        Frame()->action(ID_NEW_CATEGORY)->trigger();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(shown, QStringList({QStringLiteral("|"), QStringLiteral("new & \"ONE\"|typed")}));
        QVERIFY(!m_app->controller().isModified());
        QVERIFY(!Frame()->windowTitle().endsWith(QStringLiteral("*]")));
        QCOMPARE(theCurrentPosition.categoryPath(), (std::vector<uint16_t>{2, 2}));
    }

    void anOpenedBranchKeepsItsOrderAcrossARebuild()
    {
        Tree()->SetCategoryPrompt([](QString* name, QString* description) {
            *name = QStringLiteral("A first");
            description->clear();
            return true;
        });
        Tree()->collapseItem(Item({2}));
        Tree()->expandItem(Item({2}));  // the user opens it: its children are put in order
        Tree()->setCurrentItem(Item({2}));
        Frame()->action(ID_NEW_CATEGORY)->trigger(); // rebuilds the tree
        QTreeWidgetItem* branch = Item({2});
        QVERIFY(branch->isExpanded());
        QCOMPARE(branch->childCount(), 2);
        QCOMPARE(branch->child(0)->text(0), QStringLiteral("A first")); // in library order it would be second
        QCOMPARE(branch->child(1)->text(0), QStringLiteral("Holiday & \"more\""));
    }

    // The category properties command: enabled for a category only, asks
    // again after a refused name, and writes name and description together.
    void categoryPropertiesChangeNameAndDescriptionTogether()
    {
        const auto category = [&](const library::CategoryPath& path, int index) {
            std::string text;
            CCatalogXmlDoc::GetChildText(library::FindCategory(m_app->controller().LockLibrary()->GetCatalogDoc(), path),
                                         &text, index, nullptr);
            return QString::fromStdString(text);
        };
        QAction* command = Frame()->action(ID_CATEGORY_PROPERTIES);
        for (QTreeWidgetItem* item : {Tree()->topLevelItem(0), Item({2, 1})}) {
            Tree()->setCurrentItem(item);
            QVERIFY(!command->isEnabled());
        }
        Tree()->setCurrentItem(Item({3}));
        QVERIFY(command->isEnabled());

        QList<QPair<QString, QString>> shown; // what each prompt opened with
        QStringList typed = {QStringLiteral("Bad\tname"), QStringLiteral("  Shelf & \"two\"  ")};
        Tree()->SetCategoryPrompt([&](QString* name, QString* description) {
            shown.append({*name, *description});
            *name = typed.takeFirst();
            *description = QStringLiteral(" Boxes <3> ");
            return true;
        });
        command->trigger();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], qMakePair(QStringLiteral("Other"), QString()));
        QCOMPARE(shown[1].first, QStringLiteral("Bad\tname")); // asked again with what was typed
        QCOMPARE(m_messages.size(), 1);                         // why the name was refused
        QCOMPARE(category({3}, library::INDEX_NAME), QStringLiteral("Shelf & \"two\""));
        QCOMPARE(category({3}, library::INDEX_COMMENT), QStringLiteral("Boxes <3>"));
        QCOMPARE(Item({3})->text(0), QStringLiteral("Shelf & \"two\""));
        QCOMPARE(Frame()->rightView()->title(), QStringLiteral("Shelf & \"two\""));
        QVERIFY(m_app->controller().isModified());

        // Opened again, it shows what is stored; cancelling changes nothing.
        QVERIFY(Frame()->SaveLibrary());
        Tree()->SetCategoryPrompt([&](QString* name, QString* description) {
            shown.append({*name, *description});
            *name = QStringLiteral("Never stored");
            return false;
        });
        command->trigger();
        QCOMPARE(shown.last(), qMakePair(QStringLiteral("Shelf & \"two\""), QStringLiteral("Boxes <3>")));
        QCOMPARE(category({3}, library::INDEX_NAME), QStringLiteral("Shelf & \"two\""));
        QVERIFY(!m_app->controller().isModified());

        // A new category keeps the description typed with its name.
        Tree()->SetCategoryPrompt([](QString* name, QString* description) {
            *name = QStringLiteral("Tapes");
            *description = QStringLiteral("  From the attic ");
            return true;
        });
        Frame()->action(ID_NEW_CATEGORY)->trigger();
        QCOMPARE(category(theCurrentPosition.categoryPath(), library::INDEX_COMMENT), QStringLiteral("From the attic"));
    }

    void dragAndDropMovesTheEntryWithItsStreams()
    {
        const std::string oldMain = library::ContentStreamName({2}, 1);
        QVERIFY(HasStream(oldMain));
        Tree()->setCurrentItem(Item({2, 1}));
        QVERIFY(Tree()->logic().MarkItemForMove(Tree()->logic().FindByItemPath({2, 1}))); // what a drag begins with

        QTreeWidgetItem* target = Item({3});
        const QPoint at = Tree()->visualItemRect(target).center();
        QMimeData data;
        data.setData(QStringLiteral("application/x-orbica-library-item"), QByteArray());
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree()->viewport(), &enter); // makes the tree the drag's target
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree()->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Tree()->viewport(), &drop);

        QCOMPARE(Tree()->DescribeItems().filter(QStringLiteral("Holiday")), QStringList({"3:1\tentry\tHoliday & \"more\""}));
        QVERIFY(!HasStream(oldMain));
        QVERIFY(HasStream(library::ContentStreamName({3}, 1)));
        QVERIFY(HasStream(library::GetContentPartStreamName({3}, 1, 1)));
        QCOMPARE(Tree()->currentItem(), Item({3}));
        QVERIFY(!m_app->controller().isModified()); // a move saves at once
    }

    // A right-button drag asks on the release: "Cancel" leaves the library
    // as it was, "Move here" moves. A right click without a drag still
    // opens the item's context menu.
    void rightDragAsksWhetherToMoveHere()
    {
        QWidget* viewport = Tree()->viewport();
        Tree()->expandAll();
        const auto onLabel = [&](const library::CategoryPath& path) {
            const QRect rect = Tree()->visualItemRect(Item(path));
            return QPoint(rect.left() + Tree()->iconSize().width() + 10, rect.center().y());
        };
        // Once the popup shows (inside its own event loop), records its texts
        // and chooses the item named id (none: dismisses it); then waits.
        QStringList shown;
        bool done = false;
        QTimer poll; // ends with the test
        QString wanted;
        connect(&poll, &QTimer::timeout, this, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            poll.stop();
            const QString id = wanted;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    shown << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
            if (QAction* chosen = id.isEmpty() ? nullptr : menu->findChild<QAction*>(id)) {
                menu->setActiveAction(chosen);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
            done = true;
        });
        const auto chooseLater = [&](const QString& id) {
            shown.clear();
            done = false;
            wanted = id;
            poll.start(10);
        };
        const auto choose = [&](const QString& id) {
            chooseLater(id);
            [&]() { QTRY_VERIFY(done && !QApplication::activePopupWidget()); }();
            return shown;
        };
        const auto drag = [&](const library::CategoryPath& from, const library::CategoryPath& to) {
            QTest::mousePress(viewport, Qt::RightButton, {}, onLabel(from));
            QTest::mouseMove(viewport, onLabel(from) + QPoint(0, 3 * QApplication::startDragDistance()));
            QTest::mouseMove(viewport, onLabel(to));
            QTest::mouseRelease(viewport, Qt::RightButton, {}, onLabel(to));
        };
        std::string before;
        QVERIFY(!m_app->controller().LockLibrary()->GetCatalogDoc().SaveXml(before));
        const QStringList items = Tree()->DescribeItems();

        drag({2, 1}, {3});
        QCOMPARE(choose(QStringLiteral("756")), QStringList({"&Move Here", "&Cancel"}));
        std::string after;
        QVERIFY(!m_app->controller().LockLibrary()->GetCatalogDoc().SaveXml(after));
        QCOMPARE(QByteArray::fromStdString(after), QByteArray::fromStdString(before));
        QCOMPARE(Tree()->DescribeItems(), items);
        QVERIFY(!m_app->controller().isModified());
        QVERIFY(!Tree()->logic().HasMarkedItem()); // nothing left for a later paste

        // Escape during the drag cancels it too: no menu, nothing marked.
        QTest::mousePress(viewport, Qt::RightButton, {}, onLabel({2, 1}));
        QTest::mouseMove(viewport, onLabel({3}));
        QVERIFY(Tree()->logic().HasMarkedItem());
        QTest::keyClick(Tree(), Qt::Key_Escape);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, onLabel({3}));
        QTest::qWait(20);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!Tree()->logic().HasMarkedItem());
        QCOMPARE(Tree()->DescribeItems(), items);

        // Dropped on itself there is nowhere to move.
        drag({2, 1}, {2, 1});
        QCOMPARE(choose(QStringLiteral("756")), QStringList({"&Move Here (off)", "&Cancel"}));

        drag({2, 1}, {3});
        choose(QStringLiteral("755"));
        QCOMPARE(Tree()->DescribeItems().filter(QStringLiteral("Holiday")), QStringList({"3:1\tentry\tHoliday & \"more\""}));
        QVERIFY(HasStream(library::ContentStreamName({3}, 1)));
        QVERIFY(!HasStream(library::ContentStreamName({2}, 1)));
        QCOMPARE(Tree()->currentItem(), Item({3}));

        // A plain right click, as the window system delivers it (the context
        // menu event comes with the press): the context menu, on the release.
        QWindow* window = Frame()->windowHandle();
        const QPoint inWindow = viewport->mapTo(Frame(), onLabel({1}));
        QTest::mousePress(window, Qt::RightButton, {}, inWindow);
        QVERIFY(!QApplication::activePopupWidget());
        chooseLater(QString());
        QTest::mouseRelease(window, Qt::RightButton, {}, inWindow);
        QTRY_VERIFY(done);
        QVERIFY(shown.contains(QStringLiteral("Cu&t")));
    }

    void deleteAsksWithNoAsTheDefault()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        QTest::keyClick(Tree(), Qt::Key_Delete);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].defaultButton, QMessageBox::No);
        QVERIFY(m_messages[0].text.contains(QStringLiteral("Holiday & \"more\"")));
        QVERIFY(library::FindDisc(m_app->controller().LockLibrary()->GetCatalogDoc(), {2}, 1));

        m_answer = QMessageBox::Yes;
        QVERIFY(Tree()->DeleteItem(Item({2})));
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages[1].defaultButton, QMessageBox::No);
        QVERIFY(!HasStream(library::ContentStreamName({2}, 1)));
        QCOMPARE(Tree()->DescribeItems(), QStringList({"1\tcategory\tMusic", "1:1\tentry\tBest of", "3\tcategory\tOther"}));
    }

    void deletingTheShownEntryLeavesNoStreamOfItBehind()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow("Big");
        QAbstractItemModel* model = Files()->listView()->model();
        const int row = Files()->logic().SelectItemByName("f0001.dat");
        QVERIFY(model->setData(model->index(row, FilesPaneLogic::COLUMN_USER_NAME), QStringLiteral("unsaved")));
        m_answer = QMessageBox::Yes;
        QVERIFY(Tree()->DeleteItem(Item({2, 1})));
        for (const std::string& name : {library::ContentStreamName({2}, 1), library::GetContentPartStreamName({2}, 1, 1)})
            QVERIFY2(!HasStream(name), name.c_str());
        QVERIFY(!m_app->controller().isFilesPaneModified());
    }

    void movingTheCategoryOfTheShownEntryKeepsItsChangesWithIt()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow("Big");
        QAbstractItemModel* model = Files()->listView()->model();
        const int row = Files()->logic().SelectItemByName("f0002.dat");
        QVERIFY(model->setData(model->index(row, FilesPaneLogic::COLUMN_USER_NAME), QStringLiteral("travels along")));
        Tree()->MarkItemForMove(Item({2}));
        Tree()->MoveMarkedItem(Item({3})); // paste into "Other"
        QVERIFY(!HasStream(library::GetContentPartStreamName({2}, 1, 1)));
        const std::string moved = library::GetContentPartStreamName({3, 1}, 1, 1);
        QVERIFY(HasStream(moved));
        std::string xml;
        QVERIFY(StoredXml(moved, &xml));
        QVERIFY(xml.find("<e3>travels along</e3>") != std::string::npos);
    }

    // The pages made anew (as after a change of language) keep the names
    // given in the files pane: they are written before the pane goes.
    void refreshingThePagesKeepsUnsavedNames()
    {
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow("Big");
        QAbstractItemModel* model = Files()->listView()->model();
        const int row = Files()->logic().SelectItemByName("f0003.dat");
        QVERIFY(model->setData(model->index(row, FilesPaneLogic::COLUMN_USER_NAME), QStringLiteral("kept over a refresh")));
        Frame()->rightView()->RefreshTabs();
        QVERIFY(!Files());
        std::string xml;
        QVERIFY(StoredXml(library::GetContentPartStreamName({2}, 1, 1), &xml));
        QVERIFY(xml.find("<e3>kept over a refresh</e3>") != std::string::npos);
    }

    // A line break is an ordinary character of a Linux name too: the status
    // bar shows the folder on one line instead of growing a line taller.
    void aFolderNameWithALineBreakKeepsTheStatusBarOneLine()
    {
        const QString folder = m_home.filePath(QStringLiteral("breaks"));
        QDir().mkpath(folder + QStringLiteral("/two\nlines"));
        WriteFile(folder + QStringLiteral("/two\nlines/inner.txt"), "in");
        OpenFolderAsLibrary(folder, QStringLiteral("breaks.cds"));
        Tree()->setCurrentItem(Item({1, 1}));
        DoubleClickRow(QStringLiteral("two\nlines"));
        QCOMPARE(Rows(), QStringList({"..", "inner.txt"}));
        QCOMPARE(Frame()->folderTree()->SelectedNames(), std::vector<std::string>{"two\nlines"});
        const QString status = Frame()->findChild<QLabel*>(QStringLiteral("StatusPane724"))->text();
        QCOMPARE(status, QStringLiteral("[C]S - /two lines"));
    }

    // "\\" is an ordinary character of a Linux name: "sub\\dir" is one
    // folder, beside "sub", for the files pane, "..", the folder tree and a
    // search hit's go-to.
    void namesHoldingABackslashBrowseUnchanged()
    {
        const QString folder = m_home.filePath(QStringLiteral("slashes"));
        QDir().mkpath(folder + "/sub\\dir/deeper");
        QDir().mkpath(folder + "/sub");
        WriteFile(folder + "/sub\\dir/deeper/inner.txt", "in");
        WriteFile(folder + "/sub/other.txt", "o");
        OpenFolderAsLibrary(folder, QStringLiteral("slashes.cds"));
        QVERIFY(!QTest::currentTestFailed());
        Tree()->setCurrentItem(Item({1, 1}));
        QCOMPARE(Rows(), QStringList({"sub", "sub\\dir"}));
        DoubleClickRow(QStringLiteral("sub\\dir"));
        QCOMPARE(Rows(), QStringList({"..", "deeper"}));
        QCOMPARE(Frame()->folderTree()->SelectedNames(), std::vector<std::string>{"sub\\dir"});
        QCOMPARE(Frame()->rightView()->locationText(), QStringLiteral("/sub\\dir"));
        DoubleClickRow(QStringLiteral("deeper"));
        QCOMPARE(Rows(), QStringList({"..", "inner.txt"}));
        DoubleClickRow(QStringLiteral(".."));
        QCOMPARE(Rows(), QStringList({"..", "deeper"}));
        DoubleClickRow(QStringLiteral(".."));
        QCOMPARE(Rows(), QStringList({"sub", "sub\\dir"}));
        // The folder tree holds the two folders side by side, nothing made up.
        panes::CFolderView* folders = Frame()->folderTree();
        QModelIndex root = folders->treeModel()->index(0, 0);
        QCOMPARE(folders->treeModel()->rowCount(root), 2);
        QCOMPARE(folders->treeModel()->index(1, 0, root).data().toString(), QStringLiteral("sub\\dir"));
        // A search hit's go-to: the folder as "/" joined names.
        const QString hitFolder = QStringLiteral("/sub\\dir/deeper");
        const QString hitItem = QStringLiteral("inner.txt");
        Frame()->rightView()->PushContentToPages(&hitFolder, &hitItem);
        QCOMPARE(Rows(), QStringList({"..", "inner.txt"}));
        QCOMPARE(Files()->listView()->currentIndex().row(), 1);
    }

    // Line feeds, carriage returns and tabs in names are drawn as marks, so
    // that such a row (and every row beside it) stays one line tall; the
    // stored name still opens the folder.
    void namesWithLineBreaksStayOnOneLine()
    {
        const QString folder = m_home.filePath(QStringLiteral("marks"));
        QDir().mkpath(folder + "/two\nlines");
        WriteFile(folder + "/two\nlines/in.txt", "i");
        WriteFile(folder + "/a\tb\rc.txt", "t");
        WriteFile(folder + "/plain.txt", "p");
        OpenFolderAsLibrary(folder, QStringLiteral("marks.cds"));
        QVERIFY(!QTest::currentTestFailed());
        Tree()->setCurrentItem(Item({1, 1}));
        QCOMPARE(Rows(), QStringList({"two\nlines", "a\tb\rc.txt", "plain.txt"}));
        QTreeView* list = Files()->listView();
        QCOMPARE(list->model()->index(0, 0).data().toString(), QString::fromUtf8("two\u21B5lines"));
        QCOMPARE(list->model()->index(1, 0).data().toString(), QString::fromUtf8("a\u2192b\u21B5c.txt"));
        QCOMPARE(list->sizeHintForRow(0), list->sizeHintForRow(2));
        panes::CFolderView* folders = Frame()->folderTree();
        const QModelIndex root = folders->treeModel()->index(0, 0);
        QCOMPARE(folders->treeModel()->index(0, 0, root).data().toString(), QString::fromUtf8("two\u21B5lines"));
        DoubleClickRow(QStringLiteral("two\nlines"));
        QCOMPARE(Rows(), QStringList({"..", "in.txt"}));
    }

    // The files pane's keys and its row menu.
    void keyboardMovesThroughFoldersAndRenamesInPlace()
    {
        QApplication::setActiveWindow(Frame());
        Tree()->setCurrentItem(Item({2, 1}));
        QTreeView* list = Files()->listView();
        list->setFocus();
        DoubleClickRow(QUOTED_FOLDER);
        QCOMPARE(Rows().first(), QStringLiteral(".."));
        QTest::keyClick(list, Qt::Key_Backspace);
        QCOMPARE(Rows(), QStringList({"Big", QUOTED_FOLDER, "top & \"quoted\".txt"}));
        QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier); // back into the folder
        QCOMPARE(Rows(), QStringList({"..", "inner", "a.txt", "b.txt"}));
        QTest::keyClick(list, Qt::Key_Right, Qt::AltModifier); // forward to the root again
        QCOMPARE(Rows().first(), QStringLiteral("Big"));
        QTest::keyClick(list, Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier); // up
        QCOMPARE(Rows().first(), QStringLiteral("Big"));

        // F2 edits the own name of the selected row.
        const int row = Files()->logic().SelectItemByName("top & \"quoted\".txt");
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("Quoted one"));
        QTest::keyClick(editor, Qt::Key_Return); // committed by a queued call
        QTRY_COMPARE(list->model()->index(row, FilesPaneLogic::COLUMN_USER_NAME).data().toString(), QStringLiteral("Quoted one"));

        // The row menu: "Rename" by its access key opens the same editor.
        QTimer::singleShot(100, []() {
            if (QWidget* menu = QApplication::activePopupWidget())
                QTest::keyClick(menu, Qt::Key_R);
        });
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        emit list->customContextMenuRequested(rect.center());
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Quoted one"));
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    // A header click while an own name is being typed keeps the typed text,
    // on the row it was typed in, whatever the new order puts there.
    void sortingDuringARenameKeepsItOnItsOwnRow()
    {
        QApplication::setActiveWindow(Frame());
        Tree()->setCurrentItem(Item({2, 1}));
        QTreeView* list = Files()->listView();
        list->setFocus();
        DoubleClickRow(QUOTED_FOLDER);
        QCOMPARE(Rows(), QStringList({"..", "inner", "a.txt", "b.txt"}));
        const int row = Files()->logic().SelectItemByName("a.txt");
        list->setCurrentIndex(list->model()->index(row, 0));
        QTest::keyClick(list, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QStringLiteral("typed for a"));

        // By size: "b.txt" (2 bytes) comes before "a.txt" (4).
        QHeaderView* header = list->header();
        const int sizeColumn = header->sectionViewportPosition(FilesPaneLogic::COLUMN_SIZE) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(sizeColumn, header->height() / 2));
        QCOMPARE(Rows(), QStringList({"..", "inner", "b.txt", "a.txt"}));
        QApplication::processEvents();
        const int a = Files()->logic().SelectItemByName("a.txt");
        const int b = Files()->logic().SelectItemByName("b.txt");
        QCOMPARE(QString::fromStdString(Files()->logic().CellText(a, FilesPaneLogic::COLUMN_USER_NAME)),
                 QStringLiteral("typed for a"));
        QCOMPARE(QString::fromStdString(Files()->logic().CellText(b, FilesPaneLogic::COLUMN_USER_NAME)), QString());
        Files()->SortItems(0, true);
    }

    void aCategoryListsItsEntriesAsDetailsAndAsCovers()
    {
        // A red cover for "Best of", the one entry of "Music".
        {
            QImage red(300, 200, QImage::Format_RGB32);
            red.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(red.save(&buffer, "PNG"));
            orbica::shell::LockedLibrary locked = m_app->controller().LockLibrary();
            storage::Storage root = locked->GetStorage();
            auto stream = root.createStream(library::GetImageStreamName({1}, 1));
            QVERIFY(stream);
            QVERIFY(!stream->write(png.constData(), static_cast<size_t>(png.size())));
        }
        Tree()->setCurrentItem(Item({1}));
        auto* pane = dynamic_cast<panes::UICategoryListView*>(
            Frame()->rightView()->container()->FindPageByType(panes::PANE_CATEGORY_DISCS));
        QVERIFY(pane);
        QCOMPARE(Frame()->rightView()->title(), QStringLiteral("Music"));
        QAbstractItemModel* model = pane->detailsView()->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Best of"));
        QVERIFY(pane->detailsView()->isVisible());

        // The icon view shows the cover, decoded off the user-interface thread.
        QVERIFY(Frame()->action(ID_VIEW_MODE_1)->isEnabled());
        Frame()->action(ID_VIEW_MODE_1)->trigger();
        QVERIFY(pane->iconView()->isVisible());
        model->index(0, 0).data(Qt::DecorationRole); // asks for it
        QTRY_VERIFY(model->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(51, 51) ==
                    QColor(Qt::red));
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        Frame()->resize(900, 560);
        QApplication::processEvents();
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/category-covers.png")));
        Frame()->action(ID_VIEW_MODE_2)->trigger();
        QVERIFY(pane->detailsView()->isVisible());

        // With the property page in the bottom bar, one selected row shows
        // its entry's page there.
        Frame()->action(ID_TOGGLE_BOTTOM_BAR)->trigger();
        auto* properties = Frame()->bottomBar()->findChild<panes::UIPropertyView*>();
        QVERIFY(properties);
        QCOMPARE(properties->position().kind, CTreePosition::KIND_CATEGORY);
        pane->detailsView()->selectionModel()->select(model->index(0, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(properties->position().kind, CTreePosition::KIND_ENTRY);
        QCOMPARE(properties->position().entryNumber, uint16_t(1));
        QCOMPARE(properties->position().categoryPath(), std::vector<uint16_t>({1}));
        Frame()->action(ID_TOGGLE_BOTTOM_BAR)->trigger();
        pane->detailsView()->clearSelection();

        // The column widths the user gives are kept under the list's key.
        pane->detailsView()->header()->resizeSection(2, 133);
        std::vector<std::string> widths;
        QVERIFY(ControlSettings());
        QVERIFY(ControlSettings()->ReadStringList("cx_listctrl_cols/category", "cx_d", &widths));
        QCOMPARE(widths.at(2), std::string("133"));

        // A double click selects the entry in the tree.
        pane->OpenRow(0);
        QCOMPARE(Tree()->currentItem(), Item({1, 1}));

        // Delete asks; Yes removes the entry with its streams.
        Tree()->setCurrentItem(Item({1}));
        pane->detailsView()->selectionModel()->select(model->index(0, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_answer = QMessageBox::Yes;
        pane->DeleteSelectedEntries();
        QVERIFY(!HasStream(library::GetImageStreamName({1}, 1)));
        QVERIFY(!library::FindDisc(m_app->controller().LockLibrary()->GetCatalogDoc(), {1}, 1));
        QVERIFY(!Item({1, 1}));
        QCOMPARE(Tree()->currentItem(), Item({1}));
        QCOMPARE(pane->detailsView()->model()->rowCount(), 0);

        // An entry without its number: the category says it is damaged
        // instead of showing an empty list.
        pugi::xml_node damaged;
        {
            orbica::shell::LockedLibrary locked = m_app->controller().LockLibrary();
            damaged = library::FindCategory(locked->GetCatalogDoc(), {1}).append_child("e");
            damaged.append_child("h").text().set("No number");
        }
        pane->ShowContent(0, 0);
        QVERIFY2(pane->failureText().contains(QStringLiteral("damaged")), qPrintable(pane->failureText()));
        QVERIFY(!pane->detailsView()->isVisible());
        {
            orbica::shell::LockedLibrary locked = m_app->controller().LockLibrary();
            damaged.parent().remove_child(damaged);
        }
        pane->ShowContent(0, 0);
        QVERIFY(pane->failureText().isEmpty());
        QVERIFY(pane->detailsView()->isVisible());
    }

    void aZipInTheFilesPaneOpensInTheArchivePane()
    {
        Frame()->resize(1000, 640);
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow(QUOTED_FOLDER);
        DoubleClickRow("inner");
        QCOMPARE(Rows(), QStringList({"..", "pics", "arch.zip"}));
        DoubleClickRow("arch.zip");
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        auto* archive = dynamic_cast<panes::UIArchiveListView*>(tabs->FindPageByType(panes::PANE_ARCHIVE));
        QVERIFY(archive);
        QAbstractItemModel* model = archive->listView()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("A"));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("top.txt"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("4"));
        QCOMPARE(archive->commentBox()->toPlainText(), QStringLiteral("Zip comment"));
        QVERIFY(archive->listView()->isVisible());
        archive->listView()->header()->resizeSection(1, 91);
        std::vector<std::string> widths;
        QVERIFY(ControlSettings()->ReadStringList("cx_listctrl_cols/archive", "cx_d", &widths));
        QCOMPARE(widths.at(1), std::string("91"));

        emit archive->listView()->doubleClicked(model->index(0, 0));
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral(".."));
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("x.txt"));
        QCOMPARE(Frame()->rightView()->locationText(), QStringLiteral("<<arch.zip>> - \\A"));
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/archive-pane.png")));

        // The same archive again keeps the folder; the entry's tree node
        // left and back reads the listing again at its root.
        DoubleClickRow("arch.zip");
        QCOMPARE(archive->logic().folderPath(), std::string("\\A"));

        // Another folder chosen in the folder tree while the listing shows:
        // the listing goes with the folder it came from and the files show.
        panes::CFolderView* folders = Frame()->folderTree();
        const QModelIndex root = folders->treeModel()->index(0, 0);
        folders->setCurrentIndex(folders->treeModel()->index(0, 0, root)); // "Big"
        QVERIFY(!tabs->HasPageOfType(panes::PANE_ARCHIVE));
        QCOMPARE(tabs->currentIndex(), tabs->IndexOfType(panes::PANE_FOLDERS_FILES));
        QCOMPARE(Rows().mid(0, 2), QStringList({"..", "f0000.dat"}));
        QCOMPARE(archive->logic().RowCount(), 0);
        folders->setCurrentIndex(root);
        DoubleClickRow(QUOTED_FOLDER);
        DoubleClickRow("inner");
        DoubleClickRow("arch.zip");
        QVERIFY(tabs->HasPageOfType(panes::PANE_ARCHIVE));
        QCOMPARE(archive->logic().folderPath(), std::string());

        // A search hit inside the archive goes on into the archive's pane:
        // its folder, with the member selected.
        DoubleClickRow("..");
        shell::PushedContent hit;
        hit.files = {"/" + std::string(QUOTED_FOLDER) + "/inner", "arch.zip"};
        hit.archive = {"/A", "x.txt"};
        shell::SendPrivateMessageCarrying(Frame(), shell::WM_PUSH_CONTENT_TO_PAGES, hit);
        QCOMPARE(archive->logic().folderPath(), std::string("\\A"));
        const QModelIndex selected = archive->listView()->currentIndex();
        QVERIFY(selected.isValid());
        QCOMPARE(selected.siblingAtColumn(0).data().toString(), QStringLiteral("x.txt"));
        Tree()->setCurrentItem(Item({2}));
        QCOMPARE(archive->logic().RowCount(), 0);
        QVERIFY(archive->commentBox()->toPlainText().isEmpty());
    }

    void aFolderOfPicturesShowsThumbnails()
    {
        Frame()->resize(1000, 640);
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow(QUOTED_FOLDER);
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        QVERIFY(!tabs->FindPageByType(panes::PANE_THUMBNAILS)); // no pictures here
        DoubleClickRow("inner");
        DoubleClickRow("pics");
        auto* thumbs = dynamic_cast<panes::UIThumbnailView*>(tabs->FindPageByType(panes::PANE_THUMBNAILS));
        QVERIFY(thumbs);
        QAbstractItemModel* model = thumbs->listView()->model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("120x80x24b\np0.png"));
        QTextDocument tooltip; // the tooltip shows its text as it stands
        tooltip.setHtml(model->index(2, 0).data(Qt::ToolTipRole).toString());
        QVERIFY(tooltip.toPlainText().startsWith(QStringLiteral("p2.png \n")));
        // The thumbnail is decoded off the user-interface thread and drawn
        // at the centre of its cell; until then the cell is an empty frame.
        auto centre = [model](int row) {
            const QImage cell = model->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
            return cell.isNull() ? QColor() : cell.pixelColor(cell.width() / 2, cell.height() / 2);
        };
        QTRY_VERIFY(centre(1).green() > 240 && centre(1).red() < 16 && centre(1).blue() < 16); // a lossy thumbnail
        // The enrolled folder is at hand: its picture file resolves.
        QCOMPARE(thumbs->PictureFile(0), m_folder + "/" + QUOTED_FOLDER + "/inner/pics/p0.png");

        tabs->setCurrentIndex(tabs->IndexOfType(panes::PANE_THUMBNAILS));
        tabs->ShowCurrentPage();
        QTRY_VERIFY(centre(0).red() > 240 && centre(2).blue() > 240);
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/thumbnail-pane.png")));

        // Back up: no pictures, no thumbnail page.
        Files()->LoadFolder(QStringLiteral("\\") + QUOTED_FOLDER);
        QVERIFY(!tabs->FindPageByType(panes::PANE_THUMBNAILS));
    }

    void anAudioEntryShowsItsTracksInTheAudioPane()
    {
        // "Best of" made an audio CD with two tracks.
        {
            std::lock_guard<LibraryLock> guard(m_app->controller().lock());
            library::CLibraryFile& file = m_app->controller().unguardedLibrary();
            pugi::xml_node entry = library::FindDisc(file.GetCatalogDoc(), {1}, 1);
            QVERIFY(entry);
            entry.append_child("p").text().set("1");
            const std::string content = "<a xmlns=\"urn:CDs\"><b><c>Intro</c><f>cda</f><e>9000</e></b>"
                                        "<b><c>Outro &amp; more</c><f>cda</f><e>4575</e><j>Band</j></b></a>";
            auto stream = file.GetStorage().createStream(library::ContentStreamName({1}, 1));
            QVERIFY(stream);
            QVERIFY(!stream->write(content.data(), content.size()));
        }
        Tree()->setCurrentItem(Item({1, 1}));
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        auto* audio = dynamic_cast<panes::UIAduioListView*>(tabs->FindPageByType(panes::PANE_AUDIO_TRACKS));
        QVERIFY(audio);
        QVERIFY(!tabs->FindPageByType(panes::PANE_FOLDERS_FILES)); // an audio CD has no files page
        QTreeWidget* list = audio->trackList();
        QVERIFY(list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Outro & more"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("1:01"));
        QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral("Band"));
        QCOMPARE(Frame()->rightView()->title(), QStringLiteral("Best of"));
    }

    // A folder with songs brings the player page with its tracks, sorted by
    // their numbers; a song activated in the files pane is selected there
    // and its page comes to the front; a folder without songs removes it.
    void aFolderOfSongsShowsThePlayer()
    {
        Frame()->resize(1000, 640);
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow(QUOTED_FOLDER);
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        QVERIFY(!tabs->FindPageByType(panes::PANE_MEDIA_PLAYER));
        DoubleClickRow("inner");
        DoubleClickRow("pics");
        auto* player = dynamic_cast<panes::UIPlayerView*>(tabs->FindPageByType(panes::PANE_MEDIA_PLAYER));
        QVERIFY(player);
        QTreeWidget* list = player->trackList();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("Song 2")); // track 1
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Song 1"));
        QVERIFY(player->queue().TrackAtRow(0).filePresent); // the enrolled folder is at hand
        QCOMPARE(player->queue().PlaylistCount(), 2);
        QCOMPARE(Frame()->findChild<QLabel*>(QStringLiteral("StatusPane751"))->text(), QStringLiteral("2 tracks"));
        QCOMPARE(panes::UIPlayerView::TrackCountText(1), QStringLiteral("1 track"));
        QVERIFY(tabs->page(tabs->currentIndex()) != player);
        DoubleClickRow("s1.mp3");
        QTRY_VERIFY(tabs->page(tabs->currentIndex()) == player);
        QVERIFY(player->playButton()->isEnabled());
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QTRY_VERIFY_WITH_TIMEOUT(player->page()->pageReady(), 20000);
        QTest::qWait(300);
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/player-pane.png")));

        Files()->LoadFolder(QStringLiteral("\\") + QUOTED_FOLDER);
        QVERIFY(!tabs->FindPageByType(panes::PANE_MEDIA_PLAYER));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(Frame()->findChild<QLabel*>(QStringLiteral("StatusPane751"))->text(), QString());
    }

    void anEntrysCoverShowsFittedAndZoomed()
    {
        // A 900 x 300 blue cover with a red last column for "Best of".
        {
            QImage cover(900, 300, QImage::Format_RGB32);
            cover.fill(Qt::blue);
            for (int y = 0; y < cover.height(); ++y)
                cover.setPixelColor(cover.width() - 1, y, Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(cover.save(&buffer, "PNG"));
            std::lock_guard<LibraryLock> guard(m_app->controller().lock());
            storage::Storage root = m_app->controller().unguardedLibrary().GetStorage();
            auto stream = root.createStream(library::GetImageStreamName({1}, 1));
            QVERIFY(stream);
            QVERIFY(!stream->write(png.constData(), static_cast<size_t>(png.size())));
            pugi::xml_node entry = library::FindDisc(m_app->controller().unguardedLibrary().GetCatalogDoc(), {1}, 1);
            QVERIFY(entry);
            entry.append_child("u").text().set("/covers/best.png");
        }
        Frame()->resize(1000, 640);
        Tree()->setCurrentItem(Item({1, 1}));
        CInfoDetailsTab* tabs = Frame()->rightView()->container();
        auto* cover = dynamic_cast<panes::UICoverView*>(tabs->FindPageByType(panes::PANE_COVER_PICTURE));
        QVERIFY(cover);
        panes::CoverWindow* window = cover->window();
        tabs->setCurrentIndex(tabs->IndexOfType(panes::PANE_COVER_PICTURE));
        tabs->ShowCurrentPage();
        QTRY_VERIFY(!window->picture().isNull()); // decoded off the user-interface thread
        QVERIFY(window->fitMode());
        QVERIFY(window->zoom() < 100);
        QVERIFY(!window->horizontalBar()->isVisible());
        QString caption;
        cover->GetCaption(&caption);
        QCOMPARE(caption, QStringLiteral("Cover:%1%").arg(window->zoom()));
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QVERIFY(Frame()->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/cover-fitted.png")));

        // At 100 % the picture scrolls; its end shows the red last column.
        window->Apply(panes::CoverZoomLogic::Command::Zoom100);
        QVERIFY(!window->fitMode());
        QVERIFY(window->horizontalBar()->isVisible());
        // The status bar says the zoom chosen.
        auto* zoomText = Frame()->findChild<QLabel*>(QStringLiteral("StatusPane751"));
        QVERIFY(zoomText);
        QVERIFY2(zoomText->text().endsWith(QStringLiteral("Cover:100%")), qPrintable(zoomText->text()));
        QTest::keyClick(window, Qt::Key_End); // the keys scroll as the bar does
        QCOMPARE(window->horizontalBar()->value(), window->horizontalBar()->maximum());
        QTest::keyClick(window, Qt::Key_Left);
        QCOMPARE(window->horizontalBar()->value(), window->horizontalBar()->maximum() - 1);
        QTest::keyClick(window, Qt::Key_Home);
        QCOMPARE(window->horizontalBar()->value(), 0);
        const QPointF centre(window->width() / 2.0, window->height() / 2.0);
        QWheelEvent wheel(centre, window->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window, &wheel); // the one bar there is takes the wheel
        QVERIFY(window->horizontalBar()->value() > 0);
        window->horizontalBar()->setValue(window->horizontalBar()->maximum());
        const QImage shot = window->grab().toImage();
        const int lastColumn = 1 + window->layout().viewWidth - 1;
        const int row = 1 + window->layout().yOffset + 10; // the picture is centred vertically
        QVERIFY(window->layout().yOffset > 0);
        QCOMPARE(shot.pixelColor(lastColumn, row), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(lastColumn - 1, row), QColor(Qt::blue));
        QVERIFY(window->grab().save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/cover-scrolled.png")));
    }

    void screenshotOfABrowsedFolder()
    {
        Frame()->resize(1000, 640);
        Tree()->setCurrentItem(Item({2, 1}));
        DoubleClickRow(QUOTED_FOLDER);
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(ORBICA_BINARY_DIR "/screenshots"));
        QImage shot = Frame()->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY(shot.save(QStringLiteral(ORBICA_BINARY_DIR "/screenshots/browsed-folder.png")));
    }
};

QTEST_MAIN(BrowseWindowTest)
#include "BrowseWindowTest.moc"
