#include "panes/files/CDlgfileProps.h"

#include "panes/PaneServices.h"
#include "panes/files/FilePropertyPage.h"
#include "ui/controls/CHtmlCtrl.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace orbica::panes {

CDlgfileProps::CDlgfileProps(QWidget* focusOnClose) : QDialog(nullptr), m_focusOnClose(focusOnClose)
{
    setObjectName(QStringLiteral("CDlgfileProps"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // The window belongs to the main window's session: it never keeps the
    // program running, and it goes when the main window closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    if (focusOnClose)
        focusOnClose->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new shell::CHtmlCtrl(this, CONTROL_ID);
    m_page->setObjectName(QStringLiteral("FilePropertyPage"));
    layout->addWidget(m_page);
    resize(440, 420);
    connect(m_page, &shell::CHtmlCtrl::pageLoaded, this, [this]() { FillPage(); });
    // The page has the focus and keeps the keys it gets: Escape closes the
    // window as in any dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

CDlgfileProps::~CDlgfileProps() = default;

void CDlgfileProps::ShowFileInfo(int kind, const void* record, const QString& path)
{
    m_record = record;
    m_path = path;
    m_filled = false;
    setWindowTitle(PaneText(FilePropertyPage::WINDOW_TITLE_STRING, "File properties"));
    if (kind != m_kind || !m_page->pageReady()) {
        m_kind = kind;
        m_page->LoadFromStream(QByteArray::fromStdString(FilePropertyPage::PageHtml(kind)));
        return; // filled when the page has loaded
    }
    FillPage();
}

void CDlgfileProps::FillPage()
{
    if (!m_page->pageReady())
        return;
    m_page->SetElementText(QString::fromLatin1(FilePropertyPage::FILE_NAME_ID), m_path);
    // The labels too, every time: the interface language may have changed
    // since the page was loaded.
    for (const FilePropertyField& field : FilePropertyPage::Fields(m_kind))
        m_page->SetElementText(QString::fromLatin1(field.labelId), PaneText(field.labelString, field.label));
    for (const auto& [id, text] : FilePropertyPage::Values(m_kind, m_record))
        m_page->SetElementText(QString::fromStdString(id), QString::fromStdString(text));
    m_filled = true;
}

bool CDlgfileProps::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_focusOnClose && event->type() == QEvent::Close)
        hide();
    return QDialog::eventFilter(watched, event);
}

void CDlgfileProps::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
    if (m_focusOnClose) {
        m_focusOnClose->raise();
        m_focusOnClose->activateWindow();
    }
}

} // namespace orbica::panes
