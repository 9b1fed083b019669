// The list family: owner-driven sorting, column widths in the settings,
// tooltips of cells that do not fit, the edit masks and protocol, the
// combo-edit list and the file list with its editor and context menu.
#include "ui/controls/CFileListOwner.h"
#include "ui/InterfaceText.h"
#include "ui/controls/CListCtrlComboEdit.h"
#include "ui/controls/CListCtrlFileList.h"
#include "ui/controls/CListCtrlSortable.h"
#include "ui/controls/CSortHeaderCtrl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlSettings.h"

#include "catalogue/settings/CSettingsStore.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace orbica::shell;

namespace {

// Records the private messages a list sends to its notify window.
class NotifyWindow : public QWidget {
public:
    // A copy of the numbers, since Qt deletes a posted event once it has been delivered.
    struct Message {
        int number;
        quintptr wParam;
        qintptr lParam;
    };
    QList<Message> messages;

protected:
    bool event(QEvent* event) override
    {
        // Every private message is recorded and goes no further; other events keep their normal
        // handling, which showing and painting the window need.
        if (PrivateMessageEvent::IsPrivate(event)) {
            auto* message = static_cast<PrivateMessageEvent*>(event);
            messages.append({message->message(), message->wParam(), message->lParam()});
            return true;
        }
        return QWidget::event(event);
    }
};

// Stands in for the pane that knows the files. Row 0 is the ".." row, so a file's index is one
// below its row and row 0 gives -1. The other answers are fixed exceptions that the tests aim at:
// file 5 has no metadata, and row 2 is the one that can be activated.
class Owner : public CFileListOwner {
public:
    QString folder;
    QStringList renames;
    int FileIndexFromRow(int row) const override { return row == 0 ? -1 : row - 1; }
    int GetFileCount() const override { return 1000; }
    bool HasFileMetadata(int index) const override { return index != 5; }
    QString BuildItemTooltip(int index) const override { return QStringLiteral("file %1").arg(index); }
    bool GetRowLinkState(int row) const override { return row == 1; }
    bool RenameItem(int row, int image, const QString& text) override
    {
        // Row, image and new text in one string: renaming row 1 with image 3 to song.mp3 gives
        // "1:3:song.mp3".
        renames << QStringLiteral("%1:%2:%3").arg(row).arg(image).arg(text);
        return true;
    }
    QString GetDiskFolderPath() const override { return folder; }
    // The index is filled in even when the answer is no.
    bool CanActivateRow(int row, int* index) const override
    {
        *index = row - 1;
        return row == 2;
    }
    bool HasDocumentInfo(int) const override { return false; }
    void ActivateRow(int, bool) override {}
    void ShowFileProperties(int, bool) override {}
};

// The middle of the section keeps clear of its edges, where a press would start a resize instead
// of a click.
QPoint HeaderPoint(QHeaderView* header, int section)
{
    return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
}

// The point is in viewport coordinates, so a click there reaches the cell only while the row is
// scrolled into view.
QPoint CellPoint(QTableView& list, int row, int column)
{
    return list.visualRect(list.model()->index(row, column)).center();
}

} // namespace

// Each test builds its own list and drives it with mouse and key events or direct calls. Results
// are read from the model, from the open editor and from what the notify window or the owner
// recorded. The settings store, the text source and the two hooks are global to the controls, so a
// test that sets one clears it before it ends.
class ListControlsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void headerClickMovesIndicatorAndAsksOwner()
    {
        NotifyWindow owner;
        CListCtrlSortable list(&owner);
        list.SetControlId(2301);
        list.InsertColumn(QStringLiteral("Name"));
        list.InsertColumn(QStringLiteral("Size"));
        list.model()->InsertItem(0, QStringLiteral("b"));
        list.model()->InsertItem(1, QStringLiteral("a"));
        // Puts the indicator on column 0 in ascending order, which is the state the steps below
        // start from.
        list.InitSortHeader();
        owner.resize(400, 300);
        list.resize(400, 300);
        owner.show();
        QHeaderView* header = list.horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), 0);

        struct Step {
            int column;
            int sortColumn;
            bool ascending;
        };
        // Clicking the sorted column flips its direction, and another column starts ascending.
        // From column 0 ascending, two clicks give descending and ascending again; column 1 then
        // starts ascending and flips; the return to column 0 starts ascending, whatever its order
        // was before.
        const Step steps[] = {{0, 0, false}, {0, 0, true}, {1, 1, true}, {1, 1, false}, {0, 0, true}};
        for (const Step& step : steps) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, HeaderPoint(header, step.column));
            QCOMPARE(list.sortColumn(), step.sortColumn);
            QCOMPARE(list.ascending(), step.ascending);
            QCOMPARE(header->sortIndicatorSection(), step.sortColumn);
            QCOMPARE(header->sortIndicatorOrder(), step.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
        QCoreApplication::processEvents();  // the notification is posted
        // Every click is reported, including those that just flip the direction.
        QCOMPARE(owner.messages.size(), 5);
        QCOMPARE(owner.messages[0].number, int(WM_LIST_COLUMN_CLICK));
        QCOMPARE(owner.messages[0].wParam, quintptr(2301));
        QCOMPARE(list.model()->GetItemText(0, 0), QStringLiteral("b")); // the owner sorts, not the list
    }

    void lastColumnFillsTheRestAfterADrag()
    {
        CListCtrlBase list;
        auto* header = new CSortHeaderCtrl(&list);
        // Section widths live in the header, so it is replaced before the columns are inserted
        // with theirs. The view takes ownership of it.
        list.setHorizontalHeader(header);
        list.InsertColumn(QStringLiteral("Name"), 100);
        list.InsertColumn(QStringLiteral("Size"), 50);
        list.InsertColumn(QStringLiteral("Date"), 30);
        list.resize(400, 200);
        list.show();
        // Until the window is exposed, the viewport need not have its final width, on which the
        // expected value below depends.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        header->OnFitLastColumn();
        // The first two columns keep 100 and 50, so the last gets the viewport width less 150 in
        // place of its own 30.
        QCOMPARE(list.columnWidth(2), header->viewport()->width() - 150);
        QCOMPARE(list.columnWidth(0), 100);
    }

    void columnWidthsRoundTripThroughTheSettings()
    {
        orbica::CSettingsStore settings(m_dir.filePath(QStringLiteral("widths.cfg")).toStdString(), "tester");
        QVERIFY(settings.Open());
        // The lists find the store through this global, so it is set before the first of them
        // exists.
        SetControlSettings(&settings);
        {
            // No call saves anything here: the list writes its widths when it is destroyed at the
            // end of the block. They differ from the inserted 100, so a later read cannot mistake
            // defaults for stored values.
            CListCtrlSortable list;
            list.SetListKey(QStringLiteral("file1"));
            list.InsertColumn(QStringLiteral("Name"), 100);
            list.InsertColumn(QStringLiteral("Size"), 100);
            list.InsertColumn(QStringLiteral("Date"), 100);
            list.setColumnWidth(0, 211);
            list.setColumnWidth(1, 47);
            list.setColumnWidth(2, 90);
        }
        {
            // Fewer columns than stored widths: only those that have both.
            CListCtrlSortable list;
            list.SetListKey(QStringLiteral("file1"));
            list.InsertColumn(QStringLiteral("Name"), 10);
            list.InsertColumn(QStringLiteral("Size"), 10);
            // Loads the stored widths as well, so the columns have to be inserted before it. Of
            // 211, 47 and 90 the first two are applied, and the third has no column to go to.
            list.InitSortHeader();
            QCOMPARE(list.columnWidth(0), 211);
            QCOMPARE(list.columnWidth(1), 47);
            list.SetListKey(QString());  // keep the three stored widths
        }
        std::vector<std::string> stored;
        QVERIFY(settings.ReadStringList("cx_listctrl_cols/file1", "cx_d", &stored));
        // The widths are stored as decimal texts in column order. All three are still there
        // because the second list gave up its key before it was destroyed.
        QCOMPARE(stored, (std::vector<std::string>{"211", "47", "90"}));
        {
            CListCtrlSortable single;  // one column: nothing saved
            single.SetListKey(QStringLiteral("single"));
            single.InsertColumn(QStringLiteral("Name"), 77);
        }
        {
            CListCtrlSortable nameless;  // no key: nothing loaded
            nameless.InsertColumn(QStringLiteral("Name"), 30);
            nameless.InsertColumn(QStringLiteral("Size"), 30);
            nameless.LoadColumnWidths();
            QCOMPARE(nameless.columnWidth(0), 30);
        }
        QVERIFY(!settings.ReadStringList("cx_listctrl_cols/single", "cx_d", &stored));
        // The store is a local of this test, so the controls must let go of it before it is
        // destroyed.
        SetControlSettings(nullptr);
    }

    void tooltipOnlyForTextsWiderThanTheirCell_data()
    {
        // The slack is how many pixels the cell's text area is wider than the text. A tooltip
        // appears when the text is at least as wide as that area: for a text of 120 pixels, areas
        // of 119 and 120 give one and 121 does not.
        QTest::addColumn<int>("slack");
        QTest::addColumn<bool>("tip");
        QTest::newRow("exactly as wide") << 0 << true;
        QTest::newRow("one pixel to spare") << 1 << false;
        QTest::newRow("one pixel short") << -1 << true;
    }
    void tooltipOnlyForTextsWiderThanTheirCell()
    {
        QFETCH(int, slack);
        QFETCH(bool, tip);
        CListCtrlBase list;
        list.InsertColumn(QStringLiteral("Name"));
        list.InsertColumn(QStringLiteral("Size"));
        list.model()->AppendRows(400);
        const QString text = QStringLiteral("row three hundred");
        list.model()->SetItemText(300, 1, text);
        // Row 300 is 256 + 44, so a cell code that kept just eight bits of the row would find this
        // text instead.
        list.model()->SetItemText(44, 1, QStringLiteral("other row"));
        // The room is the cell's text area: the column less its margins.
        const int margins = list.columnWidth(1) - list.AvailableTextWidth(300, 1);
        // The margins depend on the style, so they were measured from the list itself. Adding them
        // back makes the text area exactly the text width plus the slack, as the next line
        // confirms.
        list.setColumnWidth(1, list.GetTextWidth(text) + margins + slack);
        QCOMPARE(list.AvailableTextWidth(300, 1), list.GetTextWidth(text) + slack);
        QCOMPARE(list.OnToolTipText(MakeCellCode(300, 1)), tip ? text : QString());
        // Neither 0 nor NO_CELL stands for a cell, so both give an empty tooltip.
        QCOMPARE(list.OnToolTipText(0), QString());
        QCOMPARE(list.OnToolTipText(NO_CELL), QString());
    }

    // A text a pixel narrower than its column is still cut by the cell's
    // margins, and one beside an icon by the icon: each gets its tooltip.
    void tooltipForTextsCutByMarginsOrIcon()
    {
        CListCtrlBase list;
        list.InsertColumn(QStringLiteral("Folder"));
        list.InsertColumn(QStringLiteral("Path"));
        QPixmap folder(16, 16);
        folder.fill(Qt::yellow);
        // Image 0 is an empty icon and image 1 the folder, which the row below uses in column 0.
        list.model()->SetImages({QIcon(), QIcon(folder)});
        const QString text = QStringLiteral("/media/backup/photos");
        list.model()->InsertItem(0, text, 1);
        list.model()->SetItemText(0, 1, text);
        // One pixel more than the text is still too little, since the margins, and in column 0 the
        // icon as well, come off the column first.
        list.setColumnWidth(0, list.GetTextWidth(text) + 1);
        list.setColumnWidth(1, list.GetTextWidth(text) + 1);
        QCOMPARE(list.OnToolTipText(MakeCellCode(0, 1)), text);
        QCOMPARE(list.OnToolTipText(MakeCellCode(0, 0)), text);
        QVERIFY(list.AvailableTextWidth(0, 0) < list.AvailableTextWidth(0, 1));
        // Forty spare pixels cover the margins of the column without an icon, so its tooltip goes
        // away.
        list.setColumnWidth(1, list.GetTextWidth(text) + 40);
        QCOMPARE(list.OnToolTipText(MakeCellCode(0, 1)), QString());
    }

    void cellCodesKeepLargeRows()
    {
        // The rows lie on both sides of the 8-bit and 16-bit limits, where a code with too few
        // bits for the row would wrap round: 65536 would come back as 0.
        for (int row : {0, 255, 256, 65535, 65536, 99999, 5000000})
            for (int column : {0, 1, 31}) {
                const qint64 code = MakeCellCode(row, column);
                // Even row 0, column 0 must not give 0, because that value means no cell.
                QVERIFY(code != 0 && code != NO_CELL);
                QCOMPARE(CellCodeRow(code), row);
                QCOMPARE(CellCodeColumn(code), column);
            }
        // An edited cell is packed in a different way from a cell code, so its row is checked
        // separately. 70000 does not fit into 16 bits.
        for (int row : {0, 300, 70000})
            QCOMPARE(EditedRow(PackEditedCell(row, 3)), row);
        QCOMPARE(EditedColumn(PackEditedCell(70000, 3)), 3);
    }

    void largeListHitTestsItsOwnRow()
    {
        CListCtrlBase list;
        list.InsertColumn(QStringLiteral("Name"), 60);
        list.model()->AppendRows(100000);
        list.model()->SetItemText(99990, 0, QStringLiteral("a text far too wide for sixty pixels"));
        list.resize(300, 200);
        list.show();
        // The hit test takes viewport coordinates, so the row has to be in view first. Row 99990
        // is nine above the last one, 99999.
        list.scrollToBottom();
        const QRect cell = list.visualRect(list.model()->index(99990, 0));
        QVERIFY(cell.isValid());
        const qint64 code = list.HitTestCell(cell.center().x(), cell.center().y(), true);
        QCOMPARE(CellCodeRow(code), 99990);
        QCOMPARE(list.OnToolTipText(code), QStringLiteral("a text far too wide for sixty pixels"));
        // A point below the viewport belongs to no row, although the list is long enough to have
        // rows scrolled out of sight.
        QCOMPARE(list.HitTestCell(cell.center().x(), list.viewport()->height() + 50, true), NO_CELL);
    }

    void editMasksAndGate_data()
    {
        // Bit n of the mask opens column n for editing, so 0b10 opens column 1. With the gate on,
        // the row's item data must also have bit 31 set: 0x7FFFFFFF has every other bit and is
        // refused. Column 40 has no bit in a 32-bit mask, so even a full mask leaves it closed.
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<bool>("gate");
        QTest::addColumn<quint32>("itemData");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("white");
        QTest::newRow("no mask: nothing edits, all white") << 0u << false << 0u << 1 << false << true;
        QTest::newRow("column in mask") << 0b10u << false << 0u << 1 << true << true;
        QTest::newRow("column not in mask is grey") << 0b10u << false << 0u << 2 << false << false;
        QTest::newRow("gate refuses row without bit 31") << 0b10u << true << 0x7FFFFFFFu << 1 << false << false;
        QTest::newRow("gate passes row with bit 31") << 0b10u << true << 0x80000000u << 1 << true << true;
        QTest::newRow("column beyond 31") << 0xFFFFFFFFu << false << 0u << 40 << false << false;
    }
    void editMasksAndGate()
    {
        QFETCH(quint32, mask);
        QFETCH(bool, gate);
        QFETCH(quint32, itemData);
        QFETCH(int, column);
        QFETCH(bool, editable);
        QFETCH(bool, white);
        CListCtrlSortable list;
        list.model()->InsertItem(0, QStringLiteral("row"));
        list.model()->SetItemData(0, itemData);
        list.SetEditableMask(mask);
        list.SetItemGate(gate);
        QCOMPARE(list.IsCellEditable(0, column), editable);
        // Once there is a mask, white follows editable. An empty mask is the exception: nothing
        // can be edited, yet the cell is white.
        QCOMPARE(list.IsCellWhite(0, column), white);
    }

    void editProtocolTellsTheOwner()
    {
        NotifyWindow owner;
        auto* list = new CListCtrlSortable(&owner);
        list->InsertColumn(QStringLiteral("Name"));
        list->InsertColumn(QStringLiteral("Title"));
        list->model()->AppendRows(400);
        list->model()->SetItemText(300, 1, QStringLiteral("old"));
        // Opens column 1, the title, for editing and leaves the name closed.
        list->SetEditableMask(0b10);
        owner.resize(400, 300);
        list->resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        // An edit ended unchanged: only the begin notification.
        list->scrollTo(list->model()->index(300, 1));
        list->edit(list->model()->index(300, 1));
        // The view makes its editor a child of the viewport, which is where the test can find it.
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("old"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt deletes a closed editor later, from the event loop. Without this wait, the search
        // after the second edit could return the old one.
        QTRY_VERIFY(!list->viewport()->findChild<QLineEdit*>());
        // Return alone is not reported as a change: the text has to differ from the one the edit
        // began with.
        QCOMPARE(owner.messages.size(), 1);
        QCOMPARE(owner.messages[0].number, int(WM_LIST_EDIT_NOTIFY));
        QCOMPARE(owner.messages[0].lParam, qintptr(WM_LIST_EDIT_BEGIN));

        // A changed text: stored in the cell, then the owner hears of the cell.
        list->edit(list->model()->index(300, 1));
        editor = list->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("new"));
        QTest::keyClick(editor, Qt::Key_Escape);  // undoes the typing, the edit stays open
        QCOMPARE(editor->text(), QStringLiteral("old"));
        QVERIFY(editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("new"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list->model()->GetItemText(300, 1), QStringLiteral("new"));
        // Both edits sent a begin message and the second a change as well: begin, begin, changed.
        // The undone typing added none.
        QCOMPARE(owner.messages.size(), 3);
        QCOMPARE(owner.messages[2].lParam, qintptr(WM_LIST_EDIT_CHANGED));
        // The changed cell is packed into wParam, and row 300 shows that it is not cut to eight
        // bits.
        QCOMPARE(EditedRow(owner.messages[2].wParam), 300);
        QCOMPARE(EditedColumn(owner.messages[2].wParam), 1);
    }

    // Rows the owner adds while an edit is open move the edited row: the
    // text goes to the row it was typed in, and the owner hears of that row.
    void anEditFollowsItsRowWhenRowsAreAddedAbove()
    {
        NotifyWindow owner;
        auto* list = new CListCtrlSortable(&owner);
        list->InsertColumn(QStringLiteral("Name"));
        list->InsertColumn(QStringLiteral("Title"));
        for (const char* name : {"first", "second"})
            list->model()->InsertItem(list->model()->GetItemCount(), QString::fromLatin1(name));
        list->SetEditableMask(0b10);
        owner.resize(400, 300);
        list->resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        list->edit(list->model()->index(1, 1));
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // The edit began on row 1, and the new row at the top pushes it to row 2 while the editor
        // stays open.
        list->model()->InsertItem(0, QStringLiteral("arrived"));
        editor->setText(QStringLiteral("title of second"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(list->model()->GetItemText(2, 1), QStringLiteral("title of second"));
        QCOMPARE(list->model()->GetItemText(2, 0), QStringLiteral("second"));
        // Row 1 now holds "first". A row number remembered from the start of the edit would have
        // put the title here.
        QCOMPARE(list->model()->GetItemText(1, 1), QString());
        QCOMPARE(EditedRow(owner.messages.last().wParam), 2);
    }

    void comboEditOffersTheTwoMarks()
    {
        CListCtrlComboEdit list;
        list.InsertColumn(QStringLiteral("Folder"));
        list.InsertColumn(QStringLiteral("Scan"));
        // One row for each case: row 0 is marked yes, row 1 no, and row 2 holds a text that is
        // neither.
        for (const QString& mark : {CListCtrlComboEdit::MARK_YES, CListCtrlComboEdit::MARK_NO, QStringLiteral("?")}) {
            int row = list.model()->InsertItem(list.model()->GetItemCount(), QStringLiteral("dir"));
            list.model()->SetItemText(row, 1, mark);
        }
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 1, 1));
        QVERIFY(!list.openCombo());  // the first click only focuses the row
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 1, 0));
        QVERIFY(!list.openCombo());  // column 0 never opens one
        // Row 1 has had the focus since the first click, so this click on its mark opens the
        // drop-down.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 1, 1));
        QPointer<CInPlaceCombo> combo = list.openCombo();
        QVERIFY(combo);
        // The yes mark is entry 0 and the no mark entry 1, so the drop-down starts on the cell's
        // own mark.
        QCOMPARE(combo->currentIndex(), 1);
        // Choosing an entry changes nothing yet. Return puts the mark into the cell, while Escape
        // drops the choice.
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Escape);  // no change
        QCOMPARE(list.model()->GetItemText(1, 1), CListCtrlComboEdit::MARK_NO);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 1, 1));
        combo = list.openCombo();
        QVERIFY(combo);
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(list.model()->GetItemText(1, 1), CListCtrlComboEdit::MARK_YES);

        // Row 2 does not have the focus yet, so it takes two clicks: one to focus the row and one
        // to open.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 2, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 2, 1));
        combo = list.openCombo();
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), -1);  // neither mark: no selection

        list.setColumnWidth(1, 9);
        // Nine pixels are too narrow for a drop-down, so the call returns null and opens none.
        QVERIFY(!list.ShowInPlaceCombo(0, 1, {CListCtrlComboEdit::MARK_YES}, 0));
    }

    // A row added above an open drop-down: the mark goes to its own row.
    void comboEditChoiceFollowsItsRow()
    {
        CListCtrlComboEdit list;
        list.InsertColumn(QStringLiteral("Folder"));
        list.InsertColumn(QStringLiteral("Scan"));
        for (const char* name : {"one", "two"}) {
            const int row = list.model()->InsertItem(list.model()->GetItemCount(), QString::fromLatin1(name));
            list.model()->SetItemText(row, 1, CListCtrlComboEdit::MARK_NO);
        }
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Opened by a direct call, without the clicks that would focus the row. The last argument
        // selects entry 1, the row's present mark.
        QPointer<CInPlaceCombo> combo =
            list.ShowInPlaceCombo(1, 1, {CListCtrlComboEdit::MARK_YES, CListCtrlComboEdit::MARK_NO}, 1);
        QVERIFY(combo);
        list.model()->InsertItem(0, QStringLiteral("arrived"));
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(list.model()->GetItemText(2, 1), CListCtrlComboEdit::MARK_YES);
        // After the insertion row 1 is "one", which a stored row number would have changed by
        // mistake.
        QCOMPARE(list.model()->GetItemText(1, 1), CListCtrlComboEdit::MARK_NO);
    }

    // The keyboard reaches the marks too: F2 or Space on the current cell.
    void comboEditOpensFromTheKeyboard()
    {
        CListCtrlComboEdit list;
        list.InsertColumn(QStringLiteral("Folder"));
        list.InsertColumn(QStringLiteral("Scan"));
        const int row = list.model()->InsertItem(0, QStringLiteral("dir"));
        list.model()->SetItemText(row, 1, CListCtrlComboEdit::MARK_NO);
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.setFocus();
        // The keys act on the current cell, so it is set directly and no click is needed.
        list.setCurrentIndex(list.model()->index(0, 0));
        QTest::keyClick(&list, Qt::Key_F2);
        QVERIFY(!list.openCombo()); // column 0 holds no mark
        list.setCurrentIndex(list.model()->index(0, 1));
        QTest::keyClick(&list, Qt::Key_Space);
        QPointer<CInPlaceCombo> combo = list.openCombo();
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), 1);
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Return);
        QCOMPARE(list.model()->GetItemText(0, 1), CListCtrlComboEdit::MARK_YES);
        // The cell is still current after the choice, so F2 opens the drop-down again straight
        // away.
        QTest::keyClick(&list, Qt::Key_F2);
        QVERIFY(list.openCombo());
    }

    void fileListEditsOnSecondClickAndRenamesThroughOwner()
    {
        Owner owner;
        CListCtrlFileList list;
        list.SetOwnerPane(&owner);
        list.InsertColumn(QStringLiteral("Name"), 150);
        list.InsertColumn(QStringLiteral("Size"), 80);
        list.model()->InsertItem(0, QStringLiteral(".."), 1);
        list.model()->InsertItem(1, QStringLiteral("song.mp3"), 3);
        list.model()->InsertItem(2, QStringLiteral("notes.txt"), 2);
        // Bit 0 opens the name column, and the size column stays closed.
        list.SetEditableMask(0b01);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Aims to the right of the icon, a few pixels into the row, so that the click lands on the
        // text.
        const QPoint label = list.visualRect(list.model()->index(1, 0)).topLeft() + QPoint(list.iconSize().width() + 12, 5);

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, label);
        QVERIFY(!list.inPlaceEdit());  // the first click selects
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 1, 1));
        QVERIFY(!list.inPlaceEdit());  // another column only moves the last clicked column
        // The last clicked column is now 1, so this click merely brings it back to 0. The one
        // after it finds both row and column unchanged and opens the editor.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, label);
        QVERIFY(!list.inPlaceEdit());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, label);
        QPointer<CInPlaceEdit> editor = list.inPlaceEdit();
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        // The editor is deleted from the event loop and not at once, so its end is polled for.
        QTRY_VERIFY(!editor);
        QVERIFY(owner.renames.isEmpty());  // Esc: no rename

        QVERIFY(list.BeginCellEdit(1, 0));
        QTest::keyClick(list.inPlaceEdit(), Qt::Key_Return);  // unchanged, still a rename
        // The list leaves it to the owner to compare names: even an unchanged text is passed on,
        // with the row's image 3.
        QCOMPARE(owner.renames, QStringList({"1:3:song.mp3"}));
        QCOMPARE(list.model()->GetItemText(1, 0), QStringLiteral("song.mp3"));

        QVERIFY(!list.BeginCellEdit(0, 0));  // the ".." row
        QVERIFY(!list.BeginCellEdit(1, 1));  // not editable
        list.setCurrentIndex(list.model()->index(2, 1));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellPoint(list, 2, 1));
        // F2 goes by the column clicked last, here the size, and not by the name column of the
        // selected row.
        QTest::keyClick(&list, Qt::Key_F2);  // last clicked column not editable
        QVERIFY(!list.inPlaceEdit());
    }

    // A header click ends an open edit first: the rename names the row the
    // text was typed in, before the owner reorders the rows.
    void fileListHeaderClickRenamesBeforeTheOwnerSorts()
    {
        Owner owner;
        NotifyWindow notify;
        CListCtrlFileList list;
        list.SetOwnerPane(&owner);
        // Header clicks are reported to this window, while renames go to the owner pane, so the
        // two can be told apart.
        list.SetNotifyWindow(&notify);
        list.InsertColumn(QStringLiteral("Name"), 150);
        list.InsertColumn(QStringLiteral("Size"), 80);
        list.model()->InsertItem(0, QStringLiteral("b.txt"), 2);
        list.model()->InsertItem(1, QStringLiteral("a.txt"), 2);
        list.SetEditableMask(0b01);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.BeginCellEdit(1, 0));
        list.inPlaceEdit()->setPlainText(QStringLiteral("renamed a"));
        QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {}, HeaderPoint(list.horizontalHeader(), 0));
        // The rename is there as soon as the click returns, whereas the column message is posted
        // and still has to be delivered. An owner that sorts on that message therefore sees the
        // rename first, with row 1 still being a.txt.
        QCOMPARE(owner.renames, QStringList({"1:2:renamed a"}));
        QVERIFY(!list.inPlaceEdit());
        QTRY_COMPARE(notify.messages.size(), 1);
        QCOMPARE(notify.messages[0].number, int(WM_LIST_COLUMN_CLICK));
    }

    // Rows added above an open edit move it: the rename names the row the
    // text was typed in; a row removed meanwhile renames nothing.
    void fileListEditFollowsItsRow()
    {
        Owner owner;
        CListCtrlFileList list;
        list.SetOwnerPane(&owner);
        list.InsertColumn(QStringLiteral("Name"), 150);
        list.model()->InsertItem(0, QStringLiteral("a.txt"), 2);
        list.model()->InsertItem(1, QStringLiteral("b.txt"), 3);
        list.SetEditableMask(0b01);
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.BeginCellEdit(1, 0));
        list.model()->InsertItem(0, QStringLiteral("arrived.txt"), 2);
        list.inPlaceEdit()->setPlainText(QStringLiteral("bee"));
        QTest::keyClick(list.inPlaceEdit(), Qt::Key_Return);
        // Row 1 became row 2 when the new row arrived, and image 3 confirms that it is b.txt and
        // not the a.txt now at row 1.
        QCOMPARE(owner.renames, QStringList({"2:3:bee"}));

        QVERIFY(list.BeginCellEdit(2, 0));
        list.model()->DeleteAllItems();
        QTest::keyClick(list.inPlaceEdit(), Qt::Key_Return);
        // The editor outlives its row, but with no row left there is nothing to rename, so the
        // count stays at one from the edit before.
        QCOMPARE(owner.renames.size(), 1);
    }

    // The menu speaks the interface language.
    void fileListMenuTextsComeFromTheLanguage()
    {
        // Each command looks up an id of its own, and the three texts differ, so two swapped ids
        // would show. Other ids give an empty text.
        SetInterfaceTextSource([](int id) -> std::string {
            switch (id) {
            case 9273: return "Ouvrir le &fichier";
            case 9631: return "&Ouvrir";
            case 9274: return "Afficher dans son &dossier";
            default: return {};
            }
        });
        QCOMPARE(CListCtrlFileList::CommandText(CListCtrlFileList::COMMAND_OPEN), QStringLiteral("Ouvrir le &fichier"));
        QCOMPARE(CListCtrlFileList::CommandText(CListCtrlFileList::COMMAND_ACTIVATE), QStringLiteral("&Ouvrir"));
        QCOMPARE(CListCtrlFileList::CommandText(CListCtrlFileList::COMMAND_EXPLORE),
                 QStringLiteral("Afficher dans son &dossier"));
        // The source is global, so it is emptied again, or later tests would get these texts.
        SetInterfaceTextSource({});
    }

    void fileListTooltipComesFromTheOwner()
    {
        Owner owner;
        CListCtrlFileList list;
        list.InsertColumn(QStringLiteral("Name"));
        list.model()->AppendRows(400);
        QCOMPARE(list.OnToolTipText(MakeCellCode(301, 0)), QString());  // no owner
        list.SetOwnerPane(&owner);
        // The owner turns row 301 into file 300. The row lies above 255, so a cell code cut to
        // eight bits would name another file.
        QCOMPARE(list.OnToolTipText(MakeCellCode(301, 0)), QStringLiteral("file 300"));
        QCOMPARE(list.OnToolTipText(MakeCellCode(0, 0)), QString());  // not a file
        // Row 6 is file 5, the one for which the owner reports no metadata.
        QCOMPARE(list.OnToolTipText(MakeCellCode(6, 0)), QString());  // no metadata
    }

    void fileListOpensOnlyExistingPathsThroughTheDesktop()
    {
        const QString folder = m_dir.filePath(QStringLiteral("disc"));
        QDir().mkpath(folder);
        QFile plain(folder + QStringLiteral("/readme.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QFile program(folder + QStringLiteral("/setup.sh"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        // The execute permission is what sets this file apart from the plain text beside it.
        QVERIFY(program.setPermissions(program.permissions() | QFileDevice::ExeOwner));

        QList<QUrl> opened;
        QStringList questions;
        bool agree = false;
        // Takes the place of the desktop, so nothing is really started. The hooks hold references
        // to the locals above, so changing agree later changes the answer without a new hook.
        CListCtrlFileList::SetOpenUrlHook([&](const QUrl& url) { opened << url; return true; });
        CListCtrlFileList::SetConfirmHook([&](const QString& question) { questions << question; return agree; });

        Owner owner;
        owner.folder = folder;
        CListCtrlFileList list;
        list.SetOwnerPane(&owner);
        list.InsertColumn(QStringLiteral("Name"));
        for (const char* name : {"..", "readme.txt", "setup.sh", "missing.doc", "../disc/readme.txt", "sub"})
            list.model()->InsertItem(list.model()->GetItemCount(), QString::fromUtf8(name), 2);
        // The loop gave every row image 2; image 0 on the ".." row is what keeps its menu from
        // appearing.
        list.model()->SetItemImage(0, 0);
        auto select = [&](int row) { list.selectRow(row); };

        select(0);
        QVERIFY(!list.GetMenuState().shown);  // image 0: no menu
        select(1);
        CListCtrlFileList::MenuState state = list.GetMenuState();
        QVERIFY(state.shown && state.canOpen && state.canExplore);
        QVERIFY(list.RunContextCommand(CListCtrlFileList::COMMAND_OPEN));
        QCOMPARE(opened.value(0), QUrl::fromLocalFile(folder + QStringLiteral("/readme.txt")));
        QVERIFY(questions.isEmpty());

        select(2);  // a program is run only when the user agrees
        // Refused in the question, so the command reports failure and no address is recorded: the
        // count of two below is readme.txt and the second try.
        QVERIFY(!list.RunContextCommand(CListCtrlFileList::COMMAND_OPEN));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions[0].endsWith(QStringLiteral("\" may start a program. Open it anyway?")));
        agree = true;
        QVERIFY(list.RunContextCommand(CListCtrlFileList::COMMAND_OPEN));
        QCOMPARE(opened.size(), 2);
        // The state is a copy taken while row 1 was selected, so it does not follow the selection;
        // row 2 needs a fresh one.
        QVERIFY(state.canActivate == false);
        QVERIFY(list.GetMenuState().canActivate);  // row 2 is activatable

        select(3);
        state = list.GetMenuState();
        // The file does not exist in the folder: the menu still appears, but with nothing to open
        // or explore.
        QVERIFY(state.shown && !state.canOpen && !state.canExplore);
        QVERIFY(!list.RunContextCommand(CListCtrlFileList::COMMAND_OPEN));

        select(4);  // a name that is not one component leads nowhere
        // The name would lead back to the existing readme.txt, so the refusal comes from the form
        // of the name and not from a failed lookup.
        state = list.GetMenuState();
        QVERIFY(!state.canOpen && state.path.isEmpty());

        select(1);  // a file row explores the folder shown
        QVERIFY(list.RunContextCommand(CListCtrlFileList::COMMAND_EXPLORE));
        QCOMPARE(opened.last(), QUrl::fromLocalFile(folder));
        // One for each successful command: readme.txt, setup.sh and the folder. The refused ones
        // added none.
        QCOMPARE(opened.size(), 3);
        // Both hooks refer to locals of this test, so they are removed before those go out of
        // scope.
        CListCtrlFileList::SetOpenUrlHook({});
        CListCtrlFileList::SetConfirmHook({});
    }
};

QTEST_MAIN(ListControlsTest)
#include "ListControlsTest.moc"
