#include "shell/CLibraryTreeWidget.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/MediaTypeImages.h"
#include "platform/xml/SaxReader.h"

#include <QHeaderView>

namespace orbica::shell {

namespace {

constexpr int MEDIA_ICON_SIZE = 16;
constexpr int ITEM_DATA_ROLE = Qt::UserRole;
constexpr int ITEM_IMAGE_ROLE = Qt::UserRole + 1;

QTreeWidgetItem* ToItem(library::LibraryTreeSink::Item item) { return reinterpret_cast<QTreeWidgetItem*>(item); }
library::LibraryTreeSink::Item ToHandle(QTreeWidgetItem* item) { return reinterpret_cast<library::LibraryTreeSink::Item>(item); }

} // namespace

CLibraryTreeWidget::CLibraryTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("LibraryTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    setIconSize(QSize(MEDIA_ICON_SIZE, MEDIA_ICON_SIZE));
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CLibraryTreeWidget::SetMediaTypeStrip(const QPixmap& strip)
{
    m_icons.clear();
    for (int x = 0; x + MEDIA_ICON_SIZE <= strip.width(); x += MEDIA_ICON_SIZE)
        m_icons.append(QIcon(strip.copy(x, 0, MEDIA_ICON_SIZE, MEDIA_ICON_SIZE)));
}

QIcon CLibraryTreeWidget::IconAt(int image) const
{
    return image >= 0 && image < m_icons.size() ? m_icons[image] : QIcon();
}

void CLibraryTreeWidget::ClearTree()
{
    clear();
    m_built = false;
}

bool CLibraryTreeWidget::Rebuild(const QString& libraryTitle, const CCatalogXmlDoc* document)
{
    setUpdatesEnabled(false);
    clear();
    auto* root = new QTreeWidgetItem(this);
    root->setText(0, libraryTitle);
    QFont bold = root->font(0);
    bold.setBold(true);
    root->setFont(0, bold);
    root->setIcon(0, IconAt(LIBRARY_IMAGE_INDEX));
    root->setData(0, ITEM_IMAGE_ROLE, LIBRARY_IMAGE_INDEX);

    m_built = false;
    if (document && document->IsOpen() && document->GetRoot()) {
        library::CLibraryTreeSAXHandler loader;
        loader.SetTarget(this, nullptr);
        m_built = !xml::WalkSax(document->GetRoot(), loader);
    }
    expandItem(root);
    setCurrentItem(root);
    setUpdatesEnabled(true);
    return m_built;
}

QStringList CLibraryTreeWidget::DescribeItems() const
{
    QStringList lines;
    if (topLevelItemCount() == 0)
        return lines;
    std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* item, const QString& path) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            bool category = child->data(0, ITEM_IMAGE_ROLE).toInt() == CATEGORY_IMAGE_INDEX;
            QString number = QString::number(child->data(0, ITEM_DATA_ROLE).toUInt());
            QString position = category ? (path.isEmpty() ? number : path + "/" + number) : path + ":" + number;
            lines << position + "\t" + (category ? "category" : "entry") + "\t" + child->text(0);
            if (category)
                walk(child, position);
        }
    };
    walk(topLevelItem(0), QString());
    return lines;
}

library::LibraryTreeSink::Item CLibraryTreeWidget::GetRootItem()
{
    return topLevelItemCount() ? ToHandle(topLevelItem(0)) : 0;
}

library::LibraryTreeSink::Item CLibraryTreeWidget::InsertItem(Item parent, int image)
{
    if (!parent)
        return 0;
    auto* item = new QTreeWidgetItem(ToItem(parent));
    SetItemImage(ToHandle(item), image);
    return ToHandle(item);
}

library::LibraryTreeSink::Item CLibraryTreeWidget::GetParentItem(Item item)
{
    return item ? ToHandle(ToItem(item)->parent()) : 0;
}

void CLibraryTreeWidget::SetItemText(Item item, std::string_view text)
{
    if (item)
        ToItem(item)->setText(0, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CLibraryTreeWidget::SetItemImage(Item item, int image)
{
    if (!item)
        return;
    ToItem(item)->setIcon(0, IconAt(image));
    ToItem(item)->setData(0, ITEM_IMAGE_ROLE, image);
}

void CLibraryTreeWidget::SetItemData(Item item, uint32_t data)
{
    if (item)
        ToItem(item)->setData(0, ITEM_DATA_ROLE, data);
}

} // namespace orbica::shell
