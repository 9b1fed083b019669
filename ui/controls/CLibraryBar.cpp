/*
 * Stacks two trees above a row of tabs and ties each tree to a tab, so that the tab control
 * switches between them. The library tree keeps tab 0 for good, while the folder tree's tab comes
 * and goes. The number of tabs is the only record of whether the folder tab exists.
 */
#include "ui/controls/CLibraryBar.h"

#include "ui/controls/CWindowListTabCtrl.h"

#include <QVBoxLayout>

namespace orbica::shell {

CLibraryBar::CLibraryBar(QWidget* libraryTree, QWidget* folderTree, QWidget* parent)
    : CSizingControlBar(CONTROL_ID, parent), m_libraryTree(libraryTree), m_folderTree(folderTree)
{
    setObjectName(QStringLiteral("LibraryBar"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new CWindowListTabCtrl(body);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_libraryTree->setParent(body);
    m_folderTree->setParent(body);
    layout->addWidget(m_libraryTree, 1);
    layout->addWidget(m_folderTree, 1);
    layout->addWidget(m_tabs);
    m_folderTree->setEnabled(false);
    m_folderTree->hide();
    m_tabs->addTab(QString());
    m_tabs->AddWindow(m_libraryTree, 0);
    m_tabs->SelectTab(0);
    m_libraryTree->show();  // tab 0 was current already: selecting it showed nothing
    setWidget(body);
}

void CLibraryBar::RefreshTabTexts(const std::function<QString(int)>& text)
{
    m_tabs->setTabText(0, text(LIBRARY_TAB_TEXT));
    if (m_tabs->count() > 1)
        m_tabs->setTabText(1, text(FOLDER_TAB_TEXT));
}

void CLibraryBar::AddFolderTab(const QString& text)
{
    if (hasFolderTab())
        return;
    m_tabs->addTab(text);
    m_tabs->AddWindow(m_folderTree, 1);
}

void CLibraryBar::RemoveFolderTab()
{
    if (!hasFolderTab())
        return;
    // The library tab is selected first, so the tab being removed is not the current one.
    m_tabs->SelectTab(0);
    m_tabs->RemoveWindow(m_folderTree);
    m_tabs->removeTab(1);
    // The folder tree remains a child of the bar and in its layout, so it must be hidden to leave
    // the room to the library tree.
    m_folderTree->hide();
}

bool CLibraryBar::hasFolderTab() const { return m_tabs->count() > 1; }

} // namespace orbica::shell
