// The modal list in which the user chooses one of several CDDB matches of an
// audio disc: artist, album title and category per row, in the order of the
// matches.
#pragma once

#include "enrol/ui/CddbMatch.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace orbica::enrol::ui {

class CCddbMatchPicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_LIST = 673;     // the list's object name
    static constexpr int NO_CHOICE = -2;     // cancelled, or OK without a row

    // Shows matches; the titles lose their leading "/" characters in place.
    explicit CCddbMatchPicker(std::vector<CddbMatch>* matches, QWidget* parent = nullptr);

    // Runs modally: the index of the chosen row, or NO_CHOICE.
    int DoModal();

    // The answer of an add dialog asked to pick: the only match (0) without
    // showing anything when there is one, NO_CHOICE when there is none, else
    // the picker's result.
    static int PickMatch(std::vector<CddbMatch>* matches, QWidget* parent = nullptr);

    QTableWidget* list() const { return m_list; }

    // The title as listed: without its leading "/" characters.
    static std::string ListedTitle(const std::string& title);

    // OK: the first selected row, or NO_CHOICE without one.
    void accept() override;

private:
    void FillList();

    std::vector<CddbMatch>* m_matches;
    QTableWidget* m_list = nullptr;
    int m_choice = NO_CHOICE;
};

} // namespace orbica::enrol::ui
