/*
 * Shows HTML help pages in one shared window, chosen by the object name of the window that asks.
 * The help key and the Help buttons lead to ShowTopic, which reuses or creates the window, gives
 * it an owner and calls ShowPage. ShowPage maps the topic to a page, looks for its file in the
 * interface language and then in English, and loads it. Loading a page or following a link to
 * another raises sourceChanged, which updates the title and the current page.
 */
#include "ui/dialogs/CHelpWindow.h"

#include "ui/InterfaceText.h"
#include "ui/LanguageResources.h"
#include "ui/ProgramGlobals.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orbica::shell {

namespace {

struct TopicPage {
    const char* topic;
    const char* page;
};

// Window object names and their pages.
constexpr TopicPage TOPIC_PAGES[] = {
    {"CMainFrame", "index.html"},
    {"CCategoryDialog", "category.html"},
    {"CDlgRename", "rename.html"},
    {"CDlgPreference", "preferences.html"},
    {"CPictureFileDialog", "picture.html"},
    {"CFindDialog", "find.html"},
    {"CDlgReport", "report.html"},
    {"CEnrollFolderDialog", "addfolder.html"},
    {"addCdDialog", "addcd.html"},
    {"exportXmlDialog", "transfer.html"},
    {"mergeConflictDialog", "transfer.html"},
    {"transferProgress", "transfer.html"},
};

QPointer<CHelpWindow>& TheHelpWindow()
{
    // Turns null by itself when the window is deleted, on closing or with its owner, so ShowTopic
    // then makes a new one.
    static QPointer<CHelpWindow> window;
    return window;
}

} // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CHelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 520);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        m_currentPage = url.toLocalFile();
        const QString help = InterfaceText(9170, "Orbica Help");
        const QString page = m_browser->documentTitle();
        // The contents page bears the help's own name: said once.
        setWindowTitle(page.isEmpty() || page == help ? help : help + QStringLiteral(" - ") + page);
    });
}

QString CHelpWindow::PageOfTopic(const QString& topic)
{
    for (const TopicPage& entry : TOPIC_PAGES)
        if (topic == QLatin1String(entry.topic))
            return QString::fromLatin1(entry.page);
    // A topic without an entry opens the contents page rather than failing.
    return QStringLiteral("index.html");
}

QStringList CHelpWindow::Topics()
{
    QStringList topics;
    for (const TopicPage& entry : TOPIC_PAGES)
        topics << QString::fromLatin1(entry.topic);
    return topics;
}

QString CHelpWindow::PagePath(const QString& resourceFolder, const QString& languageCode, const QString& page)
{
    for (const QString& code : {languageCode, QStringLiteral("en")}) {
        // The code becomes a folder name in the path, so one that fails the check is skipped.
        if (!LanguageResources::IsValidLanguageCode(code.toStdString()))
            continue;
        // For "de" and rename.html this tries /help/de/rename.html under the resource folder
        // first, then /help/en/rename.html.
        const QString path = resourceFolder + QStringLiteral("/help/") + code + QLatin1Char('/') + page;
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool CHelpWindow::ShowPage(const QString& topic)
{
    const QString code = QString::fromStdString(LanguageCommandToCode(theLanguageCommand));
    const QString path = PagePath(QString::fromStdString(theResourceFolder), code, PageOfTopic(topic));
    if (path.isEmpty()) {
        m_browser->setPlainText(InterfaceText(9171, "The help page %1 is missing.").arg(PageOfTopic(topic)));
        m_currentPage.clear();
        return false;
    }
    // Links between pages resolve in the same folder, so they stay in one language.
    m_browser->setSearchPaths({QFileInfo(path).absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(path));
    m_currentPage = path;
    return true;
}

CHelpWindow* CHelpWindow::ShowTopic(QWidget* asker, const QString& topic)
{
    // Owned by the asker's top-level window so that it closes with the
    // program; while a modal dialog runs, by that dialog: the dialog blocks
    // every other window, and help that cannot be scrolled or closed is none.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner) {
        owner = asker ? asker->window() : nullptr;
        // Climbs past child windows to the outermost one, so help asked for in a modeless dialog
        // outlives that dialog.
        while (owner && owner->parentWidget())
            owner = owner->parentWidget()->window();
    }
    QPointer<CHelpWindow>& window = TheHelpWindow();
    if (window && window->parentWidget() != owner) {
        const QRect place = window->geometry();
        // setParent hides the window, hence show() below; passing the flags keeps it a window
        // rather than a widget inside the owner.
        window->setParent(owner, window->windowFlags());
        window->setGeometry(place);
    }
    // Only a new window is placed; an existing one stays where the user left it.
    if (!window) {
        window = new CHelpWindow(owner);
        // Over the window that asked, and wholly on its screen.
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            // On a 600 by 500 area, 640 by 520 shrinks to 560 by 440.
            const QSize size = window->size().boundedTo(area.size() - QSize(40, 60));
            QRect place(QPoint(0, 0), size);
            place.moveCenter(owner ? owner->frameGeometry().center() : area.center());
            // On an area spanning 0 to 1919, a window 640 wide keeps its left edge between 10 and
            // 1269; the inner max keeps the bounds in order, as std::clamp requires.
            place.moveLeft(std::clamp(place.left(), area.left() + 10, std::max(area.left() + 10, area.right() - size.width() - 10)));
            place.moveTop(std::clamp(place.top(), area.top() + 30, std::max(area.top() + 30, area.bottom() - size.height() - 10)));
            window->setGeometry(place);
        }
    }
    // A missing page leaves its message in the window, so the window is shown either way.
    window->ShowPage(topic);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void CHelpWindow::InstallF1(QWidget* window, const QString& topic)
{
    auto* shortcut = new QShortcut(QKeySequence::HelpContents, window);
    shortcut->setContext(Qt::WindowShortcut);
    // The topic is copied into the handler; the shortcut is the window's child and goes with it.
    QObject::connect(shortcut, &QShortcut::activated, window, [window, topic]() { ShowTopic(window, topic); });
}

} // namespace orbica::shell
