/*
 * Puts one name conflict of an import to the user and hands the choice back as the dialog's result
 * code and, for a rename, also as a new name written into the caller's record. Five of the six
 * buttons end the dialog directly, while the rename button first opens a CDlgRename on top of it.
 * The record is held by reference, so it must outlive the dialog.
 */
#include "transfer/CDlgMergeConflict.h"

#include "transfer/CDlgRename.h"
#include "ui/InterfaceText.h"
#include "ui/ProgramGlobals.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orbica::transfer_ui {

using transfer::ConflictAnswer;
using transfer::MergeConflictInfo;

CDlgMergeConflict::CDlgMergeConflict(MergeConflictInfo& info, QWidget* parent) : QDialog(parent), m_info(info)
{
    const bool category = info.kind == MergeConflictInfo::CATEGORY;
    setWindowTitle(category ? shell::InterfaceText(9560, "Category already exists")
                            : shell::InterfaceText(9561, "Entry already exists"));
    setObjectName(QStringLiteral("mergeConflictDialog"));
    shell::CHelpWindow::InstallF1(this, objectName());
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QString::fromStdString(info.name), this);
    name->setObjectName(QStringLiteral("conflictName"));
    // Plain text keeps a name with angle brackets from being taken for rich text by the label.
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    const QString question = category ? shell::InterfaceText(9562, "The library already holds a category named:")
                                      : shell::InterfaceText(9563, "The category already holds an entry labelled:");
    layout->addWidget(new QLabel(question, this));
    layout->addWidget(name);

    // The library tree's own pictures: a category (1) or a disc (2) of the
    // media-type strip; the style's when the strip is missing.
    const QPixmap strip(QString::fromStdString(shell::theResourceFolder) + QStringLiteral("/uiassets/MEDIATYPES.PNG"));
    // The strip is cut into 16-pixel squares, so a disc (index 2) takes pixels 32 to 47 and needs
    // a strip at least 48 wide, a category 32. A missing file gives a null pixmap of width 0,
    // which fails the test and leads to the style's icon.
    const int index = category ? 1 : 2;
    const QPixmap icon = strip.width() >= 16 * (index + 1) && strip.height() >= 16
                             ? strip.copy(16 * index, 0, 16, 16)
                             : style()->standardIcon(category ? QStyle::SP_DirIcon : QStyle::SP_DriveCDIcon).pixmap(16, 16);
    auto* grid = new QGridLayout;
    // Each side fills two grid rows, the picture spanning both and the detail standing under the
    // summary. That is why the calls pass rows 0 and 2; row 0 also decides which object name the
    // picture gets.
    auto addSide = [&](int row, const QString& title, const std::string& summary, const std::string& detail) {
        auto* picture = new QLabel(this);
        picture->setObjectName(row == 0 ? QStringLiteral("incomingPicture") : QStringLiteral("existingPicture"));
        picture->setPixmap(icon);
        grid->addWidget(picture, row, 0, 2, 1, Qt::AlignTop);
        grid->addWidget(new QLabel(title, this), row, 1);
        auto* first = new QLabel(QString::fromStdString(summary), this);
        auto* second = new QLabel(QString::fromStdString(detail), this);
        first->setTextFormat(Qt::PlainText);
        second->setTextFormat(Qt::PlainText);
        grid->addWidget(first, row, 2);
        grid->addWidget(second, row + 1, 2);
    };
    addSide(0, shell::InterfaceText(9564, "Incoming:"), info.incomingSummary, info.incomingDetail);
    addSide(2, shell::InterfaceText(9565, "Existing:"), info.existingSummary, info.existingDetail);
    grid->setColumnStretch(2, 1);
    grid->setHorizontalSpacing(12);
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    const QString texts[6] = {shell::InterfaceText(9566, "&Merge"), shell::InterfaceText(9567, "Merge &all"),
                              shell::InterfaceText(9568, "&Skip"), shell::InterfaceText(9569, "Skip a&ll"),
                              shell::InterfaceText(9570, "&Rename..."),
                              shell::InterfaceText(9571, "S&top")};
    // The button at index i stands for code i + 1, so the texts must keep the order of the codes:
    // index 4, Rename, is code 5. Auto-default is off so that moving the focus to another button
    // does not take the default away from Merge.
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new QPushButton(texts[i], this);
        m_buttons[i]->setAutoDefault(false);
        row->addWidget(m_buttons[i]);
        const int code = i + 1;
        if (code == static_cast<int>(ConflictAnswer::Rename))
            connect(m_buttons[i], &QPushButton::clicked, this, &CDlgMergeConflict::OnRename);
        else
            connect(m_buttons[i], &QPushButton::clicked, this, [this, code] { done(code); });
    }
    m_buttons[0]->setDefault(true);
    layout->addLayout(row);
}

// Reverses the constructor's numbering: code 6 gives index 5, and a value outside 1 to 6 gives
// nullptr.
QPushButton* CDlgMergeConflict::button(ConflictAnswer answer) const
{
    int index = static_cast<int>(answer) - 1;
    return index >= 0 && index < 6 ? m_buttons[index] : nullptr;
}

// The base class would end with 0, which is none of the six codes.
void CDlgMergeConflict::reject() { done(static_cast<int>(ConflictAnswer::MergeAll)); }

void CDlgMergeConflict::OnRename()
{
    // An empty isNameTaken makes the lambda below report each name as free; calling the empty
    // function would throw.
    auto taken = m_info.isNameTaken;
    CDlgRename rename(QString::fromStdString(m_info.name), m_info.kind,
                      [taken](const QString& name) { return taken && taken(name.toStdString()); }, this);
    rename.setObjectName(QStringLiteral("renameDialog"));
    if (rename.exec() != QDialog::Accepted)
        return; // the question stays open
    m_info.name = rename.newName().toStdString();
    done(static_cast<int>(ConflictAnswer::Rename));
}

} // namespace orbica::transfer_ui
