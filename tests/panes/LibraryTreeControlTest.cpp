// The library tree control over a library whose branches are filled as
// they open: expanders of branches not read yet, the order an opening
// gives, selections into closed branches, and edits there.
#include "panes/library/CTreeLogicalVols.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "ui/CLibraryController.h"

#include "panes/tree/PaneTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orbica;

class LibraryTreeControlTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<shell::CLibraryController> m_controller;
    std::unique_ptr<panes::CTreeLogicalVols> m_tree;
    // Shelf > Boxes > (Zulu, Inner > (Deep, Deeper), Alpha); Other > Far > Far entry.
    library::CategoryPath m_shelf, m_boxes, m_inner, m_other, m_far;
    uint16_t m_deep = 0;

    QTreeWidgetItem* Item(const library::CategoryPath& path)
    {
        return m_tree->ItemOf(m_tree->logic().FindByItemPath(path));
    }
    static QStringList ChildTexts(const QTreeWidgetItem* item)
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts << item->child(i)->text(0);
        return texts;
    }
    bool ShowsExpander(QTreeWidgetItem* item) const
    {
        return m_tree->model()->hasChildren(m_tree->indexFromItem(item));
    }
    std::string StoredLabel(const library::CategoryPath& path, uint16_t n)
    {
        std::string label;
        CCatalogXmlDoc::GetChildText(library::FindDisc(m_controller->LockLibrary()->GetCatalogDoc(), path, n), &label,
                                     library::INDEX_LABEL, nullptr);
        return label;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each test gets a library of its own.
    void init()
    {
        m_path = m_dir.filePath(QString::fromUtf8(QTest::currentTestFunction()) + QStringLiteral(".cds"));
        {
            library::CLibraryFile library;
            QVERIFY(!library.CreateLibrary(m_path.toStdString()));
            CCatalogXmlDoc& doc = library.GetCatalogDoc();
            auto category = [&](library::CategoryPath parent, const char* name) {
                library::AddCategory(doc, name, "", &parent);
                return parent;
            };
            m_shelf = category({}, "Shelf");
            m_boxes = category(m_shelf, "Boxes");
            library::AddDisc(doc, m_boxes, "Zulu");
            m_inner = category(m_boxes, "Inner");
            m_deep = library::AddDisc(doc, m_inner, "Deep");
            library::AddDisc(doc, m_inner, "Deeper");
            library::AddDisc(doc, m_boxes, "Alpha");
            m_other = category({}, "Other");
            m_far = category(m_other, "Far");
            library::AddDisc(doc, m_far, "Far entry");
            QVERIFY(!library.Save());
        }
        m_controller = std::make_unique<shell::CLibraryController>();
        QVERIFY(!m_controller->Open(m_path.toStdString(), true));
        m_tree = std::make_unique<panes::CTreeLogicalVols>();
        m_tree->SetLibrary(m_controller.get());
        QVERIFY(m_tree->Rebuild(QStringLiteral("lazy")));
    }

    void cleanup()
    {
        m_tree.reset();
        m_controller.reset();
    }

    // Shown a level ahead as before; below that an item waits for its
    // branch to open, showing an expander without children.
    void aClosedBranchShowsItsExpanderAndFillsInOrderAsTheUserOpensIt()
    {
        QTreeWidgetItem* shelf = m_tree->topLevelItem(0)->child(0);
        QCOMPARE(shelf->text(0), QStringLiteral("Shelf"));
        QCOMPARE(ChildTexts(shelf), QStringList({"Boxes"}));
        QTreeWidgetItem* boxes = shelf->child(0);
        QCOMPARE(boxes->childCount(), 0);
        QVERIFY(ShowsExpander(boxes));

        m_tree->expandItem(shelf);
        m_tree->expandItem(boxes); // opened by the user: items with children first, then by text
        QCOMPARE(ChildTexts(boxes), QStringList({"Inner", "Alpha", "Zulu"}));
        QTreeWidgetItem* inner = boxes->child(0);
        QVERIFY(ShowsExpander(inner));
        QCOMPARE(ChildTexts(inner), QStringList({"Deep", "Deeper"})); // made a level ahead
        QVERIFY(!ShowsExpander(boxes->child(1)));
        QCOMPARE(m_tree->topLevelItem(0)->child(1)->childCount(), 1); // Other: Far, a level ahead
        QCOMPARE(m_tree->topLevelItem(0)->child(1)->child(0)->childCount(), 0);
        QVERIFY(ShowsExpander(m_tree->topLevelItem(0)->child(1)->child(0)));
    }

    // A position in a closed branch (a search hit, a restored selection):
    // the way there is filled and opened, the rest stays closed.
    void selectingAPositionInAClosedBranchOpensTheWayThere()
    {
        m_tree->SelectItemByPosition(m_inner, m_deep);
        QTreeWidgetItem* current = m_tree->currentItem();
        QVERIFY(current);
        QCOMPARE(current->text(0), QStringLiteral("Deep"));
        for (QTreeWidgetItem* up = current->parent(); up; up = up->parent())
            QVERIFY(up->isExpanded());
        QCOMPARE(theCurrentPosition.kind, CTreePosition::KIND_ENTRY);
        QCOMPARE(theCurrentPosition.categoryPath(), m_inner);
        QTreeWidgetItem* far = m_tree->topLevelItem(0)->child(1)->child(0);
        QVERIFY(!far->isExpanded());
        QCOMPARE(far->childCount(), 0);
    }

    // A rebuild (here after a new category) opens the branches the user had
    // open, nested ones too, in the order the opening gave them.
    void aRebuildKeepsNestedOpenBranchesInTheirOrder()
    {
        QTreeWidgetItem* shelf = m_tree->topLevelItem(0)->child(0);
        m_tree->expandItem(shelf);
        m_tree->expandItem(shelf->child(0));
        QVERIFY(m_tree->Rebuild(QStringLiteral("lazy")));
        QTreeWidgetItem* boxes = Item(m_boxes);
        QVERIFY(boxes);
        QVERIFY(boxes->isExpanded());
        QVERIFY(boxes->parent()->isExpanded());
        QCOMPARE(ChildTexts(boxes), QStringList({"Inner", "Alpha", "Zulu"}));
        QVERIFY(!Item(m_inner)->isExpanded());
    }

    // Renamed in place, then cut and pasted into a branch never opened.
    void renameAndCutPasteInsideClosedBranches()
    {
        m_tree->SelectItemByPosition(m_inner, m_deep);
        QTreeWidgetItem* deep = m_tree->currentItem();
        deep->setText(0, QStringLiteral("Deep renamed")); // what an edit in place ends with
        QCOMPARE(StoredLabel(m_inner, m_deep), std::string("Deep renamed"));

        m_tree->MarkItemForMove(deep);
        QVERIFY(m_tree->Rebuild(QStringLiteral("lazy"))); // the mark outlives the items
        QTreeWidgetItem* far = Item(m_far);
        QVERIFY(far);
        QCOMPARE(far->childCount(), 0);
        m_tree->MoveMarkedItem(far);
        QVERIFY(!library::FindDisc(m_controller->LockLibrary()->GetCatalogDoc(), m_inner, m_deep));
        QTreeWidgetItem* target = m_tree->currentItem(); // the category that took it
        QVERIFY(target);
        QCOMPARE(target->text(0), QStringLiteral("Far"));
        QVERIFY(target->isExpanded());
        QCOMPARE(ChildTexts(target), QStringList({"Far entry", "Deep renamed"}));
        QVERIFY(m_tree->DescribeItems().contains(QStringLiteral("%1:%2:2\tentry\tDeep renamed").arg(m_far[0]).arg(m_far[1])));
    }

    // A Qt model over the same tree: a closed branch has children to
    // fetch, and comes in one insertion when the view fetches it.
    void aModelFetchesAClosedBranchInOneInsertion()
    {
        panes::LibraryTreeLogic logic;
        QVERIFY(logic.Rebuild("lazy", &m_controller->LockLibrary()->GetCatalogDoc()));
        panes::PaneTreeModel model(logic.tree());
        const QModelIndex shelf = model.index(0, 0, model.index(0, 0));
        QCOMPARE(shelf.data().toString(), QStringLiteral("Shelf"));
        QVERIFY(model.hasChildren(shelf));
        QCOMPARE(model.rowCount(shelf), 0);
        QVERIFY(model.canFetchMore(shelf));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.fetchMore(shelf);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][0].toModelIndex(), shelf);
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 0); // Boxes
        QVERIFY(!model.canFetchMore(shelf));
        const QModelIndex boxes = model.index(0, 0, shelf);
        QVERIFY(model.canFetchMore(boxes));
        model.fetchMore(boxes);
        QCOMPARE(model.rowCount(boxes), 3);
        QCOMPARE(inserted.last()[2].toInt(), 2);
        // Fetching the rest keeps the model consistent all the way down.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex inner = model.index(1, 0, boxes);
        QCOMPARE(inner.data().toString(), QStringLiteral("Inner"));
        QCOMPARE(model.rowCount(inner), 2); // fetched by the tester's walk
    }
};

QTEST_MAIN(LibraryTreeControlTest)
#include "LibraryTreeControlTest.moc"
