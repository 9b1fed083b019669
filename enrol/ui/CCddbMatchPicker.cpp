#include "enrol/ui/CCddbMatchPicker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orbica::enrol::ui {

namespace {

struct ColumnDef {
    const char* heading;
    int width;
};
constexpr ColumnDef COLUMNS[] = {{"Artist Name", 120}, {"Album Title", 120}, {"Category", 60}};

QTableWidgetItem* CentredItem(const std::string& text)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

std::string CCddbMatchPicker::ListedTitle(const std::string& title)
{
    size_t first = title.find_first_not_of('/');
    return first == std::string::npos ? std::string() : title.substr(first);
}

CCddbMatchPicker::CCddbMatchPicker(std::vector<CddbMatch>* matches, QWidget* parent)
    : QDialog(parent), m_matches(matches)
{
    setObjectName(QStringLiteral("CCddbMatchPicker"));
    m_list = new QTableWidget(this);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->setFont(QApplication::font("QMenu"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCddbMatchPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCddbMatchPicker::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CCddbMatchPicker::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    FillList();
}

void CCddbMatchPicker::FillList()
{
    m_list->setColumnCount(static_cast<int>(std::size(COLUMNS)));
    for (int column = 0; column < m_list->columnCount(); ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(COLUMNS[column].heading));
        header->setTextAlignment(Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(column, header);
        m_list->setColumnWidth(column, COLUMNS[column].width);
    }
    m_list->horizontalHeader()->setStretchLastSection(true); // the last column fills the list
    if (!m_matches)
        return;
    m_list->setRowCount(static_cast<int>(m_matches->size()));
    int row = 0;
    for (CddbMatch& match : *m_matches) {
        match.title = ListedTitle(match.title);
        m_list->setItem(row, 0, CentredItem(match.artist));
        m_list->setItem(row, 1, CentredItem(match.title));
        m_list->setItem(row, 2, CentredItem(match.category));
        ++row;
    }
    if (m_list->rowCount() > 0) {
        m_list->selectRow(0);
        m_list->setCurrentCell(0, 0);
        m_list->scrollToItem(m_list->item(0, 0));
    }
}

void CCddbMatchPicker::accept()
{
    QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    m_choice = ranges.isEmpty() ? NO_CHOICE : ranges.first().topRow();
    QDialog::accept();
}

int CCddbMatchPicker::DoModal()
{
    m_choice = NO_CHOICE;
    return exec() == QDialog::Accepted ? m_choice : NO_CHOICE;
}

int CCddbMatchPicker::PickMatch(std::vector<CddbMatch>* matches, QWidget* parent)
{
    if (!matches || matches->empty())
        return NO_CHOICE; // an index 0 would name no match
    if (matches->size() < 2)
        return 0;
    CCddbMatchPicker picker(matches, parent);
    int choice = picker.DoModal();
    if (parent)
        parent->update();
    return choice;
}

} // namespace orbica::enrol::ui
