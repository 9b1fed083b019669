/*
 * Lays out and paints a title strip with a read-only location line above a tab control, and
 * connects the tabs' pages to the library. The constructor installs a page factory and a set of
 * hooks in CInfoDetailsTab, through which the tabs create pages, fetch an entry's data and link
 * panes to each other. The content document of the entry on show belongs to this view, and pages
 * get only its address, so they must let go of it before it is replaced. Requests for a folder, an
 * archive path or the settling of edits go to the page of the matching type and do nothing when
 * there is none.
 */
#include "panes/rightview/CRightView.h"

#include "panes/PaneServices.h"
#include "panes/archive/UIArchiveListView.h"
#include "panes/audio/UIAduioListView.h"
#include "panes/cover/UICoverView.h"
#include "panes/category/UICategoryListView.h"
#include "panes/files/LibraryContentStreams.h"
#include "panes/files/UIDataListView.h"
#include "panes/player/UIPlayerView.h"
#include "panes/thumbs/UIThumbnailView.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/storage/StorageStream.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/controls/CInfoDetailsTab.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include <map>
#include <mutex>

namespace orbica::panes {

namespace {

constexpr int COVER_TEXT_INDEX = 20; // "u" of an entry
constexpr int CONTAINER_STYLE_PADDING = 5;

// Built at the first call, so a pane type can be registered before any view exists. The table is
// shared by all views.
std::map<int, CRightView::PaneCreator>& Creators()
{
    static std::map<int, CRightView::PaneCreator> creators = {
        {PANE_FOLDERS_FILES, [](QWidget* owner, bool catalogueMode) -> UIBaseView* {
             return new UIDataListView(owner, catalogueMode);
         }},
        {PANE_CATEGORY_DISCS, [](QWidget* owner, bool) -> UIBaseView* { return new UICategoryListView(owner); }},
        {PANE_COVER_PICTURE, [](QWidget* owner, bool) -> UIBaseView* { return new UICoverView(owner); }},
        {PANE_THUMBNAILS, [](QWidget* owner, bool) -> UIBaseView* { return new UIThumbnailView(owner); }},
        {PANE_MEDIA_PLAYER, [](QWidget* owner, bool) -> UIBaseView* { return new UIPlayerView(owner); }},
        {PANE_ARCHIVE, [](QWidget* owner, bool catalogueMode) -> UIBaseView* {
             return new UIArchiveListView(owner, catalogueMode);
         }},
        {PANE_AUDIO_TRACKS, [](QWidget* owner, bool catalogueMode) -> UIBaseView* {
             return new UIAduioListView(owner, catalogueMode);
         }},
    };
    return creators;
}

// TitleHeight, LayoutLocationLine and paintEvent all take the title font from here, so the title
// is measured in the font it is painted in.
QFont BoldFont(QFont font)
{
    font.setBold(true);
    return font;
}

} // namespace

// Adds a type or replaces its creator; pages already created stay as they are. An empty creator
// makes the factory return null for that type.
void CRightView::RegisterPaneType(int type, PaneCreator creator) { Creators()[type] = std::move(creator); }

CRightView::CRightView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RightView"));
    // The factory and hooks are set on the class and not on one tab control, and describeEntry
    // captures this view. They are installed before m_tabs is created, so they are in place for
    // its first page, and the destructor takes them out again.
    shell::CInfoDetailsTab::SetPaneFactory([](int type, QWidget* owner, bool catalogueMode) -> UIBaseView* {
        auto found = Creators().find(type);
        return found != Creators().end() && found->second ? found->second(owner, catalogueMode) : nullptr;
    });
    shell::CInfoDetailsTab::PaneHooks hooks;
    // Gathers what the tabs need to know about the entry at position. With no open library or no
    // such entry, it returns the info as constructed, but the previous content document has been
    // replaced by an empty one even then.
    hooks.describeEntry = [this](const CTreePosition& position) {
        shell::CInfoDetailsTab::EntryInfo info;
        // The files page lets go of the document it showed before it goes.
        if (UIBaseView* files = m_tabs ? m_tabs->typedPage(PANE_FOLDERS_FILES) : nullptr)
            files->ShowContent(0, 0);
        // So does the audio page, which settles its track edits first.
        if (UIBaseView* audio = m_tabs ? m_tabs->typedPage(PANE_AUDIO_TRACKS) : nullptr)
            audio->ShowContent(0, 0);
        m_content = std::make_unique<CCatalogXmlDoc>();
        shell::CLibraryController* controller = PaneLibrary();
        if (!controller || !controller->isOpen())
            return info;
        // Held until the hook returns, because entry points into the locked catalogue document and
        // the storage is read below as well.
        shell::LockedLibrary file = controller->LockLibrary();
        const CCatalogXmlDoc& library = file->GetCatalogDoc();
        pugi::xml_node entry = library::FindDisc(library, position.categoryPath(), position.entryNumber);
        if (!entry)
            return info;
        std::string type;
        CCatalogXmlDoc::GetChildTextTrimmed(entry, &type, library::INDEX_MEDIA_TYPE, nullptr);
        // An entry without a media type counts as type 2. A text that is not a number gives 0
        // through atoi, so "" becomes 2, "3" becomes 3 and "x" becomes 0.
        info.mediaType = type.empty() ? 2 : std::atoi(type.c_str());
        info.contentStreamName = library::ContentStreamName(position.categoryPath(), position.entryNumber);
        // A missing or damaged content stream shows an empty entry.
        (void)MakeContentLoader(file.get())(info.contentStreamName, *m_content);
        // Only an address: m_content stays the owner, and the address is good until the next
        // describeEntry call or the end of this view.
        info.contentDocument = reinterpret_cast<qintptr>(m_content.get());
        std::string cover;
        CCatalogXmlDoc::GetChildText(entry, &cover, COVER_TEXT_INDEX, nullptr);
        info.coverPicturePath = QString::fromStdString(cover);
        info.coverStreamName = library::GetImageStreamName(position.categoryPath(), position.entryNumber);
        info.coverStreamExists = file->GetStorage().hasElement(info.coverStreamName);
        return info;
    };
    // The hooks get base class pointers. The cast gives null for a missing page or one of another
    // class, and the hook then does nothing.
    hooks.setContentStreamName = [](UIBaseView* files, const std::string& name) {
        if (auto* pane = dynamic_cast<UIDataListView*>(files))
            pane->SetLoadedStreamName(name);
    };
    hooks.savePartDocument = [](UIBaseView* files) {
        if (auto* pane = dynamic_cast<UIDataListView*>(files)) {
            pane->SavePartDocument();
            pane->CloseThumbnailStream();
        }
    };
    hooks.linkThumbnails = [](UIBaseView* files, UIBaseView* thumbnails) {
        auto* filesPane = dynamic_cast<UIDataListView*>(files);
        auto* pane = dynamic_cast<UIThumbnailView*>(thumbnails);
        if (!filesPane || !pane)
            return;
        // The pane holds its own reference on the "thu" stream: it stays
        // valid for the pane whatever the files pane does with its own.
        std::shared_ptr<storage::ByteStream> stream;
        shell::CLibraryController* controller = PaneLibrary();
        // The stream is looked up and opened under the lock, which ends with this block, before
        // the pane is filled. For an entry without the stream, or without an open library, the
        // pane gets a null stream but still the picture list and the folder path.
        if (controller && controller->isOpen()) {
            shell::LockedLibrary locked = controller->LockLibrary();
            storage::Storage root = locked->GetStorage();
            const std::string name =
                library::GetThumbnailStreamName(theCurrentPosition.categoryPath(), theCurrentPosition.entryNumber);
            if (root.hasElement(name))
                stream = root.openStream(name, storage::OpenMode::ReadOnly);
        }
        pane->ShowPictures(std::move(stream), ThumbnailPaneLogic::CollectPictures(filesPane->logic()),
                           filesPane->diskFolderPath());
    };
    hooks.renderDiscInfo = [](UIBaseView* audio) {
        if (auto* pane = dynamic_cast<UIAduioListView*>(audio))
            pane->RenderDiscInfo();
    };
    hooks.linkPlayer = [](UIBaseView* files, UIBaseView* player) {
        auto* filesPane = dynamic_cast<UIDataListView*>(files);
        auto* pane = dynamic_cast<UIPlayerView*>(player);
        // Both panes are needed; if either is missing, the other is left untouched.
        if (!filesPane || !pane)
            return;
        filesPane->SetPlayerView(pane);
        pane->ShowTracks(filesPane->Tracks(), filesPane->diskFolderPath());
    };
    hooks.clearArchiveListing = [](UIBaseView* archive) {
        if (auto* pane = dynamic_cast<UIArchiveListView*>(archive))
            pane->ClearListing();
    };
    shell::CInfoDetailsTab::SetPaneHooks(std::move(hooks));

    m_tabs = new shell::CInfoDetailsTab(this);
    m_tabs->SetTabPadding(CONTAINER_STYLE_PADDING);
    m_tabs->LoadTabIcons(shell::CMultiTab::ProgramTabIconsPath());
    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("LocationLine"));
    m_location->setReadOnly(true);
    m_location->setFrame(false);
    // Base is the background of a line edit. In the strip's colour and without a frame, the line
    // blends into the strip that paintEvent draws, yet its text can still be selected and copied.
    QPalette palette = m_location->palette();
    palette.setColor(QPalette::Base, QColor(STRIP_COLOUR));
    m_location->setPalette(palette);
    LayoutLocationLine();
}

CRightView::~CRightView()
{
    // The pages go first; the hooks and factory must not outlive the view.
    delete m_tabs;
    m_tabs = nullptr;
    shell::CInfoDetailsTab::SetPaneHooks({});
    shell::CInfoDetailsTab::SetPaneFactory({});
}

int CRightView::TitleHeight() const { return QFontMetrics(BoldFont(font())).height() + 2; }

UIBaseView* CRightView::filesPage() const { return m_tabs ? m_tabs->FindPageByType(PANE_FOLDERS_FILES) : nullptr; }

// Updates are off during the switch, so the half-built state is not painted. Override cursors
// stack and updates must come back on, so an early return in between would leave both wrong.
void CRightView::ShowPage(int nodeKind, bool force)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    m_tabs->ShowSelection(nodeKind, force ? 1 : 0);
    // Read after ShowSelection, since the title comes from the page now on show. Kinds other than
    // 0 and 1 leave it empty, which hides the location line and makes paintEvent draw the hint.
    QString title;
    if (nodeKind == 0 || nodeKind == 1) {
        if (!m_tabs->GetContentTitle(&title) || title.isEmpty())
            title = QString::fromStdString(theCurrentPosition.text);
    }
    m_title = title;
    LayoutLocationLine();
    setUpdatesEnabled(true);
    update();
    QApplication::restoreOverrideCursor();
}

// The location line starts where the title ends, so it has to be laid out again with each new
// title.
void CRightView::SetTitle(const QString& text)
{
    m_title = text;
    LayoutLocationLine();
    update();
}

void CRightView::SetLocationText(const QString& text) { m_location->setText(text); }

QString CRightView::locationText() const { return m_location->text(); }

// An item without a folder is ignored. The folder is loaded first because the item is then looked
// up by name in the files page.
void CRightView::PushContentToPages(const QString* folder, const QString* item)
{
    auto* files = dynamic_cast<UIDataListView*>(filesPage());
    if (!files || !folder)
        return;
    files->LoadFolder(*folder);
    if (item)
        files->SelectItemByName(*item);
}

void CRightView::PushArchiveContent(const QString& archiveFolder, const QString& archiveItem)
{
    auto* archive = dynamic_cast<UIArchiveListView*>(m_tabs ? m_tabs->FindPageByType(PANE_ARCHIVE) : nullptr);
    // With both names empty the listing stays as it is. An item alone is looked up with an empty
    // folder name.
    if (!archive || (archiveFolder.isEmpty() && archiveItem.isEmpty()))
        return;
    // The listing keeps its folders as names joined by "\".
    QString folder = archiveFolder;
    // "docs/img" becomes "docs\img" here.
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
    archive->ShowArchiveFolder(folder);
    if (!archiveItem.isEmpty())
        archive->SelectItemByName(archiveItem);
}

// False means that the audio page did not settle its edits and the caller must stop. Without an
// audio page there is nothing to settle, and the answer is true.
bool CRightView::SettlePageEdits(bool mayCancel)
{
    if (auto* audio = dynamic_cast<UIAduioListView*>(m_tabs ? m_tabs->typedPage(PANE_AUDIO_TRACKS) : nullptr))
        return audio->SettleEdits(mayCancel);
    return true;
}

// Unlike SettlePageEdits, this reaches the files page too, whose unsaved names are dropped
// together with the track edits.
void CRightView::DiscardPageEdits()
{
    if (auto* files = dynamic_cast<UIDataListView*>(filesPage()))
        files->DiscardUnsavedNames();
    if (auto* audio = dynamic_cast<UIAduioListView*>(m_tabs ? m_tabs->typedPage(PANE_AUDIO_TRACKS) : nullptr))
        audio->DiscardEdits();
}

// The pages are deleted only after both steps have succeeded. False leaves them standing, though
// the track edits may already be settled when saving the names fails.
bool CRightView::RefreshTabs()
{
    if (!SettlePageEdits(true)) // the pages go, and unsaved track texts with them
        return false;
    if (!m_tabs)
        return true;
    auto* files = dynamic_cast<UIDataListView*>(filesPage());
    if (files && !files->SavePartDocument())
        return false; // it said why; the names stay where they are
    m_tabs->DeleteAllPages();
    return true;
}

// Has to run after any change of the title or the width, because both decide where the line goes.
void CRightView::LayoutLocationLine()
{
    if (m_title.isEmpty()) {
        m_location->setGeometry(QRect());
        m_location->hide();
        return;
    }
    // For a title 100 pixels wide, the painted box covers x 8 to 115 and the line starts at 124.
    // In a view 400 wide it gets 400 - 4 - 124 = 272 pixels; a title too long for the view leaves
    // it 0 and not a negative width.
    const int left = QFontMetrics(BoldFont(font())).horizontalAdvance(m_title) + 24;
    m_location->setGeometry(left, 4, std::max(0, width() - 4 - left), QFontMetrics(font()).height() + 4);
    m_location->show();
}

void CRightView::resizeEvent(QResizeEvent*)
{
    const int title = TitleHeight();
    // A title height of 18 puts the tabs at y 30, and their height of view height - 34 leaves 4
    // pixels below them. The title height depends on the font alone, so the tabs do not move when
    // the title changes.
    m_tabs->setGeometry(4, title + 12, std::max(0, width() - 8), std::max(0, height() - title - 16));
    LayoutLocationLine();
}

void CRightView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.button());
    const QRect container = m_tabs->geometry();
    // Ends above the tabs: with their top at 30, the strip is 25 high and its last row is 25.
    const QRect strip(1, 1, width() - 2, std::max(0, container.top() - 5));
    painter.fillRect(strip, QColor(STRIP_COLOUR));
    if (!m_title.isEmpty()) {
        const QFont bold = BoldFont(font());
        painter.setFont(bold);
        const int textWidth = QFontMetrics(bold).horizontalAdvance(m_title);
        // Starts at y 4 and ends on the strip's last row: for a bottom of 25 the height is 22,
        // which covers rows 4 to 25.
        QRect box(8, 4, textWidth + 8, strip.bottom() - 3);
        painter.fillRect(box, colours.button());
        painter.setPen(colours.light().color());
        // The edges lie one pixel outside the filled box, light at the top and left and dark at
        // the right. No line is drawn below, so the box looks like a raised tab open at its foot.
        painter.drawLine(box.topLeft() + QPoint(-1, -1), box.topRight() + QPoint(1, -1));
        painter.drawLine(box.topLeft() + QPoint(-1, -1), box.bottomLeft() + QPoint(-1, 0));
        painter.setPen(colours.dark().color());
        painter.drawLine(box.topRight() + QPoint(1, -1), box.bottomRight() + QPoint(1, 0));
        painter.setPen(colours.buttonText().color());
        painter.drawText(box.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
    } else {
        painter.setPen(colours.buttonText().color());
        painter.drawText(QRect(8, 4, width() - 16, strip.height() - 3), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         PaneText(536, "Select a category or an entry in the library tree."));
    }
    painter.setPen(colours.dark().color());
    // With a one pixel pen, drawRect reaches one pixel beyond the rectangle's width and height.
    // Moving only the top left corner therefore puts the frame just outside the tabs on all four
    // sides, where they do not cover it.
    painter.drawRect(container.adjusted(-1, -1, 0, 0));
}

} // namespace orbica::panes
