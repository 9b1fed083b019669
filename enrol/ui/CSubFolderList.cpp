#include "enrol/ui/CSubFolderList.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace orbica::enrol::ui {

const QString CSubFolderList::MARK_ON = QString(QChar(0x221A));
const QString CSubFolderList::MARK_OFF = QStringLiteral("X");

namespace {

// Bits of the mark columns 1, 2 and 3.
constexpr uint32_t COLUMN_BITS[CSubFolderList::MARK_COLUMNS] = {OPTION_SUBFOLDERS, OPTION_THUMBNAILS,
                                                                OPTION_ARCHIVES};

// In-place editing of a mark: a combo of the two marks.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (index.column() == 0)
            return nullptr;
        auto* combo = new QComboBox(parent);
        combo->addItems({CSubFolderList::MARK_ON, CSubFolderList::MARK_OFF});
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

} // namespace

CSubFolderList::CSubFolderList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QString::number(IDC_LIST));
    setColumnCount(1 + MARK_COLUMNS);
    setHeaderLabels({tr("Sub-folder"), tr("Include"), tr("Pictures"), tr("Archives")});
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    setItemDelegate(new MarkDelegate(this));
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        setColumnWidth(column, 64);
}

void CSubFolderList::SetMark(QTreeWidgetItem* row, int column, bool on)
{
    row->setText(column, on ? MARK_ON : MARK_OFF);
    row->setTextAlignment(column, Qt::AlignCenter);
}

bool CSubFolderList::AddFolder(const QString& folder)
{
    const QList<QTreeWidgetItem*> same = findItems(folder, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
    if (!same.isEmpty()) {
        setCurrentItem(same.first());
        scrollToItem(same.first());
        return false;
    }
    QTreeWidgetItem* last = topLevelItemCount() ? topLevelItem(topLevelItemCount() - 1) : nullptr;
    auto* row = new QTreeWidgetItem(this);
    row->setText(0, folder);
    row->setIcon(0, QFileIconProvider().icon(QFileIconProvider::Folder));
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        SetMark(row, column, last && last->text(column) == MARK_ON);
    setCurrentItem(row);
    return true;
}

void CSubFolderList::AddException(const SubFolderException& exception)
{
    auto* row = new QTreeWidgetItem(this);
    row->setText(0, QString::fromStdString(exception.fullPath));
    row->setIcon(0, QFileIconProvider().icon(QFileIconProvider::Folder));
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        SetMark(row, column, (exception.optionBits & COLUMN_BITS[column - 1]) != 0);
}

bool CSubFolderList::RemoveSelected()
{
    QList<QTreeWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return false;
    delete selected.first();
    return true;
}

uint32_t CSubFolderList::RowBits(const QTreeWidgetItem* row)
{
    uint32_t bits = DEFAULT_SCAN_OPTIONS;
    for (int column = 1; column <= MARK_COLUMNS; ++column) {
        if (row->text(column) == MARK_OFF)
            bits &= ~COLUMN_BITS[column - 1];
    }
    return bits;
}

std::vector<SubFolderException> CSubFolderList::Exceptions() const
{
    std::vector<SubFolderException> exceptions;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        exceptions.push_back({row->text(0).toStdString(), RowBits(row)});
    }
    return exceptions;
}

} // namespace orbica::enrol::ui
