// The add-folder dialog's list of sub-folders with options of their own:
// the folder's full path, then "√" (on) or "X" (off) for including the
// folder with what lies below it (0x40), thumbnails (0x04) and archive
// listings (0x20). A mark is changed in place by the list's drop-down of
// the two marks; the column widths are kept under "dlgFolder_SubCfg".
#pragma once

#include "enrol/ScanSettings.h"
#include "ui/controls/CListCtrlComboEdit.h"

#include <vector>

namespace orbica::enrol::ui {

class CSubFolderList : public shell::CListCtrlComboEdit {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 633;
    static constexpr int MARK_COLUMNS = 3;
    static constexpr const char* LIST_KEY = "dlgFolder_SubCfg";

    explicit CSubFolderList(QWidget* parent = nullptr);

    int rowCount() const { return m_model->GetItemCount(); }
    QString folderAt(int row) const { return m_model->GetItemText(row, 0); }

    // Adds a row for folder: a folder already listed is selected and shown
    // instead (false). A new row copies the marks of the last row, or is all
    // "X" when it is the first.
    bool AddFolder(const QString& folder);
    // Adds a row with the marks of the exception's bits.
    void AddException(const SubFolderException& exception);
    // Removes the selected row; false when none is selected.
    bool RemoveSelected();
    void Clear() { m_model->DeleteAllItems(); }

    // The bits of a row as the scan takes them: 0x7C, with 0x40 cleared when
    // column 1 shows "X", 0x04 when column 2 does, 0x20 when column 3 does.
    uint32_t RowBits(int row) const;
    // Every row as (path, bits).
    std::vector<SubFolderException> Exceptions() const;
    // Sets a row's mark (column 1 to 3).
    void SetMark(int row, int column, bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int AppendRow(const QString& folder);
    void FitFirstColumn();
};

} // namespace orbica::enrol::ui
