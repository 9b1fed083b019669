#include "reports/ui/CFindDialog.h"

#include "ui/dialogs/CHelpWindow.h"

#include "catalogue/settings/CSettingsStore.h"
#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace orbica::search_ui {

namespace {

constexpr int SIZE_STEP_KB = 10;

QString ControlName(int id) { return QStringLiteral("ctl%1").arg(id); }

template <typename Widget>
Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(ControlName(id));
    return widget;
}

QDate DateOf(int64_t seconds) { return QDateTime::fromSecsSinceEpoch(seconds).date(); }

int64_t NoonOf(const QDate& date) { return QDateTime(date, QTime(12, 0)).toSecsSinceEpoch(); }

int ClampKb(uint64_t kilobytes) { return static_cast<int>(std::min<uint64_t>(kilobytes, INT_MAX)); }

} // namespace

CFindDialog::CFindDialog(SearchCriteria* criteria, CSettingsStore* settings, const QString& scopeText,
                         const std::vector<uint16_t>& selectedPath, QWidget* parent)
    : QDialog(parent), m_criteria(criteria), m_settings(settings), m_selectedPath(selectedPath)
{
    setObjectName(QStringLiteral("CFindDialog"));
    shell::CHelpWindow::InstallF1(this, objectName());
    setWindowTitle(shell::InterfaceText(9530, "Find"));
    auto* layout = new QVBoxLayout(this);

    m_text = Named(new QComboBox(this), ID_TEXT);
    m_text->setEditable(true);
    m_text->setInsertPolicy(QComboBox::NoInsert);
    // Completion from the history keeps the letters as typed: "zebra" must
    // not become an earlier "Zebra" when the search matches case.
    if (m_text->completer())
        m_text->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_text->setMaxCount(static_cast<int>(FIND_HISTORY_SIZE));
    auto* textLabel = new QLabel(shell::InterfaceText(9531, "Fi&nd what:"), this);
    textLabel->setBuddy(m_text);
    layout->addWidget(textLabel);
    layout->addWidget(m_text);

    auto* scope = new QGroupBox(shell::InterfaceText(9532, "Look in"), this);
    auto* scopeLayout = new QVBoxLayout(scope);
    m_wholeLibrary = Named(new QRadioButton(shell::InterfaceText(9533, "&The whole library"), scope), ID_WHOLE_LIBRARY);
    m_selectedCategory =
        Named(new QRadioButton(shell::InterfaceText(9534, "The &selected category"), scope), ID_SELECTED_CATEGORY);
    m_scopeText = Named(new QLabel(scopeText, scope), ID_SCOPE_TEXT);
    m_scopeText->setTextFormat(Qt::PlainText); // names are shown as they are, "&" included
    scopeLayout->addWidget(m_wholeLibrary);
    scopeLayout->addWidget(m_selectedCategory);
    scopeLayout->addWidget(m_scopeText);
    // Two columns: the dialog stays low enough for a scaled screen.
    auto* groups = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(scope);
    groups->addLayout(left, 1);

    auto* searchIn = new QGroupBox(shell::InterfaceText(9535, "Search in"), this);
    auto* searchInLayout = new QVBoxLayout(searchIn);
    const QString searchInTexts[5] = {
        shell::InterfaceText(9536, "Names &given in the library"), shell::InterfaceText(9537, "Audio-CD trac&k details"),
        shell::InterfaceText(9538, "&Picture details"), shell::InterfaceText(9539, "A&udio tags"),
        shell::InterfaceText(9540, "&Document properties")};
    for (int i = 0; i < 5; ++i) {
        m_searchIn[i] = Named(new QCheckBox(searchInTexts[i], searchIn), ID_FIRST_SEARCH_IN + i);
        searchInLayout->addWidget(m_searchIn[i]);
    }
    groups->addWidget(searchIn, 1);
    layout->addLayout(groups);

    m_case = Named(new QCheckBox(shell::InterfaceText(9541, "Match &case"), this), ID_CASE);
    m_exact = Named(new QCheckBox(shell::InterfaceText(9542, "W&hole text only"), this), ID_EXACT);
    m_archives = Named(new QCheckBox(shell::InterfaceText(9543, "Search inside a&rchives"), this), ID_ARCHIVES);
    left->addWidget(m_case);
    left->addWidget(m_exact);
    left->addWidget(m_archives);
    left->addStretch(1);

    auto* filters = new QFormLayout;
    m_dateFilter = Named(new QCheckBox(shell::InterfaceText(9544, "&Modified between"), this), ID_DATE_FILTER);
    m_dateFrom = Named(new QDateEdit(this), ID_DATE_FROM);
    m_dateTo = Named(new QDateEdit(this), ID_DATE_TO);
    m_dateFrom->setCalendarPopup(true);
    m_dateTo->setCalendarPopup(true);
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_dateFrom);
    dates->addWidget(new QLabel(shell::InterfaceText(9545, "and"), this));
    dates->addWidget(m_dateTo);
    filters->addRow(m_dateFilter, dates);
    m_sizeFilter = Named(new QCheckBox(shell::InterfaceText(9546, "S&ize"), this), ID_SIZE_FILTER);
    m_minimumOn = Named(new QCheckBox(shell::InterfaceText(9547, "at &least (KB)"), this), ID_MINIMUM_ON);
    m_maximumOn = Named(new QCheckBox(shell::InterfaceText(9548, "at m&ost (KB)"), this), ID_MAXIMUM_ON);
    m_minimum = Named(new QSpinBox(this), ID_MINIMUM);
    m_maximum = Named(new QSpinBox(this), ID_MAXIMUM);
    for (QSpinBox* spin : {m_minimum, m_maximum}) {
        spin->setRange(0, INT_MAX);
        spin->setSingleStep(SIZE_STEP_KB);
    }
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(m_minimumOn);
    sizes->addWidget(m_minimum);
    sizes->addWidget(m_maximumOn);
    sizes->addWidget(m_maximum);
    filters->addRow(m_sizeFilter, sizes);
    layout->addLayout(filters);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(shell::InterfaceText(9549, "&Find"), QDialogButtonBox::AcceptRole);
    find->setObjectName(ControlName(ID_FIND));
    find->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, &CFindDialog::OnFind);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The dates and limits of the previous search; the boxes from the settings.
    m_dateFrom->setDate(DateOf(criteria->dateFrom));
    m_dateTo->setDate(DateOf(criteria->dateTo));
    m_minimum->setValue(ClampKb(criteria->minimumKb));
    m_maximum->setValue(ClampKb(criteria->maximumKb));
    LoadOptionBits();
    m_selectedCategory->setEnabled(!m_selectedPath.empty());
    if (m_settings)
        for (const std::string& text : LoadFindHistory(*m_settings))
            m_text->addItem(QString::fromStdString(text));
    m_text->setCurrentIndex(m_text->count() ? 0 : -1);
    m_text->lineEdit()->selectAll(); // typing replaces the last search
    m_text->setFocus();
    UpdateControlStates();

    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             m_wholeLibrary, m_selectedCategory, m_dateFilter, m_sizeFilter, m_minimumOn, m_maximumOn})
        connect(button, &QAbstractButton::toggled, this, &CFindDialog::OnOptionChanged);
}

void CFindDialog::LoadOptionBits()
{
    m_options = m_settings ? LoadFindOptions(*m_settings) : FindOptions();
}

FindOptions CFindDialog::CurrentOptions() const
{
    FindOptions options;
    options.dateFilter = m_dateFilter->isChecked();
    options.sizeFilter = m_sizeFilter->isChecked();
    options.minimumOn = m_minimumOn->isChecked();
    options.maximumOn = m_maximumOn->isChecked();
    options.caseSensitive = m_case->isChecked();
    options.exact = m_exact->isChecked();
    options.searchArchives = m_archives->isChecked();
    for (int i = 0; i < 5; ++i)
        options.searchIn[i] = m_searchIn[i]->isChecked();
    options.scope = m_selectedCategory->isChecked() ? 1 : 0;
    return options;
}

void CFindDialog::UpdateControlStates()
{
    m_options.Normalise();
    const QSignalBlocker blockers[] = {QSignalBlocker(m_wholeLibrary), QSignalBlocker(m_selectedCategory),
                                       QSignalBlocker(m_dateFilter), QSignalBlocker(m_sizeFilter),
                                       QSignalBlocker(m_minimumOn), QSignalBlocker(m_maximumOn)};
    m_dateFilter->setChecked(m_options.dateFilter);
    m_sizeFilter->setChecked(m_options.sizeFilter);
    m_minimumOn->setChecked(m_options.minimumOn);
    m_maximumOn->setChecked(m_options.maximumOn);
    m_case->setChecked(m_options.caseSensitive);
    m_exact->setChecked(m_options.exact);
    m_archives->setChecked(m_options.searchArchives);
    for (int i = 0; i < 5; ++i)
        m_searchIn[i]->setChecked(m_options.searchIn[i]);
    // A stored scope of 1 stays marked even when no category is selected:
    // the empty path then searches the whole library.
    (m_options.scope == 1 ? m_selectedCategory : m_wholeLibrary)->setChecked(true);
    m_dateFrom->setEnabled(m_options.dateFilter);
    m_dateTo->setEnabled(m_options.dateFilter);
    m_minimumOn->setEnabled(m_options.sizeFilter);
    m_maximumOn->setEnabled(m_options.sizeFilter);
    m_minimum->setEnabled(m_options.minimumOn);
    m_maximum->setEnabled(m_options.maximumOn);
}

void CFindDialog::OnOptionChanged()
{
    m_options = CurrentOptions();
    UpdateControlStates();
}

void CFindDialog::OnFind()
{
    m_options = CurrentOptions();
    const QString typed = m_text->currentText();
    if (typed.trimmed().isEmpty()) {
        // Stays open: a date or size limit alone finds nothing without a text.
        shell::ShowWarning(this, shell::InterfaceText(9550, "Type the text to find.\nTo list everything within the date "
                                                            "and size limits, type *."));
        m_text->setFocus();
        return;
    }
    if (m_settings) {
        std::vector<std::string> history = LoadFindHistory(*m_settings);
        SaveFindHistory(*m_settings, AddToFindHistory(history, typed.trimmed().toStdString()));
    }
    ApplyFindOptions(m_options, typed.toStdString(), NoonOf(m_dateFrom->date()), NoonOf(m_dateTo->date()),
                     static_cast<uint64_t>(m_minimum->value()), static_cast<uint64_t>(m_maximum->value()),
                     m_selectedPath, m_criteria);
    if (m_settings)
        SaveFindOptions(*m_settings, m_options);
    accept();
}

} // namespace orbica::search_ui
