/*
 * Edits cells in place and runs the context menu of a file list, leaving the meaning of a row to
 * the owner. A second press or F2 reaches BeginCellEdit, which puts a CInPlaceEdit over the cell;
 * its finished signal leads to OnEndLabelEdit and on to the owner's RenameItem. m_editor is set
 * just while an edit is open, and m_editedCell follows its row. Without an owner there is no
 * tooltip, menu or rename.
 */
#include "ui/controls/CListCtrlFileList.h"

#include "ui/InterfaceText.h"
#include "ui/controls/CFileListOwner.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace orbica::shell {

namespace {

// The texts of the menu, shared with the files pane's own row menu.
constexpr int TEXT_RUN_PROGRAM = 9271;
constexpr int TEXT_OPEN_FILE = 9273;
constexpr int TEXT_EXPLORE = 9274;
constexpr int TEXT_ACTIVATE = 9631;

// One hook shared by all lists, returned by reference so that the setter can replace it; an empty
// one tests false, and OpenUrl then uses the desktop.
std::function<bool(const QUrl&)>& OpenUrlHookSlot()
{
    static std::function<bool(const QUrl&)> hook;
    return hook;
}

std::function<bool(const QString&)>& ConfirmHookSlot()
{
    static std::function<bool(const QString&)> hook;
    return hook;
}

bool OpenUrl(const QUrl& url)
{
    return OpenUrlHookSlot() ? OpenUrlHookSlot()(url) : QDesktopServices::openUrl(url);
}

bool Confirm(const QString& question)
{
    if (ConfirmHookSlot())
        return ConfirmHookSlot()(question);
    return QMessageBox::question(nullptr, QStringLiteral("Orbica+"), question) == QMessageBox::Yes;
}

// Column 0 of rows that lead somewhere is drawn in the link colour.
class FileListDelegate : public QStyledItemDelegate {
public:
    explicit FileListDelegate(CListCtrlFileList* list) : QStyledItemDelegate(list), m_list(list) {}
    // The base call fills the option from the model, so colour and font are changed after it.
    // boldMask holds one bit per column: a mask of 5 makes columns 0 and 2 bold.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == 0 && m_list->ownerPane() && m_list->ownerPane()->GetRowLinkState(index.row()))
            option->palette.setColor(QPalette::Text, QColor::fromRgb(CListCtrlFileList::LINK_COLOUR));
        if (index.column() < 32 && (m_list->boldMask() >> index.column()) & 1)
            option->font.setBold(true);
    }

private:
    CListCtrlFileList* m_list;
};

} // namespace

void CListCtrlFileList::SetOpenUrlHook(std::function<bool(const QUrl&)> hook) { OpenUrlHookSlot() = std::move(hook); }
void CListCtrlFileList::SetConfirmHook(std::function<bool(const QString&)> hook) { ConfirmHookSlot() = std::move(hook); }

CInPlaceEdit::CInPlaceEdit(int item, int column, const QString& initialText, QWidget* parent)
    : QPlainTextEdit(parent), m_item(item), m_column(column), m_initialText(initialText)
{
    setObjectName(QStringLiteral("CInPlaceEdit"));
    setFrameShape(QFrame::Box);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    if (parent)
        setFont(parent->font());
    setPlainText(initialText);
    selectAll();
    // Connected after setPlainText, so the first text does not trigger a fit before BeginCellEdit
    // has placed the editor.
    connect(this, &QPlainTextEdit::textChanged, this, &CInPlaceEdit::FitToText);
}

// Measures the text wrapped at the present width and at the width left up to the parent's right
// edge, then grows to the rectangle chosen. In a parent 400 wide, an editor at x 10 with one line
// of 200 and a frame of 1 needs 200 + 5 + 2 = 207, within the limit of 388.
void CInPlaceEdit::FitToText()
{
    QWidget* area = parentWidget();
    if (!area)
        return;
    const QFontMetrics metrics(font());
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs;
    // An empty text is measured as a blank, so that there is still the height of one line.
    const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
    const int ownWidth = std::max(1, width());
    const int wideWidth = std::max(1, area->width() - x());
    const QRect own = metrics.boundingRect(QRect(0, 0, ownWidth, 100000), flags, text);
    const QRect wide = metrics.boundingRect(QRect(0, 0, wideWidth, 100000), flags, text);
    const QRect& chosen = (own.height() < wide.height()) ? own : wide;
    const int neededWidth = chosen.width() + 5 + 2 * frameWidth();
    const int neededHeight = chosen.height() + 5 + 2 * frameWidth();
    int newWidth = width();
    int newHeight = height();
    if (newWidth < neededWidth)
        newWidth = std::min(neededWidth, area->width() - 2 - x());
    if (newHeight < neededHeight) {
        newHeight = std::min(neededHeight, area->height() - 2 - y());
        setVerticalScrollBarPolicy(newHeight < neededHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
    // The parent's limits can come out below the present size; taking the larger value keeps the
    // editor from shrinking.
    resize(std::max(newWidth, width()), std::max(newHeight, height()));
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_cancelled = true;
        Finish();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    Finish();
}

// Emits at most once, as hiding the editor in OnEndLabelEdit can take its focus and call this
// again. The editor does not free itself; the list does that when the signal arrives.
void CInPlaceEdit::Finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished(toPlainText(), m_cancelled);
}

// Replaces the delegate and edit triggers that the CListCtrlSortable constructor has just set, so
// cells open a CInPlaceEdit through BeginCellEdit and not the line editor. This is why
// FileListDelegate draws the bold columns itself.
CListCtrlFileList::CListCtrlFileList(QWidget* parent) : CListCtrlSortable(parent)
{
    setItemDelegate(new FileListDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CListCtrlFileList::~CListCtrlFileList() { DestroyInPlaceEdit(); }

// Clears m_editor and blocks the signals before the delete, so nothing emitted on the way out can
// reach OnEndLabelEdit and become a rename.
void CListCtrlFileList::DestroyInPlaceEdit()
{
    if (m_editor) {
        CInPlaceEdit* editor = m_editor;
        m_editor = nullptr;
        editor->blockSignals(true);
        delete editor;
    }
}

bool CListCtrlFileList::IsDotDotRow(int row) const
{
    return row == 0 && m_model->GetItemText(0, 0) == QLatin1String("..");
}

bool CListCtrlFileList::PositionInPlaceEdit(CInPlaceEdit* editor, int row, int column)
{
    if (row < 0 || row >= m_model->GetItemCount() || column < 0 || column >= m_model->columnCount())
        return false;
    if (columnWidth(column) < MIN_EDIT_COLUMN_WIDTH)
        return false;
    const QModelIndex index = m_model->index(row, column);
    scrollTo(index);
    const QRect cell = visualRect(index);
    if (cell.isEmpty())
        return false;
    const int left = cell.left() + 4;
    const int right = std::min(left + columnWidth(column) - 3, viewport()->width());
    editor->setGeometry(left, cell.top(), std::max(1, right - left), cell.height());
    return true;
}

// A cell refused at the first check leaves an open edit alone; past it the old editor is dropped
// without a rename, even if the new one cannot be placed. FitToText comes after the placing
// because it measures from the editor's position.
bool CListCtrlFileList::BeginCellEdit(int row, int column)
{
    if (IsDotDotRow(row) || !IsCellEditable(row, column))
        return false;
    DestroyInPlaceEdit();
    auto* editor = new CInPlaceEdit(row, column, m_model->GetItemText(row, column), viewport());
    if (!PositionInPlaceEdit(editor, row, column)) {
        delete editor;
        return false;
    }
    m_editor = editor;
    m_editedCell = QPersistentModelIndex(m_model->index(row, column));
    connect(editor, &CInPlaceEdit::finished, this, &CListCtrlFileList::OnEndLabelEdit);
    editor->show();
    editor->FitToText();
    editor->setFocus();
    return true;
}

void CListCtrlFileList::OnEndLabelEdit(const QString& text, bool cancelled)
{
    if (!m_editor)
        return;
    // A row removed meanwhile takes its edit with it.
    const int row = m_editedCell.isValid() ? m_editedCell.row() : -1;
    CInPlaceEdit* editor = m_editor;
    // Cleared before hide and setFocus, so that calls they cause find no open edit. The delete is
    // deferred because the editor is still emitting the signal that led here.
    m_editor = nullptr;
    editor->hide();
    editor->deleteLater();
    setFocus();
    if (!cancelled && m_owner && row >= 0)
        m_owner->RenameItem(row, m_model->GetItemImage(row), text);
}

// Unlike the base class, gives one text for the whole row, whether or not the cell is cut. The
// code 196609 is (3 << 16) | 1, thus row 2; its column is not used. The owner maps the row to a
// file index, and one out of range or without metadata gives no tooltip.
QString CListCtrlFileList::OnToolTipText(qint64 cellCode)
{
    m_toolTipText.clear();
    if (!m_owner || cellCode == 0 || cellCode == NO_CELL)
        return {};
    const int fileIndex = m_owner->FileIndexFromRow(CellCodeRow(cellCode));
    if (fileIndex < 0 || fileIndex >= m_owner->GetFileCount() || !m_owner->HasFileMetadata(fileIndex))
        return {};
    m_toolTipText = m_owner->BuildItemTooltip(fileIndex);
    return m_toolTipText;
}

// Focus and last column are read before the base class handles the press. With row 3 focused and
// column 1 clicked last, a left press on row 3, column 1 edits; one on column 2 just records that
// column, and the next one there edits.
void CListCtrlFileList::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex hit = indexAt(point);
    const int previousColumn = m_lastClickedColumn;
    const bool wasFocused = hit.isValid() && currentIndex().isValid() && currentIndex().row() == hit.row();
    if (hit.isValid()) {
        m_lastClickedColumn = hit.column();
        scrollTo(hit);
    }
    CListCtrlSortable::mousePressEvent(event);
    if (!hit.isValid() || event->button() != Qt::LeftButton || !wasFocused || previousColumn != hit.column())
        return;
    if (hit.column() == 0) {
        // Column 0 edits only from a click on its label, not on its icon.
        const QRect cell = visualRect(hit);
        // With an icon 16 wide, the cell at 0 and a text of 50, the label runs from 22 to 80; a
        // press at 10 or at 90 does not edit.
        const int iconRoom = m_model->GetItemImage(hit.row()) > 0 ? iconSize().width() + 6 : 0;
        const int labelRight = cell.left() + iconRoom + GetTextWidth(m_model->GetItemText(hit.row(), 0)) + 8;
        if (point.x() < cell.left() + iconRoom || point.x() > labelRight)
            return;
    }
    BeginCellEdit(hit.row(), hit.column());
}

void CListCtrlFileList::keyPressEvent(QKeyEvent* event)
{
    // Edits the focused row in the column clicked last, not in the column of the current index;
    // before a first click (-1) the key goes to the base class.
    if (event->key() == Qt::Key_F2 && currentIndex().isValid() && m_lastClickedColumn >= 0) {
        BeginCellEdit(currentIndex().row(), m_lastClickedColumn);
        return;
    }
    CListCtrlSortable::keyPressEvent(event);
}

// The focus is taken before the base class moves the content. The editor's loss of focus ends the
// edit with its text, so the text is handed over as a rename and not dropped.
void CListCtrlFileList::scrollContentsBy(int dx, int dy)
{
    // Scrolling ends an open edit, as a click elsewhere would.
    if (m_editor)
        setFocus();
    CListCtrlSortable::scrollContentsBy(dx, dy);
}

QString CListCtrlFileList::CommandText(int command)
{
    switch (command) {
    case COMMAND_OPEN: return InterfaceText(TEXT_OPEN_FILE, "Open the &file");
    case COMMAND_ACTIVATE: return InterfaceText(TEXT_ACTIVATE, "&Open");
    case COMMAND_EXPLORE: return InterfaceText(TEXT_EXPLORE, "Show in its f&older");
    default: return {};
    }
}

CListCtrlFileList::MenuState CListCtrlFileList::GetMenuState() const
{
    MenuState state;
    if (!m_owner)
        return state;
    const int row = GetFirstSelectedItem(this);
    // Image 0 marks rows without a menu; RunContextCommand takes 1 as a folder and greater values
    // as files.
    if (row < 0 || m_model->GetItemImage(row) == 0)
        return state;
    state.shown = true;
    const QString name = m_model->GetItemText(row, 0);
    const QString folder = m_owner->GetDiskFolderPath();
    // A name from the catalogue is one component; anything else leads nowhere.
    const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
                           name != QLatin1String("..") && !name.contains(QChar(0));
    // Folder /data/in and name a.txt give /data/in/a.txt. A name such as ../x contains a slash, so
    // the path stays empty and both opening and showing are off.
    if (plainName && QDir::isAbsolutePath(folder))
        state.path = QDir::cleanPath(folder + QLatin1Char('/') + name);
    const bool exists = !state.path.isEmpty() && QFileInfo::exists(state.path);
    state.canOpen = exists;
    state.canExplore = exists;
    // An activatable row gets its index from CanActivateRow; a row that only has document
    // information takes it from FileIndexFromRow below and shows its properties.
    state.activatable = m_owner->CanActivateRow(row, &state.fileIndex);
    state.canActivate = state.activatable || m_owner->HasDocumentInfo(row);
    if (!state.activatable && state.canActivate)
        state.fileIndex = m_owner->FileIndexFromRow(row);
    return state;
}

bool CListCtrlFileList::RunContextCommand(int command)
{
    // Worked out afresh, so a command called directly obeys the same conditions as the menu, and a
    // file gone since the menu opened is not opened.
    const MenuState state = GetMenuState();
    if (!state.shown)
        return false;
    const int row = GetFirstSelectedItem(this);
    switch (command) {
    case COMMAND_OPEN: {
        if (!state.canOpen)
            return false;
        // Directories can carry the execute permission too, so isFile limits the question to
        // files.
        const QFileInfo file(state.path);
        if (file.isFile() && file.isExecutable() &&
            !Confirm(InterfaceText(TEXT_RUN_PROGRAM, "%s may start a program. Open it anyway?")
                         .replace(QStringLiteral("%s"), QLatin1Char('"') + state.path + QLatin1Char('"'))))
            return false;
        return OpenUrl(QUrl::fromLocalFile(state.path));
    }
    case COMMAND_ACTIVATE:
        if (state.activatable)
            m_owner->ActivateRow(state.fileIndex, false);
        else if (state.canActivate)
            m_owner->ShowFileProperties(state.fileIndex, false);
        else
            return false;
        return true;
    case COMMAND_EXPLORE: {
        if (!state.canExplore)
            return false;
        // A file row shows the folder shown; a folder row the folder itself.
        const bool fileRow = m_model->GetItemImage(row) > 1;
        const QString folder = fileRow ? QDir::cleanPath(m_owner->GetDiskFolderPath()) : state.path;
        return OpenUrl(QUrl::fromLocalFile(folder));
    }
    default:
        return false;
    }
}

void CListCtrlFileList::contextMenuEvent(QContextMenuEvent* event)
{
    const MenuState state = GetMenuState();
    if (!state.shown)
        return;
    QMenu menu(this);
    QAction* open = menu.addAction(CommandText(COMMAND_OPEN));
    QAction* activate = menu.addAction(CommandText(COMMAND_ACTIVATE));
    QAction* explore = menu.addAction(CommandText(COMMAND_EXPLORE));
    open->setEnabled(state.canOpen);
    activate->setEnabled(state.canActivate);
    explore->setEnabled(state.canExplore);
    menu.setDefaultAction(activate);
    // exec returns null when the menu is dismissed, which matches none of the actions. A command
    // acts on the first selected row, not on the point clicked.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == open)
        RunContextCommand(COMMAND_OPEN);
    else if (chosen == activate)
        RunContextCommand(COMMAND_ACTIVATE);
    else if (chosen == explore)
        RunContextCommand(COMMAND_EXPLORE);
}

} // namespace orbica::shell
