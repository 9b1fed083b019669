// The library bar on the left of the main window (control id 124, no
// caption close button): the library tree on tab 0 and, while a disc or
// folder is selected, that entry's folder tree on tab 1, with the tabs
// below the trees.
#pragma once

#include "ui/controls/CSizingControlBar.h"

#include <functional>

namespace orbica::shell {

class CWindowListTabCtrl;

class CLibraryBar : public CSizingControlBar {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 124;
    static constexpr int LIBRARY_TAB_TEXT = 527;
    static constexpr int FOLDER_TAB_TEXT = 595;

    // The trees are made by the main window; the bar lays them out and
    // shows one per tab. The folder tree starts disabled.
    CLibraryBar(QWidget* libraryTree, QWidget* folderTree, QWidget* parent = nullptr);

    // Tab 0's text, and tab 1's when it exists, from the string table.
    void RefreshTabTexts(const std::function<QString(int)>& text);
    // Tab 1 with the folder tree, while an entry is selected.
    void AddFolderTab(const QString& text);
    void RemoveFolderTab();
    bool hasFolderTab() const;

    CWindowListTabCtrl* tabControl() const { return m_tabs; }
    QWidget* libraryTree() const { return m_libraryTree; }
    QWidget* folderTree() const { return m_folderTree; }

private:
    QWidget* m_libraryTree;
    QWidget* m_folderTree;
    CWindowListTabCtrl* m_tabs;
};

} // namespace orbica::shell
