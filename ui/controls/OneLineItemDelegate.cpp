/*
 * Rewrites the text in the style option after the base class fills it, leaving the model
 * untouched.
 */
#include "ui/controls/OneLineItemDelegate.h"

#include "ui/controls/OneLineText.h"

namespace orbica::ui {

void OneLineItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = OneLineText(option->text);
}

} // namespace orbica::ui
