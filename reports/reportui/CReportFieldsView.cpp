/*
 * Shows the levels and fields of a CReportFieldTree as rows with tick boxes, each row carrying a
 * raw pointer to its node. The nodes hold the choices and the rows only mirror them: a click or a
 * menu choice is written to the node, then Refresh throws the rows away and builds new ones from
 * the tree. The document itself gets the choices through WriteChoices.
 */
#include "reports/reportui/CReportFieldsView.h"

#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace orbica::reportui {

namespace {

constexpr int NODE_ROLE = Qt::UserRole + 1;
// Numbers handed to m_text; each has an English fallback for when no text source is set.
constexpr int NO_SORT_STRING = 820;
constexpr int SORT_STRING = 819;
constexpr int ASCENDING_STRING = 822;
constexpr int DESCENDING_STRING = 823;

} // namespace

CReportFieldsView::CReportFieldsView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ReportFieldsView"));
    setColumnCount(2);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemChanged, this, &CReportFieldsView::OnItemChanged);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CReportFieldsView::OnContextMenu);
}

// The old rows still point into the tree being replaced, so the rebuild has to follow at once.
// With a null document only the header is left.
void CReportFieldsView::SetDocument(pugi::xml_document* document)
{
    m_tree = document ? std::make_unique<report::CReportFieldTree>(document) : nullptr;
    Refresh();
}

void CReportFieldsView::WriteChoices() const
{
    if (m_tree)
        m_tree->WriteChoices();
}

report::CReportFieldNode* CReportFieldsView::NodeOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<report::CReportFieldNode*>(item->data(0, NODE_ROLE).value<void*>()) : nullptr;
}

void CReportFieldsView::Refresh()
{
    // Filling a row emits itemChanged. Its box reads as unticked until setCheckState, so without
    // this flag OnItemChanged would untick a ticked node as soon as NODE_ROLE is set.
    m_refreshing = true;
    // clear() loses the scroll position; it is put back after expandAll, when the rows have their
    // full height again.
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    clear();
    setHeaderLabels({QString(), m_text ? m_text(SORT_STRING) : QStringLiteral("Sort")});
    if (m_tree)
        for (const auto& level : m_tree->levels())
            AddNode(nullptr, level.get());
    expandAll();
    m_refreshing = false;
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scroll);
}

void CReportFieldsView::AddNode(QTreeWidgetItem* parentItem, report::CReportFieldNode* node)
{
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
    item->setText(0, QString::fromStdString(node->label()));
    item->setData(0, NODE_ROLE, QVariant::fromValue(static_cast<void*>(node)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, node->checked() ? Qt::Checked : Qt::Unchecked);
    if (!node->isField()) {
        QFont bold = item->font(0);
        bold.setBold(true);
        item->setFont(0, bold);
    }
    // Column 1 has a box only once its state is set, so an unticked field shows none. Positions
    // count from 0 and a negative one means no sort key: position 0, descending, shows as "1 ↓".
    if (node->sortable() && node->isField() && node->checked()) {
        item->setCheckState(1, node->sortPosition() >= 0 ? Qt::Checked : Qt::Unchecked);
        if (node->sortPosition() >= 0)
            item->setText(1, QString::number(node->sortPosition() + 1) + (node->descending() ? QStringLiteral(" \u2193") : QString()));
    }
    if (node->sortable() && !node->isField() && node->checked()) {
        auto* button = new QPushButton(m_text ? m_text(NO_SORT_STRING) : QStringLiteral("no sort"), this);
        button->setObjectName(QStringLiteral("NoSort_") + QString::fromStdString(node->name()));
        button->setEnabled(!node->sortOrder().empty());
        connect(button, &QPushButton::clicked, this, [this, node]() {
            node->ClearSortKeys();
            // Refresh deletes this button, so it waits until the click has been handled.
            QTimer::singleShot(0, this, &CReportFieldsView::Refresh);
        });
        setItemWidget(item, 1, button);
    }
    for (const auto& child : node->children())
        AddNode(item, child.get());
}

void CReportFieldsView::OnItemChanged(QTreeWidgetItem* item, int column)
{
    report::CReportFieldNode* node = NodeOf(item);
    if (m_refreshing || !node)
        return;
    if (column == 0) {
        const bool on = item->checkState(0) == Qt::Checked;
        // itemChanged reports text and font changes as well as ticks; a state equal to the node's
        // needs no work and no rebuild.
        if (on == node->checked())
            return;
        node->SetCheck(on);
    } else if (column == 1 && node->isField() && node->sortable()) {
        const bool on = item->checkState(1) == Qt::Checked;
        if (on == (node->sortPosition() >= 0))
            return;
        node->SetSortKey(on);
    } else {
        return;
    }
    // Rebuilding the rows inside their own signal would delete the item.
    QTimer::singleShot(0, this, &CReportFieldsView::Refresh);
}

void CReportFieldsView::OnContextMenu(const QPoint& position)
{
    // The direction of a sort key: a menu on a ticked sortable field.
    QTreeWidgetItem* item = itemAt(position);
    report::CReportFieldNode* node = NodeOf(item);
    if (!node || !node->isField() || !node->sortable() || !node->checked())
        return;
    QMenu menu(this);
    QAction* ascending = menu.addAction(m_text && !m_text(ASCENDING_STRING).isEmpty() ? m_text(ASCENDING_STRING)
                                                                                      : QStringLiteral("Sort ascending"));
    QAction* descending = menu.addAction(m_text && !m_text(DESCENDING_STRING).isEmpty() ? m_text(DESCENDING_STRING)
                                                                                        : QStringLiteral("Sort descending"));
    ascending->setCheckable(true);
    descending->setCheckable(true);
    // A field that is no sort key yet has neither direction ticked.
    ascending->setChecked(node->sortPosition() >= 0 && !node->descending());
    descending->setChecked(node->sortPosition() >= 0 && node->descending());
    QAction* chosen = menu.exec(viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    // Choosing a direction also makes the field a sort key if it was none; an existing key only
    // has its direction set.
    if (node->sortPosition() < 0)
        node->SetSortKey(true, chosen == descending);
    else
        node->SetDescending(chosen == descending);
    Refresh();
}

} // namespace orbica::reportui
