// The find dialog: the text with its history, the scope, what to search in,
// archives, case and exactness, and the date and size filters. It edits the
// criteria block in place when confirmed; the check boxes and the scope are
// kept in the settings ("serialized_param"/"param_search") and the recent
// texts under "SearchCombo".
#pragma once

#include "reports/search/FindOptions.h"
#include "reports/search/SearchCriteria.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace orbica {
class CSettingsStore;
}

namespace orbica::search_ui {

class CFindDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids, used as the controls' object names ("ctl642").
    enum ControlId {
        ID_TEXT = 642, ID_FIND = 741, ID_WHOLE_LIBRARY = 769, ID_SELECTED_CATEGORY = 770,
        ID_DATE_FILTER = 771, ID_SIZE_FILTER = 772, ID_DATE_FROM = 773, ID_DATE_TO = 774,
        ID_MINIMUM_ON = 776, ID_MAXIMUM_ON = 777, ID_MINIMUM = 778, ID_MAXIMUM = 780,
        ID_CASE = 645, ID_EXACT = 647, ID_ARCHIVES = 634, ID_FIRST_SEARCH_IN = 783, ID_SCOPE_TEXT = 789,
    };

    // scopeText: the path of the node selected in the library tree;
    // selectedPath: its category numbers (empty: the library root).
    CFindDialog(SearchCriteria* criteria, CSettingsStore* settings, const QString& scopeText,
                const std::vector<uint16_t>& selectedPath, QWidget* parent = nullptr);

    // The options as the controls show them.
    FindOptions CurrentOptions() const;

public slots:
    // Takes the controls into the criteria, stores options and history, closes with Accepted.
    void OnFind();

private:
    void LoadOptionBits();
    void UpdateControlStates();
    void OnOptionChanged();

    SearchCriteria* m_criteria;          // edited when confirmed; not owned
    CSettingsStore* m_settings;          // options and history; may be null
    std::vector<uint16_t> m_selectedPath;
    FindOptions m_options;
    QComboBox* m_text = nullptr;
    QRadioButton* m_wholeLibrary = nullptr;
    QRadioButton* m_selectedCategory = nullptr;
    QCheckBox* m_dateFilter = nullptr;
    QCheckBox* m_sizeFilter = nullptr;
    QCheckBox* m_minimumOn = nullptr;
    QCheckBox* m_maximumOn = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_exact = nullptr;
    QCheckBox* m_archives = nullptr;
    QCheckBox* m_searchIn[5] = {};
    QDateEdit* m_dateFrom = nullptr;
    QDateEdit* m_dateTo = nullptr;
    QSpinBox* m_minimum = nullptr;
    QSpinBox* m_maximum = nullptr;
    QLabel* m_scopeText = nullptr;
};

} // namespace orbica::search_ui
