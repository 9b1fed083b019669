// The program's main window: toolbar, status bar, menu, the library bar on
// the left, the bottom bar, the right-hand view, the autosave timer, and the
// library commands (new, open, save, recent libraries, language).
//
// The library itself is CLibraryController's; the window shows its state
// (title with "*", enabled commands) and asks the user where a decision is
// needed. Private messages (QEvent::User + n) arrive in event().
#pragma once

#include "shell/CommandIds.h"

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;

namespace orbica {
class CSettingsStore;
}

namespace orbica::search_ui {
class CSearchCommand;
}
namespace orbica::reportui {
class CReportCommand;
}

namespace orbica::transfer_ui {
class CTransferCommands;
}

namespace orbica::panes {
class CFolderView;
class CRightView;
class CTreeLogicalVols;
} // namespace orbica::panes

namespace orbica::shell {

class CDriveButton;
class CLibraryController;
class CRecentLibraryList;
class LanguageResources;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(CLibraryController& controller, CSettingsStore& settings, CRecentLibraryList& recent,
               LanguageResources& language, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds bars, views, menu and timer; false when the window cannot work.
    bool Create();
    // Places the window as saved (or at its default place) and shows it.
    void PlaceAndShow();

    // "Orbica+", "Orbica+ - [path]" or "Orbica+ - [path*]".
    void UpdateTitle(const std::string& path, bool modified);

    // Opens a library in place of the open one; false when it stays as it
    // was. The reason of a failure goes to *failure when given, else into a
    // message box.
    bool OpenLibraryFile(const std::string& path, std::string* failure = nullptr);
    // Saves the open library; a failure keeps the "*" and says so.
    bool SaveLibrary();
    // Closes for a request from outside (a signal): edits open in the
    // property page are committed quietly, as there is no one to ask.
    void CloseOnRequest();
    // Edits still open in the property page go into the library first
    // (quietly: no message, the page left as typed); false when the page
    // kept a value it refused.
    bool CommitPropertyPage(bool quietly = false);

    void SetAutosaveInterval(int milliseconds);
    int autosaveInterval() const { return m_autosaveTimer.interval(); }

    // Reloads every text (menu, toolbar, tabs) from the language resources.
    void RetranslateUi();
    // Re-reads the library tree from the open library.
    void RebuildLibraryTree();

    QAction* action(int commandId) const { return m_actions.value(commandId); }
    // The transfer commands, made on first use; null without them.
    transfer_ui::CTransferCommands* transferCommands();
    panes::CTreeLogicalVols* libraryTree() const { return m_libraryTree; }
    panes::CFolderView* folderTree() const { return m_folderTree; }
    panes::CRightView* rightView() const { return m_rightView; }
    QDockWidget* libraryBar() const { return m_libraryBar; }
    QDockWidget* bottomBar() const { return m_bottomBar; }

    // Updates the enabled state of every command (the framework's idle update).
    void UpdateCommandStates();
    // A disc went in or out of a drive (or its tray moved): the drive
    // button shows the tray again.
    void OnDriveMediaChanged();

    // No menu of the bars: the toolbar and the bottom bar have no names to
    // show in it, and the library bar may not be hidden.
    QMenu* createPopupMenu() override { return nullptr; }

signals:
    // A library was opened or created through the window (for the recent list).
    void libraryOpened(const QString& path);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The edit commands act on the library tree only while it has the focus.
    void CreateActions();
    void BuildMenu();
    void BuildToolBar();
    void BuildStatusBar();
    void BuildDockBars();
    void UpdateRecentMenu();
    void OnCommand(int commandId);
    bool SaveBeforeLeaving();
    // Saves the library under a name the user picks (after a failed save).
    bool SaveLibraryAs();
    // The globals, title, recent list and tree for the library now open.
    void ShowOpenLibrary();
    void OnLibraryNew();
    void OnLibraryOpen();
    void OnLanguage(int commandId);
    // After a language switch: the bar's and the right view's panes are
    // made again for the node selected.
    void RemakePanes();
    void OnAbout();
    void OnPreferences();       // command 155
    void OnItemPicture();       // command 722
    void OnRemoveItemPicture(); // command 728
    void OnToggleBottomBar();   // command 160
    void ChangeEntryPicture(bool remove);
    // Commands 766 and 801: the add-folder dialog for a new entry or for the
    // selected entry's folder, enrolled again.
    void OnEnrolFolder(bool again);
    // Commands 717, 718 and 668: library export, import and XML export.
    void OnTransfer(int commandId);
    void OnDrives();
    void UpdateDriveButton();
    // The entry selected is a disc and a drive can read it again.
    bool CanUpdateDiscEntry();
    void OnAutosaveTimer();
    void SaveBarState();
    void RestoreBarState();
    bool HandlePrivateMessage(class PrivateMessageEvent* message);
    QString Text(int stringId) const;

    CLibraryController& m_controller;
    CSettingsStore& m_settings;
    CRecentLibraryList& m_recent;
    LanguageResources& m_language;

    QMap<int, QAction*> m_actions;      // every command by id
    QToolBar* m_toolBar = nullptr;      // id 0xE800
    QLabel* m_statusPanes[3] = {};      // 724, 721, 751
    QDockWidget* m_libraryBar = nullptr; // left bar: library tree and folder tree
    QTabWidget* m_libraryTabs = nullptr;
    panes::CTreeLogicalVols* m_libraryTree = nullptr;
    panes::CFolderView* m_folderTree = nullptr;
    QDockWidget* m_bottomBar = nullptr;  // bottom bar, hidden at start
    panes::CRightView* m_rightView = nullptr;
    QMenu* m_recentMenu = nullptr;       // the recent libraries, under the File menu
    QTimer m_autosaveTimer;              // timer 1
    QMetaObject::Connection m_focusConnection; // the application's focus changes
    bool m_closing = false;              // the close has been decided
    bool m_closeRequested = false;       // the close came from outside (CloseOnRequest)
    search_ui::CSearchCommand* m_search = nullptr; // the Find command (a child object)
    transfer_ui::CTransferCommands* m_transfer = nullptr; // export and import (a child object, made on first use)
    reportui::CReportCommand* m_report = nullptr;  // the Report command (a child object)
    QIcon m_findStopIcon;                          // the find button while a search runs
    CDriveButton* m_driveButton = nullptr;         // the drive button and menu (a child)
};

} // namespace orbica::shell
