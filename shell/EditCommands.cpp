#include "shell/EditCommands.h"

#include "shell/CommandIds.h"

#include "panes/library/CTreeLogicalVols.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orbica::shell {

namespace {

bool ClipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasText();
}

bool HasSelectedText(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line->hasSelectedText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        return plain->textCursor().hasSelection();
    if (auto* rich = qobject_cast<QTextEdit*>(edit))
        return rich->textCursor().hasSelection();
    return false;
}

bool IsReadOnlyEdit(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(edit))
        return plain->isReadOnly();
    if (auto* rich = qobject_cast<QTextEdit*>(edit))
        return rich->isReadOnly();
    return true;
}

template <typename Edit>
bool Apply(Edit* edit, int commandId)
{
    if (!edit)
        return false;
    switch (commandId) {
    case ID_EDIT_COPY: edit->copy(); return true;
    case ID_EDIT_CUT: case ID_EDIT_DELETE: edit->cut(); return true;
    case ID_EDIT_PASTE: edit->paste(); return true;
    default: return false;
    }
}

} // namespace

EditTarget EditTargetOf(const QWidget* focus, const panes::CTreeLogicalVols* tree)
{
    if (!focus)
        return EditTarget::None;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
        qobject_cast<const QTextEdit*>(focus))
        return EditTarget::TextEdit;
    if (tree && focus == tree)
        return EditTarget::LibraryTree;
    return EditTarget::None;
}

bool IsEditCommandEnabled(int commandId, QWidget* focus, const panes::CTreeLogicalVols* tree, bool libraryReadOnly)
{
    if (libraryReadOnly)
        return false;
    switch (EditTargetOf(focus, tree)) {
    case EditTarget::TextEdit:
        if (commandId == ID_EDIT_COPY)
            return HasSelectedText(focus);
        if (commandId == ID_EDIT_PASTE)
            return !IsReadOnlyEdit(focus) && ClipboardHasText();
        return !IsReadOnlyEdit(focus) && HasSelectedText(focus);
    case EditTarget::LibraryTree: {
        const QTreeWidgetItem* current = tree->currentItem();
        if (!current)
            return false;
        if (commandId == ID_EDIT_DELETE || commandId == ID_EDIT_CUT)
            return tree->IsChildItem(current);
        if (commandId == ID_EDIT_PASTE)
            return tree->CanMoveMarkedItemTo(current);
        return false; // nothing to copy from the tree
    }
    case EditTarget::None:
        return false;
    }
    return false;
}

bool DoEditCommand(int commandId, QWidget* focus, panes::CTreeLogicalVols* tree)
{
    switch (EditTargetOf(focus, tree)) {
    case EditTarget::TextEdit:
        if (commandId == ID_EDIT_PASTE && !ClipboardHasText())
            return false;
        if (auto* line = qobject_cast<QLineEdit*>(focus)) {
            // Delete removes the selection without putting it on the clipboard.
            if (commandId == ID_EDIT_DELETE) {
                line->del();
                return true;
            }
            return Apply(line, commandId);
        }
        if (commandId == ID_EDIT_DELETE) {
            if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
                plain->textCursor().removeSelectedText();
                return true;
            }
            if (auto* rich = qobject_cast<QTextEdit*>(focus)) {
                rich->textCursor().removeSelectedText();
                return true;
            }
        }
        return Apply(qobject_cast<QPlainTextEdit*>(focus), commandId) || Apply(qobject_cast<QTextEdit*>(focus), commandId);
    case EditTarget::LibraryTree:
        if (commandId == ID_EDIT_DELETE)
            return tree->DeleteItem(tree->currentItem());
        if (commandId == ID_EDIT_CUT) {
            tree->MarkItemForMove(tree->currentItem());
            return true;
        }
        if (commandId == ID_EDIT_PASTE) {
            tree->MoveMarkedItem(tree->currentItem());
            return true;
        }
        return false;
    case EditTarget::None:
        return false;
    }
    return false;
}

} // namespace orbica::shell
