// The library tree of the left bar: the library node, its categories and
// entries in library order, with the media-type icons. It fills itself from
// the open library's document through the library tree loader.
#pragma once

#include "catalogue/library/LibraryTreeSink.h"

#include <QTreeWidget>

class CCatalogXmlDoc;

namespace orbica::shell {

class CLibraryTreeWidget : public QTreeWidget, public library::LibraryTreeSink {
    Q_OBJECT
public:
    explicit CLibraryTreeWidget(QWidget* parent = nullptr);

    // Icons of the media types, cut from the 16-pixel strip.
    void SetMediaTypeStrip(const QPixmap& strip);

    // Rebuilds the tree: the root item with the library title in bold, then
    // the document's categories and entries. False (and a tree with only the
    // root) when the document has no catalogue: the tree is "not built".
    bool Rebuild(const QString& libraryTitle, const CCatalogXmlDoc* document);
    void ClearTree();
    bool isBuilt() const { return m_built; }

    // The lines "position<TAB>kind<TAB>text" of every item below the root, in
    // tree order, for tests.
    QStringList DescribeItems() const;

    // LibraryTreeSink
    Item GetRootItem() override;
    Item InsertItem(Item parent, int image) override;
    Item GetParentItem(Item item) override;
    void SetItemText(Item item, std::string_view text) override;
    void SetItemImage(Item item, int image) override;
    void SetItemData(Item item, uint32_t data) override;

private:
    QIcon IconAt(int image) const;

    QList<QIcon> m_icons;  // media-type icons by index
    bool m_built = false;  // the last rebuild found a catalogue
};

} // namespace orbica::shell
