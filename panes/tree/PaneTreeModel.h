// A Qt item model over a PaneTree: one column, the item's text, its icon
// from a strip of 16-pixel images and its bold state. The tree tells the
// model of each change, so views stay in step without copying items.
#pragma once

#include "panes/tree/PaneTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>

namespace orbica::panes {

class PaneTreeModel : public QAbstractItemModel, public PaneTree::Observer {
    Q_OBJECT
public:
    explicit PaneTreeModel(PaneTree& tree, QObject* parent = nullptr);
    ~PaneTreeModel() override;

    void SetIcons(QList<QIcon> icons) { m_icons = std::move(icons); }
    // Items below the root can be edited in place when a handler is set;
    // the handler decides whether the new text is taken.
    using EditHandler = std::function<bool(PaneTree::Node* node, const QString& text)>;
    void SetEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Icons cut from a strip of 16 x 16 images.
    static QList<QIcon> CutStrip(const QPixmap& strip);

    PaneTree::Node* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const PaneTree::Node* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    // A node whose children are still to be made shows an expander and
    // makes them as the view opens it.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // PaneTree::Observer
    void beginReset() override { beginResetModel(); }
    void endReset() override { endResetModel(); }
    void beginInsert(PaneTree::Node* parent, int first, int last) override;
    void endInsert() override { endInsertRows(); }
    void beginRemove(PaneTree::Node* parent, int first, int last) override;
    void endRemove() override { endRemoveRows(); }
    void beginReorder(PaneTree::Node*) override { emit layoutAboutToBeChanged(); }
    void endReorder(PaneTree::Node*) override;
    void nodeChanged(PaneTree::Node* node) override;

private:
    PaneTree& m_tree;
    QList<QIcon> m_icons;
    EditHandler m_editHandler;
};

} // namespace orbica::panes
