#include "enrol/ui/CSubFolderList.h"

#include "ui/InterfaceText.h"

#include <algorithm>

#include <QFileIconProvider>
#include <QHeaderView>

namespace orbica::enrol::ui {

namespace {

// Bits of the mark columns 1, 2 and 3.
constexpr uint32_t COLUMN_BITS[CSubFolderList::MARK_COLUMNS] = {OPTION_SUBFOLDERS, OPTION_THUMBNAILS,
                                                                OPTION_ARCHIVES};
constexpr int FOLDER_IMAGE = 1;
constexpr int MARK_COLUMN_WIDTH = 64;
constexpr int FIRST_COLUMN_WIDTH = 180;
constexpr int MIN_FIRST_COLUMN_WIDTH = 80;

} // namespace

CSubFolderList::CSubFolderList(QWidget* parent) : shell::CListCtrlComboEdit(parent)
{
    setObjectName(QString::number(IDC_LIST));
    SetControlId(IDC_LIST);
    SetListKey(QString::fromLatin1(LIST_KEY));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    m_model->SetImages({QIcon(), QFileIconProvider().icon(QFileIconProvider::Folder)});
    InsertColumn(shell::InterfaceText(9517, "Sub-folder"), FIRST_COLUMN_WIDTH);
    InsertColumn(shell::InterfaceText(9518, "Include"), MARK_COLUMN_WIDTH);
    InsertColumn(shell::InterfaceText(9519, "Pictures"), MARK_COLUMN_WIDTH);
    InsertColumn(shell::InterfaceText(9520, "Archives"), MARK_COLUMN_WIDTH);
    LoadColumnWidths();
    FitFirstColumn();
}

void CSubFolderList::resizeEvent(QResizeEvent* event)
{
    shell::CListCtrlComboEdit::resizeEvent(event);
    FitFirstColumn();
}

void CSubFolderList::FitFirstColumn()
{
    // The first column takes what the others leave of the list, less 4
    // pixels, wider or narrower as the list is (the mark columns stay in
    // view), but never below a readable width.
    int others = 0;
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        others += columnWidth(column);
    const int free = viewport()->width() - others - 4;
    setColumnWidth(0, std::max(MIN_FIRST_COLUMN_WIDTH, free));
}

void CSubFolderList::SetMark(int row, int column, bool on)
{
    m_model->SetItemText(row, column, on ? MARK_YES : MARK_NO);
}

int CSubFolderList::AppendRow(const QString& folder)
{
    return m_model->InsertItem(m_model->GetItemCount(), folder, FOLDER_IMAGE);
}

bool CSubFolderList::AddFolder(const QString& folder)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (folderAt(row) == folder) {
            selectRow(row);
            scrollTo(m_model->index(row, 0));
            return false;
        }
    }
    const int last = rowCount() - 1;
    const int row = AppendRow(folder);
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        SetMark(row, column, last >= 0 && m_model->GetItemText(last, column) == MARK_YES);
    selectRow(row);
    return true;
}

void CSubFolderList::AddException(const SubFolderException& exception)
{
    const int row = AppendRow(QString::fromStdString(exception.fullPath));
    for (int column = 1; column <= MARK_COLUMNS; ++column)
        SetMark(row, column, (exception.optionBits & COLUMN_BITS[column - 1]) != 0);
}

bool CSubFolderList::RemoveSelected()
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty())
        return false;
    // The model removes no single row: the list is filled again without it.
    std::vector<SubFolderException> kept = Exceptions();
    kept.erase(kept.begin() + rows.first().row());
    Clear();
    for (const SubFolderException& exception : kept)
        AddException(exception);
    return true;
}

uint32_t CSubFolderList::RowBits(int row) const
{
    uint32_t bits = DEFAULT_SCAN_OPTIONS;
    for (int column = 1; column <= MARK_COLUMNS; ++column) {
        if (m_model->GetItemText(row, column) == MARK_NO)
            bits &= ~COLUMN_BITS[column - 1];
    }
    return bits;
}

std::vector<SubFolderException> CSubFolderList::Exceptions() const
{
    std::vector<SubFolderException> exceptions;
    for (int row = 0; row < rowCount(); ++row)
        exceptions.push_back({folderAt(row).toStdString(), RowBits(row)});
    return exceptions;
}

} // namespace orbica::enrol::ui
