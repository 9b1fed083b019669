// An edit field that takes only the characters of a decimal number: digits,
// one leading "-" (or a "-" right after an exponent's "e"), one "." not at
// the start. Pasted and dropped text goes through the same filter, one
// character at a time, as if it were typed.
#pragma once

#include <QLineEdit>

namespace orbica::shell {

class CNumericEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CNumericEdit(QWidget* parent = nullptr);

    // Whether c may be inserted at position of text.
    static bool AcceptsChar(QChar c, int position, const QString& text);
    // Inserts at the cursor (over the selection) the characters of text
    // that the filter accepts, in order; returns how many went in.
    int InsertFiltered(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

} // namespace orbica::shell
