// The question of one name conflict of an import: the incoming and the
// existing item side by side, and six answers. The dialog ends with the
// answer's code (transfer::ConflictAnswer): merge 1, merge all 2 (also
// Escape and the close box), skip 3, skip all 4, rename 5 (only when the
// rename dialog ended with OK; the new name is then in the record), stop 6.
#pragma once

#include "catalogue/transfer/LibraryTransferJob.h"

#include <QDialog>

class QPushButton;

namespace orbica::transfer_ui {

class CDlgMergeConflict : public QDialog {
    Q_OBJECT
public:
    CDlgMergeConflict(transfer::MergeConflictInfo& info, QWidget* parent = nullptr);

    QPushButton* button(transfer::ConflictAnswer answer) const;

protected:
    void reject() override; // Escape and the close box: merge all

private:
    void OnRename();

    transfer::MergeConflictInfo& m_info;
    QPushButton* m_buttons[6] = {};
};

} // namespace orbica::transfer_ui
