/*
 * Keeps a toolbar action and a drive menu in step with the drive manager. Refresh() has the
 * manager read the trays again and then calls Update(), which only shows the states already held.
 * A press with one drive and a click on a menu item both end in ToggleDrive(). Reading or moving a
 * tray is skipped while DrivesBusy() holds. AttachToMenuBar() depends on the drive count, so the
 * manager has to be set before it.
 */
#include "shell/CDriveButton.h"

#include "drives/CCDDriveManager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orbica::shell {

CDriveButton::CDriveButton(QAction* button, QWidget* window)
    : QObject(window), m_button(button), m_window(window), m_menu(new QMenu(window))
{
    m_menu->setObjectName(QStringLiteral("DriveMenu"));
    // Filling at each opening keeps the entries current, whether the menu opens from the button or
    // from the main menu.
    connect(m_menu, &QMenu::aboutToShow, this, &CDriveButton::FillMenu);
    m_poll.setInterval(TRAY_POLL_MS);
    connect(&m_poll, &QTimer::timeout, this, &CDriveButton::Refresh);
}

void CDriveButton::SetDriveManager(drives::CCDDriveManager* manager)
{
    m_drives = manager;
    // One drive shows its tray on the button: read it now and then.
    if (m_drives && m_drives->GetDriveCount() == 1) {
        // Starting a running timer would begin its interval again, so repeated calls could keep
        // putting off the next reading.
        if (!m_poll.isActive())
            m_poll.start();
    } else {
        m_poll.stop();
    }
    Update();
}

void CDriveButton::SetTrayIcons(const QIcon& trayOpen, const QIcon& trayClosed)
{
    m_trayOpenIcon = trayOpen;
    m_trayClosedIcon = trayClosed;
    Update();
}

void CDriveButton::SetTexts(const QString& name, const QString& trayOpen, const QString& trayClosed)
{
    m_name = name;
    m_trayOpenText = trayOpen;
    m_trayClosedText = trayClosed;
    Update();
}

bool CDriveButton::DrivesBusy() const
{
    // A modal window (the add-CD/DVD dialog) has workers reading the drives.
    return QApplication::activeModalWidget() != nullptr;
}

void CDriveButton::Refresh()
{
    if (!m_drives || m_drives->GetDriveCount() == 0 || DrivesBusy())
        return;
    m_drives->RefreshTrayStates();
    Update();
}

void CDriveButton::Update()
{
    const int count = m_drives ? m_drives->GetDriveCount() : 0;
    if (count != 1) {
        // With no drive or several there is no single tray to show, so the button carries its name
        // and the open-tray picture. Empty texts and null icons leave the action as it is.
        if (!m_name.isEmpty())
            m_button->setIconText(m_name);
        if (!m_trayOpenIcon.isNull())
            m_button->setIcon(m_trayOpenIcon);
        return;
    }
    const bool open = m_drives->IsTrayOpen(0) != 0;
    if (!(open ? m_trayOpenText : m_trayClosedText).isEmpty())
        m_button->setIconText(open ? m_trayOpenText : m_trayClosedText);
    const QIcon& icon = open ? m_trayOpenIcon : m_trayClosedIcon;
    if (!icon.isNull())
        m_button->setIcon(icon);
}

void CDriveButton::FillMenu()
{
    m_menu->clear();
    if (!m_drives)
        return;
    // While the drives are busy the menu still lists them, with the states last read and the items
    // disabled.
    if (!DrivesBusy())
        m_drives->RefreshTrayStates();
    const int count = std::min(m_drives->GetDriveCount(), MAX_MENU_DRIVES);
    for (int i = 0; i < count; ++i) {
        const drives::CDDriveInfo& drive = *m_drives->GetDrive(i);
        const QString text = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromStdString(drive.device), QChar(0x2192),
                                      drive.trayOpen ? m_trayOpenText : m_trayClosedText);
        QAction* item = m_menu->addAction(text);
        // The third drive, i = 2, gets 164; the cap of ten entries keeps the numbers within 162 to
        // 171.
        item->setData(FIRST_DRIVE_COMMAND + i);
        item->setEnabled(!DrivesBusy());
        connect(item, &QAction::triggered, this, [this, i]() { ToggleDrive(i); });
    }
}

void CDriveButton::Trigger(QWidget* anchor)
{
    if (!m_drives || m_drives->GetDriveCount() == 0 || DrivesBusy())
        return;
    if (m_drives->GetDriveCount() == 1) {
        // The tray may have been moved by hand since the last poll, so its state is read again
        // before it is toggled.
        m_drives->RefreshTrayStates();
        ToggleDrive(0);
        return;
    }
    m_menu->exec(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

void CDriveButton::ToggleDrive(int index)
{
    if (!m_drives || index < 0 || index >= m_drives->GetDriveCount() || DrivesBusy())
        return;
    m_drives->ToggleTray(index);
    Update();
}

void CDriveButton::AttachToMenuBar(QMenuBar* menuBar)
{
    if (!m_drives || m_drives->GetDriveCount() < 2)
        return;
    for (QAction* top : menuBar->actions()) {
        QMenu* popup = top->menu();
        if (!popup || !popup->actions().contains(m_button))
            continue;
        m_menu->setTitle(m_button->text());
        // Inserting before removing keeps the item's place, as the button's action marks the spot.
        // The action itself lives on for the toolbar, and a second call finds no menu holding it
        // and changes nothing.
        popup->insertMenu(m_button, m_menu);
        popup->removeAction(m_button);
        return;
    }
}

} // namespace orbica::shell
