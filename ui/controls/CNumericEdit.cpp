/*
 * Passes what the user types, pastes, drops or composes through AcceptsChar before it reaches the
 * QLineEdit. Single key presses are tested in keyPressEvent and then left to the base class, while
 * the other routes replace the base handling and call InsertFiltered, which adds text one
 * character at a time. A new input route has to go through one of these two, because the base
 * class inserts text unchecked. Text set with setText is not filtered.
 */
#include "ui/controls/CNumericEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace orbica::shell {

CNumericEdit::CNumericEdit(QWidget* parent) : QLineEdit(parent) {}

bool CNumericEdit::AcceptsChar(QChar c, int position, const QString& text)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (c == QLatin1Char('-')) {
        if (position == 0)
            return text.isEmpty() || !text.startsWith(QLatin1Char('-'));
        const QChar before = text.at(std::min<int>(position, text.size()) - 1);
        return before == QLatin1Char('e') || before == QLatin1Char('E');
    }
    if (c == QLatin1Char('.'))
        return position != 0 && !text.contains(QLatin1Char('.'));
    return false;
}

int CNumericEdit::InsertFiltered(const QString& text)
{
    // The selection goes first, so the filter judges each character against the text that will
    // remain.
    if (hasSelectedText())
        del();
    int inserted = 0;
    for (QChar c : text) {
        // Cursor and text are read again for each character, since each insertion changes both.
        // Pasting "1-2.5.3" into an empty field drops the "-" after the 1 and the second ".",
        // leaving "12.53" and returning 5.
        if (!AcceptsChar(c, cursorPosition(), this->text()))
            continue;
        QLineEdit::insert(QString(c));
        ++inserted;
    }
    return inserted;
}

void CNumericEdit::keyPressEvent(QKeyEvent* event)
{
    // Paste is caught before the base class sees it, which would insert the clipboard unfiltered.
    if (event->matches(QKeySequence::Paste)) {
        if (!isReadOnly())
            InsertFiltered(QApplication::clipboard()->text());
        return;
    }
    const QString text = event->text();
    if (text.isEmpty() || event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete ||
        (event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);  // navigation, deletion, copy and the other shortcuts
        return;
    }
    if (text.size() == 1 && text.at(0).isPrint()) {
        // Typed over a selection: the filter looks at the text without it.
        const int position = hasSelectedText() ? selectionStart() : cursorPosition();
        QString remaining = this->text();
        // With "-5" wholly selected, a typed "-" is tested at position 0 against "" and passes;
        // against the full text it would be refused.
        if (hasSelectedText())
            remaining.remove(selectionStart(), selectedText().size());
        if (AcceptsChar(text.at(0), position, remaining))
            QLineEdit::keyPressEvent(event);
        return;
    }
    // Tab, Return and other control characters keep their usual meaning.
    if (!text.at(0).isPrint())
        QLineEdit::keyPressEvent(event);
}

void CNumericEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String("edit-paste")) {
            // The standard action's own connection must go, or the paste would also run
            // unfiltered.
            action->disconnect();
            connect(action, &QAction::triggered, this, [this]() { InsertFiltered(QApplication::clipboard()->text()); });
        }
    menu->exec(event->globalPos());
    delete menu;
}

void CNumericEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        if (!isReadOnly())
            InsertFiltered(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CNumericEdit::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasText() && !isReadOnly()) {
        // Moving the cursor also clears the selection, so a drop inserts at the drop point and
        // replaces nothing.
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        InsertFiltered(event->mimeData()->text());
        event->acceptProposedAction();
    }
}

void CNumericEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A composed text is filtered like pasted text.
    if (!event->commitString().isEmpty())
        InsertFiltered(event->commitString());
    // The base handler is not called, because it would insert the commit string itself, past the
    // filter.
    event->accept();
}

} // namespace orbica::shell
