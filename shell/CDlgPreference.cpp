/*
 * Fills a dialog with the stored preferences and hands the edits back to the settings store on OK.
 * The constructor takes a snapshot of the stored values and sets the controls from it; Browse and
 * Clear then change only the controls. accept() passes the snapshot and the controls' present
 * values to WritePreferenceChanges, so the two can be compared. Since nothing goes to the store
 * before that, Cancel needs no undoing.
 */
#include "shell/CDlgPreference.h"

#include "catalogue/settings/CSettingsStore.h"
#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/CHelpWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orbica::shell {

namespace {

QPushButton* AddButton(QGridLayout* grid, int row, int column, const QString& text, const char* id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(id));
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in an
    // edit field could press Browse or Clear instead of OK.
    button->setAutoDefault(false);
    grid->addWidget(button, row, column);
    return button;
}

} // namespace

CDlgPreference::CDlgPreference(CSettingsStore& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("CDlgPreference"));
    setWindowTitle(InterfaceText(9160, "Preferences"));
    // Read before the controls are built, because they are filled from it, and kept unchanged
    // until accept() compares against it.
    m_atOpen = ReadPreferences(m_settings);

    m_libraryEdit = new QLineEdit(QString::fromStdString(m_atOpen.defaultLibrary), this);
    m_libraryEdit->setObjectName(QStringLiteral("625"));
    m_stylesheetEdit = new QLineEdit(QString::fromStdString(m_atOpen.stylesheet), this);
    m_stylesheetEdit->setObjectName(QStringLiteral("626"));
    m_depthList = new QComboBox(this);
    m_depthList->setObjectName(QStringLiteral("621"));
    // This entry takes index 0, so the index of each later entry equals its depth: index 3 shows
    // "3", and the last index is MAX_DEFAULT_DEPTH.
    m_depthList->addItem(InterfaceText(691, "All levels"));
    for (int depth = 1; depth <= MAX_DEFAULT_DEPTH; ++depth)
        m_depthList->addItem(QString::number(depth));
    // A stored index outside the list selects nothing (and stays so unless the user picks one).
    m_depthList->setCurrentIndex(m_atOpen.depthIndex >= 0 && m_atOpen.depthIndex <= MAX_DEFAULT_DEPTH ? m_atOpen.depthIndex
                                                                                                      : -1);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(InterfaceText(9161, "Library opened at start:"), this), 0, 0, 1, 3);
    grid->addWidget(m_libraryEdit, 1, 0);
    QPushButton* browseLibrary = AddButton(grid, 1, 1, InterfaceText(9164, "Browse..."), "656", this);
    QPushButton* clearLibrary = AddButton(grid, 1, 2, InterfaceText(9165, "Clear"), "726", this);
    grid->addWidget(new QLabel(InterfaceText(9162, "Stylesheet of the reports:"), this), 2, 0, 1, 3);
    grid->addWidget(m_stylesheetEdit, 3, 0);
    QPushButton* browseStylesheet = AddButton(grid, 3, 1, InterfaceText(9164, "Browse..."), "657", this);
    QPushButton* clearStylesheet = AddButton(grid, 3, 2, InterfaceText(9165, "Clear"), "727", this);
    grid->addWidget(new QLabel(InterfaceText(9163, "Default scan depth:"), this), 4, 0);
    grid->addWidget(m_depthList, 4, 1, 1, 2);
    // Only the column of the edit fields takes extra width; the buttons keep their size when the
    // dialog is widened.
    grid->setColumnStretch(0, 1);

    connect(browseLibrary, &QPushButton::clicked, this, &CDlgPreference::BrowseLibrary);
    connect(clearLibrary, &QPushButton::clicked, m_libraryEdit, &QLineEdit::clear);
    connect(browseStylesheet, &QPushButton::clicked, this, &CDlgPreference::BrowseStylesheet);
    connect(clearStylesheet, &QPushButton::clicked, m_stylesheetEdit, &QLineEdit::clear);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgPreference::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDlgPreference::reject);
    // The help topic is the object name, so the name must be set before InstallF1 is called below;
    // the Help button reads it when pressed.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this]() { CHelpWindow::ShowTopic(this, objectName()); });
    // Created with the dialog as parent, this becomes its main layout; addLayout then hands it
    // ownership of the grid, which was made without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(buttons);
    // The height comes from the size hint, so this has to follow the filling of the layout.
    resize(520, sizeHint().height());
    CHelpWindow::InstallF1(this, objectName());
}

// Reads the controls afresh on each call, so unsaved edits are included. The depth index is -1
// while the list has no selection.
PreferenceValues CDlgPreference::values() const
{
    PreferenceValues now;
    now.defaultLibrary = m_libraryEdit->text().toStdString();
    now.stylesheet = m_stylesheetEdit->text().toStdString();
    now.depthIndex = m_depthList->currentIndex();
    return now;
}

void CDlgPreference::accept()
{
    WritePreferenceChanges(m_settings, m_atOpen, values());
    // A file that could not be written is said now; the values stay in the
    // store, modified, and the next save (at the latest at exit) tries again.
    if (m_settings.IsModified())
        ShowError(this, InterfaceText(9621, "The settings could not be saved to %1.\n%2")
                            .arg(QString::fromStdString(m_settings.GetFilePath()),
                                 QString::fromStdString(m_settings.GetLastError().describe())));
    // Reached after a failed write too: the user is told, and the dialog still closes as accepted.
    QDialog::accept();
}

void CDlgPreference::BrowseLibrary()
{
    const QString filter = QStringLiteral("%1 (*.cds);;%2 (*)")
                               .arg(InterfaceText(686, "Orbica libraries"), InterfaceText(687, "All files"));
    // The present text is where the file dialog starts. Cancelling returns an empty path, which
    // leaves the field as it was.
    const QString path = QFileDialog::getOpenFileName(this, InterfaceText(694, "Choose the library opened at start"),
                                                      m_libraryEdit->text(), filter);
    if (!path.isEmpty())
        m_libraryEdit->setText(QFileInfo(path).absoluteFilePath());
}

void CDlgPreference::BrowseStylesheet()
{
    const QString files = InterfaceText(712, "%s files");
    // The interface text marks its gap with %s, which arg() does not fill, hence replace(). That
    // changes a string in place, so each use works on its own copy. With the built-in text the
    // first entry becomes "XSL files (*.xsl)".
    const QString filter = QStringLiteral("%1 (*.xsl);;%2 (*.xml);;%3 (*)")
                               .arg(QString(files).replace(QStringLiteral("%s"), QStringLiteral("XSL")),
                                    QString(files).replace(QStringLiteral("%s"), QStringLiteral("XML")),
                                    InterfaceText(687, "All files"));
    const QString path = QFileDialog::getOpenFileName(this, InterfaceText(693, "Choose the stylesheet of the reports"),
                                                      m_stylesheetEdit->text(), filter);
    if (!path.isEmpty())
        m_stylesheetEdit->setText(QFileInfo(path).absoluteFilePath());
}

} // namespace orbica::shell
