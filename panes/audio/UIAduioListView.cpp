/*
 * Shows an audio entry either as a rendered information page or as an editable track list, two
 * sibling widgets of which Show makes at most one visible. ShowContent takes the entry's document,
 * looks up its title and media type in the catalogue, and builds the view of the current mode;
 * SetViewMode builds the other one when it is first needed. m_pageRendered and m_listLoaded record
 * which of the two is up to date. Cell edits pass through OnItemChanged into m_logic, and wait
 * there until CommitEdits saves them or they are discarded. Pending edits must be settled before
 * m_doc, m_path or m_entryNumber change, because saving relies on all three.
 */
#include "panes/audio/UIAduioListView.h"

#include "panes/PaneServices.h"
#include "panes/files/LibraryContentStreams.h"

#include "catalogue/CTreePosition.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/settings/CUISettingXml.h"
#include "ui/CLibraryController.h"
#include "ui/MessageBoxes.h"
#include "ui/MessageNumbers.h"
#include "ui/PrivateMessages.h"
#include "ui/ProgramGlobals.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlSettings.h"
#include "ui/controls/HeaderWidths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orbica::panes {

namespace {

constexpr const char* PREFERENCE_SECTION = "App-Preference";
constexpr const char* STYLESHEET_KEY = "DefaultXSLFile";
constexpr int DEFAULT_COLUMN_WIDTH = 100;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Stored definitions are matched to columns by position. With five of them stored, columns 0 to 4
// take their headings and columns 5 and 6 fall back to "Composer" and "Songwriter" at width 100. A
// stored width of 0 or less also becomes 100, but the stored heading is kept.
QStringList ColumnHeadings(std::vector<int>* widths)
{
    std::vector<ListColumnDef> defs;
    CUISettingXml().GetListColumns("UIAduioListView", &defs);
    const char* fallback[AudioPaneLogic::COLUMN_COUNT] = {"Track", "Title",    "Length",    "Performer",
                                                          "ISRC",  "Composer", "Songwriter"};
    QStringList headings;
    for (int i = 0; i < AudioPaneLogic::COLUMN_COUNT; ++i) {
        const bool stored = static_cast<size_t>(i) < defs.size();
        headings.append(stored ? Q(defs[static_cast<size_t>(i)].heading) : QString::fromLatin1(fallback[i]));
        widths->push_back(stored && defs[static_cast<size_t>(i)].width > 0 ? defs[static_cast<size_t>(i)].width
                                                                           : DEFAULT_COLUMN_WIDTH);
    }
    return headings;
}

// Columns narrower than their heading (with the sort mark) grow to show it.
void WidenToHeadings(QHeaderView& header)
{
    // The last column is left out because the header stretches it over the remaining space; with
    // seven columns the loop handles 0 to 5.
    for (int i = 0; i + 1 < header.count(); ++i)
        if (header.sectionSize(i) < header.sectionSizeHint(i))
            header.resizeSection(i, header.sectionSizeHint(i));
}

// Without a settings store the result is empty, which LoadStylesheet takes as the built-in
// stylesheet.
std::string StylesheetSetting()
{
    CSettingsStore* settings = shell::ControlSettings();
    return settings ? settings->ReadString(PREFERENCE_SECTION, STYLESHEET_KEY) : std::string();
}

// Called for each rendering and not cached, so a page made after a change of language gets the new
// texts.
DiscInfoCaptions Captions()
{
    DiscInfoCaptions captions;
    captions.discInfo = PaneText(729, "Disc information").toStdString();
    captions.artist = PaneText(631, "Artist").toStdString();
    captions.genre = PaneText(632, "Genre").toStdString();
    captions.year = PaneText(633, "Year").toStdString();
    captions.length = PaneText(634, "Playing time").toStdString();
    captions.tracks = PaneText(9754, "Tracks").toStdString();
    captions.disc = PaneText(9755, "Disc").toStdString();
    captions.catalogueNumber = PaneText(9756, "Catalogue number").toStdString();
    captions.location = PaneText(9757, "Location").toStdString();
    captions.trackTitle = PaneText(9758, "Title").toStdString();
    captions.trackLength = PaneText(9759, "Length").toStdString();
    return captions;
}

} // namespace

UIAduioListView::UIAduioListView(QWidget* owner, bool catalogueMode)
    : QObject(owner), m_renderer(shell::theResourceFolder), m_owner(owner), m_catalogueMode(catalogueMode)
{
    m_renderer.SetMediaTypeNames(shell::MediaTypes);

    m_listBox = new QWidget(owner);
    m_listBox->setObjectName(QStringLiteral("AudioPane"));
    auto* layout = new QVBoxLayout(m_listBox);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_list = new QTreeWidget(m_listBox);
    m_list->setObjectName(QStringLiteral("AudioTracks"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    std::vector<int> widths;
    m_list->setHeaderLabels(ColumnHeadings(&widths));
    for (size_t i = 0; i < widths.size(); ++i)
        m_list->setColumnWidth(static_cast<int>(i), widths[i]);
    // Clicks are reported to SortByColumn; the tree's own sorting stays off, since m_logic decides
    // the order and list positions must match its rows.
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(AudioPaneLogic::COLUMN_NUMBER, Qt::AscendingOrder);
    m_list->header()->setStretchLastSection(true);
    WidenToHeadings(*m_list->header());
    // The widths the user gave the columns last ("audio0", "audio1" in the
    // add-disc dialog), kept as they change.
    const QString widthsKey = QStringLiteral("audio%1").arg(catalogueMode ? 0 : 1);
    // Loaded before the signal is connected, so restoring the widths does not write them straight
    // back.
    shell::LoadHeaderWidths(*m_list->header(), widthsKey);
    connect(m_list->header(), &QHeaderView::sectionResized, this,
            [this, widthsKey]() { shell::SaveHeaderWidths(*m_list->header(), widthsKey); });
    layout->addWidget(m_list, 1);

    m_commitBar = new QWidget(m_listBox);
    m_commitBar->setObjectName(QStringLiteral("AudioCommitBar"));
    auto* bar = new QHBoxLayout(m_commitBar);
    bar->setContentsMargins(6, 4, 6, 4);
    m_commitText = new QLabel(m_commitBar);
    m_saveButton = new QPushButton(m_commitBar);
    m_saveButton->setObjectName(QStringLiteral("AudioSave"));
    m_discardButton = new QPushButton(m_commitBar);
    m_discardButton->setObjectName(QStringLiteral("AudioDiscard"));
    QPushButton* save = m_saveButton;
    QPushButton* discard = m_discardButton;
    // Sets the texts of the label and both buttons, so it can run no earlier than their creation.
    RetranslateTexts();
    bar->addWidget(m_commitText, 1);
    bar->addWidget(save);
    bar->addWidget(discard);
    m_commitBar->hide();
    layout->addWidget(m_commitBar);

    m_page = new shell::CHtmlCtrl(owner, CONTROL_ID);
    m_page->setObjectName(QStringLiteral("AudioDiscInfo"));
    m_page->hide();
    m_listBox->hide();

    // Installed after all the widgets exist, because the filter calls RetranslateTexts, which
    // touches the list, the label and the buttons.
    m_listBox->installEventFilter(this); // a new interface language
    connect(m_list, &QTreeWidget::itemChanged, this, &UIAduioListView::OnItemChanged);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &UIAduioListView::SortByColumn);
    connect(save, &QPushButton::clicked, this, [this]() { CommitEdits(); });
    connect(discard, &QPushButton::clicked, this, &UIAduioListView::DiscardEdits);
}

// Both widgets are children of the owner and not of this object, so they would outlive the pane if
// they were not deleted here.
UIAduioListView::~UIAduioListView()
{
    delete m_page;
    delete m_listBox;
}

void UIAduioListView::RetranslateTexts()
{
    m_caption = PaneText(CAPTION_ID, "Audio tracks");
    // ColumnHeadings needs somewhere to put the widths; they are thrown away here.
    std::vector<int> widths; // the widths the user gave stay
    m_list->setHeaderLabels(ColumnHeadings(&widths));
    WidenToHeadings(*m_list->header()); // a longer heading is not cut
    m_commitText->setText(PaneText(730, "The track texts were changed."));
    m_saveButton->setText(PaneText(731, "&Save track texts"));
    m_discardButton->setText(PaneText(732, "&Discard changes"));
}

bool UIAduioListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listBox && event->type() == QEvent::LanguageChange) {
        RetranslateTexts();
        // The disc information page carries captions too: made anew when shown.
        m_pageRendered = false;
        if (m_shown && m_viewMode == VIEW_DISC_INFO)
            TransformDiscInfo();
    }
    // The event is passed on, so the list box still handles the language change itself.
    return QObject::eventFilter(watched, event);
}

// Asked again at each filling and each save, since the library can be closed or become read-only
// in between.
bool UIAduioListView::Editable() const
{
    shell::CLibraryController* controller = PaneLibrary();
    return m_doc && controller && controller->isOpen() && !controller->isReadOnly();
}

// True means that no edits are pending any more, false that they are still in m_logic: the user
// cancelled, or chose Yes and the save failed. The list is not refilled here; SettleEdits does
// that for its callers.
bool UIAduioListView::LetGoOfEdits(bool mayCancel)
{
    if (!m_logic.modified())
        return true;
    shell::MessageRequest question;
    question.text = PaneText(733, "The track texts of \"%s\" were changed. Save the changes?", m_title);
    question.icon = QMessageBox::Question;
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    if (mayCancel)
        question.buttons |= QMessageBox::Cancel;
    question.defaultButton = QMessageBox::No;
    switch (shell::ShowMessage(m_listBox, question)) {
    case QMessageBox::Yes: return CommitEdits();
    case QMessageBox::No: m_logic.DiscardEdits(); return true;
    default:
        if (mayCancel)
            return false; // Cancel, or the box closed: the user stays with the edits
        // Reached when the question offered no Cancel: closing the box then counts as No.
        m_logic.DiscardEdits();
        return true;
    }
}

// Returns 1 when an entry was taken over, 0 for a null document or when no entry is selected. The
// pane keeps the pointer without owning it, so the document has to live until the next call here
// has settled the edits.
int UIAduioListView::ShowContent(int, qintptr document)
{
    // Whatever comes, the edits of the entry shown are settled while its
    // document still exists.
    if (!LetGoOfEdits(false))
        m_logic.DiscardEdits(); // the user was told why; the next entry must not inherit them
    // m_logic remembers the document it last read, so it is cleared before m_doc moves on to
    // another one.
    m_logic.Clear();
    m_doc = reinterpret_cast<CCatalogXmlDoc*>(document);
    m_listLoaded = false;
    m_pageRendered = false;
    m_renderedHtml.clear();
    UpdateCommitBar();
    if (!m_doc) {
        m_list->clear();
        return 0;
    }
    m_sourceMode = SOURCE_CATALOGUE;
    if (m_viewMode == 0)
        m_viewMode = VIEW_DISC_INFO;
    if (theCurrentPosition.entryNumber == 0)
        return 0;
    m_path = theCurrentPosition.categoryPath();
    m_entryNumber = theCurrentPosition.entryNumber;
    m_title.clear();
    m_mediaType = 2;
    if (shell::CLibraryController* controller = PaneLibrary(); controller && controller->isOpen()) {
        shell::LockedLibrary file = controller->LockLibrary();
        // The lock is taken for this lookup alone and ends with the block; TransformDiscInfo takes
        // its own further down.
        const pugi::xml_node entry = library::FindDisc(file->GetCatalogDoc(), m_path, m_entryNumber);
        std::string text;
        CCatalogXmlDoc::GetChildTextTrimmed(entry, &text, library::INDEX_LABEL, nullptr);
        m_title = Q(text);
        CCatalogXmlDoc::GetChildTextTrimmed(entry, &text, library::INDEX_MEDIA_TYPE, nullptr);
        // A missing media type counts as 2. A stored "3" makes ReadTracksFromContent take just the
        // audio tracks of a CD-Extra.
        m_mediaType = text.empty() ? 2 : std::atoi(text.c_str());
    }
    if (m_viewMode == VIEW_DISC_INFO) {
        TransformDiscInfo();
    } else {
        m_logic.ReadTracksFromContent(m_doc, m_mediaType);
        FillTrackList();
        m_listLoaded = true;
    }
    return 1;
}

// The result 1 means the message was handled, even if the stylesheet failed to load and the user
// saw an error.
qintptr UIAduioListView::OnMessage(const shell::PrivateMessageEvent& message)
{
    if (message.message() == shell::WM_REFRESH_DISC_INFO) {
        RenderDiscInfo();
        return 1;
    }
    return 0;
}

// Rebuilds the whole list from m_logic, so item n is the row at list position n. The other methods
// rely on this when they turn an item's index back into a row.
void UIAduioListView::FillTrackList()
{
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
    const bool editable = Editable();
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < m_logic.RowCount(); ++row) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < AudioPaneLogic::COLUMN_COUNT; ++column)
            item->setText(column, Q(m_logic.CellText(row, column)));
        item->setIcon(AudioPaneLogic::COLUMN_NUMBER, icon);
        item->setTextAlignment(AudioPaneLogic::COLUMN_NUMBER, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(AudioPaneLogic::COLUMN_LENGTH, Qt::AlignRight | Qt::AlignVCenter);
        // The flag applies to the whole item, so an editor opens in the track number or length
        // too. OnItemChanged sorts this out by ignoring columns that cannot be edited.
        if (editable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    m_list->header()->setSortIndicator(m_logic.sortColumn(), m_logic.ascending() ? Qt::AscendingOrder
                                                                                 : Qt::DescendingOrder);
    m_list->setUpdatesEnabled(true);
    m_filling = false;
}

void UIAduioListView::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling)
        return;
    // A position in the list and not a track number: in a descending list of 10 tracks, row 0 is
    // the last element of m_rows. m_logic does the conversion.
    const int row = m_list->indexOfTopLevelItem(item);
    const std::string text = item->text(column).trimmed().toStdString();
    if (AudioPaneLogic::IsEditableColumn(column))
        m_logic.SetCellText(row, column, text);
    // The cell shows what the row holds (a refused edit goes back).
    m_filling = true;
    // setText emits itemChanged again; m_filling stops that from recursing into this method.
    item->setText(column, Q(m_logic.CellText(row, column)));
    m_filling = false;
    UpdateCommitBar();
}

void UIAduioListView::UpdateCommitBar()
{
    m_commitBar->setVisible(m_logic.modified());
}

void UIAduioListView::SortByColumn(int column)
{
    // A click on the current sort column reverses it, a click on another starts ascending. As the
    // list starts ascending by number, a first click on the number column gives a descending list.
    // Unsaved edits survive, since they live in the rows being reordered.
    const bool ascending = column == m_logic.sortColumn() ? !m_logic.ascending() : true;
    m_logic.Sort(column, ascending);
    FillTrackList();
}

// Returns true when nothing is left to save. The order matters: copy, save to the library, then
// the shown document. Each failure returns before m_logic is touched, so the edits stay pending
// and can be saved again.
bool UIAduioListView::CommitEdits()
{
    if (!m_logic.modified())
        return true;
    shell::CLibraryController* controller = PaneLibrary();
    if (!Editable() || !controller) {
        shell::ShowError(m_listBox, PaneText(734, "The track texts cannot be saved: the library is read-only."));
        return false;
    }
    // Written into a copy first: a failed save leaves the shown document
    // and the edits as they were.
    CCatalogXmlDoc copy;
    copy.SetRoot(m_doc->GetRoot());
    // A second logic reads the copy, because the rows of m_logic point at elements of the shown
    // document and would write there.
    AudioPaneLogic edits;
    edits.ReadTracksFromContent(&copy, m_mediaType);
    const std::vector<enrol::AudioTrackRow> wanted = m_logic.TrackRows();
    for (int row = 0; row < edits.RowCount(); ++row) {
        const enrol::AudioTrackRow& track = edits.TrackAt(row);
        // Track numbers start at 1 and wanted is in track order, so track 3 takes wanted[2],
        // however the list is sorted. A number of 0 gives -1, which as size_t is larger than any
        // size and is skipped.
        const size_t index = static_cast<size_t>(track.trackNumber - 1);
        if (index >= wanted.size())
            continue;
        edits.SetCellText(row, AudioPaneLogic::COLUMN_TITLE, wanted[index].title);
        edits.SetCellText(row, AudioPaneLogic::COLUMN_PERFORMER, wanted[index].performer);
        edits.SetCellText(row, AudioPaneLogic::COLUMN_COMPOSER, wanted[index].composer);
        edits.SetCellText(row, AudioPaneLogic::COLUMN_SONGWRITER, wanted[index].songwriter);
    }
    edits.CommitEdits(copy);
    Error error;
    {
        // The lock covers the save alone, so it is gone before ShowError opens a box that waits
        // for the user.
        shell::LockedLibrary file = controller->LockLibrary();
        error = MakeContentSaver(file.get())(library::ContentStreamName(m_path, m_entryNumber), copy);
    }
    if (error) {
        shell::ShowError(m_listBox, PaneText(735, "The track texts could not be saved; they are kept.\n%s",
                                             Q(error.describe())));
        return false;
    }
    // The texts wait in the library's storage for its save, which commits
    // them with the catalogue: the library is modified from here on.
    controller->SetModified(true);
    shell::SendControlMessage(m_listBox->window(), shell::WM_LIBRARY_MODIFIED, 0);
    // The same texts now go into the shown document, which brings it level with the saved one and
    // ends the modified state that the commit bar reflects.
    m_logic.CommitEdits(*m_doc);
    // The information page was made from the old texts; the next switch to it renders it again.
    m_pageRendered = false;
    UpdateCommitBar();
    return true;
}

bool UIAduioListView::SettleEdits(bool mayCancel)
{
    if (!LetGoOfEdits(mayCancel))
        return false; // kept: cancelled, or the save failed and the user was told
    // Refilled because answering No has read the rows again from the document, while the cells
    // still show the edited texts.
    FillTrackList();
    UpdateCommitBar();
    return true;
}

void UIAduioListView::DiscardEdits()
{
    m_logic.DiscardEdits();
    FillTrackList();
    UpdateCommitBar();
}

// Returns the former mode. m_viewMode is set before Show is called, since Show picks the widget by
// it.
int UIAduioListView::SetViewMode(int mode)
{
    const int previous = m_viewMode;
    m_viewMode = mode;
    if (m_shown)
        Show(true);
    if (mode == VIEW_DISC_INFO) {
        if (!m_pageRendered)
            TransformDiscInfo();
    } else if (!m_listLoaded && m_doc) {
        // Read once per document: a second reading would rebuild the rows and lose edits not yet
        // saved, so switching to the page and back keeps them.
        m_logic.ReadTracksFromContent(m_doc, m_mediaType);
        FillTrackList();
        m_listLoaded = true;
    }
    return previous;
}

void UIAduioListView::RenderDiscInfo()
{
    bool newlySet = false;
    if (Error error = m_renderer.LoadStylesheet(StylesheetSetting(), &newlySet)) {
        shell::ShowError(m_listBox, Q(error.describe()));
        return;
    }
    // An unchanged setting leaves the page alone. After a change TransformDiscInfo calls
    // LoadStylesheet again, which returns at once because the path now matches.
    if (newlySet)
        TransformDiscInfo();
}

void UIAduioListView::TransformDiscInfo()
{
    if (!m_doc || m_entryNumber == 0)
        return;
    bool newlySet = false;
    if (Error error = m_renderer.LoadStylesheet(StylesheetSetting(), &newlySet)) {
        shell::ShowError(m_listBox, Q(error.describe()));
        return;
    }
    shell::CLibraryController* controller = PaneLibrary();
    if (!controller || !controller->isOpen())
        return;
    std::string html;
    Error error;
    {
        // Held while rendering, as the renderer reads both the catalogue and the storage; errors
        // are shown after it is released.
        shell::LockedLibrary file = controller->LockLibrary();
        error = m_renderer.Render(file->GetCatalogDoc(), file->GetStorage(), m_path, m_entryNumber,
                                  controller->streamToken(), Captions(), &html);
    }
    // Set before the error is looked at, so a page that failed to render does not raise the same
    // message at each switch of view. ShowContent, a saved edit or a new language clears it. A
    // stylesheet that fails to load returns earlier and is tried again at the next switch.
    m_pageRendered = true;
    if (error) {
        shell::ShowError(m_listBox, Q(error.describe()));
        return;
    }
    m_renderedHtml = QByteArray::fromStdString(html);
    m_page->LoadFromStream(m_renderedHtml);
    emit discInfoRendered();
}

void UIAduioListView::Show(bool show)
{
    m_shown = show;
    const bool page = show && m_viewMode == VIEW_DISC_INFO;
    m_page->setVisible(page);
    m_listBox->setVisible(show && !page);
}

// Both widgets get the rectangle, the hidden one too, so that switching the view needs no new
// layout.
void UIAduioListView::SetRect(const QRect& rect)
{
    m_listBox->setGeometry(rect);
    m_page->setGeometry(rect);
}

} // namespace orbica::panes
