/*
 * Builds the pane's widgets and keeps the track list, the media page and the player strip in step
 * with m_queue. ShowTracks hands the tracks to the queue, has it sorted, and FillRows then draws
 * the rows in the queue's order, so a list row and a queue row are the same number. Selections
 * from the user or the queue end in m_queue.SelectRow and ShowTrackInfo. The page can take text
 * only once loaded, so its labels and first values wait for pageLoaded. The backend reports back
 * through signals that refresh the strip and its buttons.
 */
#include "panes/player/UIPlayerView.h"

#include "panes/PaneServices.h"
#include "panes/player/MediaPageHtml.h"
#include "panes/player/QtMediaBackend.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/CHtmlCtrl.h"
#include "ui/controls/ControlMessages.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTemporaryFile>
#include <QToolButton>
#include <QTreeWidget>

namespace orbica::panes {

namespace {

constexpr QRgb PRESENT_COLOUR = qRgb(0xFD, 0xD8, 0x31); // a file at hand

QString TempPlaylistName()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/orbXXXXXX.asx"));
    // The file must outlive this object, so that its unique name stays taken; the view's
    // destructor removes it. The name is empty when the file could not be created.
    file.setAutoRemove(false);
    return file.open() ? file.fileName() : QString();
}

QString TimeText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    // Seconds are padded to two digits and minutes never roll over into hours: 65000 gives "1:05",
    // 3725000 gives "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QToolButton* StripButton(QWidget* strip, QStyle::StandardPixmap icon, const QString& text, const char* name)
{
    auto* button = new QToolButton(strip);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(strip->style()->standardIcon(icon));
    button->setToolTip(text);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon); // the style's media icons are faint alone
    return button;
}

} // namespace

// The order matters in the second half: the queue gets its playlist files and backend before
// signals are connected, and the page is loaded last, when pageLoaded has its handler.
UIPlayerView::UIPlayerView(QWidget* owner)
    : QObject(owner), m_owner(owner), m_backend(nullptr)
{
    QLabel* status = nullptr;
    // The status label is looked up by name in the owner's window and may be absent; it is used
    // only when found.
    if (QWidget* window = owner ? owner->window() : nullptr)
        status = window->findChild<QLabel*>(QStringLiteral("StatusPane751"));
    const QString starting = PaneText(665, "Starting the media player...");
    if (status)
        status->setText(starting);
    m_outer = new QSplitter(Qt::Horizontal, owner);
    m_outer->setObjectName(QStringLiteral("UIPlayerView"));
    m_list = new QTreeWidget(m_outer);
    m_list->setObjectName(QStringLiteral("PlayerTrackList"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({QStringLiteral("#"), PaneText(629, "Title"), PaneText(630, "Duration")});
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(true);
    m_list->header()->setSortIndicator(m_sortColumn, Qt::AscendingOrder);
    m_list->header()->setStretchLastSection(false);
    // The title column takes the width the two fixed columns leave.
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setColumnWidth(0, 28);
    m_list->setColumnWidth(2, 56);
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    m_list->setPalette(palette);

    m_inner = new QSplitter(Qt::Vertical, m_outer);
    m_page = new shell::CHtmlCtrl(m_inner, PAGE_ID);
    m_page->setObjectName(QStringLiteral("MediaPage"));
    m_strip = new QWidget(m_inner);
    m_strip->setObjectName(QStringLiteral("PlayerStrip"));
    m_strip->setFixedHeight(STRIP_HEIGHT);
    auto* layout = new QHBoxLayout(m_strip);
    layout->setContentsMargins(4, 2, 4, 2);
    m_play = StripButton(m_strip, QStyle::SP_MediaPlay, PaneText(9181, "Play"), "PlayButton");
    m_pause = StripButton(m_strip, QStyle::SP_MediaPause, PaneText(9182, "Pause"), "PauseButton");
    m_stop = StripButton(m_strip, QStyle::SP_MediaStop, PaneText(9183, "Stop"), "StopButton");
    m_shuffle = StripButton(m_strip, QStyle::SP_BrowserReload, PaneText(9184, "Shuffle"), "ShuffleButton");
    m_shuffle->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_shuffle->setCheckable(true);
    m_repeat = StripButton(m_strip, QStyle::SP_BrowserReload, PaneText(9185, "Repeat"), "RepeatButton");
    m_repeat->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_repeat->setCheckable(true);
    m_position = new QSlider(Qt::Horizontal, m_strip);
    m_position->setObjectName(QStringLiteral("PlayerPosition"));
    m_time = new QLabel(QStringLiteral("0:00 / 0:00"), m_strip);
    m_time->setObjectName(QStringLiteral("PlayerTime"));
    m_volume = new QSlider(Qt::Horizontal, m_strip);
    m_volume->setObjectName(QStringLiteral("PlayerVolume"));
    m_volume->setRange(0, 100);
    m_volume->setValue(100);
    m_volume->setFixedWidth(72);
    m_volume->setToolTip(PaneText(9186, "Volume"));
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* widget : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_pause),
                            static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_shuffle),
                            static_cast<QWidget*>(m_repeat)})
        layout->addWidget(widget);
    layout->addWidget(m_position, 1);
    layout->addWidget(m_time);
    layout->addWidget(m_volume);
    m_inner->addWidget(m_page);
    m_inner->addWidget(m_strip);
    m_inner->setStretchFactor(0, 1);
    // Index 1 is the strip: dragging the splitter cannot fold it away, while the page above takes
    // the spare height.
    m_inner->setCollapsible(1, false);
    m_outer->addWidget(m_list);
    m_outer->addWidget(m_inner);
    m_outer->setStretchFactor(1, 2);
    // Stays hidden until Show(true).
    m_outer->hide();

    m_listFile = TempPlaylistName();
    m_shuffledFile = TempPlaylistName();
    m_queue.SetPlaylistFiles(m_listFile.toStdString(), m_shuffledFile.toStdString());
    m_backend = new QtMediaBackend(&m_queue, this);
    m_queue.SetBackend(m_backend);
    // The queue calls this when it moves to another row. A negative row is ignored, so the list
    // keeps its last selection.
    m_queue.currentRowChanged = [this](int row) {
        if (row >= 0)
            SelectRow(row);
    };

    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null when the list loses its current item; the queue is then told -1 and
        // ShowTrackInfo leaves the page as it is.
        const int row = item ? m_list->indexOfTopLevelItem(item) : -1;
        m_queue.SelectRow(row);
        ShowTrackInfo(row);
    });
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { m_queue.PlayRow(m_list->indexOfTopLevelItem(item)); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the sorted column turns the direction round; a click on another column starts
        // ascending.
        m_ascending = column == m_sortColumn ? !m_ascending : true;
        m_sortColumn = column;
        m_list->header()->setSortIndicator(column, m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The queue must be sorted before FillRows, which copies the queue's order into the list.
        m_queue.Refill(m_sortColumn, m_ascending);
        FillRows();
    });
    connect(m_play, &QToolButton::clicked, this, [this]() {
        // A paused track goes on from where it stands; in other states the queue starts the
        // selected row.
        if (m_backend->State() == PlayState::Paused)
            m_backend->Play();
        else
            m_queue.PlaySelectedRow();
    });
    connect(m_pause, &QToolButton::clicked, this, [this]() { m_backend->Pause(); });
    connect(m_stop, &QToolButton::clicked, this, [this]() {
        m_backend->Stop();
        // The backend reports only starts and ends to the queue, so a stop by the user has to be
        // passed on here.
        m_queue.OnPlayStateChange(PlayState::Stopped);
    });
    connect(m_shuffle, &QToolButton::toggled, this, [this](bool on) { m_queue.SetShuffle(on); });
    connect(m_repeat, &QToolButton::toggled, this, [this](bool on) { m_queue.SetRepeat(on); });
    // sliderMoved fires only while the user drags, so the setValue calls in UpdateStrip do not
    // seek. The slider counts tenths of a second: value 50 seeks to 5000 ms.
    connect(m_position, &QSlider::sliderMoved, this,
            [this](int value) { m_backend->player()->setPosition(qint64(value) * 100); });
    connect(m_volume, &QSlider::valueChanged, this,
            [this](int value) { m_backend->output()->setVolume(static_cast<float>(value) / 100.0f); });
    connect(m_backend, &QtMediaBackend::positionChanged, this, &UIPlayerView::UpdateStrip);
    connect(m_backend, &QtMediaBackend::stateChanged, this, &UIPlayerView::UpdateButtons);
    connect(m_page, &shell::CHtmlCtrl::pageLoaded, this, [this]() {
        FillLabels();
        // With no row selected yet the first one is shown; for an empty list ShowTrackInfo returns
        // at its range check.
        ShowTrackInfo(m_queue.selectedRow() >= 0 ? m_queue.selectedRow() : 0);
    });
    m_page->LoadFromStream(QByteArray::fromStdString(MediaPageHtml()));
    UpdateButtons();
    // Cleared only if the text is still the one set above, so a message written by others
    // meanwhile survives.
    if (status && status->text() == starting)
        status->clear();
}

UIPlayerView::~UIPlayerView()
{
    // The queue lets go of the backend and of the callback into this view before either goes. The
    // backend is deleted here, not left to QObject's child cleanup, because that runs after
    // m_queue, to which the backend points, has been destroyed.
    m_queue.SetBackend(nullptr);
    m_queue.currentRowChanged = {};
    delete m_backend;
    m_backend = nullptr;
    // The QPointer is null if the owner has already deleted the splitter, and deleting null does
    // nothing.
    delete m_outer.data();
    for (const QString& file : {m_listFile, m_shuffledFile})
        if (!file.isEmpty())
            QFile::remove(file);
}

void UIPlayerView::ShowTracks(std::vector<PlayerTrack> tracks, const QString& diskFolder)
{
    // The same folder again (its page brought to the front): what plays goes on.
    if (diskFolder == m_folder && tracks.size() == static_cast<size_t>(m_queue.RowCount())) {
        bool same = true;
        // Tracks are looked up by index, not by position, so a list the user has sorted
        // differently still counts as the same. With equal counts, each new track needs a row of
        // that index and file name.
        for (const PlayerTrack& track : tracks)
            same = same && m_queue.RowOfTrackIndex(track.index) >= 0 &&
                   m_queue.TrackAtRow(m_queue.RowOfTrackIndex(track.index)).fileName == track.fileName;
        if (same)
            return;
    }
    m_folder = diskFolder;
    // Taken before the move below, which leaves tracks without usable contents.
    const int count = static_cast<int>(tracks.size());
    m_queue.SetTracks(std::move(tracks), diskFolder.toStdString());
    // The column and direction chosen for the previous folder stay in force for the new one.
    m_queue.Refill(m_sortColumn, m_ascending);
    m_caption = TrackCountText(count);
    FillRows();
}

QString UIPlayerView::TrackCountText(int count)
{
    if (!count)
        return {};
    const QString form = count == 1 ? PaneText(553, "%d track") : PaneText(552, "%d tracks");
    // The number is put in by text replacement, so a translation may place "%d" anywhere. A count
    // of 1 gives "1 track", 3 gives "3 tracks".
    return QString(form).replace(QStringLiteral("%d"), QString::number(count));
}

bool UIPlayerView::SelectTrackByName(const QString& name)
{
    const std::string wanted = name.toStdString();
    for (int row = 0; row < m_queue.RowCount(); ++row) {
        // The match is exact, including letter case, and the first matching row wins. Without a
        // match the selection stays as it was.
        if (m_queue.TrackAtRow(row).fileName == wanted) {
            SelectRow(row);
            return true;
        }
    }
    return false;
}

void UIPlayerView::FillRows()
{
    m_list->setUpdatesEnabled(false);
    // Without the blocker, clear() would report a lost current item, and the handler would set the
    // queue's selected row to -1 before it is read below.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (int row = 0; row < m_queue.RowCount(); ++row) {
        const PlayerTrack& track = m_queue.TrackAtRow(row);
        auto* item = new QTreeWidgetItem;
        // The number is optional: -1 leaves the cell blank, while 0 is shown.
        item->setText(0, track.trackNumber >= 0 ? QString::number(track.trackNumber) : QString());
        item->setText(1, QString::fromStdString(TrackDisplayTitle(track)));
        item->setText(2, QString::fromStdString(track.duration));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setData(0, Qt::UserRole, track.index);
        if (track.filePresent)
            for (int column = 0; column < 3; ++column)
                item->setForeground(column, QColor(PRESENT_COLOUR));
        items.append(item);
    }
    // Adding the items in one call, with updates off, spares the list a repaint for each row.
    m_list->addTopLevelItems(items);
    m_list->setUpdatesEnabled(true);
    // The queue's selection is restored in the new order, or the first row taken if there is none.
    // In an empty list SelectRow finds no item and does nothing.
    SelectRow(m_queue.selectedRow() >= 0 ? m_queue.selectedRow() : 0);
    UpdateButtons();
}

void UIPlayerView::SelectRow(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    {
        // The list's own handler is kept quiet and its two steps are done below instead. They thus
        // run once, and also when the row was already current, where the list would send no
        // signal.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentItem(item);
    }
    m_list->scrollToItem(item);
    m_queue.SelectRow(row);
    ShowTrackInfo(row);
}

void UIPlayerView::FillLabels()
{
    // The labels do not depend on the track, so they are written once, while the values are
    // rewritten at each selection.
    if (m_labelsFilled)
        return;
    for (const MediaPageLabel& label : MediaPageLabels())
        m_page->SetElementText(QString::fromLatin1(label.id), PaneText(label.string, label.english));
    m_labelsFilled = true;
}

void UIPlayerView::ShowTrackInfo(int row)
{
    // A call before the page is ready loses nothing, as the pageLoaded handler shows the selected
    // row again. The range check also covers -1.
    if (!m_page->pageReady() || row < 0 || row >= m_queue.RowCount())
        return;
    for (const auto& [id, text] : MediaPageValues(m_queue.TrackAtRow(row)))
        m_page->SetElementText(QString::fromStdString(id), QString::fromStdString(text));
}

void UIPlayerView::UpdateStrip(qint64 position, qint64 duration)
{
    // While the user holds the handle, playback must not pull it away; the time text still runs
    // on. Range and value are in tenths of a second, so 205000 ms gives a range of 0 to 2050.
    if (!m_position->isSliderDown()) {
        m_position->setRange(0, static_cast<int>(duration / 100));
        m_position->setValue(static_cast<int>(position / 100));
    }
    m_time->setText(TimeText(position) + QStringLiteral(" / ") + TimeText(duration));
}

void UIPlayerView::UpdateButtons()
{
    const PlayState state = m_backend ? m_backend->State() : PlayState::Stopped;
    const bool tracks = m_queue.PlaylistCount() > 0;
    // Play stays enabled while paused, since it is also the way to resume, but needs a playlist
    // that is not empty.
    m_play->setEnabled(tracks && state != PlayState::Playing);
    m_pause->setEnabled(state == PlayState::Playing);
    m_stop->setEnabled(state == PlayState::Playing || state == PlayState::Paused);
}

qintptr UIPlayerView::OnMessage(const shell::PrivateMessageEvent& message)
{
    // Answers 1 only for the loaded message of this pane's own page, told by its id, and 0 for the
    // rest.
    return message.message() == shell::WM_PAGE_LOADED && message.wParam() == PAGE_ID ? 1 : 0;
}

void UIPlayerView::Show(bool show)
{
    m_shown = show;
    // Null once the owner has deleted the splitter; m_shown is still updated.
    if (!m_outer)
        return;
    m_outer->setEnabled(show);
    m_outer->setVisible(show);
}

void UIPlayerView::SetRect(const QRect& rect)
{
    if (!m_outer)
        return;
    m_outer->setGeometry(rect);
    // A third goes to the list and the rest to the right side. Subtracting keeps the sum exact: a
    // width of 100 gives 33 and 67.
    m_outer->setSizes({rect.width() / 3, rect.width() - rect.width() / 3});
}

void UIPlayerView::GetTitleText(QString* out) const { *out = PaneText(TITLE_ID, "Media player"); }

} // namespace orbica::panes
