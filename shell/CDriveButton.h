// The toolbar's CD/DVD drive button and the drive menu. With one drive the
// button shows its tray (picture and text) and opens or closes it; with
// several it opens a menu of the drives, each with its tray state, whose
// items open or close that drive's tray; the main menu then carries the
// same menu in place of the button's item.
//
// The drive manager is used by one thread at a time: while a modal window
// runs (the add-CD/DVD dialog, whose workers read the drives) the button
// leaves the drives alone, and the tray shown is brought up to date after.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orbica::drives {
class CCDDriveManager;
}

namespace orbica::shell {

class CDriveButton : public QObject {
    Q_OBJECT
public:
    // How often the tray of a single drive is read again where no media
    // change is reported.
    static constexpr int TRAY_POLL_MS = 180 * 1000;
    // The drive commands: the tray of drive (id - FIRST_DRIVE_COMMAND).
    static constexpr int FIRST_DRIVE_COMMAND = 162;
    static constexpr int MAX_MENU_DRIVES = 10;

    CDriveButton(QAction* button, QWidget* window);

    // The drives shown (null: none); the manager outlives the button.
    void SetDriveManager(drives::CCDDriveManager* manager);
    void SetTrayIcons(const QIcon& trayOpen, const QIcon& trayClosed);
    // The button's texts: its name (several drives) and the two tray states.
    void SetTexts(const QString& name, const QString& trayOpen, const QString& trayClosed);

    // The tray states are read again and shown (skipped while a modal
    // window runs).
    void Refresh();
    // Shows the states last read.
    void Update();
    // The button was pressed; anchor is the button's widget (the menu
    // opens below it).
    void Trigger(QWidget* anchor);
    // Opens or closes the tray of a drive.
    void ToggleDrive(int index);
    // With several drives, the main menu's item of the button becomes the
    // drive menu (its text kept); call after the menu bar was rebuilt.
    void AttachToMenuBar(QMenuBar* menuBar);

    QMenu* menu() const { return m_menu; }

private:
    void FillMenu();
    bool DrivesBusy() const;

    QAction* m_button;
    QWidget* m_window;
    QMenu* m_menu;
    QTimer m_poll;
    drives::CCDDriveManager* m_drives = nullptr;
    QIcon m_trayOpenIcon, m_trayClosedIcon;
    QString m_name, m_trayOpenText, m_trayClosedText;
};

} // namespace orbica::shell
