// The list of the folders-and-files pane. It edits a cell with an editor of
// its own (a second click in the same editable column of the focused row,
// or F2) and hands the edited text to its owner as a rename; the list does
// not store it. Tooltips and the colour of rows that lead somewhere come
// from the owner. Its context menu opens the file through the desktop,
// activates it in the pane or shows its folder.
//
// Opening never builds a command line: only an absolute path that exists is
// handed to the desktop as a local-file URL, a name from the catalogue must
// be one path component, and an executable file is opened only after the
// user agreed.
#pragma once

#include "ui/controls/CListCtrlSortable.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace orbica::shell {

class CFileListOwner;

class CInPlaceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 103;
    CInPlaceEdit(int item, int column, const QString& initialText, QWidget* parent);

    int item() const { return m_item; }
    int column() const { return m_column; }
    // Grows (never shrinks) to show the whole text, within the list.
    void FitToText();

signals:
    // The edit ended: cancelled by Esc, else with the text.
    void finished(const QString& text, bool cancelled);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Finish();
    int m_item;
    int m_column;
    bool m_cancelled = false;
    bool m_finished = false;
    QString m_initialText;
};

class CListCtrlFileList : public CListCtrlSortable {
    Q_OBJECT
public:
    static constexpr int MIN_EDIT_COLUMN_WIDTH = 5;
    static constexpr QRgb LINK_COLOUR = 0x0000AA;  // blue 170
    enum Command { COMMAND_OPEN = 769, COMMAND_ACTIVATE = 770, COMMAND_EXPLORE = 771 };

    explicit CListCtrlFileList(QWidget* parent = nullptr);
    ~CListCtrlFileList() override;

    void SetOwnerPane(CFileListOwner* owner) { m_owner = owner; }
    CFileListOwner* ownerPane() const { return m_owner; }
    // Deletes an open cell editor without a rename.
    void DestroyInPlaceEdit();
    CInPlaceEdit* inPlaceEdit() const { return m_editor; }
    int lastClickedColumn() const { return m_lastClickedColumn; }

    // Opens the cell editor when the cell may be edited here; false when not.
    bool BeginCellEdit(int row, int column);
    QString OnToolTipText(qint64 cellCode) override;

    // The context menu's items for the first selected row.
    struct MenuState {
        bool shown = false;       // a menu is offered at all
        bool canOpen = false;     // 769
        bool canActivate = false; // 770
        bool canExplore = false;  // 771
        bool activatable = false; // 770 activates (else shows properties)
        int fileIndex = -1;
        QString path;             // the row's path on disk
    };
    MenuState GetMenuState() const;
    // The text of a command of the context menu, in the interface language.
    static QString CommandText(int command);
    // Runs a command of the context menu on the first selected row; false
    // when it did nothing.
    bool RunContextCommand(int command);

    // How files are handed to the desktop and how the user is asked
    // (replaceable for tests; an empty hook restores the desktop's).
    static void SetOpenUrlHook(std::function<bool(const QUrl&)> hook);
    static void SetConfirmHook(std::function<bool(const QString& question)> hook);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool IsDotDotRow(int row) const;
    bool PositionInPlaceEdit(CInPlaceEdit* editor, int row, int column);
    void OnEndLabelEdit(const QString& text, bool cancelled);

    CFileListOwner* m_owner = nullptr;
    int m_lastClickedColumn = -1;
    QPointer<CInPlaceEdit> m_editor;  // the open cell editor, owned
    QPersistentModelIndex m_editedCell; // its cell, wherever rows added or removed meanwhile put it
};

} // namespace orbica::shell
