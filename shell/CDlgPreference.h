// The preferences dialog: the library opened at start, the report
// stylesheet and the default scan depth. OK writes what changed (only that)
// and saves the settings; Cancel writes nothing.
#pragma once

#include "shell/PreferenceValues.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace orbica {
class CSettingsStore;
}

namespace orbica::shell {

class CDlgPreference : public QDialog {
    Q_OBJECT
public:
    CDlgPreference(CSettingsStore& settings, QWidget* parent = nullptr);

    void accept() override;

    QLineEdit* libraryEdit() const { return m_libraryEdit; }       // control 625
    QLineEdit* stylesheetEdit() const { return m_stylesheetEdit; } // control 626
    QComboBox* depthList() const { return m_depthList; }           // control 621
    // The values the controls hold now.
    PreferenceValues values() const;

private:
    void BrowseLibrary();    // command 656
    void BrowseStylesheet(); // command 657

    CSettingsStore& m_settings;
    PreferenceValues m_atOpen;
    QLineEdit* m_libraryEdit = nullptr;
    QLineEdit* m_stylesheetEdit = nullptr;
    QComboBox* m_depthList = nullptr;
};

} // namespace orbica::shell
