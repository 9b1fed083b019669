// The add-folder dialog's list of sub-folders with options of their own:
// the folder's full path, then "√" (on) or "X" (off) for including the
// folder with what lies below it (0x40), thumbnails (0x04) and archive
// listings (0x20). A mark is changed in place by a combo of the two marks.
#pragma once

#include "enrol/ScanSettings.h"

#include <QTreeWidget>

#include <string>
#include <vector>

namespace orbica::enrol::ui {

class CSubFolderList : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 633;
    static constexpr int MARK_COLUMNS = 3;
    static const QString MARK_ON;  // "√"
    static const QString MARK_OFF; // "X"

    explicit CSubFolderList(QWidget* parent = nullptr);

    // Adds a row for folder: a folder already listed is selected and shown
    // instead (false). A new row copies the marks of the last row, or is all
    // "X" when it is the first.
    bool AddFolder(const QString& folder);
    // Adds a row with the marks of bits.
    void AddException(const SubFolderException& exception);
    // Removes the selected row; false when none is selected.
    bool RemoveSelected();

    // The bits of a row as the scan takes them: 0x7C, with 0x40 cleared when
    // column 1 shows "X", 0x04 when column 2 does, 0x20 when column 3 does.
    static uint32_t RowBits(const QTreeWidgetItem* row);
    // Every row as (path, bits).
    std::vector<SubFolderException> Exceptions() const;

    // Sets a row's mark (column 1 to 3).
    static void SetMark(QTreeWidgetItem* row, int column, bool on);
};

} // namespace orbica::enrol::ui
