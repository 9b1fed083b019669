// An item delegate that draws (and measures) an item's text on one line
// (OneLineText), for views over models whose texts are file names and that
// are not ours to change, such as a QFileSystemModel.
#pragma once

#include <QStyledItemDelegate>

namespace orbica::ui {

class OneLineItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace orbica::ui
