/*
 * Lists, fills and switches the panes of one tab container. A pane is made on first need by the
 * process-wide factory and kept in m_typed, while m_pages holds the ones listed now and m_current
 * indexes that list. Showing a node or a drive empties the list, activates panes by type, gives
 * them their content and picks the current page. Private messages handled in event() add or remove
 * the player, thumbnail and archive panes. The factory and the hooks are shared by all containers,
 * and the factory has to be set before the first pane is wanted.
 */
#include "ui/controls/CInfoDetailsTab.h"

#include "ui/UIBaseListView.h"
#include "ui/controls/ControlMessages.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace orbica::shell {

namespace {

CInfoDetailsTab::PaneFactory& Factory()
{
    static CInfoDetailsTab::PaneFactory factory;
    return factory;
}

CInfoDetailsTab::PaneHooks& Hooks()
{
    static CInfoDetailsTab::PaneHooks hooks;
    return hooks;
}

// The node last shown, shared by every container of the process.
int theLastNodeKind = -1;
CTreePosition theLastPosition;

panes::UIBaseListView* AsList(panes::UIBaseView* page) { return dynamic_cast<panes::UIBaseListView*>(page); }

} // namespace

void CInfoDetailsTab::SetPaneFactory(PaneFactory factory) { Factory() = std::move(factory); }
void CInfoDetailsTab::SetPaneHooks(PaneHooks hooks) { Hooks() = std::move(hooks); }

void CInfoDetailsTab::ForgetLastSelection()
{
    // -1 is neither a category (0) nor an entry (1), so the next ShowSelection for either rebuilds
    // the pages without needing force.
    theLastNodeKind = -1;
    theLastPosition.Reset();
}

CInfoDetailsTab::CInfoDetailsTab(QWidget* parent) : CMultiTab(parent)
{
    setObjectName(QStringLiteral("CInfoDetailsTab"));
    setFocusPolicy(Qt::StrongFocus);
    // Key presses reach the widget with the focus, usually a page's list;
    // the container looks at them first, as the whole of it is one stop.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

CInfoDetailsTab::~CInfoDetailsTab()
{
    m_pages.clear();  // the typed pointers own every page
    for (panes::UIBaseView*& page : m_typed) {
        delete page;
        page = nullptr;
    }
}

panes::UIBaseView* CInfoDetailsTab::typedPage(int type) const
{
    // Only the low byte names the pane: 0x103 becomes 3 and, with the first type being 2, picks
    // slot 1.
    type &= 0xFF;
    if (type < FIRST_TYPED || type > LAST_TYPED)
        return nullptr;
    return m_typed[type - FIRST_TYPED];
}

// Tries three sources in turn: a page already listed, a pane made earlier but not listed now, and
// the factory. Returns the page's index in the list, or -1 when the type is out of range or no
// pane could be made.
int CInfoDetailsTab::ActivatePageOfType(int type)
{
    int index = IndexOfType(type);
    if (index >= 0)
        return index;
    type &= 0xFF;
    if (type < FIRST_TYPED || type > LAST_TYPED)
        return -1;
    // A reference, so the factory's result is owned by m_typed as soon as it is assigned. A null
    // result leaves the slot empty and the next call tries the factory again.
    panes::UIBaseView*& slot = m_typed[type - FIRST_TYPED];
    if (!slot) {
        const bool catalogueMode = !m_dialogMode;
        slot = Factory() ? Factory()(type, this, catalogueMode) : nullptr;
        if (!slot)
            return -1;
        // Sent once, when the pane is made; listing the same pane again later does not repeat it.
        if (type == panes::PANE_FOLDERS_FILES && !m_dialogMode)
            SendPrivateMessageCarrying(window(), WM_LINK_FILES_PANE, slot);
    }
    slot->SetRect(rect());
    index = GetPageCount();
    // With files at 0 and audio at 1, a new thumbnail page goes in at 1 and audio moves to 2.
    // Indexes taken before this call may therefore be stale, which is why callers that keep a page
    // current find it again by its pointer.
    if (type == panes::PANE_MEDIA_PLAYER || type == panes::PANE_THUMBNAILS) {
        const int files = IndexOfType(panes::PANE_FOLDERS_FILES);
        if (files >= 0)
            index = files + 1;
    }
    InsertPage(index, slot);
    if (GetPageCount() > 1)
        LayoutPages();
    return index;
}

void CInfoDetailsTab::ShowContentOnPages(int value, qintptr lParam)
{
    // Runs over a copy of the list, so a ShowContent that leads to pages being added or removed
    // cannot invalidate the loop.
    for (panes::UIBaseView* page : QList<panes::UIBaseView*>(m_pages)) {
        page->ShowContent(value, lParam);
        if (panes::UIBaseListView* list = AsList(page))
            list->SetSourceMode(panes::SOURCE_CATALOGUE);
    }
}

void CInfoDetailsTab::ShowSelection(int nodeKind, qintptr force)
{
    m_mediaType = 255;
    m_dialogMode = false;
    // The node last shown is common to all containers, so a second container asked for the same
    // node returns here unless force is set.
    if (!force && nodeKind == theLastNodeKind && theCurrentPosition == theLastPosition)
        return;
    theLastPosition = theCurrentPosition;
    theLastNodeKind = nodeKind;
    // The type is remembered rather than the index, because the same pane can stand at another
    // index once the list is rebuilt. It must be read before m_current is reset.
    panes::UIBaseView* current = page(m_current);
    const int rememberedType = current ? current->GetPaneType() : -1;
    m_current = -1;
    // Called while the old pages are still in m_pages, as they cannot be reached through the list
    // after the clear. The base version is named to keep this in-between state from sending a
    // location text.
    CMultiTab::ShowCurrentPage();
    m_pages.clear();
    // Finds the files pane through m_typed, so it works with the list already empty, and it has to
    // come before that pane is given the new entry's content.
    SaveFilesPage();
    if (nodeKind != 1)
        if (panes::UIBaseView* archive = typedPage(panes::PANE_ARCHIVE); archive && Hooks().clearArchiveListing)
            Hooks().clearArchiveListing(archive);

    if (nodeKind == 0) {
        ActivatePageOfType(panes::PANE_CATEGORY_DISCS);
        ShowContentOnPages(0, 0);
    } else if (nodeKind == 1) {
        EntryInfo entry = Hooks().describeEntry ? Hooks().describeEntry(theCurrentPosition) : EntryInfo();
        m_mediaType = entry.mediaType;
        // Type 1 lists audio tracks alone, type 3 lists files and then audio tracks, and other
        // values list files alone. Without a describeEntry hook the type is 0, which gives files
        // alone.
        if (entry.mediaType == 1) {
            ActivatePageOfType(panes::PANE_AUDIO_TRACKS);
        } else {
            ActivatePageOfType(panes::PANE_FOLDERS_FILES);
            if (entry.mediaType == 3)
                ActivatePageOfType(panes::PANE_AUDIO_TRACKS);
        }
        for (panes::UIBaseView* page : QList<panes::UIBaseView*>(m_pages)) {
            // Set ahead of ShowContent so that the stream name is in place when the pane takes its
            // content.
            if (page->GetPaneType() == panes::PANE_FOLDERS_FILES && Hooks().setContentStreamName)
                Hooks().setContentStreamName(page, entry.contentStreamName);
            page->ShowContent(0, entry.contentDocument);
            if (panes::UIBaseListView* list = AsList(page))
                list->SetSourceMode(panes::SOURCE_CATALOGUE);
        }
        // Added after the loop above, so the cover page is not handed the content document; it
        // gets a CoverContent instead.
        if (!entry.coverPicturePath.isEmpty() && entry.coverStreamExists) {
            const int cover = ActivatePageOfType(panes::PANE_COVER_PICTURE);
            if (panes::UIBaseView* coverPage = page(cover)) {
                // Lives on the stack and travels as a bare pointer, so it is valid only during the
                // ShowContent call; the pane must copy whatever it keeps.
                panes::CoverContent content{entry.coverPicturePath, entry.coverStreamName};
                coverPage->ShowContent(0, reinterpret_cast<qintptr>(&content));
            }
        }
    }

    // If audio was current at index 1 of a type 3 disc and the next entry is type 1, audio is
    // found at 0 and stays current. A pane no longer listed falls back to page 0, and an empty
    // list gives -1.
    const int remembered = rememberedType >= 0 ? IndexOfType(rememberedType) : -1;
    m_current = remembered >= 0 ? remembered : (GetPageCount() > 0 ? 0 : -1);
    ShowCurrentPage();
}

void CInfoDetailsTab::ShowCurrentPage()
{
    CMultiTab::ShowCurrentPage();
    if (m_dialogMode)
        return;
    QString location;
    if (GetLocationText(&location))
        SendPrivateMessageCarrying(window(), WM_SET_LOCATION_TEXT, location);
}

void CInfoDetailsTab::DeleteAllPages()
{
    // The list is emptied before the panes are deleted so that it never holds dangling pointers.
    // The slots are set to null, so a later activation makes new panes.
    m_pages.clear();
    for (panes::UIBaseView*& page : m_typed) {
        delete page;
        page = nullptr;
    }
    m_current = -1;
    update();
}

bool CInfoDetailsTab::DetachPageOfType(int type)
{
    const int index = IndexOfType(type);
    if (index < 0)
        return false;
    panes::UIBaseView* detached = TakePage(index);
    detached->Show(false);
    // With files, player and audio listed and audio current at 2, removing the player at 1 makes
    // audio current at 1. Removing the current page itself selects the one before it.
    if (m_current >= index)
        --m_current;
    LayoutPages();
    CMultiTab::ShowCurrentPage();
    return true;
}

// Takes the title from the first listed page that is not the cover; *out is left untouched when
// there is none.
bool CInfoDetailsTab::GetContentTitle(QString* out) const
{
    for (panes::UIBaseView* page : m_pages)
        if (page->GetPaneType() != panes::PANE_COVER_PICTURE) {
            page->GetTitleText(out);
            return true;
        }
    return false;
}

bool CInfoDetailsTab::GetLocationText(QString* out) const
{
    panes::UIBaseView* current = page(m_current);
    if (current && (current->GetPaneType() == panes::PANE_FOLDERS_FILES || current->GetPaneType() == panes::PANE_ARCHIVE)) {
        if (panes::UIBaseListView* list = AsList(current))
            list->GetLocationText(out);
        return true;
    }
    // Reached when the current page is neither files nor archive, for example audio tracks: the
    // location is then that of the listed files pane.
    if (panes::UIBaseListView* files = AsList(FindPageByType(panes::PANE_FOLDERS_FILES))) {
        files->GetLocationText(out);
        return true;
    }
    return false;
}

int CInfoDetailsTab::SetViewMode(int mode)
{
    panes::UIBaseListView* list = AsList(page(m_current));
    return list ? list->SetViewMode(mode) : m_current;
}

int CInfoDetailsTab::GetViewMode() const
{
    panes::UIBaseListView* list = AsList(page(m_current));
    return list ? list->GetViewMode() : 0;
}

int CInfoDetailsTab::GetViewModes() const
{
    panes::UIBaseListView* list = AsList(page(m_current));
    return list ? list->GetViewModes() : 0;
}

void CInfoDetailsTab::ShowDrive(int driveIndex, QWidget* dialog)
{
    // Must be set before any pane is activated: it decides the catalogueMode given to the factory,
    // and it holds back both the files pane message and the location text.
    m_dialogMode = true;
    m_current = -1;
    CMultiTab::ShowCurrentPage();
    m_pages.clear();
    // A missing hook counts as no disc, and the container is then left without pages.
    const int kind = Hooks().driveDiscKind ? Hooks().driveDiscKind(driveIndex) : -1;
    if (kind < 0) {
        update();
        return;
    }
    if (kind == 1) {
        ActivatePageOfType(panes::PANE_AUDIO_TRACKS);
    } else {
        ActivatePageOfType(panes::PANE_FOLDERS_FILES);
        if (kind == 3)
            ActivatePageOfType(panes::PANE_AUDIO_TRACKS);
    }
    m_current = 0;
    ShowCurrentPage();
    for (panes::UIBaseView* page : QList<panes::UIBaseView*>(m_pages))
        if (panes::UIBaseListView* list = AsList(page)) {
            list->ShowDriveContent(driveIndex, reinterpret_cast<qintptr>(dialog));
            list->SetSourceMode(panes::SOURCE_DRIVE);
        }
}

void CInfoDetailsTab::ShowCoverPicture(int value, qintptr lParam)
{
    const int index = ActivatePageOfType(panes::PANE_COVER_PICTURE);
    if (index < 0)
        return;
    m_current = index;
    if (panes::UIBaseListView* cover = AsList(page(index)))
        cover->ShowDriveContent(value, lParam);
    CMultiTab::ShowCurrentPage();
}

bool CInfoDetailsTab::SetCoverPicture(const QString& picturePath, const QString& pictureName, QString* error)
{
    error->clear();
    if (theCurrentPosition.entryNumber == 0) {
        *error = QStringLiteral("Invalid CD parameter!");
        return false;
    }
    if (picturePath.isEmpty()) {
        *error = QStringLiteral("Invalid file name!");
        return false;
    }
    std::string streamName;
    // Storing comes before any change to the pages, so a failure leaves the display as it was.
    // With no hook set nothing is stored, and the picture is shown with an empty stream name.
    if (Hooks().storeCoverPicture && !Hooks().storeCoverPicture(theCurrentPosition, picturePath, &streamName, error))
        return false;
    const int index = ActivatePageOfType(panes::PANE_COVER_PICTURE);
    if (panes::UIBaseView* cover = page(index)) {
        m_current = index;
        panes::CoverContent content{pictureName, streamName};
        cover->ShowContent(0, reinterpret_cast<qintptr>(&content));
        ShowCurrentPage();
    }
    update();
    return true;
}

bool CInfoDetailsTab::CheckPagesForDrive(int driveIndex, QWidget* dialog)
{
    bool allowed = true;
    // CanChangeDrive stands before the && so that each list page is asked, even after another has
    // already refused.
    for (panes::UIBaseView* page : m_pages)
        if (panes::UIBaseListView* list = AsList(page))
            allowed = list->CanChangeDrive(driveIndex, dialog) && allowed;
    return allowed;
}

int CInfoDetailsTab::GetCurrentPageValue() const
{
    panes::UIBaseView* current = page(m_current);
    return current ? current->IsModified() : 0;
}

int CInfoDetailsTab::GetAudioPageDrive() const
{
    // Asks the owned pane and not the list, so the drive is still reported while the audio page is
    // unlisted. A missing hook gives -1 too.
    panes::UIBaseView* audio = typedPage(panes::PANE_AUDIO_TRACKS);
    return audio && Hooks().audioPageDrive ? Hooks().audioPageDrive(audio) : -1;
}

void* CInfoDetailsTab::GetAudioTrackRows()
{
    panes::UIBaseView* audio = typedPage(panes::PANE_AUDIO_TRACKS);
    return audio && Hooks().audioTrackRows ? Hooks().audioTrackRows(audio) : nullptr;
}

void CInfoDetailsTab::RefreshDiscInfo()
{
    if (panes::UIBaseView* audio = typedPage(panes::PANE_AUDIO_TRACKS); audio && Hooks().renderDiscInfo)
        Hooks().renderDiscInfo(audio);
}

void CInfoDetailsTab::ClearArchivePage()
{
    if (panes::UIBaseView* archive = typedPage(panes::PANE_ARCHIVE); archive && Hooks().clearArchiveListing)
        Hooks().clearArchiveListing(archive);
}

void CInfoDetailsTab::SaveFilesPage()
{
    if (panes::UIBaseView* files = typedPage(panes::PANE_FOLDERS_FILES); files && Hooks().savePartDocument)
        Hooks().savePartDocument(files);
}

qintptr CInfoDetailsTab::OnShowPlayerPage(bool show, bool makeCurrent)
{
    // Painting stays off until the matching call at the end; a return in between would leave the
    // container frozen.
    setUpdatesEnabled(false);
    qintptr result = 0;
    if (show) {
        // Kept as a pointer because the activation can shift indexes: with audio current at 1, a
        // player inserted at 1 moves audio to 2, and indexOf below finds it there.
        panes::UIBaseView* wasCurrent = page(m_current);
        const int index = ActivatePageOfType(panes::PANE_MEDIA_PLAYER);
        if (index >= 0) {
            panes::UIBaseView* player = page(index);
            const bool playerWasCurrent = wasCurrent == player;
            if (makeCurrent || (!playerWasCurrent && m_currentType == panes::PANE_MEDIA_PLAYER))
                m_current = index;
            else if (wasCurrent)
                m_current = m_pages.indexOf(wasCurrent);
            panes::UIBaseView* files = typedPage(panes::PANE_FOLDERS_FILES);
            if (files && Hooks().linkPlayer)
                Hooks().linkPlayer(files, player);
            // If the player was current already, the panes are only linked again and the result
            // stays 0, meaning no visible change.
            if (!playerWasCurrent) {
                CMultiTab::ShowCurrentPage();
                result = 1;
            }
        }
    } else if (DetachPageOfType(panes::PANE_MEDIA_PLAYER)) {
        CMultiTab::ShowCurrentPage();
        result = 1;
    }
    setUpdatesEnabled(true);
    if (result)
        update();
    return result;
}

qintptr CInfoDetailsTab::OnShowThumbnailPage(bool show)
{
    setUpdatesEnabled(false);
    qintptr result = 0;
    if (show) {
        panes::UIBaseView* wasCurrent = page(m_current);
        const int index = ActivatePageOfType(panes::PANE_THUMBNAILS);
        if (index >= 0) {
            if (m_currentType == panes::PANE_THUMBNAILS)
                m_current = index;
            else if (wasCurrent)
                m_current = m_pages.indexOf(wasCurrent);
            panes::UIBaseView* files = typedPage(panes::PANE_FOLDERS_FILES);
            // Unlike the player page, a repeated show request also counts as a change and returns
            // 1, provided there is a files pane and a link hook.
            if (files && Hooks().linkThumbnails) {
                Hooks().linkThumbnails(files, page(index));
                CMultiTab::ShowCurrentPage();
                result = 1;
            }
        }
    } else if (DetachPageOfType(panes::PANE_THUMBNAILS)) {
        CMultiTab::ShowCurrentPage();
        result = 1;
    }
    setUpdatesEnabled(true);
    if (result)
        update();
    return result;
}

qintptr CInfoDetailsTab::OnShowArchivePage(quintptr wParam, qintptr lParam)
{
    // The parameter is unsigned, so the close request -1 is recognised only after the cast. Other
    // values are passed on to the archive pane's ShowContent.
    if (static_cast<qintptr>(wParam) == -1) {
        panes::UIBaseView* archive = typedPage(panes::PANE_ARCHIVE);
        // Has to be read before the detach, which changes both the list and m_current.
        const bool wasCurrent = m_current >= 0 && m_current == IndexOfType(panes::PANE_ARCHIVE);
        const bool changed = DetachPageOfType(panes::PANE_ARCHIVE);
        if (archive && Hooks().clearArchiveListing)
            Hooks().clearArchiveListing(archive);
        if (!changed)
            return 0;
        // The listing's file was in the files pane: that is where the user
        // goes back to, not to whichever page stood before the archive.
        if (const int files = IndexOfType(panes::PANE_FOLDERS_FILES); wasCurrent && files >= 0)
            m_current = files;
    } else {
        const int index = ActivatePageOfType(panes::PANE_ARCHIVE);
        if (index < 0)
            return 0;
        m_current = index;
        page(index)->ShowContent(static_cast<int>(wParam), lParam);
    }
    ShowCurrentPage();
    return 1;
}

bool CInfoDetailsTab::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, so it narrows them to key presses of
    // widgets inside this container. The container's own presses are left to event(), or one Tab
    // would advance two pages. The widget check must precede the cast, since windows receive key
    // events too.
    if (event->type() == QEvent::KeyPress && watched != this && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched)) && CyclePageOnTab(static_cast<QKeyEvent*>(event)))
        return true;
    return CMultiTab::eventFilter(watched, event);
}

bool CInfoDetailsTab::CyclePageOnTab(const QKeyEvent* key)
{
    // Without pages the Tab key is left to move the focus on.
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::NoModifier || GetPageCount() <= 0)
        return false;
    // With three pages, 2 wraps to 0, and -1 (no current page) also starts at 0. A single page
    // stays current and the key is still consumed.
    m_current = (m_current + 1 >= GetPageCount() || m_current < 0) ? 0 : m_current + 1;
    ShowCurrentPage();
    return true;
}

bool CInfoDetailsTab::event(QEvent* event)
{
    // Caught here because QWidget::event uses Tab to move the focus before keyPressEvent would see
    // it.
    if (event->type() == QEvent::KeyPress && CyclePageOnTab(static_cast<QKeyEvent*>(event)))
        return true;
    if (!PrivateMessageEvent::IsPrivate(event))
        return CMultiTab::event(event);
    auto* message = static_cast<PrivateMessageEvent*>(event);
    switch (message->message()) {
    case WM_PAGE_LOADED:
    case WM_LIST_COLUMN_CLICK:
    case WM_PLAYER_EVENT:
        message->setResult(BroadcastMessage(*message));
        return true;
    case WM_SHOW_PLAYER_PAGE:
        message->setResult(OnShowPlayerPage(message->wParam() != 0, message->lParam() != 0));
        return true;
    case WM_SHOW_THUMBNAIL_PAGE:
        message->setResult(OnShowThumbnailPage(message->wParam() != 0));
        return true;
    case WM_SHOW_ARCHIVE_PAGE:
        message->setResult(OnShowArchivePage(message->wParam(), message->lParam()));
        return true;
    default:
        return CMultiTab::event(event);
    }
}

} // namespace orbica::shell
