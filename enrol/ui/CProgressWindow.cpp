#include "enrol/ui/CProgressWindow.h"

#include "catalogue/TextHelpers.h"
#include "enrol/ui/EnrolMessages.h"
#include "ui/InterfaceText.h"
#include "ui/PrivateMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace orbica::enrol::ui {

namespace {

QPointer<QWidget>& ChosenMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget* FindMainWindow()
{
    if (ChosenMainWindow())
        return ChosenMainWindow();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget))
            return widget;
    }
    return nullptr;
}

bool IsAncestorOf(const QWidget* ancestor, const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

QString Grouped(int64_t value)
{
    std::string text;
    FormatWithThousands(value, text);
    return QString::fromStdString(text);
}

QLabel* NewLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

void CProgressWindow::SetMainWindow(QWidget* window) { ChosenMainWindow() = window; }

CProgressWindow::CProgressWindow(QWidget* owner, const QString& title, const QString& status)
    : QDialog(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("CProgressWindow"));
    setModal(false);
    setWindowTitle(title);

    m_status = NewLabel(this, IDC_STATUS);
    m_status->setWordWrap(true);
    m_status->setMinimumWidth(360);
    m_files = NewLabel(this, IDC_FILES);
    m_folders = NewLabel(this, IDC_FOLDERS);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(IDC_BAR));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_percent = NewLabel(this, IDC_PERCENT);
    m_cancel = new QPushButton(shell::InterfaceText(9521, "Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &CProgressWindow::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_status, 0, 0, 1, 3);
    layout->addWidget(new QLabel(shell::InterfaceText(9522, "Files:"), this), 1, 0);
    layout->addWidget(m_files, 1, 1);
    layout->addWidget(new QLabel(shell::InterfaceText(9523, "Folders:"), this), 2, 0);
    layout->addWidget(m_folders, 2, 1);
    layout->addWidget(m_bar, 3, 0, 1, 2);
    layout->addWidget(m_percent, 3, 2);
    layout->addWidget(m_cancel, 4, 2);

    m_status->setText(status);
    QWidget* mainWindow = FindMainWindow();
    if (mainWindow && mainWindow->isEnabled() && !IsAncestorOf(mainWindow, this)) {
        mainWindow->setEnabled(false);
        m_disabledWindow = mainWindow;
    }
    m_open = true;
    show();
}

CProgressWindow::~CProgressWindow() { CloseWindow(); }

void CProgressWindow::SetStatusText(const QString& text)
{
    if (m_open)
        m_status->setText(text);
}

void CProgressWindow::SetTotals(int64_t files, int64_t folders)
{
    if (!m_open)
        return;
    m_files->setText(Grouped(files));
    m_folders->setText(Grouped(folders));
}

void CProgressWindow::SetPercent(int percent)
{
    if (!m_open)
        return;
    percent = std::clamp(percent, 0, 100);
    m_bar->setValue(percent);
    m_percent->setText(QStringLiteral("%1 %").arg(percent));
}

void CProgressWindow::CloseWindow()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_disabledWindow)
        m_disabledWindow->setEnabled(true);
    m_disabledWindow = nullptr;
    hide();
}

void CProgressWindow::reject()
{
    if (!m_open)
        return;
    // The owner stops its worker inside this call; the window closes after.
    if (m_owner)
        shell::SendPrivateMessage(m_owner, WM_STOP_SCAN);
    CloseWindow();
}

void CProgressWindow::closeEvent(QCloseEvent* event)
{
    // The title bar's close is a Cancel.
    reject();
    event->accept();
}

} // namespace orbica::enrol::ui
