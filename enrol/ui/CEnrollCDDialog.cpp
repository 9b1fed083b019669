#include "enrol/ui/CEnrollCDDialog.h"

#include "enrol/ui/CCddbMatchPicker.h"
#include "enrol/ui/CEnrollFolderDialog.h"
#include "enrol/ui/CSubFolderList.h"
#include "ui/PrivateMessages.h"
#include "ui/CLibraryController.h"
#include "ui/InterfaceText.h"
#include "ui/EntryPicture.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/CHelpWindow.h"
#include "ui/dialogs/CPictureFileDialog.h"
#include "ui/controls/CNumericEdit.h"
#include "ui/drives/MediaChangeMonitor.h"
#include "ui/controls/ControlSettings.h"
#include "catalogue/settings/CSettingsStore.h"
#include "catalogue/library/NodeLookup.h"
#include "drives/cddb/CddbSiteChoice.h"
#include "drives/cddb/XmcdParser.h"
#include "ui/PrivateMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>


namespace orbica::enrol::ui {

namespace {

constexpr int TITLE_COLUMN = 1;
// The columns of a track row; title, performer, composer and songwriter
// can be edited (a double click on the cell).
constexpr int PERFORMER_COLUMN = 3;
constexpr int COMPOSER_COLUMN = 5;
constexpr int SONGWRITER_COLUMN = 6;
bool IsEditableTrackColumn(int column)
{
    return column == TITLE_COLUMN || column == PERFORMER_COLUMN || column == COMPOSER_COLUMN ||
           column == SONGWRITER_COLUMN;
}
// Where the option bits of the last disc added are kept.
constexpr const char* OPTIONS_SECTION = "serialized_param";
constexpr const char* OPTIONS_KEY = "param_addcd";
// The depth a new entry is scanned to unless the user picks another.
constexpr const char* PREFERENCE_SECTION = "App-Preference";
constexpr const char* DEFAULT_DEPTH_KEY = "DefaultDepth";
// Where the CDDB server typed last is kept.
constexpr const char* CDDB_SECTION = drives::CDDB_SITE_SECTION;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

QString LengthText(uint32_t frames)
{
    const uint32_t seconds = frames / 75;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// What a data row of the preview stands for (Qt::UserRole): the folder
// above, or a sub-folder by name; files carry nothing.
constexpr int ROW_ROLE = Qt::UserRole + 1;
const QString UP_ROW = QStringLiteral("up");
const QString FOLDER_ROW = QStringLiteral("folder:");

QString SizeText(int64_t bytes)
{
    return bytes < 0 ? QString() : QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString TimeText(int64_t seconds)
{
    return seconds <= 0 ? QString()
                        : QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A drive's row: its device and name, then what it was last found to hold.
QString DriveRowText(const drives::CDDriveInfo& info, const QString& holds)
{
    const QString drive = Q(info.device + "  " + info.name);
    return holds.isEmpty() ? drive : drive + QStringLiteral("  \u2014  ") + holds;
}

} // namespace

// Posts the scan worker's end to the dialog; never waits on it.
class CEnrollCDDialog::Observer : public IEnrolmentObserver {
public:
    explicit Observer(CEnrollCDDialog* dialog) : m_dialog(dialog) {}
    void OnScanDone(EnrolResult result, const Error& error) override
    {
        QMetaObject::invokeMethod(
            m_dialog, [dialog = m_dialog, result, error]() { dialog->ScanEnded(result, error); },
            Qt::QueuedConnection);
    }

private:
    CEnrollCDDialog* m_dialog;
};

CEnrollCDDialog::CEnrollCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                                 library::CategoryPath target, QWidget* parent)
    : QDialog(parent), m_controller(controller), m_drives(drives), m_target(std::move(target)),
      m_chooseMatch(&CCddbMatchPicker::PickMatch), m_observer(std::make_unique<Observer>(this))
{
    setWindowTitle(shell::InterfaceText(9700, "Add CD/DVD"));
    setObjectName(QStringLiteral("addCdDialog"));
    m_driveList = new QListWidget(this);
    m_driveList->setObjectName(QStringLiteral("drives"));
    for (int i = 0; i < m_drives.GetDriveCount(); ++i) {
        const drives::CDDriveInfo& info = *m_drives.GetDrive(i);
        m_driveList->addItem(DriveRowText(info, QString()));
    }
    m_previewTree = new QTreeWidget(this);
    m_previewTree->setObjectName(QStringLiteral("preview"));
    m_previewTree->setRootIsDecorated(false);
    m_previewTree->setEditTriggers(QAbstractItemView::NoEditTriggers); // only the track texts, below
    m_previewTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_driveList->setMaximumHeight(96);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(QLatin1String(name));
        return line;
    };
    m_label = edit("label");
    m_artist = edit("artist");
    m_album = edit("album");
    m_genre = edit("genre");
    m_year = edit("year");
    m_location = edit("location");
    m_comment = edit("comment");
    m_catalogueNumber = edit("catalogueNumber");
    m_price = new shell::CNumericEdit(this);
    m_price->setObjectName(QStringLiteral("price"));
    m_cddbServer = edit("cddbServer");
    m_cddbServer->setPlaceholderText(shell::InterfaceText(9701, "No CDDB lookup"));
    auto box = [this](const char* name, const QString& text) {
        auto* check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(name));
        check->setChecked(true);
        return check;
    };
    m_depth = new QComboBox(this);
    m_depth->setObjectName(QStringLiteral("depth"));
    m_depth->addItem(shell::InterfaceText(691, "All levels"));
    for (int level = 1; level <= 255; ++level)
        m_depth->addItem(QString::number(level));
    m_genreCategory = box("genreCategory", shell::InterfaceText(9702, "Add into a category named after the genre"));
    m_genreCategory->setChecked(false);
    m_thumbnails = box("thumbnails", shell::InterfaceText(9703, "Picture thumbnails"));
    m_audioTags = box("audioTags", shell::InterfaceText(9704, "Audio tags"));
    m_documents = box("documents", shell::InterfaceText(9705, "Document properties"));
    m_archives = box("archives", shell::InterfaceText(9706, "Archive listings"));
    // The options of the disc added last, and the CDDB server typed last.
    if (CSettingsStore* settings = shell::ControlSettings()) {
        m_cddbServer->setText(Q(settings->ReadString(CDDB_SECTION, CDDB_SERVER_KEY)));
        const uint32_t bits = static_cast<uint32_t>(
            settings->ReadInt(OPTIONS_SECTION, OPTIONS_KEY, static_cast<int>(DEFAULT_SCAN_OPTIONS)));
        m_archives->setChecked(bits & OPTION_ARCHIVES);
        m_thumbnails->setChecked(bits & OPTION_THUMBNAILS);
        m_audioTags->setChecked(bits & OPTION_AUDIO);
        m_documents->setChecked(bits & OPTION_DOCUMENTS);
        const int depth = settings->ReadInt(PREFERENCE_SECTION, DEFAULT_DEPTH_KEY, 0);
        m_depth->setCurrentIndex(depth >= 0 && depth < m_depth->count() ? depth : 0);
    }

    auto* form = new QFormLayout;
    form->addRow(shell::InterfaceText(9707, "Label:"), m_label);
    form->addRow(shell::InterfaceText(9708, "Artist:"), m_artist);
    form->addRow(shell::InterfaceText(9709, "Album:"), m_album);
    form->addRow(shell::InterfaceText(9710, "Genre:"), m_genre);
    form->addRow(QString(), m_genreCategory);
    form->addRow(shell::InterfaceText(9711, "Year:"), m_year);
    form->addRow(shell::InterfaceText(9712, "Location:"), m_location);
    form->addRow(shell::InterfaceText(9785, "Comment:"), m_comment);
    form->addRow(shell::InterfaceText(9505, "Scan &depth:"), m_depth);
    form->addRow(shell::InterfaceText(9786, "Catalogue number:"), m_catalogueNumber);
    form->addRow(shell::InterfaceText(9787, "Price:"), m_price);
    m_cddbState = new QLabel(this);
    m_cddbState->setObjectName(QStringLiteral("cddbState"));
    auto* server = new QHBoxLayout;
    server->addWidget(m_cddbServer, 1);
    server->addWidget(m_cddbState);
    form->addRow(shell::InterfaceText(9713, "CDDB server:"), server);
    m_cddbSites = new QComboBox(this);
    m_cddbSites->setObjectName(QStringLiteral("cddbSites"));
    form->addRow(shell::InterfaceText(9746, "Sites:"), m_cddbSites);
    m_form = form;
    connect(m_cddbSites, qOverload<int>(&QComboBox::activated), this, &CEnrollCDDialog::ChooseCddbSite);
    m_coverButton = new QPushButton(shell::InterfaceText(9714, "Cover picture..."), this);
    m_coverButton->setObjectName(QStringLiteral("cover"));
    m_noCoverButton = new QPushButton(shell::InterfaceText(9715, "No picture"), this);
    m_noCoverButton->setObjectName(QStringLiteral("noCover"));
    m_coverLabel = new QLabel(this);
    m_coverLabel->setObjectName(QStringLiteral("coverName"));
    auto* cover = new QHBoxLayout;
    cover->addWidget(m_coverLabel, 1);
    cover->addWidget(m_coverButton);
    cover->addWidget(m_noCoverButton);
    form->addRow(shell::InterfaceText(9716, "Cover:"), cover);
    connect(m_coverButton, &QPushButton::clicked, this, [this]() {
        const QString chosen = shell::CPictureFileDialog::ChoosePicture(this);
        if (!chosen.isEmpty())
            SetCoverPicture(chosen);
    });
    connect(m_noCoverButton, &QPushButton::clicked, this, [this]() { SetCoverPicture({}); });
    SetCoverPicture({});
    auto* options = new QHBoxLayout;
    for (QCheckBox* check : {m_thumbnails, m_audioTags, m_documents, m_archives})
        options->addWidget(check);

    m_addButton = new QPushButton(shell::InterfaceText(9717, "Add"), this);
    m_addButton->setObjectName(QStringLiteral("add"));
    m_addButton->setEnabled(false);
    auto* close = new QPushButton(shell::InterfaceText(9718, "Close"), this);
    close->setObjectName(QStringLiteral("close"));
    auto* help = new QPushButton(shell::InterfaceText(9513, "&Help"), this);
    help->setObjectName(QStringLiteral("help"));
    connect(help, &QPushButton::clicked, this, [this]() { shell::CHelpWindow::ShowTopic(this, objectName()); });
    shell::CHelpWindow::InstallF1(this, objectName());
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(m_addButton);
    buttons->addWidget(close);

    m_exceptions = new CSubFolderList(this);
    m_exceptions->setObjectName(QStringLiteral("exceptions"));
    m_exceptions->setMaximumHeight(110);
    m_addException = new QPushButton(shell::InterfaceText(9719, "Own options for the folder"), this);
    m_addException->setObjectName(QStringLiteral("addException"));
    m_removeException = new QPushButton(shell::InterfaceText(9720, "Remove"), this);
    m_removeException->setObjectName(QStringLiteral("removeException"));
    auto* exceptionButtons = new QHBoxLayout;
    exceptionButtons->addWidget(m_addException);
    exceptionButtons->addWidget(m_removeException);
    exceptionButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_previewTree, 1);
    right->addWidget(m_exceptions);
    right->addLayout(exceptionButtons);
    connect(m_addException, &QPushButton::clicked, this, &CEnrollCDDialog::AddSubFolderException);
    connect(m_removeException, &QPushButton::clicked, m_exceptions, &CSubFolderList::RemoveSelected);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(shell::InterfaceText(9721, "Drives:"), this));
    left->addWidget(m_driveList);
    left->addLayout(form);
    left->addLayout(options);
    left->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    connect(m_driveList, &QListWidget::currentRowChanged, this, &CEnrollCDDialog::SelectDrive);
    auto* media = new orbica::ui::MediaChangeMonitor(this);
    connect(media, &orbica::ui::MediaChangeMonitor::mediaChanged, this,
            [this](const QString& device) { MediaChanged(S(device)); });
    // A click on the drive shown reads its disc again (the next disc after an add).
    connect(m_driveList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_driveList->row(item) == m_previewDrive && !m_previewThread.joinable() && !m_scanRunning &&
            MayLeaveEdits()) {
            m_addedMessage.clear();
            StartPreview(m_previewDrive);
        }
    });
    // Enter in a field is no command: it would open the picture chooser or
    // start the scan while the user only meant to finish typing.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &CEnrollCDDialog::Add);
    // The album typed names the disc (a label the user typed afterwards stays).
    connect(m_album, &QLineEdit::textEdited, this, [this](const QString& album) {
        if (!album.trimmed().isEmpty())
            m_label->setText(album.trimmed());
    });
    connect(m_previewTree, &QTreeWidget::itemActivated, this, &CEnrollCDDialog::OpenPreviewRow);
    connect(m_previewTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        const int row = m_previewTree->indexOfTopLevelItem(item);
        if (row >= 0 && static_cast<size_t>(row) < m_preview.tracks.size() && IsEditableTrackColumn(column) &&
            !m_scanRunning)
            m_previewTree->editItem(item, column);
    });
    connect(close, &QPushButton::clicked, this, &CEnrollCDDialog::reject);
    connect(m_cddbServer, &QLineEdit::editingFinished, this, [this]() {
        CSettingsStore* settings = shell::ControlSettings();
        const std::string server = S(m_cddbServer->text().trimmed());
        if (settings && settings->ReadString(CDDB_SECTION, CDDB_SERVER_KEY) != server)
            settings->WriteString(CDDB_SECTION, CDDB_SERVER_KEY, server.c_str());
        if (server != m_checkedServer)
            StartOnlineCheck(); // another server: watched from now on
    });
    if (m_drives.GetDriveCount() == 0)
        m_status->setText(shell::InterfaceText(9748, std::string(NO_DRIVE_MESSAGE).c_str()));
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, &CEnrollCDDialog::ShowProgress);
    resize(860, 520);
    StartOnlineCheck();
}

CEnrollCDDialog::~CEnrollCDDialog()
{
    StopWorkers();
    CloseProgress();
}

bool CEnrollCDDialog::event(QEvent* event)
{
    if (shell::PrivateMessageEvent::IsPrivate(event) &&
        static_cast<shell::PrivateMessageEvent*>(event)->message() == shell::WM_STOP_SCAN) {
        if (m_run)
            m_run->Cancel(); // its end comes as ScanEnded
        return true;
    }
    return QDialog::event(event);
}

void CEnrollCDDialog::ShowProgress()
{
    if (!m_run || !m_scanRunning)
        return;
    if (!m_progress)
        m_progress = new CProgressWindow(this, shell::InterfaceText(9722, "Adding the disc..."));
    const ScanProgress& scan = m_run->Progress();
    m_progress->SetTotals(static_cast<int64_t>(scan.files.load()), static_cast<int64_t>(scan.folders.load()));
    m_progress->SetStatusText(Q(scan.text.Get()));
    const uint64_t done = scan.progress.load(), total = m_run->KnownTotal();
    if (done && total)
        m_progress->SetPercent(ProgressPercent(done, total));
}

void CEnrollCDDialog::CloseProgress()
{
    m_progressTimer.stop();
    delete m_progress.data();
}

void CEnrollCDDialog::StopWorkers()
{
    m_onlineCheck.reset(); // never waits on the network
    if (m_run)
        m_run->Stop(); // cancels and joins; the run's tray lock is released with it
    StopPreview();
}

void CEnrollCDDialog::StopPreview()
{
    ++m_previewGeneration; // whatever it posted is dropped
    if (!m_previewThread.joinable())
        return;
    m_cancelLookup = true; // a lookup ends within a tenth of a second
    m_previewThread.join();
    m_cancelLookup = false;
}

drives::CddbClientSettings CEnrollCDDialog::CddbSettings() const
{
    drives::CddbClientSettings cddb;
    cddb.server = S(m_cddbServer->text().trimmed());
    cddb.cancel = &m_cancelLookup;
    return cddb;
}

std::vector<CddbMatch> CEnrollCDDialog::ListedMatches(const std::vector<drives::CddbMatch>& matches)
{
    std::vector<CddbMatch> listed;
    for (const drives::CddbMatch& match : matches) {
        CddbMatch item{match.category, match.discId, {}, {}};
        drives::SplitDiscTitle(match.title, &item.artist, &item.title);
        listed.push_back(std::move(item));
    }
    return listed;
}

void CEnrollCDDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CEnrollCDDialog::reject()
{
    StopWorkers();
    QDialog::reject();
}

bool CEnrollCDDialog::MayLeaveEdits()
{
    if (m_previewDrive < 0 || EditedRows() == m_preview.tracks)
        return true;
    return shell::AskYesNo(this, shell::InterfaceText(9742, "The track texts of the disc shown were changed and the disc "
                                                               "was not added. Give the changes up?"));
}

void CEnrollCDDialog::SelectDrive(int index)
{
    if (m_scanRunning || index < 0 || index >= m_drives.GetDriveCount())
        return;
    if (m_driveList->currentRow() != index) {
        m_driveList->setCurrentRow(index); // comes back here through the signal
        return;
    }
    m_addedMessage.clear(); // the user goes on
    if (index != m_previewDrive && !MayLeaveEdits()) {
        const QSignalBlocker quiet(m_driveList);
        m_driveList->setCurrentRow(m_previewDrive); // the disc with the edits stays shown
        return;
    }
    StartPreview(index);
}

QString CEnrollCDDialog::DiscSummary(const DiscPreview& preview)
{
    return preview.HasAudio()
               ? shell::InterfaceText(9724, "%1: %2 audio track(s)").arg(Q(preview.labelAsRead)).arg(preview.tracks.size())
               : shell::InterfaceText(9725, "%1: data disc").arg(Q(preview.labelAsRead));
}

void CEnrollCDDialog::ShowDiscStatus(const QString& text)
{
    m_status->setText(m_addedMessage.isEmpty() ? text : m_addedMessage + QLatin1Char('\n') + text);
}

void CEnrollCDDialog::MediaChanged(const std::string& device)
{
    const int index = m_drives.FindDrive(device);
    if (index < 0 || index != m_previewDrive || m_scanRunning)
        return; // another drive is read when it is chosen
    if (EditedRows() != m_preview.tracks) {
        m_status->setText(shell::InterfaceText(9789, "The disc in the drive was changed; click the drive to read it."));
        m_addButton->setEnabled(false);
        return;
    }
    StartPreview(index);
}

void CEnrollCDDialog::StartPreview(int index)
{
    StopPreview(); // an older preview (and its lookup) gives way at once
    const unsigned generation = m_previewGeneration;
    m_addButton->setEnabled(false);
    m_previewTree->clear();
    ShowDiscStatus(shell::InterfaceText(9723, "Reading the disc..."));
    const drives::CddbClientSettings cddb = CddbSettings();
    const bool useCddb = !cddb.server.empty();
    auto known = m_cddbKnown.find(index);
    const DiscPreview knownPreview = known != m_cddbKnown.end() ? known->second : DiscPreview();
    m_previewDrive = index;
    m_mountRoot.clear();
    m_listing = DiscFolderListing();
    m_exceptions->Clear(); // they were folders of the disc shown before
    m_previewThread = std::thread([this, index, cddb, useCddb, knownPreview, generation]() {
        DiscPreview preview;
        Error error;
        DiscFolderListing listing;
        std::string root;
        QString problem;
        PreviewLookup lookup;
        lookup.cddb = useCddb ? &cddb : nullptr;
        lookup.known = &knownPreview;
        lookup.takeFirstMatch = false;
        lookup.lookupStarts = [this]() {
            QMetaObject::invokeMethod(
                this, [this]() { m_status->setText(shell::InterfaceText(584, "Looking the disc up on the CDDB server...")); },
                Qt::QueuedConnection);
        };
        if (!ReadDiscPreview(m_drives, index, lookup, &preview, &error)) {
            problem = Q(error.message);
        } else if (preview.HasData() && m_drives.MountDisc(index, &root)) {
            Error unread;
            (void)ListDiscFolder(root, "", &listing, &unread); // an unreadable root lists nothing
        }
        QMetaObject::invokeMethod(
            this,
            [this, preview, problem, listing, root, generation]() {
                if (generation == m_previewGeneration)
                    m_mountRoot = root;
                ShowPreview(preview, problem, listing, generation);
            },
            Qt::QueuedConnection);
    });
}

void CEnrollCDDialog::ShowPreview(const DiscPreview& preview, const QString& problem,
                                  const DiscFolderListing& listing, unsigned generation)
{
    if (generation != m_previewGeneration)
        return; // a newer preview replaced this one
    if (m_previewThread.joinable())
        m_previewThread.join(); // it has posted this and ends
    m_preview = preview;
    m_listing = listing;
    if (preview.textSource == TrackTextSource::Cddb)
        m_cddbKnown[m_previewDrive] = preview;
    m_previewTree->clear();
    if (QListWidgetItem* row = m_driveList->item(m_previewDrive))
        row->setText(DriveRowText(*m_drives.GetDrive(m_previewDrive),
                                  problem.isEmpty() ? DiscSummary(preview)
                                                    : shell::InterfaceText(692, "no readable disc")));
    if (!problem.isEmpty()) {
        ShowDiscStatus(problem);
        emit previewReady();
        return;
    }
    FillPreviewRows();
    if (!m_updateEntry) {
        // An entry read again keeps its name; a new disc is named after its
        // album (CD-Text or CDDB) when it has one.
        m_label->setText(Q(preview.album.empty() ? preview.labelAsRead : preview.album));
        // A new disc's own texts; an entry read again keeps the entry's.
        m_comment->clear();
        m_price->clear();
        m_catalogueNumber->setText(Q(preview.upc));
    } else if (!preview.upc.empty()) {
        m_catalogueNumber->setText(Q(preview.upc));
    }
    m_artist->setText(Q(preview.artist));
    m_album->setText(Q(preview.album));
    m_genre->setText(Q(CapitaliseGenre(preview.genre)));
    m_year->setText(Q(preview.year));
    for (QLineEdit* line : {m_artist, m_album, m_genre, m_year})
        line->setEnabled(preview.HasAudio());
    m_depth->setEnabled(preview.HasData()); // an audio CD has no folders
    m_genreCategory->setEnabled(preview.HasAudio());
    QString status = DiscSummary(preview);
    if (!preview.cddbProblem.empty())
        status += QStringLiteral(" (CDDB: %1)")
                      .arg(preview.cddbProblem == NO_CDDB_MATCH_TEXT ? shell::InterfaceText(580, NO_CDDB_MATCH_TEXT)
                                                                     : Q(preview.cddbProblem));
    ShowDiscStatus(status);
    if (preview.cddbMatches.size() > 1) {
        // Chosen after this slot returned, so that the preview is on the
        // screen behind the picker.
        QMetaObject::invokeMethod(this, [this, generation]() { PickCddbMatch(generation); }, Qt::QueuedConnection);
        return;
    }
    m_addButton->setEnabled(true);
    emit previewReady();
}

void CEnrollCDDialog::PickCddbMatch(unsigned generation)
{
    if (generation != m_previewGeneration || m_preview.cddbMatches.size() < 2)
        return;
    std::vector<CddbMatch> listed = ListedMatches(m_preview.cddbMatches);
    const int chosen = m_chooseMatch ? m_chooseMatch(&listed, this) : -1;
    if (generation != m_previewGeneration)
        return; // the user went to another drive meanwhile
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_preview.cddbMatches.size()) {
        // No choice: the default titles stay, and nothing is said.
        m_preview.cddbMatches.clear();
        m_addButton->setEnabled(true);
        emit previewReady();
        return;
    }
    const drives::CddbMatch match = m_preview.cddbMatches[static_cast<size_t>(chosen)];
    const drives::CddbClientSettings cddb = CddbSettings();
    m_status->setText(shell::InterfaceText(584, "Looking the disc up on the CDDB server..."));
    m_previewThread = std::thread([this, cddb, match, preview = m_preview, listing = m_listing,
                                   generation]() mutable {
        Error error;
        if (!ReadCddbMatch(cddb, match, &preview, &error))
            preview.cddbProblem = error.describe();
        QMetaObject::invokeMethod(
            this, [this, preview, listing, generation]() { ShowPreview(preview, {}, listing, generation); },
            Qt::QueuedConnection);
    });
}

void CEnrollCDDialog::FillPreviewRows()
{
    m_previewTree->clear();
    // The columns of the kind shown, no more (a data disc after an audio one
    // would keep the track columns otherwise).
    m_previewTree->setColumnCount(m_preview.HasAudio() ? 7 : 4);
    if (m_preview.HasAudio())
        m_previewTree->setHeaderLabels({shell::InterfaceText(9726, "Track"), shell::InterfaceText(9727, "Title"), shell::InterfaceText(9728, "Length"), shell::InterfaceText(9729, "Performer"), shell::InterfaceText(9730, "ISRC"),
                                        shell::InterfaceText(9731, "Composer"), shell::InterfaceText(9732, "Songwriter")});
    else
        m_previewTree->setHeaderLabels({QString(), shell::InterfaceText(9733, "Name"), shell::InterfaceText(9734, "Size"), shell::InterfaceText(9735, "Modified")});
    m_previewTree->setColumnHidden(0, !m_preview.HasAudio()); // a data disc has no track numbers
    for (QWidget* control : {static_cast<QWidget*>(m_exceptions), static_cast<QWidget*>(m_addException),
                             static_cast<QWidget*>(m_removeException)})
    {
        control->setVisible(m_preview.HasData()); // an audio CD has no folders
        control->setEnabled(!m_mountRoot.empty());
    }
    const QFileIconProvider icons;
    for (const AudioTrackRow& row : m_preview.tracks) {
        auto* item = new QTreeWidgetItem(m_previewTree,
                                         {QString::number(row.trackNumber), Q(row.title), LengthText(row.lengthFrames),
                                          Q(row.performer), Q(row.isrc), Q(row.composer), Q(row.songwriter)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    if (m_listing.HasParent()) {
        auto* up = new QTreeWidgetItem(m_previewTree, {QString(), QStringLiteral("..")});
        up->setData(TITLE_COLUMN, ROW_ROLE, UP_ROW);
        up->setIcon(TITLE_COLUMN, icons.icon(QFileIconProvider::Folder));
    }
    for (const DiscFolderItem& entry : m_listing.items) {
        auto* item = new QTreeWidgetItem(m_previewTree, {QString(), Q(entry.name) + (entry.folder ? "/" : ""),
                                                         SizeText(entry.size), TimeText(entry.modified)});
        item->setIcon(TITLE_COLUMN, icons.icon(entry.folder ? QFileIconProvider::Folder : QFileIconProvider::File));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (entry.folder)
            item->setData(TITLE_COLUMN, ROW_ROLE, FOLDER_ROW + Q(entry.name));
    }
}

void CEnrollCDDialog::SetCoverPicture(const QString& path)
{
    m_coverPath = path;
    m_coverLabel->setText(path.isEmpty() ? shell::InterfaceText(9736, "No cover picture") : QFileInfo(path).fileName());
    m_coverLabel->setToolTip(path);
    m_noCoverButton->setEnabled(!path.isEmpty());
}

bool CEnrollCDDialog::AddSubFolderException()
{
    if (m_mountRoot.empty() || m_scanRunning)
        return false;
    std::string relative = m_listing.relative;
    if (QTreeWidgetItem* item = m_previewTree->currentItem()) {
        const QString what = item->data(TITLE_COLUMN, ROW_ROLE).toString();
        if (what.startsWith(FOLDER_ROW))
            relative = ChildDiscFolder(m_listing.relative, S(what.mid(FOLDER_ROW.size())));
    }
    if (relative.empty())
        return false; // the disc's root takes the dialog's own options
    return m_exceptions->AddFolder(Q(m_mountRoot + "/" + relative));
}

void CEnrollCDDialog::OpenPreviewRow(QTreeWidgetItem* item)
{
    const QString what = item ? item->data(TITLE_COLUMN, ROW_ROLE).toString() : QString();
    if (what.isEmpty() || m_mountRoot.empty() || m_scanRunning || m_previewThread.joinable())
        return; // tracks and files open nothing
    const std::string relative = what == UP_ROW ? ParentDiscFolder(m_listing.relative)
                                                : ChildDiscFolder(m_listing.relative, S(what.mid(FOLDER_ROW.size())));
    m_preview.tracks = EditedRows(); // kept across the new listing
    StopPreview();
    const unsigned generation = m_previewGeneration;
    m_previewThread = std::thread([this, root = m_mountRoot, relative, generation]() {
        DiscFolderListing listing;
        Error error;
        const bool listed = ListDiscFolder(root, relative, &listing, &error);
        QMetaObject::invokeMethod(
            this,
            [this, listing, listed, message = Q(error.message), generation]() {
                if (generation != m_previewGeneration)
                    return;
                if (m_previewThread.joinable())
                    m_previewThread.join();
                if (!listed) {
                    m_status->setText(message); // the folder shown stays
                    return;
                }
                m_listing = listing;
                FillPreviewRows();
                m_status->setText(QStringLiteral("%1: /%2").arg(Q(m_preview.labelAsRead), Q(listing.relative)));
            },
            Qt::QueuedConnection);
    });
}

std::vector<AudioTrackRow> CEnrollCDDialog::EditedRows() const
{
    std::vector<AudioTrackRow> rows = m_preview.tracks;
    for (size_t k = 0; k < rows.size() && static_cast<int>(k) < m_previewTree->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = m_previewTree->topLevelItem(static_cast<int>(k));
        rows[k].title = S(item->text(TITLE_COLUMN));
        rows[k].performer = S(item->text(PERFORMER_COLUMN));
        rows[k].composer = S(item->text(COMPOSER_COLUMN));
        rows[k].songwriter = S(item->text(SONGWRITER_COLUMN));
    }
    return rows;
}

uint32_t CEnrollCDDialog::OptionBits() const
{
    uint32_t bits = DEFAULT_SCAN_OPTIONS;
    if (!m_archives->isChecked())
        bits &= ~OPTION_ARCHIVES;
    if (!m_thumbnails->isChecked())
        bits &= ~OPTION_THUMBNAILS;
    if (!m_audioTags->isChecked())
        bits &= ~OPTION_AUDIO;
    if (!m_documents->isChecked())
        bits &= ~OPTION_DOCUMENTS;
    return bits;
}

void CEnrollCDDialog::Add()
{
    if (m_scanRunning || m_previewThread.joinable() || m_previewDrive < 0)
        return;
    // Reading another disc into an entry replaces what it recorded: asked.
    if (m_updateEntry && !IsUpdatedEntrysDisc()) {
        const QString question =
            m_preview.labelAsRead != m_updateVolume
                ? shell::InterfaceText(9753, "The disc in the drive is \"%1\"; the entry was read from "
                                             "\"%2\". Read this disc into the entry all the same?")
                      .arg(Q(m_preview.labelAsRead), Q(m_updateVolume))
                : shell::InterfaceText(9788, "The disc in the drive (\"%1\", %2 tracks) is not the one the entry "
                                             "was read from (%3 tracks). Read this disc into the entry all the same?")
                      .arg(Q(m_preview.labelAsRead))
                      .arg(m_preview.trackCount)
                      .arg(Q(m_updateTracks));
        if (!shell::AskYesNo(this, question))
            return;
    }
    m_addedMessage.clear();
    m_preview.tracks = EditedRows(); // what is added is no unsaved edit any more
    DiscEnrolRequest request;
    request.driveIndex = m_previewDrive;
    request.preview = m_preview;
    request.label = S(m_label->text());
    request.artist = S(m_artist->text());
    request.album = S(m_album->text());
    request.genre = S(m_genre->text());
    request.year = S(m_year->text());
    request.location = S(m_location->text());
    request.comment = S(m_comment->text());
    request.catalogueNumber = S(m_catalogueNumber->text());
    request.price = S(m_price->text());
    request.genreCategory = m_genreCategory->isEnabled() && m_genreCategory->isChecked();
    if (request.genreCategory && m_genre->text().trimmed().isEmpty()) {
        m_status->setText(shell::InterfaceText(9749, std::string(MISSING_GENRE_MESSAGE).c_str()));
        return;
    }
    request.optionBits = OptionBits();
    request.depthIndex = std::max(0, m_depth->currentIndex());
    request.exceptions = m_exceptions->Exceptions();
    request.categoryPath = m_target;
    request.updateEntry = m_updateEntry;
    m_run = std::make_unique<CDiscEnrolmentRun>(m_controller.unguardedLibrary(), m_controller.lock(), m_drives);
    if (Error failed = m_run->Start(std::move(request), m_observer.get())) {
        m_status->setText(Q(failed.message));
        return;
    }
    m_scanRunning = true;
    if (m_onlineCheck)
        m_onlineCheck->Pause(); // resumed when the scan ends
    m_addButton->setEnabled(false);
    m_driveList->setEnabled(false);
    m_status->setText(shell::InterfaceText(9737, "Scanning the disc..."));
    m_progressTimer.start();
    ShowProgress();
}

void CEnrollCDDialog::ScanEnded(EnrolResult result, const Error& error)
{
    if (m_run)
        m_run->Join();
    CloseProgress();
    m_scanRunning = false;
    if (m_onlineCheck)
        m_onlineCheck->Resume();
    m_driveList->setEnabled(true);
    m_addButton->setEnabled(true);
    QString message;
    // A run that failed only at the library's save leaves its entry in the
    // open library: it is added, and waits for the next save.
    const bool savePending = result == EnrolResult::Failed && m_run->SaveFailed();
    if (result == EnrolResult::Done || savePending) {
        const QString label = m_label->text().trimmed().isEmpty() ? Q(m_preview.labelAsRead) : m_label->text().trimmed();
        if (savePending)
            message = shell::InterfaceText(9797, "The disc \"%1\" was added, but the library could not be saved: %2")
                          .arg(label, Q(error.describe()));
        else
            message = (m_updateEntry ? shell::InterfaceText(9750, "The entry \"%1\" was read again from the disc.")
                                     : shell::InterfaceText(9743, "The disc \"%1\" was added."))
                          .arg(label);
        library::CategoryPath path = m_run->CategoryPath();
        bool unsaved = savePending;
        if (!m_coverPath.isEmpty()) {
            // The cover goes with the entry that was just added; a picture
            // that cannot be stored leaves the entry without one and says so.
            Error stored;
            {
                shell::LockedLibrary locked = m_controller.LockLibrary();
                stored = shell::StoreEntryPicture(*locked.get(), path, m_run->EntryNumber(), S(m_coverPath));
                if (!stored)
                    stored = locked->Save();
            }
            if (stored) {
                unsaved = true;
                message += QLatin1Char(' ') + shell::InterfaceText(9738, "The cover picture could not be stored: %1").arg(Q(stored.describe()));
            }
            SetCoverPicture({}); // the next disc has a cover of its own
        }
        if (unsaved) { // the title shows it, and the autosave and the close save it
            m_controller.SetModified(true);
            if (m_mainFrame)
                shell::SendPrivateMessage(m_mainFrame, shell::WM_LIBRARY_MODIFIED, 0);
        }
        if (m_mainFrame) {
            shell::SendPrivateMessage(m_mainFrame, shell::WM_REBUILD_LIBRARY_TREE);
            shell::SendPrivateMessage(m_mainFrame, shell::WM_SELECT_TREE_POSITION, reinterpret_cast<quintptr>(&path),
                                      0);
        }
        emit discAdded(path, m_run->EntryNumber());
        if (CSettingsStore* settings = shell::ControlSettings())
            settings->WriteInt(OPTIONS_SECTION, OPTIONS_KEY, static_cast<int>(OptionBits()));
        // The disc is done with: out it comes, ready for the next one. The
        // preview stays for reference; Add waits for a disc read again.
        m_drives.EjectDisc(m_previewDrive);
        m_addButton->setEnabled(false);
        m_addedMessage = message;
        message += QLatin1Char(' ') + shell::InterfaceText(9739, "Click the drive to read the next disc.");
    } else if (result == EnrolResult::Failed) {
        message = shell::InterfaceText(9740, "The disc could not be added: %1").arg(Q(error.message));
    } else {
        message = shell::InterfaceText(9741, "Adding the disc was cancelled; nothing was added.");
    }
    m_status->setText(message);
    emit scanEnded(static_cast<int>(result), message);
}

int RunEnrollCDDialog(shell::CLibraryController& controller, drives::CCDDriveManager& drives,
                      library::CategoryPath target, QObject* mainFrame, QWidget* parent)
{
    CEnrollCDDialog dialog(controller, drives, std::move(target), parent);
    dialog.SetMainFrame(mainFrame);
    if (drives.GetDriveCount() > 0)
        dialog.SelectDrive(0);
    return dialog.exec();
}

} // namespace orbica::enrol::ui
