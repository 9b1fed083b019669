#include "shell/CMainFrame.h"

#include "ui/CLibraryController.h"
#include "ui/dialogs/SaveFileDialog.h"
#include "drives/CCDDriveManager.h"
#include "shell/CRecentLibraryList.h"
#include "shell/CDlgPreference.h"
#include "shell/CDriveButton.h"
#include "shell/CVisualStyles.h"
#include "shell/EditCommands.h"
#include "ui/LanguageResources.h"
#include "shell/MainFrameLogic.h"
#include "shell/SaveFailurePrompt.h"
#include "shell/TreeExpansionSettings.h"
#include "ui/EntryPicture.h"
#include "ui/InterfaceText.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/controls/CToolBarFit.h"
#include "ui/dialogs/CPictureFileDialog.h"
#include "ui/PrivateMessages.h"
#include "ui/ProgramGlobals.h"
#include "ui/QtStandardTexts.h"

#include "catalogue/CTreePosition.h"
#include "reports/ui/CSearchCommand.h"
#include "reports/ui/SearchTexts.h"
#ifdef ORBICA_HAVE_REPORT_UI
#include "reports/reportui/CReportCommand.h"
#endif
#include "ui/controls/CInfoDetailsTab.h"
#include "ui/controls/CLibraryBar.h"
#include "ui/controls/CMoreTabs.h"
#include "ui/controls/CPageKeyFilter.h"
#include "ui/controls/CTabBar.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlSettings.h"
#include "ui/controls/MainWindowDockState.h"

#include "panes/PaneServices.h"
#include "panes/files/UIDataListView.h"
#include "panes/library/CFolderView.h"
#include "panes/library/CTreeLogicalVols.h"
#include "panes/properties/UIPropertyView.h"
#include "panes/rightview/CRightView.h"

#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/settings/CUISettingXml.h"

#ifdef ORBICA_HAVE_TRANSFER_UI
#include "catalogue/library/MediaTypeImages.h"
#include "transfer/CTransferCommands.h"
#endif

#ifdef ORBICA_HAVE_ENROL_UI
#include "catalogue/CTreePosition.h"
#include "catalogue/library/MediaTypeImages.h"
#include "enrol/EnrolSettings.h"
#include "enrol/ui/CEnrollCDDialog.h"
#include "enrol/ui/CEnrollFolderDialog.h"
#endif

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace orbica::shell {

namespace {

constexpr const char* WINDOW_SECTION = "window_size";
constexpr const char* PREFERENCE_SECTION = "App-Preference";

// Commands that change the library, disabled while it is read-only or none is open.
bool ChangesLibrary(int id)
{
    switch (id) {
    case ID_LIBRARY_SAVE: case ID_NEW_CATEGORY: case ID_ADD_CD: case ID_ADD_FOLDER: case ID_UPDATE_ENTRY:
    case ID_FIND: case ID_IMPORT_LIBRARY: case ID_ITEM_PICTURE: case ID_REMOVE_ITEM_PICTURE:
    case ID_CATEGORY_PROPERTIES:
    case ID_EDIT_DELETE: case ID_EDIT_COPY: case ID_EDIT_CUT: case ID_EDIT_PASTE:
        return true;
    default:
        return false;
    }
}

// Commands whose windows come with later parts of the program; they stay
// disabled until then rather than pretending to work.
bool IsAvailable(int id)
{
    switch (id) {
    case ID_LIBRARY_NEW: case ID_LIBRARY_OPEN: case ID_LIBRARY_SAVE: case ID_TOGGLE_BOTTOM_BAR:
    case ID_LANGUAGE_ENGLISH: case ID_LANGUAGE_FRENCH: case ID_LANGUAGE_ITALIAN:
    case ID_APP_ABOUT: case ID_APP_EXIT: case ID_FIND:
    case ID_NEW_CATEGORY: case ID_CATEGORY_PROPERTIES: case ID_EDIT_DELETE: case ID_EDIT_CUT: case ID_EDIT_PASTE:
    case ID_VIEW_MODE_1: case ID_VIEW_MODE_2:
    case ID_PREFERENCES: case ID_ITEM_PICTURE: case ID_REMOVE_ITEM_PICTURE: case ID_EDIT_COPY:
    case ID_HELP_INDEX: case ID_HELP_FINDER:
        return true;
    case ID_DRIVES:
        return theDriveManager && theDriveManager->GetDriveCount() > 0;
#ifdef ORBICA_HAVE_ENROL_UI
    case ID_ADD_FOLDER: case ID_UPDATE_ENTRY:
        return true;
    case ID_ADD_CD:
        return theDriveManager && theDriveManager->GetDriveCount() > 0;
#endif
#ifdef ORBICA_HAVE_TRANSFER_UI
    case ID_EXPORT_LIBRARY: case ID_IMPORT_LIBRARY: case ID_EXPORT_XML:
        return true;
#endif
#ifdef ORBICA_HAVE_REPORT_UI
    case ID_REPORT:
        return true;
#endif
    default:
        return false;
    }
}

#if defined(ORBICA_HAVE_ENROL_UI) || defined(ORBICA_HAVE_TRANSFER_UI)
// The position of a library-tree item: the numbers of its categories from
// the top down and, for an entry, its own number.
CTreePosition PositionOfTreeItem(const QTreeWidgetItem* item)
{
    CTreePosition position;
    if (!item) {
        return position;
    }
    if (!item->parent()) {
        position.kind = CTreePosition::KIND_LIBRARY;
        return position;
    }
    bool category = item->data(0, Qt::UserRole + 1).toInt() == CATEGORY_IMAGE_INDEX;
    position.kind = category ? CTreePosition::KIND_CATEGORY : CTreePosition::KIND_ENTRY;
    position.text = item->text(0).toStdString();
    if (!category)
        position.entryNumber = static_cast<uint16_t>(item->data(0, Qt::UserRole).toUInt());
    for (const QTreeWidgetItem* up = category ? item : item->parent(); up && up->parent(); up = up->parent())
        position.insert(position.begin(), static_cast<uint16_t>(up->data(0, Qt::UserRole).toUInt()));
    return position;
}

#endif

QKeySequence ShortcutOf(const std::string& menuText)
{
    size_t tab = menuText.find('\t');
    if (tab == std::string::npos)
        return {};
    return QKeySequence(QString::fromStdString(menuText.substr(tab + 1)));
}

QString MenuLabelOf(const std::string& menuText)
{
    size_t tab = menuText.find('\t');
    return QString::fromStdString(tab == std::string::npos ? menuText : menuText.substr(0, tab));
}

// Image index of the three strips as one icon (normal, hot and disabled).
QIcon StripIcon(const QList<QPixmap>& normal, const QList<QPixmap>& hot, const QList<QPixmap>& gray, int index)
{
    QIcon icon;
    if (index < normal.size())
        icon.addPixmap(normal[index], QIcon::Normal);
    if (index < hot.size())
        icon.addPixmap(hot[index], QIcon::Active);
    if (index < gray.size())
        icon.addPixmap(gray[index], QIcon::Disabled);
    return icon;
}

// Cuts a strip of 24-pixel images into icons.
QList<QPixmap> CutStrip(const QString& path)
{
    QList<QPixmap> images;
    QPixmap strip(path);
    for (int x = 0; x + TOOLBAR_IMAGE_SIZE <= strip.width(); x += TOOLBAR_IMAGE_SIZE)
        images.append(strip.copy(x, 0, TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));
    return images;
}

} // namespace

CMainFrame::CMainFrame(CLibraryController& controller, CSettingsStore& settings, CRecentLibraryList& recent,
                       LanguageResources& language, QWidget* parent)
    : QMainWindow(parent), m_controller(controller), m_settings(settings), m_recent(recent), m_language(language)
{
    setObjectName(QString::fromStdString(language.String(545).empty() ? "OrbicaMainFrame" : language.String(545)));
    m_autosaveTimer.setInterval(AUTOSAVE_INTERVAL_MS);
    connect(&m_autosaveTimer, &QTimer::timeout, this, &CMainFrame::OnAutosaveTimer);
}

namespace {

// The bottom bar is made as a CTabBar (BuildDockBars).
CTabBar* TabBarOf(QDockWidget* bar) { return static_cast<CTabBar*>(bar); }

} // namespace

CMainFrame::~CMainFrame()
{
    // The children go before the QObject part of this window would end the
    // connection, and each of them may move the focus on its way out.
    disconnect(m_focusConnection);
    // A window still shown when it is destroyed hides its children from the
    // QWidget part, after this window's members are gone: their signals must
    // no longer reach it (the bottom bar's visibility updated the commands).
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    CMoreTabs::SetPropertyPaneFactory({});
}

QString CMainFrame::Text(int stringId) const { return QString::fromStdString(m_language.String(stringId)); }

bool CMainFrame::Create()
{
    QString iconPath = QString::fromStdString(theResourceFolder) + "/uiassets/ORBICA.PNG";
    if (QFileInfo::exists(iconPath))
        setWindowIcon(QIcon(iconPath));
    CreateActions();
    BuildToolBar();
    BuildStatusBar();
    panes::SetPaneLibrary(&m_controller);
    SetControlSettings(&m_settings);
    CMultiTab::SetCaptionTextSource([this](unsigned id) { return Text(static_cast<int>(id)); });
    SetInterfaceTextSource([this](int id) { return m_language.String(id); });
    // The edit commands follow the focus (the paste state is asked again when used).
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this]() { UpdateCommandStates(); });
    m_rightView = new panes::CRightView(this);
    if (CInfoDetailsTab* pages = m_rightView->container())
        connect(pages, &CMultiTab::tabClicked, this, [this]() { UpdateCommandStates(); });
    m_controller.SetFilesPaneSaver([this]() {
        auto* files = dynamic_cast<panes::UIDataListView*>(m_rightView->filesPage());
        return !files || files->SavePartDocument();
    });
    BuildDockBars();
    CMoreTabs::SetPropertyPaneFactory(
        [this](int, QWidget* owner) -> panes::UIBaseView* { return new panes::UIPropertyView(owner, &m_controller); });
    m_search = new search_ui::CSearchCommand(this, SearchLibrary{&m_controller.unguardedLibrary(), &m_controller.lock()},
                                             &m_settings, m_bottomBar, m_actions[ID_FIND]);
    m_search->SetSelectionSource(
        [this]() {
            return QString::fromStdString(AskPrivateMessage<std::string>(this, WM_GET_SELECTION_PATH).value_or(""));
        },
        []() { return std::vector<uint16_t>(theCurrentPosition.categoryPath()); });
    search_ui::SetSearchTextSource([this](int id) { return m_language.String(id); });
#ifdef ORBICA_HAVE_REPORT_UI
    reportui::CDlgReport::Setup reportSetup;
    reportSetup.library = {&m_controller.unguardedLibrary(), &m_controller.lock(), {}};
    reportSetup.token = [this]() { return m_controller.streamToken(); };
    reportSetup.resourceFolder = theResourceFolder;
    reportSetup.languageCode = m_language.code();
    reportSetup.text = [this](int id) { return Text(id); };
    m_report = new reportui::CReportCommand(this, reportSetup);
#endif
    setCentralWidget(m_rightView);
    BuildMenu();
    RetranslateUi();
    RestoreBarState();
    m_bottomBar->hide(); // hidden after every start, whatever was stored
    m_autosaveTimer.start();
    UpdateTitle(theLibraryPath, false);
    UpdateCommandStates();
    return true;
}

void CMainFrame::CreateActions()
{
    const int ids[] = {ID_LIBRARY_NEW, ID_LIBRARY_OPEN, ID_LIBRARY_SAVE, ID_EXPORT_LIBRARY, ID_IMPORT_LIBRARY,
                       ID_EXPORT_XML, ID_NEW_CATEGORY, ID_ADD_CD, ID_ADD_FOLDER, ID_UPDATE_ENTRY, ID_FIND, ID_REPORT,
                       ID_PREFERENCES, ID_ITEM_PICTURE, ID_REMOVE_ITEM_PICTURE, ID_TOGGLE_BOTTOM_BAR, ID_VIEW_MODE_1,
                       ID_VIEW_MODE_2, ID_DRIVES, ID_LANGUAGE_ENGLISH, ID_LANGUAGE_FRENCH, ID_LANGUAGE_ITALIAN,
                       ID_EDIT_DELETE, ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_HELP_INDEX, ID_HELP_FINDER,
                       ID_APP_ABOUT, ID_APP_EXIT, ID_CATEGORY_PROPERTIES};
    auto* languages = new QActionGroup(this);
    for (int id : ids) {
        auto* action = new QAction(this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id]() { OnCommand(id); });
        m_actions.insert(id, action);
        addAction(action); // shortcuts work while the menu bar is hidden too
        if (id >= ID_LANGUAGE_ENGLISH && id <= ID_LANGUAGE_ITALIAN) {
            action->setCheckable(true);
            languages->addAction(action);
        }
    }
    m_actions[ID_TOGGLE_BOTTOM_BAR]->setCheckable(true);
}

void CMainFrame::BuildToolBar()
{
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    new CToolBarFit(m_toolBar); // icons alone where the texts would push buttons out of sight
    CVisualStyles styles;
    QPalette palette = m_toolBar->palette();
    palette.setColor(QPalette::Window, styles.ToolbarBackground());
    m_toolBar->setPalette(palette);

    const QString folder = QString::fromStdString(theResourceFolder) + "/uiassets/";
    QList<QPixmap> normal = CutStrip(folder + "TOOLBAR.PNG");
    QList<QPixmap> hot = CutStrip(folder + "TOOLBAR_HOT.PNG");
    QList<QPixmap> gray = CutStrip(folder + "TOOLBAR_GRAY.PNG");
    int button = 0;
    for (int id : TOOLBAR_LAYOUT) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        m_actions[id]->setIcon(StripIcon(normal, hot, gray, button));
        m_toolBar->addAction(m_actions[id]);
        ++button;
    }
    // The picture after the buttons' is the find button's while a search runs.
    if (button < normal.size()) {
        m_findStopIcon.addPixmap(normal[button], QIcon::Normal);
        if (button < hot.size())
            m_findStopIcon.addPixmap(hot[button], QIcon::Active);
    }
    m_driveButton = new CDriveButton(m_actions[ID_DRIVES], this);
    m_driveButton->SetTrayIcons(StripIcon(normal, hot, gray, TOOLBAR_IMAGE_TRAY_OPEN),
                                StripIcon(normal, hot, gray, TOOLBAR_IMAGE_TRAY_CLOSED));
    m_driveButton->SetDriveManager(theDriveManager);
}

void CMainFrame::BuildStatusBar()
{
    const int ids[3] = {ID_STATUS_MESSAGE, ID_STATUS_FILES, ID_STATUS_SIZE};
    const int widths[3] = {0, 120, 160};
    for (int i = 0; i < 3; ++i) {
        m_statusPanes[i] = new QLabel(this);
        m_statusPanes[i]->setObjectName(QStringLiteral("StatusPane%1").arg(ids[i]));
        m_statusPanes[i]->setTextFormat(Qt::PlainText); // names of the catalogue are shown as they stand
        if (widths[i])
            m_statusPanes[i]->setMinimumWidth(widths[i]); // and wider for a longer text (French counts)
        if (i == 0)
            statusBar()->addWidget(m_statusPanes[i], 1);
        else
            statusBar()->addPermanentWidget(m_statusPanes[i]);
    }
}

void CMainFrame::BuildDockBars()
{
    m_libraryBar = new CSizingControlBar(CLibraryBar::CONTROL_ID, this);
    m_libraryBar->setObjectName(QStringLiteral("LibraryBar"));
    m_libraryBar->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_libraryBar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_libraryTabs = new QTabWidget(m_libraryBar);
    m_libraryTabs->setTabPosition(QTabWidget::South);
    m_libraryTree = new panes::CTreeLogicalVols(m_libraryTabs);
    m_libraryTree->SetLibrary(&m_controller);
    m_libraryTree->SetMediaTypeStrip(QPixmap(QString::fromStdString(theResourceFolder) + "/uiassets/MEDIATYPES.PNG"));
    m_folderTree = new panes::CFolderView(m_libraryTabs);
    m_folderTree->hide();
    m_libraryTabs->addTab(m_libraryTree, QString()); // the library tree adds the folder tree's tab for an entry
    m_libraryTree->SetLibraryTabs(m_libraryTabs, m_folderTree);
    m_libraryBar->setWidget(m_libraryTabs);
    addDockWidget(Qt::LeftDockWidgetArea, m_libraryBar);
    resizeDocks({m_libraryBar}, {180}, Qt::Horizontal);

    m_bottomBar = new CTabBar(this);
    addDockWidget(Qt::BottomDockWidgetArea, m_bottomBar);
    resizeDocks({m_bottomBar}, {120}, Qt::Vertical);
    connect(m_bottomBar, &QDockWidget::visibilityChanged, this, [this](bool) { UpdateCommandStates(); });
    connect(TabBarOf(m_bottomBar), &CTabBar::paneClosed, this, [this]() { UpdateCommandStates(); });
    // Key presses the window's shortcuts leave go to the bottom bar's pages first.
    new CPageKeyFilter(this, TabBarOf(m_bottomBar)->panes());

    connect(m_libraryTree, &panes::CTreeLogicalVols::statusTextChanged, this,
            [this](const QString& text) { m_statusPanes[0]->setText(text); });
    connect(m_libraryTree, &QTreeWidget::currentItemChanged, this, [this]() { UpdateCommandStates(); });
    connect(m_libraryTree, &panes::CTreeLogicalVols::categoryPropertiesRequested, this,
            [this]() { OnCommand(ID_CATEGORY_PROPERTIES); });
}

void CMainFrame::BuildMenu()
{
    menuBar()->clear();
    m_recentMenu = nullptr;
    std::function<void(QMenu*, const std::vector<MenuItemResource>&)> fill =
        [&](QMenu* menu, const std::vector<MenuItemResource>& items) {
            for (const MenuItemResource& item : items) {
                if (item.kind == MenuItemResource::Kind::Separator) {
                    menu->addSeparator();
                } else if (item.kind == MenuItemResource::Kind::Popup) {
                    fill(menu->addMenu(MenuLabelOf(item.text)), item.children);
                } else if (item.id == ID_RECENT_FILE) {
                    m_recentMenu = menu->addMenu(MenuLabelOf(item.text));
                    m_recentMenu->setObjectName(QStringLiteral("RecentMenu"));
                } else if (QAction* action = m_actions.value(item.id)) {
                    action->setText(MenuLabelOf(item.text));
                    action->setShortcut(ShortcutOf(item.text));
                    menu->addAction(action);
                }
            }
        };
    for (const MenuItemResource& top : m_language.mainMenu()) {
        if (top.kind != MenuItemResource::Kind::Popup)
            continue;
        fill(menuBar()->addMenu(MenuLabelOf(top.text)), top.children);
    }
    // F1 opens the help whatever the language's menu says.
    if (m_actions[ID_HELP_INDEX]->shortcut().isEmpty())
        m_actions[ID_HELP_INDEX]->setShortcut(QKeySequence::HelpContents);
    UpdateRecentMenu();
    if (m_driveButton)
        m_driveButton->AttachToMenuBar(menuBar());
}

void CMainFrame::UpdateRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    int number = 1;
    for (const std::string& path : m_recent.entries()) {
        // A "&" of the path is shown, not taken as the menu's shortcut mark.
        const QString name = QString::fromStdString(CRecentLibraryList::DisplayName(path)).replace(
            QLatin1Char('&'), QStringLiteral("&&"));
        QString label = QStringLiteral("&%1 %2").arg(number++).arg(name);
        QAction* entry = m_recentMenu->addAction(label);
        entry->setToolTip(QString::fromStdString(path));
        connect(entry, &QAction::triggered, this, [this, path]() { OpenLibraryFile(path); });
    }
    m_recentMenu->setEnabled(!m_recent.entries().empty());
}

void CMainFrame::RetranslateUi()
{
    InstallQtStandardTexts(m_language.code()); // Qt's own buttons and dialogs speak it too
    CUISettingXml::SetInterfaceLanguage(m_language.code()); // and the panes' column headings
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        QString tooltip = QString::fromStdString(m_language.Tooltip(it.key()));
        QString prompt = QString::fromStdString(m_language.Prompt(it.key()));
        if (it.value()->text().isEmpty())
            it.value()->setText(tooltip);
        it.value()->setToolTip(tooltip);
        it.value()->setStatusTip(prompt);
    }
    // Toolbar texts come from the interface settings of the language.
    std::vector<std::string> texts;
    CUISettingXml interfaceSettings(m_language.code());
    if (const Error& unread = interfaceSettings.GetLoadError())
        ShowWarning(this, InterfaceText(9690, "The interface settings could not be read: toolbar texts and names "
                                              "are missing.\n%1")
                              .arg(QString::fromStdString(unread.describe())));
    interfaceSettings.GetToolBarTexts(&texts);
    LoadNameTables(interfaceSettings);
    size_t next = 0;
    for (int id : TOOLBAR_LAYOUT) {
        if (id == 0)
            continue;
        if (next < texts.size())
            m_actions[id]->setIconText(QString::fromStdString(texts[next]));
        ++next;
    }
    // The text after the buttons' goes with the find button's stop picture.
    if (m_search)
        m_search->SetStopLook(m_findStopIcon,
                              next < texts.size() ? QString::fromStdString(texts[next]) : QString());
    UpdateDriveButton();
    m_libraryBar->setWindowTitle(Text(666));
    m_libraryTabs->setTabText(0, Text(527));
    if (m_libraryTabs->count() > 1)
        m_libraryTabs->setTabText(1, Text(595));
    m_statusPanes[0]->setText(Text(ID_STATUS_MESSAGE));
    m_actions[theLanguageCommand]->setChecked(true);
}

void CMainFrame::PlaceAndShow()
{
    bool maximized = m_settings.ReadInt(WINDOW_SECTION, "maximized", 0) != 0;
    WindowRect stored;
    stored.left = m_settings.ReadInt(WINDOW_SECTION, "window_leftPos", NO_POSITION);
    stored.top = m_settings.ReadInt(WINDOW_SECTION, "window_topPos", NO_POSITION);
    stored.right = m_settings.ReadInt(WINDOW_SECTION, "window_rightPos", NO_POSITION);
    stored.bottom = m_settings.ReadInt(WINDOW_SECTION, "window_bottomPos", NO_POSITION);
    int width = m_settings.ReadInt(WINDOW_SECTION, "cx_win_af", 0);
    int height = m_settings.ReadInt(WINDOW_SECTION, "cy_win_af", 0);

    if (!maximized && IsSavedPlacement(stored)) {
        // The saved corner with the saved size, inside the screen it lands
        // on (it may have been saved at another scale, or on another screen).
        const QScreen* target = QGuiApplication::screenAt(QPoint(stored.left, stored.top));
        if (!target)
            target = QGuiApplication::primaryScreen();
        const QRect area = target ? target->availableGeometry() : QRect(0, 0, 1024, 768);
        WindowRect saved;
        saved.left = stored.left;
        saved.top = stored.top;
        saved.right = stored.left + (width > 0 ? width : DEFAULT_WINDOW_WIDTH);
        saved.bottom = stored.top + (height > 0 ? height : DEFAULT_WINDOW_HEIGHT);
        const WindowRect fitted =
            FitWindowRect(saved, WindowRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
        // The place of the window's inside, as saved: a window manager
        // puts it there exactly, where a frame position before the window
        // is shown would be taken for the inside's and the window would
        // climb by its title bar at every start.
        setGeometry(fitted.left, fitted.top, fitted.width(), fitted.height());
    } else if (!maximized) {
        QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1024, 768);
        int toolbarRight = m_toolBar->sizeHint().width();
        WindowRect rect = CalcDefaultWindowRect(screen.width(), screen.height(), toolbarRight);
        m_settings.WriteInt(WINDOW_SECTION, "cx_win_af", rect.width());
        m_settings.WriteInt(WINDOW_SECTION, "cy_win_af", rect.height());
        resize(rect.width(), rect.height());
        move(screen.left() + rect.left, screen.top() + rect.top);
    }
    UpdateTitle(theLibraryPath, m_controller.isModified());
    if (maximized)
        showMaximized();
    else
        show();
    raise();
    activateWindow();
}

void CMainFrame::UpdateTitle(const std::string& path, bool modified)
{
    setWindowTitle(QString::fromStdString(FormatMainFrameTitle(path, modified)));
}

void CMainFrame::UpdateCommandStates()
{
    const bool readOnly = theLibraryReadOnly;
    const bool open = !theLibraryPath.empty();
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it) {
        int id = it.key();
        bool enabled = IsAvailable(id);
        if (enabled && ChangesLibrary(id))
            enabled = !readOnly && open;
        if (id == ID_EXPORT_LIBRARY || id == ID_EXPORT_XML)
            enabled = enabled && open;
        if (id == ID_LIBRARY_SAVE)
            enabled = enabled && (m_controller.isModified() || m_controller.isFilesPaneModified());
        if (enabled && m_libraryTree) {
            // The edit commands act on the focused edit or the focused library tree.
            if (id == ID_EDIT_DELETE || id == ID_EDIT_CUT || id == ID_EDIT_COPY || id == ID_EDIT_PASTE)
                enabled = IsEditCommandEnabled(id, focusWidget(), m_libraryTree, readOnly);
            // A picture belongs to an entry; only a stored one can be removed.
            else if (id == ID_ITEM_PICTURE)
                enabled = theCurrentPosition.kind == CTreePosition::KIND_ENTRY && theCurrentPosition.entryNumber > 0;
            else if (id == ID_REMOVE_ITEM_PICTURE)
                enabled = theCurrentPosition.kind == CTreePosition::KIND_ENTRY &&
                          HasEntryPicture(*m_controller.LockLibrary(), theCurrentPosition.categoryPath(),
                                          theCurrentPosition.entryNumber);
            else if (id == ID_CATEGORY_PROPERTIES)
                enabled = theCurrentPosition.kind == CTreePosition::KIND_CATEGORY && m_libraryTree->isBuilt();
            // Only an entry whose folder can be read again can be enrolled again.
            else if (id == ID_UPDATE_ENTRY)
                enabled = m_libraryTree->IsSelectionSourceAvailable() || CanUpdateDiscEntry();
        }
        // The view commands apply as the right view's current page says.
        if (id == ID_VIEW_MODE_1 || id == ID_VIEW_MODE_2) {
            const CInfoDetailsTab* pages = m_rightView ? m_rightView->container() : nullptr;
            const int mode = id == ID_VIEW_MODE_1 ? 1 : 2;
            enabled = enabled && pages && (pages->GetViewModes() & (mode == 1 ? 1 : 2)) != 0;
            it.value()->setCheckable(true);
            it.value()->setChecked(enabled && pages->GetViewMode() == mode);
        }
        it.value()->setEnabled(enabled);
    }
    m_actions[ID_TOGGLE_BOTTOM_BAR]->setChecked(m_bottomBar && !m_bottomBar->isHidden() &&
                                                TabBarOf(m_bottomBar)->HasPropertyPage());
}

void CMainFrame::OnCommand(int commandId)
{
    switch (commandId) {
    case ID_LIBRARY_NEW: OnLibraryNew(); break;
    case ID_LIBRARY_OPEN: OnLibraryOpen(); break;
    case ID_LIBRARY_SAVE: SaveLibrary(); break;
    case ID_TOGGLE_BOTTOM_BAR: OnToggleBottomBar(); break;
    case ID_LANGUAGE_ENGLISH: case ID_LANGUAGE_FRENCH: case ID_LANGUAGE_ITALIAN: OnLanguage(commandId); break;
    case ID_APP_ABOUT: OnAbout(); break;
    case ID_FIND: m_search->OnFind(); break;
#ifdef ORBICA_HAVE_REPORT_UI
    case ID_REPORT: m_report->OnReport(); break;
#endif
    case ID_ADD_FOLDER: OnEnrolFolder(false); break;
#ifdef ORBICA_HAVE_ENROL_UI
    case ID_ADD_CD:
        if (theDriveManager && m_controller.isOpen() && !m_controller.isReadOnly())
            enrol::ui::RunEnrollCDDialog(m_controller, *theDriveManager,
                                         PositionOfTreeItem(m_libraryTree->currentItem()).categoryPath(), this, this);
        OnDriveMediaChanged(); // the dialog ejected discs; the drives were left alone meanwhile
        break;
#endif
    case ID_UPDATE_ENTRY:
#ifdef ORBICA_HAVE_ENROL_UI
        // A disc entry is read again from a drive, a folder entry from its folder.
        if (CanUpdateDiscEntry()) {
            const CTreePosition position = theCurrentPosition;
            enrol::ui::RunUpdateCDDialog(m_controller, *theDriveManager, position.categoryPath(),
                                         position.entryNumber, this, this);
            OnDriveMediaChanged();
            break;
        }
#endif
        OnEnrolFolder(true);
        break;
    case ID_NEW_CATEGORY: m_libraryTree->OnNewCategory(); break;
    case ID_CATEGORY_PROPERTIES: // a property page's pending edits first, so they cannot overwrite ours;
        if (CommitPropertyPage())  // a value the page refused keeps the user there
            m_libraryTree->OnCategoryProperties();
        break;
    case ID_EDIT_CUT: case ID_EDIT_PASTE: case ID_EDIT_DELETE: case ID_EDIT_COPY:
        // A shortcut can come before the states followed the focus: ask again.
        // The window's focus widget is the last one inside it, also while
        // another window is active.
        if (IsEditCommandEnabled(commandId, focusWidget(), m_libraryTree, theLibraryReadOnly))
            DoEditCommand(commandId, focusWidget(), m_libraryTree);
        break;
    case ID_PREFERENCES: OnPreferences(); break;
    case ID_ITEM_PICTURE: OnItemPicture(); break;
    case ID_REMOVE_ITEM_PICTURE: OnRemoveItemPicture(); break;
    case ID_HELP_INDEX: case ID_HELP_FINDER: CHelpWindow::ShowTopic(this, QStringLiteral("CMainFrame")); break;
    case ID_VIEW_MODE_1: case ID_VIEW_MODE_2:
        if (m_rightView && m_rightView->container())
            m_rightView->container()->SetViewMode(commandId == ID_VIEW_MODE_1 ? 1 : 2);
        break;
    case ID_DRIVES: OnDrives(); break;
    case ID_APP_EXIT: close(); break;
#ifdef ORBICA_HAVE_TRANSFER_UI
    case ID_EXPORT_LIBRARY: case ID_IMPORT_LIBRARY: case ID_EXPORT_XML: OnTransfer(commandId); break;
#endif
    default: break;
    }
    UpdateCommandStates();
}

void CMainFrame::OnToggleBottomBar()
{
    // The command shows or removes the property page; the bar's other
    // panes (the search results) stay as they are.
    CTabBar* bar = TabBarOf(m_bottomBar);
    if (!bar->isHidden() && bar->HasPropertyPage()) {
        if (CommitPropertyPage()) // a value the page refused keeps it open
            bar->RemovePropertyPage();
        return;
    }
    if (theCurrentPosition.kind > CTreePosition::KIND_LIBRARY) { // no node selected: the bar alone
        bar->show();
        return;
    }
    bar->ShowItem((1 << 16) | (theCurrentPosition.kind << 8) | panes::PANE_PROPERTIES, 0);
}

bool CMainFrame::CommitPropertyPage(bool quietly)
{
    return !m_bottomBar || !TabBarOf(m_bottomBar)->HasPropertyPage() ||
           SendControlMessage(TabBarOf(m_bottomBar)->panes(), WM_COMMIT_PAGES, 0, quietly ? 1 : 0) == 0;
}

bool CMainFrame::SaveLibrary()
{
    CommitPropertyPage();
    if (Error error = m_controller.Save()) {
        UpdateTitle(m_controller.path(), true);
        UpdateCommandStates();
        return AskAfterFailedSave(this, m_controller.path(), error, false) == SaveFailureChoice::SaveAs &&
               SaveLibraryAs();
    }
    UpdateTitle(m_controller.path(), false);
    UpdateCommandStates();
    return true;
}

bool CMainFrame::SaveBeforeLeaving()
{
    if (!CommitPropertyPage()) // a refused value: the page keeps it, and the user stays
        return false;
    if (!m_rightView->SettlePageEdits(true))
        return false;
    if (!m_controller.isModified() && !m_controller.isFilesPaneModified())
        return true;
    Error error = m_controller.Save();
    if (!error)
        return true;
    // The library being left could not be saved: ask before dropping its changes.
    UpdateTitle(m_controller.path(), true);
    switch (AskAfterFailedSave(this, m_controller.path(), error, true)) {
    case SaveFailureChoice::SaveAs: return SaveLibraryAs();
    case SaveFailureChoice::Discard: m_rightView->DiscardPageEdits(); return true;
    case SaveFailureChoice::Cancel: return false;
    }
    return false;
}

bool CMainFrame::SaveLibraryAs()
{
    const QString filter = QStringLiteral("%1 (*.cds);;%2 (*)").arg(Text(686), Text(687));
    if (!SaveLibraryUnderNewName(this, m_controller, InterfaceText(9617, "Save the library as"), filter))
        return false;
    ShowOpenLibrary();
    UpdateCommandStates();
    return true;
}

void CMainFrame::ShowOpenLibrary()
{
    theLibraryReadOnly = m_controller.isReadOnly();
    theLibraryPath = m_controller.path();
    theLibraryTitle = LibraryTitleFromPath(theLibraryPath);
    m_recent.Add(theLibraryPath);
    UpdateRecentMenu();
    UpdateTitle(theLibraryPath, m_controller.isModified());
    RebuildLibraryTree();
    m_libraryTree->ExpandPaths(LoadTreeExpansion(m_settings, theLibraryPath)); // as the last run left them
}

bool CMainFrame::OpenLibraryFile(const std::string& requested, std::string* failure)
{
    // A relative name (typed as the library opened at start) is taken from
    // the folder the program started in, and kept as the full path.
    const std::string path = CRecentLibraryList::FullPath(requested);
    if (!SaveBeforeLeaving())
        return false;
    m_search->StopAndWait();
    if (Error error = m_controller.Open(path, true)) {
        const std::string message = DescribeOpenFailure(path, error);
        if (failure)
            *failure = message;
        else
            ShowError(this, QString::fromStdString(message));
        m_recent.Remove(path);
        UpdateRecentMenu();
        // The library open before stays, saved or not, and says so.
        UpdateTitle(m_controller.path(), m_controller.isModified());
        UpdateCommandStates();
        return false;
    }
    ShowOpenLibrary();
    m_search->LibraryChanged(); // hits of the library before name what is not here
    m_libraryTree->setFocus();
    UpdateCommandStates();
    emit libraryOpened(QString::fromStdString(theLibraryPath));
    return true;
}

void CMainFrame::RebuildLibraryTree()
{
    if (!m_controller.isOpen()) {
        m_libraryTree->ClearTree();
        return;
    }
    CInfoDetailsTab::ForgetLastSelection();
    if (!m_libraryTree->Rebuild(QString::fromStdString(theLibraryTitle)))
        ShowInformation(this, Text(503));
}

void CMainFrame::OnLibraryNew()
{
    QString filter = QStringLiteral("%1 (*.cds);;%2 (*)").arg(Text(686), Text(687));
    const QString path = ChooseSaveFileName(this, QString::fromStdString(m_language.Tooltip(ID_LIBRARY_NEW)),
                                            QString(), filter, QStringLiteral("cds"));
    if (path.isEmpty())
        return;
    // The open library cannot be made anew under itself: its file is held
    // open, and the create would only say that another program uses it.
    if (m_controller.isOpen() && QFileInfo(path) == QFileInfo(QString::fromStdString(m_controller.path()))) {
        ShowError(this, InterfaceText(9628, "%1 is the library open now. Give the new library another name.").arg(path));
        return;
    }
    if (!SaveBeforeLeaving())
        return;
    m_search->StopAndWait();
    if (Error error = m_controller.CreateNew(path.toStdString(), true)) {
        ShowError(this, InterfaceText(9618, "The library %1 could not be created.\n%2")
                            .arg(path, QString::fromStdString(error.describe())));
        return;
    }
    theLibraryReadOnly = false;
    theLibraryPath = m_controller.path();
    theLibraryTitle = LibraryTitleFromPath(theLibraryPath);
    m_recent.Add(theLibraryPath);
    UpdateRecentMenu();
    UpdateTitle(theLibraryPath, m_controller.isModified());
    RebuildLibraryTree();
    m_search->LibraryChanged();
    emit libraryOpened(path);
}

void CMainFrame::OnLibraryOpen()
{
    QString filter = QStringLiteral("%1 (*.cds);;%2 (*)").arg(Text(686), Text(687));
    QString folder = QFileInfo(QString::fromStdString(theLibraryPath)).absolutePath();
    QString path = QFileDialog::getOpenFileName(this, QString::fromStdString(m_language.Tooltip(ID_LIBRARY_OPEN)),
                                                theLibraryPath.empty() ? QString() : folder, filter);
    if (path.isEmpty())
        return;
    if (path.toStdString() == m_controller.path() && m_libraryTree->isBuilt())
        return;
    OpenLibraryFile(path.toStdString());
}

void CMainFrame::OnLanguage(int commandId)
{
    std::string code = LanguageCommandToCode(commandId);
    if (code == m_language.code())
        return;
    // The panes are made anew in the new language: the property page's
    // edits go into the library first and unsaved track texts are settled
    // (a value the page refuses, or a Cancel, keeps the old language).
    if (!CommitPropertyPage() || !m_rightView->SettlePageEdits(true)) {
        m_actions[theLanguageCommand]->setChecked(true);
        return;
    }
    if (Error error = m_language.Load(theResourceFolder, code)) {
        ShowError(this, InterfaceText(9619, "The interface language '%1' is not available.\n%2")
                            .arg(QString::fromStdString(code), QString::fromStdString(error.describe())));
        m_actions[theLanguageCommand]->setChecked(true);
        return;
    }
    m_settings.WriteString(PREFERENCE_SECTION, "lang", code.c_str());
    theLanguageCommand = LanguageCodeToCommand(code);
#ifdef ORBICA_HAVE_REPORT_UI
    m_report->SetLanguageCode(code);
#endif
    BuildMenu();
    RetranslateUi();
    RemakePanes();
}

void CMainFrame::RemakePanes()
{
    if (!m_controller.isOpen())
        return;
    CTabBar* bar = TabBarOf(m_bottomBar);
    const bool hadPropertyPage = !bar->isHidden() && bar->HasPropertyPage();
    m_search->StopAndWait(); // its results go with the bar's panes
    bar->RemovePropertyPage();
    bar->ClearPages();
    bar->hide();
    if (!m_rightView->RefreshTabs())
        return;
    // The node selected shows again, in the panes of the new language.
    m_libraryTree->ReselectCurrent();
    if (hadPropertyPage)
        OnToggleBottomBar();
}

void CMainFrame::OnPreferences()
{
    CDlgPreference dialog(m_settings, this);
    if (dialog.exec() == QDialog::Accepted && m_rightView && m_rightView->container())
        m_rightView->container()->RefreshDiscInfo();
}

void CMainFrame::OnItemPicture()
{
    ChangeEntryPicture(false);
}

void CMainFrame::OnRemoveItemPicture()
{
    ChangeEntryPicture(true);
}

void CMainFrame::ChangeEntryPicture(bool remove)
{
    if (theLibraryReadOnly || theCurrentPosition.kind != CTreePosition::KIND_ENTRY || theCurrentPosition.entryNumber == 0)
        return;
    const CTreePosition position = theCurrentPosition;
    QString path;
    if (remove ? !AskYesNo(this, Text(550)) : (path = CPictureFileDialog::ChoosePicture(this)).isEmpty())
        return;
    Error error;
    {
        shell::LockedLibrary locked = m_controller.LockLibrary();
        error = remove ? RemoveEntryPicture(*locked, position.categoryPath(), position.entryNumber)
                       : StoreEntryPicture(*locked, position.categoryPath(), position.entryNumber, path.toStdString());
    }
    if (error) {
        const QString text = remove ? InterfaceText(9173, "The picture could not be removed:\n%1")
                                    : InterfaceText(9172, "The picture could not be stored:\n%1");
        ShowError(this, text.arg(QString::fromStdString(error.describe())));
        return;
    }
    m_controller.SetModified(true);
    UpdateTitle(m_controller.path(), true);
    // The panes show the entry again, with or without its picture.
    m_libraryTree->ReselectCurrent();
}

// With one drive the button shows its tray ("Tray open" or "Tray closed");
// with several it keeps its name and opens a menu of the drives.
void CMainFrame::UpdateDriveButton()
{
    if (!m_driveButton)
        return;
    // The name first: the button puts the name it holds back on the action.
    m_driveButton->SetTexts(m_actions[ID_DRIVES]->iconText(), Text(627), Text(626));
    m_driveButton->SetDriveManager(theDriveManager);
}

void CMainFrame::OnDriveMediaChanged()
{
    if (m_driveButton)
        m_driveButton->Refresh();
}

void CMainFrame::OnDrives()
{
    if (!m_driveButton)
        return;
    m_driveButton->SetDriveManager(theDriveManager);
    m_driveButton->Trigger(m_toolBar->widgetForAction(m_actions[ID_DRIVES]));
}

void CMainFrame::OnAbout()
{
    MessageRequest request;
    request.caption = InterfaceText(9626, "About Orbica+");
    request.text = InterfaceText(9627, "Orbica+ %1\nA cataloguer of discs and folders.").arg(QStringLiteral(ORBICA_VERSION));
    ShowMessage(this, request);
}

void CMainFrame::SetAutosaveInterval(int milliseconds)
{
    m_autosaveTimer.setInterval(milliseconds);
    if (m_autosaveTimer.isActive())
        m_autosaveTimer.start();
}

void CMainFrame::OnAutosaveTimer()
{
    // Edits open in the property page are saved with the rest; one that
    // does not read stays in the page until the user mends it.
    CommitPropertyPage(true);
    Error error;
    switch (m_controller.AutosaveTick(&error)) {
    case CLibraryController::AutosaveResult::Saved:
        UpdateTitle(m_controller.path(), false);
        break;
    case CLibraryController::AutosaveResult::Failed:
        // Said in the status bar: a timer must not stack message boxes.
        m_statusPanes[0]->setText(InterfaceText(9620, "The library could not be saved: %1")
                                      .arg(QString::fromStdString(error.describe())));
        UpdateTitle(m_controller.path(), true);
        break;
    case CLibraryController::AutosaveResult::SkippedBusy:
    case CLibraryController::AutosaveResult::NothingToSave:
        break;
    }
    UpdateCommandStates();
}

bool CMainFrame::event(QEvent* event)
{
    if (PrivateMessageEvent::IsPrivate(event)) {
        auto* message = static_cast<PrivateMessageEvent*>(event);
        if (HandlePrivateMessage(message))
            return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::HandlePrivateMessage(PrivateMessageEvent* message)
{
    switch (message->message()) {
    case WM_REBUILD_LIBRARY_TREE:
        RebuildLibraryTree();
        return true;
    case WM_SELECT_TREE_POSITION: {
        std::vector<uint16_t> path;
        if (const auto* category = message->payload<std::vector<uint16_t>>())
            path = *category;
        m_libraryTree->SelectItemByPosition(path, static_cast<uint16_t>(message->lParam() & 0xFFFF));
        return true;
    }
    case WM_SHOW_NODE_PAGE:
        m_rightView->ShowPage(static_cast<int>(message->wParam()), message->lParam() != 0);
        if (message->wParam() != 1) {
            // The location, file counts and sizes belong to a shown entry's files pane.
            m_rightView->SetLocationText(QString());
            m_statusPanes[1]->clear();
            m_statusPanes[2]->clear();
        }
        return true;
    case WM_LINK_FILES_PANE:
        if (panes::UIBaseView* const* pane = message->payload<panes::UIBaseView*>())
            m_folderTree->SetFilesPane(dynamic_cast<panes::UIDataListView*>(*pane));
        return true;
    case WM_SET_VIEW_TITLE:
        m_rightView->SetTitle(message->payload<QString>() ? *message->payload<QString>() : QString());
        return true;
    case WM_HAS_PROPERTY_PAGE:
        message->setResult(m_bottomBar && TabBarOf(m_bottomBar)->HasPropertyPage() ? 1 : 0);
        return true;
    case WM_SHOW_BOTTOM_ITEM:
        if (m_bottomBar)
            TabBarOf(m_bottomBar)->ShowItem(static_cast<int>(message->wParam()), message->lParam());
        return true;
    case WM_FILES_PANE_MODIFIED:
        // The pane's changes went into the library's storage: they are
        // committed with the library's next save.
        if (message->wParam() == 0 && m_controller.isFilesPaneModified()) {
            m_controller.SetModified(true);
            UpdateTitle(m_controller.path(), true);
        }
        m_controller.SetFilesPaneModified(message->wParam() != 0);
        UpdateCommandStates();
        return true;
    case WM_LIBRARY_MODIFIED:
        m_controller.SetModified(true);
        m_search->LibraryChanged();
        if (message->wParam())
            SaveLibrary();
        else
            UpdateTitle(m_controller.path(), true);
        UpdateCommandStates();
        return true;
    case WM_GET_SELECTION_PATH:
        message->setAnswer(m_libraryTree->GetSelectionPathText(QStringLiteral(" -> ")).toStdString());
        return true;
    case WM_GET_PAGE_CAPTION:
        message->setAnswer(m_rightView->container()->GetPageCaption(static_cast<int>(message->wParam())).toStdString());
        return true;
    case WM_PUSH_CONTENT_TO_PAGES:
        if (const auto* content = message->payload<PushedContent>()) {
            const QString folder = QString::fromStdString(content->files.first);
            const QString item = QString::fromStdString(content->files.second);
            m_rightView->PushContentToPages(&folder, &item);
            // A hit inside an archive goes on into the archive's pane.
            m_rightView->PushArchiveContent(QString::fromStdString(content->archive.first),
                                            QString::fromStdString(content->archive.second));
        }
        return true;
    case WM_GET_CONTENT_DOCUMENT:
        message->setAnswer(m_rightView->contentDocument());
        return true;
    case WM_SET_LOCATION_TEXT:
        m_rightView->SetLocationText(message->payload<QString>() ? *message->payload<QString>() : QString());
        return true;
#ifdef ORBICA_HAVE_REPORT_UI
    case WM_REPORT_CLOSED:
        m_report->OnWindowClosed();
        return true;
#endif
    default:
        return false;
    }
}

transfer_ui::CTransferCommands* CMainFrame::transferCommands()
{
#ifdef ORBICA_HAVE_TRANSFER_UI
    if (!m_transfer)
        m_transfer = new transfer_ui::CTransferCommands(m_controller, m_language, this);
#endif
    return m_transfer;
}

void CMainFrame::OnTransfer(int commandId)
{
#ifdef ORBICA_HAVE_TRANSFER_UI
    // What the property page holds goes into the library first, so that
    // the export takes it and the import cannot overwrite it afterwards; a
    // value the page refuses keeps the user there.
    if (!CommitPropertyPage())
        return;
    transferCommands();
    CTreePosition position = theCurrentPosition.kind == CTreePosition::KIND_NOT_SET
                                 ? PositionOfTreeItem(m_libraryTree->currentItem())
                                 : theCurrentPosition;
    if (commandId == ID_EXPORT_XML) {
        m_transfer->OnExportXml(position, m_libraryTree->GetSelectionPathText(QStringLiteral(" -> ")));
        return;
    }
    if (commandId == ID_EXPORT_LIBRARY) {
        m_transfer->OnExportLibrary(position);
        return;
    }
    m_search->StopAndWait();
    if (m_transfer->OnImportLibrary()) {
        UpdateTitle(m_controller.path(), m_controller.isModified());
        RebuildLibraryTree();
    }
#endif
}

bool CMainFrame::CanUpdateDiscEntry()
{
#ifdef ORBICA_HAVE_ENROL_UI
    return theDriveManager && theDriveManager->GetDriveCount() > 0 && m_controller.isOpen() &&
           !m_controller.isReadOnly() && theCurrentPosition.kind == CTreePosition::KIND_ENTRY &&
           enrol::ui::IsDiscEntry(m_controller, theCurrentPosition.categoryPath(), theCurrentPosition.entryNumber);
#else
    return false;
#endif
}

void CMainFrame::OnEnrolFolder(bool again)
{
#ifdef ORBICA_HAVE_ENROL_UI
    if (!m_controller.isOpen() || m_controller.isReadOnly())
        return;
    // The tree's selection: where a new entry goes, or the entry enrolled again.
    CTreePosition position = theCurrentPosition.kind == CTreePosition::KIND_NOT_SET
                                 ? PositionOfTreeItem(m_libraryTree->currentItem())
                                 : theCurrentPosition;
    enrol::EnrolSettings stored;
    if (again) {
        if (position.kind != CTreePosition::KIND_ENTRY || !m_libraryTree ||
            !m_libraryTree->IsSelectionSourceAvailable())
            return;
        LockedLibrary locked = m_controller.LockLibrary();
        if (!enrol::ReadEnrolSettings(locked->GetCatalogDoc(), position.categoryPath(),
                                      position.entryNumber, &stored))
            return;
    }
    enrol::ui::EnrolContext context;
    context.controller = &m_controller;
    context.settings = &m_settings;
    context.language = &m_language;
    context.mainFrame = this;
    context.position = &position;
    enrol::ui::RunEnrollFolderDialog(context, again ? &stored : nullptr, this);
    m_search->LibraryChanged();
    UpdateTitle(m_controller.path(), m_controller.isModified());
#else
    (void)again;
#endif
}

void CMainFrame::SaveBarState()
{
    bool maximized = isMaximized();
    m_settings.WriteInt(WINDOW_SECTION, "maximized", maximized ? 1 : 0);
    // The inside of the window (without its frame), as PlaceAndShow puts it back.
    QRect normal = maximized ? normalGeometry() : geometry();
    int left = normal.left();
    int top = normal.top();
    m_settings.WriteInt(WINDOW_SECTION, "window_leftPos", left);
    m_settings.WriteInt(WINDOW_SECTION, "window_topPos", top);
    m_settings.WriteInt(WINDOW_SECTION, "window_rightPos", left + normal.width());
    m_settings.WriteInt(WINDOW_SECTION, "window_bottomPos", top + normal.height());
    m_settings.WriteInt(WINDOW_SECTION, "cx_win_af", normal.width());
    m_settings.WriteInt(WINDOW_SECTION, "cy_win_af", normal.height());
    SaveMainWindowBars(m_settings, *this, {static_cast<CSizingControlBar*>(m_libraryBar), static_cast<CSizingControlBar*>(m_bottomBar)});
}

void CMainFrame::RestoreBarState()
{
    // Places and sizes of the docking bars; the window placement is read in PlaceAndShow.
    LoadMainWindowBars(m_settings, *this, {static_cast<CSizingControlBar*>(m_libraryBar), static_cast<CSizingControlBar*>(m_bottomBar)});
}

void CMainFrame::CloseOnRequest()
{
    m_closeRequested = true;
    close();
    m_closeRequested = false;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
#ifdef ORBICA_HAVE_TRANSFER_UI
    if (m_transfer && m_transfer->isRunning()) {
        event->ignore(); // the transfer's window ends first; its worker uses the library
        return;
    }
#endif
    if (!m_closing) {
        // Unsaved track texts: the user may stay; a save that failed keeps
        // them and the window (a request from outside goes on).
        if (!m_rightView->SettlePageEdits(!m_closeRequested) && !m_closeRequested) {
            event->ignore();
            return;
        }
        // Edits open in the property page go with the library; a value the
        // page refuses keeps the window open (a request from outside
        // cannot be asked, so it takes what reads).
        if (m_closeRequested) {
            CommitPropertyPage(true);
        } else if (!CommitPropertyPage()) {
            event->ignore();
            return;
        }
        if (m_controller.isOpen()) // while the tree still shows the library
            SaveTreeExpansion(m_settings, m_controller.path(), m_libraryTree->ExpandedPaths());
        if (Error error = m_controller.Close()) {
            UpdateTitle(m_controller.path(), true);
            const SaveFailureChoice choice = AskAfterFailedSave(this, m_controller.path(), error, true);
            if (choice == SaveFailureChoice::Cancel || (choice == SaveFailureChoice::SaveAs && !SaveLibraryAs())) {
                event->ignore();
                return;
            }
            (void)m_controller.Close(true); // saved under the new name, or discarded
        }
        m_search->StopAndWait();
#ifdef ORBICA_HAVE_REPORT_UI
        m_report->CloseWindow();
#endif
        m_closing = true;
        m_autosaveTimer.stop();
        SaveBarState();
    }
    event->accept();
    QMainWindow::closeEvent(event);
}

} // namespace orbica::shell
