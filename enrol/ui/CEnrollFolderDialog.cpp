/*
 * Lets the user pick a folder, describe the library entry made from it and set scan options, then
 * has a worker scan that folder while a progress window is shown. Folder choices from the tree,
 * the path box and the first showing meet in SetCurrentFolder, and OnAdd turns the controls into a
 * request for the worker. The worker reports through an observer that posts messages, which
 * event() passes to OnScanStarting and OnScanDone, while a timer polls the progress counters. A
 * run number ties an end notice to its scan. With settings of an existing entry, the same dialog
 * enrols that entry again and closes itself when the run ends.
 */
#include "enrol/ui/CEnrollFolderDialog.h"

#include "ui/dialogs/CHelpWindow.h"
#include "ui/InterfaceText.h"

#include "enrol/ui/CProgressWindow.h"
#include "enrol/ui/CSubFolderList.h"
#include "enrol/ui/EnrolMessages.h"

#include "enrol/ContentDocument.h"
#include "enrol/FolderMediaType.h"

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTreePosition.h"
#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CSettingsStore.h"
#include "ui/CLibraryController.h"
#include "ui/LanguageResources.h"
#include "ui/MessageBoxes.h"
#include "ui/PrivateMessages.h"
#include "ui/controls/CHistoryComboBox.h"
#include "ui/controls/OneLineItemDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace orbica::enrol::ui {

namespace {

constexpr const char* PREFERENCE_SECTION = "App-Preference";
constexpr const char* DEFAULT_DEPTH_KEY = "DefaultDepth";
constexpr const char* HISTORY_SECTION = "TypeFiler";
constexpr const char* HISTORY_PREFIX = "AddOther";
constexpr int ALL_LEVELS = 255;

// Holds the folder chosen last for as long as the program runs, shared by successive dialogs. It
// returns a reference so that OnFolderChange can assign through it, while FillControls and
// LastFolder read it.
QString& TheLastFolder()
{
    static QString folder;
    return folder;
}

// Brings paths to one spelling so that they can be compared as text: "/home/" and "/home//" both
// become "/home". The size test keeps the root "/" whole, and an empty path stays empty.
QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Searches the catalogue's short-name table from the start and gives the position of the first
// exact match, or -1 when the name is not in it.
int ShortNameIndex(std::string_view name)
{
    for (int i = 0; i < CatalogShortNamesCount; ++i) {
        if (CatalogShortName(i) == name)
            return i;
    }
    return -1;
}

} // namespace

// Rounds to the nearest second and counts a negative span, such as one from a clock set back, as
// zero. 1499 ms gives 00:00:01 and 1500 ms gives 00:00:02.
QString FormatElapsed(int64_t milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    int64_t seconds = (milliseconds + 500) / 1000;
    // Hours wrap at a full day, so 90000 seconds (25 hours) show as 01:00:00.
    return QString::asprintf("%02d:%02d:%02d", static_cast<int>(seconds / 3600 % 24),
                             static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

// Gives a whole percentage rounded down, and 0 while either number is still unknown. 199 of 200
// gives 99. The result is not held to 100: if progress passes an estimated total, 150 of 100 gives
// 150.
int ProgressPercent(uint64_t progress, uint64_t total)
{
    if (progress == 0 || total == 0)
        return 0;
    // The product is formed in 128 bits because a large byte count times 100 can overflow 64 bits.
    // The next line limits the quotient to what an int can hold.
    unsigned __int128 percent = static_cast<unsigned __int128>(progress) * 100 / total;
    return percent > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(percent);
}

// Fills the "%s" places of a language text from left to right in a single pass. Inserted text is
// not scanned again, so a label that itself contains "%s" stays as it is. A place without an
// argument becomes empty, spare arguments are ignored, "%%" gives one "%" and any other "%" is
// copied. For example, "50%% of %s" with "x" gives "50% of x".
QString FormatStringArgs(const QString& text, const QStringList& arguments)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('s')) {
            out += next < arguments.size() ? arguments[next] : QString();
            ++next;
            ++i;
        } else if (text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString CEnrollFolderDialog::LastFolder() { return TheLastFolder(); }

// The reEnrol pointer is kept and read until the dialog closes, so the settings must outlive it;
// null means a new entry. BuildControls has to run before FillControls, which writes into the
// widgets.
CEnrollFolderDialog::CEnrollFolderDialog(const EnrolContext& context, const EnrolSettings* reEnrol, QWidget* parent)
    : QDialog(parent), m_context(context), m_reEnrol(reEnrol)
{
    setObjectName(QStringLiteral("CEnrollFolderDialog"));
    shell::CHelpWindow::InstallF1(this, objectName());
    // Without a controller no worker factory is set here, and OnAdd then returns without doing
    // anything.
    if (shell::CLibraryController* controller = m_context.controller)
        m_workerFactory = [controller]() { return MakeLibraryEnrolWorker(*controller); };
    // The target category is fixed when the dialog opens. Selecting something else in the library
    // later does not move the new entry, because OnAdd uses m_targetPath.
    const CTreePosition& position = m_context.position ? *m_context.position : theCurrentPosition;
    m_targetPath = m_reEnrol ? m_reEnrol->categoryPath : position.categoryPath();

    // Title: the dialog's text and the selected node's path in the library tree.
    std::string nodePath;
    if (m_context.mainFrame)
        nodePath = shell::AskPrivateMessage<std::string>(m_context.mainFrame, shell::WM_GET_SELECTION_PATH).value_or("");
    bool categorySelected = position.kind == CTreePosition::KIND_CATEGORY;
    // Both values go into one arg() call, so a "%1" or "%2" inside the node path is not taken for
    // a placeholder.
    setWindowTitle((categorySelected ? shell::InterfaceText(9524, "%1: \"%2\"") : shell::InterfaceText(9525, "%1 \"%2\""))
                       .arg(Text(676), QString::fromStdString(nodePath)));

    m_timer.setInterval(PROGRESS_INTERVAL_MS);
    connect(&m_timer, &QTimer::timeout, this, &CEnrollFolderDialog::OnTimer);
    BuildControls();
    FillControls();
}

// The worker goes first because it holds a bare pointer to m_observer, a member that is destroyed
// after this body. StopWorker also touches the controls, which still exist here since the base
// class deletes child widgets later.
CEnrollFolderDialog::~CEnrollFolderDialog()
{
    StopWorker();
    m_timer.stop();
    delete m_progress.data();
}


namespace {

constexpr int TEXT_ENROLLED_AGAIN = 564;         // "The folder ... was enrolled again ..."
constexpr int TEXT_ENROLLED_AGAIN_CAPTION = 565; // "Folder enrolled again"
constexpr int TEXT_FOLDERS_UNREADABLE = 9110;     // "%s folders could not be read ..."
constexpr int TEXT_FILES_UNREADABLE = 9112;       // "%s files could not be opened ..."
constexpr int TEXT_LIBRARY_NAME = 666;            // "Library": the top of the tree
constexpr int TEXT_FOLDERS_TOO_DEEP = 9111;       // "%s folders lie deeper than %s levels ..."

} // namespace

// Without a language source the text is empty, and FormatStringArgs leaves it empty. OnScanDone
// then shows a box only if it has a count or an error to append.
QString CEnrollFolderDialog::Text(int id) const
{
    return m_context.language ? QString::fromStdString(m_context.language->String(id)) : QString();
}

// Creates the widgets, names them by control number, lays them out and connects them. No values
// are set here; FillControls does that with the signals already connected, so its changes to the
// check boxes reach the slots.
void CEnrollFolderDialog::BuildControls()
{
    // The folder chooser: the folder's path and the tree of folders and files.
    m_folderBox = new QLineEdit(this);
    m_folderBox->setObjectName(QString::number(IDC_FOLDER_BOX));
    m_folderModel = new QFileSystemModel(this);
    // Folders only: a folder is what gets added (the type filter's masks
    // never hide a folder).
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Names that do not match the masks are left out of the tree instead of being shown greyed.
    m_folderModel->setNameFilterDisables(false);
    m_folderModel->setRootPath(QStringLiteral("/"));
    m_folderView = new QTreeView(this);
    m_folderView->setObjectName(QString::number(IDC_FOLDER_VIEW));
    m_folderView->setModel(m_folderModel);
    // A view does not own its delegate; the parent given here is what deletes it.
    m_folderView->setItemDelegate(new orbica::ui::OneLineItemDelegate(m_folderView)); // names with line breaks
    m_folderView->setMinimumSize(240, 200);
    // Column 0 holds the name; the other columns of the model are hidden.
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folderView->hideColumn(column);
    m_folderView->header()->hide();
    // A folder is chosen by selecting it (a click, the arrow keys). The tree
    // makes its first item current, unselected, when the Tab key brings the
    // focus to it: that chooses nothing (it chose "/" for the user).
    connect(m_folderView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                // This is empty when a selection was only cleared, and the current folder then
                // stays. While a scan runs, SetCurrentFolder ignores the call.
                const QModelIndexList indexes = selected.indexes();
                if (!indexes.isEmpty() && m_folderModel->isDir(indexes.first()))
                    SetCurrentFolder(m_folderModel->filePath(indexes.first()));
            });
    // The filter catches Enter here, which would otherwise press the default button Add.
    m_folderBox->installEventFilter(this);
    // A typed path that names a folder is followed as it is typed.
    m_typingTimer.setSingleShot(true);
    m_typingTimer.setInterval(TYPING_DELAY_MS);
    // textEdited is sent for typing but not for setText, so the text that SetCurrentFolder writes
    // does not start the timer. Each further key restarts the wait, and the path is looked at once
    // typing pauses.
    connect(m_folderBox, &QLineEdit::textEdited, this, [this]() { m_typingTimer.start(); });
    connect(&m_typingTimer, &QTimer::timeout, this, [this]() {
        // A path still being typed, such as "/home/us" on the way to "/home/user", is skipped
        // unless it happens to name a folder.
        if (QFileInfo(m_folderBox->text()).isDir())
            SetCurrentFolder(m_folderBox->text());
    });
    // The model reads folders in the background: the chosen one is scrolled
    // to once its parent is read.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // The prefix test matches the folder's ancestors: for "/home/ann" the loading of "/" and
        // of "/home" both lead here. The scroll is repeated because each newly read level can
        // shift the rows.
        if (m_currentFolder.startsWith(loaded)) {
            QModelIndex index = m_folderModel->index(m_currentFolder);
            if (index.isValid())
                m_folderView->scrollTo(index, QAbstractItemView::PositionAtCenter);
        }
    });

    // The entry: heading, label, description, depth and type filter.
    auto* entryGroup = new QGroupBox(this);
    entryGroup->setObjectName(QString::number(GROUP_ENTRY));
    auto* heading = new QLabel(shell::InterfaceText(9500, "The new entry"), entryGroup);
    heading->setObjectName(QString::number(IDC_HEADING));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_label = new QLineEdit(entryGroup);
    m_label->setObjectName(QString::number(IDC_LABEL));
    m_description = new QTextEdit(entryGroup);
    m_description->setObjectName(QString::number(IDC_DESCRIPTION));
    m_description->setAcceptRichText(false);
    m_description->setMaximumHeight(64);
    m_depth = new QComboBox(entryGroup);
    m_depth->setObjectName(QString::number(IDC_DEPTH));
    m_filterOn = new QCheckBox(shell::InterfaceText(9501, "&Type filter"), entryGroup);
    m_filterOn->setObjectName(QString::number(IDC_FILTER_ON));
    m_filter = new shell::CHistoryComboBox(false, entryGroup);
    m_filter->setObjectName(QString::number(IDC_FILTER));
    m_filter->setEditable(true);
    // Qt must not add typed text to the list by itself; the history calls decide what goes into
    // it.
    m_filter->setInsertPolicy(QComboBox::NoInsert);
    // lineEdit() is null until the combo has been made editable, so this has to follow
    // setEditable.
    m_filter->lineEdit()->installEventFilter(this);
    m_exclude = new QCheckBox(shell::InterfaceText(9502, "E&xclude the matching files"), entryGroup);
    m_exclude->setObjectName(QString::number(IDC_EXCLUDE));
    auto* entryForm = new QFormLayout(entryGroup);
    entryForm->addRow(heading);
    entryForm->addRow(shell::InterfaceText(9503, "&Label:"), m_label);
    entryForm->addRow(shell::InterfaceText(9504, "&Description:"), m_description);
    entryForm->addRow(shell::InterfaceText(9505, "Scan &depth:"), m_depth);
    entryForm->addRow(m_filterOn, m_filter);
    entryForm->addRow(QString(), m_exclude);

    // What to read, and the sub-folders with options of their own.
    auto* readGroup = new QGroupBox(shell::InterfaceText(9506, "Read"), this);
    readGroup->setObjectName(QString::number(GROUP_EXCEPTIONS));
    m_archives = new QCheckBox(shell::InterfaceText(9507, "&Archive listings"), readGroup);
    m_archives->setObjectName(QString::number(IDC_ARCHIVES));
    m_thumbnails = new QCheckBox(shell::InterfaceText(9508, "&Picture thumbnails"), readGroup);
    m_thumbnails->setObjectName(QString::number(IDC_THUMBNAILS));
    m_audio = new QCheckBox(shell::InterfaceText(9509, "A&udio tags"), readGroup);
    m_audio->setObjectName(QString::number(IDC_AUDIO));
    m_documents = new QCheckBox(shell::InterfaceText(9510, "Document p&roperties"), readGroup);
    m_documents->setObjectName(QString::number(IDC_DOCUMENTS));
    m_exceptions = new CSubFolderList(readGroup);
    m_exceptions->setMinimumHeight(m_exceptions->fontMetrics().height() * 7); // a few rows and the header
    m_addException = new QPushButton(QString(QChar(0x253C)), readGroup);
    m_addException->setObjectName(QString::number(IDC_ADD_EXCEPTION));
    m_removeException = new QPushButton(QString(QChar(0x2015)), readGroup);
    m_removeException->setObjectName(QString::number(IDC_REMOVE_EXCEPTION));
    for (QPushButton* button : {m_addException, m_removeException}) {
        button->setFont(bold);
        button->setFixedWidth(28);
        // Push buttons in a dialog are auto-default unless told otherwise, and one that has the
        // focus would take Enter. With this off, Enter still goes to Add.
        button->setAutoDefault(false);
    }
    auto* readLayout = new QGridLayout(readGroup);
    readLayout->addWidget(m_archives, 0, 0);
    readLayout->addWidget(m_thumbnails, 0, 1);
    readLayout->addWidget(m_audio, 1, 0);
    readLayout->addWidget(m_documents, 1, 1);
    readLayout->addWidget(m_exceptions, 2, 0, 3, 2);
    readLayout->addWidget(m_addException, 2, 2);
    readLayout->addWidget(m_removeException, 3, 2);

    m_add = new QPushButton(shell::InterfaceText(9511, "&Add"), this);
    m_add->setObjectName(QString::number(IDC_ADD));
    m_add->setDefault(true);
    m_close = new QPushButton(shell::InterfaceText(9512, "&Close"), this);
    m_close->setObjectName(QString::number(IDC_CLOSE));
    m_close->setAutoDefault(false);
    m_help = new QPushButton(shell::InterfaceText(9513, "&Help"), this);
    m_help->setObjectName(QString::number(IDC_HELP));
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, [this]() { shell::CHelpWindow::ShowTopic(this, objectName()); });

    auto* chooser = new QVBoxLayout;
    auto* folderLabel = new QLabel(shell::InterfaceText(9514, "&Folder:"), this);
    folderLabel->setBuddy(m_folderBox);
    chooser->addWidget(folderLabel);
    chooser->addWidget(m_folderBox);
    chooser->addWidget(m_folderView, 1);
    auto* panel = new QVBoxLayout;
    panel->addWidget(entryGroup);
    panel->addWidget(readGroup, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_close);
    buttons->addWidget(m_help);
    panel->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(chooser, 1);
    layout->addLayout(panel);

    connect(m_add, &QPushButton::clicked, this, &CEnrollFolderDialog::OnAdd);
    connect(m_close, &QPushButton::clicked, this, &CEnrollFolderDialog::OnCloseButton);
    connect(m_addException, &QPushButton::clicked, this, &CEnrollFolderDialog::OnAddException);
    connect(m_removeException, &QPushButton::clicked, this, [this]() { m_exceptions->RemoveSelected(); });
    connect(m_filterOn, &QCheckBox::toggled, this, &CEnrollFolderDialog::OnFilterCheck);
    // activated is sent for a pick by the user and not for setCurrentIndex, so loading the history
    // does not apply masks to the tree.
    connect(m_filter, &QComboBox::activated, this, [this](int) { ApplyFilterMasks(); });
}

// Sets the starting values without starting anything. The folder is only written to
// m_currentFolder and the box; the first real folder change waits for showEvent.
void CEnrollFolderDialog::FillControls()
{
    // An entry's own options win if it has any. Otherwise, also for an entry enrolled again
    // without settings, the stored preference is used, and without a settings store the built-in
    // default.
    m_optionBits = m_reEnrol && m_reEnrol->hasSettings
                       ? m_reEnrol->optionBits
                       : (m_context.settings ? LoadStoredOptionBits(*m_context.settings) : DEFAULT_STORED_OPTIONS);
    EnrolOptionBoxes boxes = DecodeOptionBits(m_optionBits);
    m_archives->setChecked(boxes.archives);
    m_thumbnails->setChecked(boxes.thumbnails);
    m_audio->setChecked(boxes.audio);
    m_documents->setChecked(boxes.documents);
    m_exclude->setChecked(boxes.exclude);
    m_filterOn->setChecked(boxes.filterOn);
    // Called directly because toggled is not sent when setChecked changes nothing. The new box is
    // unchecked, so with the filter off the combo and the exclude box would otherwise stay
    // enabled.
    OnFilterCheck();
    if (!boxes.filterOn)
        m_exclude->setChecked(false);

    LoadFilterHistory(m_reEnrol && !m_reEnrol->typeFilter.empty() ? QString::fromStdString(m_reEnrol->typeFilter)
                                                                   : QStringLiteral("*.*"));
    m_description->setPlainText(m_reEnrol ? QString::fromStdString(m_reEnrol->comment) : QString());

    m_depth->addItem(Text(691));
    // Index 0 is the special text above, so from here on a row's index equals its level: row 3
    // reads "3". The index itself is what is stored, loaded and sent as depthIndex, so rows must
    // not be inserted or reordered.
    for (int level = 1; level <= ALL_LEVELS; ++level)
        m_depth->addItem(QString::number(level));
    int depth = m_reEnrol ? m_reEnrol->depthIndex
                          : (m_context.settings ? m_context.settings->ReadInt(PREFERENCE_SECTION, DEFAULT_DEPTH_KEY, 0) : 0);
    // A stored value outside 0 to 255 falls back to row 0; 300, for instance, selects the first
    // row.
    m_depth->setCurrentIndex(depth >= 0 && depth <= ALL_LEVELS ? depth : 0);

    if (m_reEnrol) {
        for (const SubFolderException& exception : m_reEnrol->exceptions)
            m_exceptions->AddException(exception);
    }
    // The buttons stay off until OnFolderChange has found that the current path is an existing
    // folder.
    m_add->setEnabled(false);
    m_addException->setEnabled(false);
    m_removeException->setEnabled(false);
    QString initial = m_reEnrol ? QString::fromStdString(m_reEnrol->folderPath) : TheLastFolder();
    if (!initial.isEmpty()) {
        m_currentFolder = WithoutTrailingSlashes(initial);
        m_folderBox->setText(m_currentFolder);
    }
}

// Makes the first folder change once per dialog. A later hide and show does not repeat it, so it
// cannot start a second scan.
void CEnrollFolderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_startedOnShow)
        return;
    m_startedOnShow = true;
    // The first folder change: for a re-enrolment of a folder that is still
    // there it starts the scan.
    if (!m_currentFolder.isEmpty()) {
        m_startPending = true;
        // The zero delay lets the show event finish first, since the change can start a scan or
        // open a message box. With this object as context the call is dropped if the dialog is
        // destroyed before then.
        QTimer::singleShot(0, this, [this]() { SetCurrentFolder(m_currentFolder); });
    }
}

// The common way in for a new current folder. It ignores empty paths and calls made during a scan,
// brings the box and the tree into line, then runs OnFolderChange. The folder need not exist:
// OnFolderChange then leaves Add disabled.
void CEnrollFolderDialog::SetCurrentFolder(const QString& path)
{
    if (isScanning() || path.isEmpty())
        return;
    // The argument can be m_currentFolder itself, as in the call from showEvent, so path must not
    // be used after this assignment.
    m_currentFolder = WithoutTrailingSlashes(QFileInfo(path).absoluteFilePath());
    // The box keeps what is being typed when it names this folder ("/home/").
    if (WithoutTrailingSlashes(QFileInfo(m_folderBox->text()).absoluteFilePath()) != m_currentFolder)
        m_folderBox->setText(m_currentFolder);
    QModelIndex index = m_folderModel->index(m_currentFolder);
    if (index.isValid() && m_folderView->currentIndex() != index) {
        // Setting the current index also selects the row. Unblocked, that signal would come back
        // into this method and run OnFolderChange a second time.
        QSignalBlocker blocker(m_folderView->selectionModel());
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            m_folderView->expand(parent);
        m_folderView->setCurrentIndex(index);
        m_folderView->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    OnFolderChange();
}

// Derives what depends on the folder: the label, the media type, which buttons are enabled and,
// for an entry enrolled again, whether the scan starts now.
void CEnrollFolderDialog::OnFolderChange()
{
    TheLastFolder() = m_currentFolder;
    QFileInfo folder(m_currentFolder);
    // The root has no file name, so for "/" the path itself becomes the label.
    QString displayName = folder.fileName().isEmpty() ? m_currentFolder : folder.fileName();
    m_label->setText(m_reEnrol ? QString::fromStdString(m_reEnrol->label) : displayName);
    // Determined here and kept, because OnAdd copies m_mediaType into the request without looking
    // at the folder again.
    m_mediaType = GetFolderMediaType(m_currentFolder.toStdString());
    bool usable = folder.isDir();
    m_add->setEnabled(usable);
    m_addException->setEnabled(usable);
    m_removeException->setEnabled(usable);
    // A re-enrolment starts by itself only for the entry's own folder, on
    // the first change that showing the dialog makes; any other folder waits
    // for the user's Add, so nothing the user did not confirm is scanned
    // over the entry.
    const bool startNow = m_reEnrol && m_startPending && usable &&
                          m_currentFolder == WithoutTrailingSlashes(QString::fromStdString(m_reEnrol->folderPath));
    // Cleared whichever folder this was, so only the first change after showing can start a scan
    // by itself.
    m_startPending = false;
    // For a new entry the exceptions belong to the folder chosen before, so they are dropped. An
    // entry enrolled again keeps the list that FillControls loaded from it.
    if (!m_reEnrol)
        m_exceptions->Clear();
    else if (startNow)
        OnAdd();
}

// Excluding has a meaning only together with a type filter, so turning the filter off also clears
// the exclude box.
void CEnrollFolderDialog::OnFilterCheck()
{
    bool on = m_filterOn->isChecked();
    m_filter->setEnabled(on);
    m_exclude->setEnabled(on);
    if (!on)
        m_exclude->setChecked(false);
}

// Applies the masks to the folder tree. The text is split at semicolons, trimmed and freed of
// empty parts: "*.txt; *.doc;" gives two masks. An empty text gives an empty list, which lifts the
// filter. The request does not use this list; OnAdd sends the combo's text.
void CEnrollFolderDialog::ApplyFilterMasks()
{
    SaveFilterHistory();
    QStringList masks;
    for (const QString& mask : m_filter->currentText().split(QLatin1Char(';'))) {
        QString trimmed = mask.trimmed();
        if (!trimmed.isEmpty())
            masks << trimmed;
    }
    m_folderModel->setNameFilters(masks);
}

// Loads the stored filters and makes the given one current, adding it first if it is missing.
// MatchFixedString ignores case, so "*.TXT" finds a stored "*.txt" and selects it in the stored
// spelling.
void CEnrollFolderDialog::LoadFilterHistory(const QString& text)
{
    m_filter->LoadHistory(QString::fromLatin1(HISTORY_SECTION), QString::fromLatin1(HISTORY_PREFIX), false);
    if (m_filter->findText(text, Qt::MatchFixedString) < 0) {
        m_filter->AddToHistory(text);
        m_filter->SaveHistory(false);
    }
    m_filter->setCurrentIndex(std::max(0, m_filter->findText(text, Qt::MatchFixedString)));
}

void CEnrollFolderDialog::SaveFilterHistory() { m_filter->SaveHistory(true); }

void CEnrollFolderDialog::OnAddException()
{
    QString folder = QFileDialog::getExistingDirectory(this, Text(667), m_currentFolder);
    if (folder.isEmpty())
        return;
    // The same form as m_currentFolder, absolute and without trailing slashes, which the text
    // comparison in IsSubFolderOf relies on.
    folder = WithoutTrailingSlashes(QFileInfo(folder).absoluteFilePath());
    // An exception names a sub-folder of the folder being added; one
    // elsewhere would never be reached by the walk.
    if (!IsSubFolderOf(m_currentFolder, folder)) {
        shell::ShowWarning(this, shell::InterfaceText(9515, "The folder %1 is not inside %2: exceptions can only be "
                                                            "made for its sub-folders.")
                                     .arg(folder, WithoutTrailingSlashes(m_currentFolder)));
        return;
    }
    m_exceptions->AddFolder(folder);
}

// Compares the paths as text and does not look at the disk, so both must be absolute and of the
// same form.
bool CEnrollFolderDialog::IsSubFolderOf(const QString& root, const QString& folder)
{
    const QString top = WithoutTrailingSlashes(root);
    // The slash at the end stops a mere name prefix from matching: "/data/ab" is not below
    // "/data/a". The root already ends in one and must not get a second.
    const QString prefix = top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/');
    const QString below = WithoutTrailingSlashes(folder);
    // A folder does not count as its own sub-folder. The length test is what settles this for the
    // root, where "/" does start with the prefix "/".
    return below.size() > prefix.size() && below.startsWith(prefix);
}

// Packs the state of the boxes into the form the settings store. OnAdd decodes the same bits for
// its request, so a scan and the saved preference rest on one encoding.
uint32_t CEnrollFolderDialog::StoredOptionBits() const
{
    EnrolOptionBoxes boxes;
    boxes.archives = m_archives->isChecked();
    boxes.thumbnails = m_thumbnails->isChecked();
    boxes.audio = m_audio->isChecked();
    boxes.documents = m_documents->isChecked();
    boxes.exclude = m_exclude->isChecked();
    boxes.filterOn = m_filterOn->isChecked();
    return EncodeOptionBits(boxes);
}

// Locks only the choice of folder and Add. Label and options can still be edited during a scan,
// but the running scan works from the request that OnAdd built. On unlocking, the folder is
// checked again because it may have vanished meanwhile.
void CEnrollFolderDialog::LockChooser(bool locked)
{
    m_folderBox->setReadOnly(locked);
    m_folderView->setEnabled(!locked);
    m_add->setEnabled(!locked && QFileInfo(m_currentFolder).isDir());
}

// Checks the input, builds the request from the controls, starts a worker and only then switches
// the dialog to its scanning state. Each early return leaves the chooser unlocked, so the user can
// correct something and press Add again.
void CEnrollFolderDialog::OnAdd()
{
    if (isScanning() || !m_workerFactory)
        return;
    m_startTime = QDateTime::currentDateTime();
    EnrolRequest request;
    request.label = m_label->text().trimmed().toStdString();
    request.description = m_description->toPlainText().trimmed().toStdString();
    if (request.label.empty()) {
        shell::MessageRequest message;
        message.text = QString::fromUtf8(MISSING_LABEL_MESSAGE.data(), static_cast<qsizetype>(MISSING_LABEL_MESSAGE.size()));
        message.icon = QMessageBox::Warning;
        shell::ShowMessage(this, message);
        return;
    }
    request.rootPath = WithoutTrailingSlashes(m_currentFolder).toStdString();
    // Skipped for an entry enrolled again, because the search would find that very entry and ask
    // about it.
    if (!m_reEnrol && !ConfirmFolderNotYetInCategory(request.rootPath))
        return;
    request.mediaType = m_mediaType;
    request.typeFilterText = m_filter->currentText().trimmed().toStdString();
    // A run that filters by type keeps its masks in the history, as a pick
    // in the combo or Enter there does.
    if (m_filterOn->isChecked() && !request.typeFilterText.empty())
        SaveFilterHistory();
    request.boxes = DecodeOptionBits(StoredOptionBits());
    // A combo without a current row reports -1, which becomes row 0.
    request.depthIndex = std::max(0, m_depth->currentIndex());
    request.categoryPath = m_targetPath;
    request.exceptions = m_exceptions->Exceptions();
    if (m_reEnrol)
        request.reenrolEntry = m_reEnrol->entryNumber;
    // The main window saves the library when told at the end, so that its
    // own state (modified flag, title) follows.
    request.saveLibrary = false;
    // Start takes the request by move, so a copy is kept: OnScanDone needs the label and category
    // of this run, and the label box may have been edited by then.
    m_request = request;

    // The previous worker has been joined: its observer can go.
    m_observer = std::make_unique<ScanObserver>(this, m_context.mainFrame, ++m_runId);
    std::unique_ptr<IFolderEnrolWorker> worker = m_workerFactory();
    // An Error that tests true means the start failed. The new worker is then destroyed on return,
    // and neither the timer nor the lock has been set.
    if (Error error = worker->Start(std::move(request), m_observer.get())) {
        shell::ShowError(this, QString::fromStdString(error.describe()));
        return;
    }
    m_worker = std::move(worker);
    m_timer.start();
    LockChooser(true);
}

// Returns true when Add may go on: the library is not open, no entry of the target category was
// found for this folder, or the user agrees to a second one.
bool CEnrollFolderDialog::ConfirmFolderNotYetInCategory(const std::string& folder)
{
    if (!m_context.controller || !m_context.controller->isOpen())
        return true;
    std::string label;
    {
        // The library is locked for this block only. The question below waits for the user, and
        // holding the lock that long would block whoever else needs the library.
        shell::LockedLibrary locked = m_context.controller->LockLibrary();
        const CCatalogXmlDoc& doc = locked->GetCatalogDoc();
        pugi::xml_node category = library::FindCategory(doc, m_targetPath);
        for (pugi::xml_node entry = category.child(library::ELEMENT_ENTRY); entry;
             entry = entry.next_sibling(library::ELEMENT_ENTRY)) {
            uint16_t number = 0;
            if (!CCatalogXmlDoc::GetAttributeU16(entry, library::ATTR_NUMBER, &number))
                continue;
            std::string location = library::GetDiscLocation(doc, m_targetPath, number);
            // The caller passes the folder without trailing slashes, so the stored location needs
            // the same form for the comparison to match.
            while (location.size() > 1 && location.back() == '/')
                location.pop_back();
            if (location == folder) {
                CCatalogXmlDoc::GetChildTextTrimmed(entry, &label, library::INDEX_LABEL, nullptr);
                break;
            }
        }
        if (label.empty())
            return true;
    }
    return shell::AskYesNo(this, shell::InterfaceText(9516, "The folder %1 is already the entry \"%2\" of this "
                                                          "category.\n\nAdd it once more as another entry?")
                                     .arg(QString::fromStdString(folder), QString::fromStdString(label)));
}

// The observer touches no widget. It posts messages, and the dialog acts on them in its own event
// handling.
void CEnrollFolderDialog::ScanObserver::OnScanStarting()
{
    shell::PostPrivateMessage(m_dialog, WM_SCAN_STARTING);
}

void CEnrollFolderDialog::ScanObserver::OnScanDone(EnrolResult result, const Error& error)
{
    {
        // The error is stored before the message is posted, so OnScanDone finds it when it asks.
        // The mutex is shared with TakeError, which the dialog calls.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_error = error;
    }
    // The save comes first: the end handling then finds the library saved.
    if (result == EnrolResult::Done && m_mainFrame)
        shell::PostPrivateMessage(m_mainFrame, shell::WM_LIBRARY_MODIFIED, 1);
    // The result travels as a plain number that OnScanDone compares with the SCAN_RESULT codes, so
    // both sets of values must agree. The run number goes along so that a notice from an earlier
    // run can be recognised.
    shell::PostPrivateMessage(m_dialog, WM_SCAN_DONE, static_cast<quintptr>(result), m_runId);
}

// Hands the error over once: the stored one is reset, so a second call returns an empty Error.
Error CEnrollFolderDialog::ScanObserver::TakeError()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    Error error = m_error;
    m_error = Error();
    return error;
}

// Used by each way of ending the dialog and by the stop message, and harmless when no worker
// exists. It leaves the timer and the progress window alone; OnScanDone removes them when the
// run's late notice arrives.
void CEnrollFolderDialog::StopWorker()
{
    if (m_worker) {
        m_worker->Stop();
        m_worker.reset();
    }
    if (m_add)
        LockChooser(false);
}

void CEnrollFolderDialog::OnStopScan()
{
    // The run removes the streams it wrote when it is cancelled; an entry
    // enrolled again keeps its old content.
    StopWorker();
}

void CEnrollFolderDialog::OnScanStarting()
{
    // A start message can arrive after the run was stopped, or after the timer has already opened
    // the window; neither may open another.
    if (!isScanning() || m_progress)
        return;
    m_progress = new CProgressWindow(this, Text(695) + QStringLiteral("..."));
}

// Polls the worker's counters, so the worker never has to call into the window. It can tick once
// more after StopWorker, which is why a missing worker is checked before its progress is read.
void CEnrollFolderDialog::OnTimer()
{
    if (!m_progress)
        OnScanStarting(); // at the latest with the first tick
    if (!m_progress)
        return;
    if (!m_worker)
        return;
    const ScanProgress& scan = m_worker->Progress();
    // Counting may end before the first tick: the totals show either way.
    m_progress->SetTotals(static_cast<int64_t>(scan.files.load()), static_cast<int64_t>(scan.folders.load()));
    m_progress->SetStatusText(QString::fromStdString(scan.text.Get()));
    uint64_t progress = scan.progress.load();
    uint64_t total = m_worker->KnownTotal();
    // The total is 0 as long as it is not known. The bar then keeps its last value instead of
    // falling back to zero.
    if (progress && total)
        m_progress->SetPercent(ProgressPercent(progress, total));
}

// Ends a run in a fixed order: join the worker, read its counters, restore the dialog, then
// report. Other than Done and Failed, a code such as that of a cancelled run gives no message but
// still cleans up.
void CEnrollFolderDialog::OnScanDone(int code, qintptr runId)
{
    if (runId != m_runId)
        return; // a run that was stopped and replaced before its notice came
    // The worker posted this as its last act: the join is immediate. After
    // a Stop the worker is gone already and this is its late notice.
    uint64_t unreadableFolders = 0;
    uint64_t tooDeepFolders = 0;
    uint64_t unreadableFiles = 0;
    if (m_worker) {
        // The counters are final only after the join, and they live in the worker, so they are
        // copied out before it is destroyed.
        m_worker->Join();
        unreadableFolders = m_worker->Progress().unreadableFolders.load();
        tooDeepFolders = m_worker->Progress().tooDeepFolders.load();
        unreadableFiles = m_worker->Progress().unreadableFiles.load();
        m_worker.reset();
    }
    LockChooser(false);
    m_timer.stop();
    // The progress window goes before a message box opens. m_progress has to turn null by itself
    // on this delete, because OnTimer and the next run test it to see whether a window exists.
    delete m_progress.data();
    m_add->setEnabled(QFileInfo(m_currentFolder).isDir());

    QString caption = Text(562);
    QString categoryName;
    // The lock ends with this block, before messages are sent to the main window and before the
    // box waits for the user.
    if (m_context.controller && m_context.controller->isOpen()) {
        shell::LockedLibrary locked = m_context.controller->LockLibrary();
        pugi::xml_node category = library::FindCategory(locked->GetCatalogDoc(), m_request.categoryPath);
        std::string name;
        if (category && CCatalogXmlDoc::GetChildTextTrimmed(category, &name, ShortNameIndex("c"), ""))
            categoryName = QString::fromStdString(name);
    }
    if (m_request.categoryPath.empty())
        categoryName = Text(TEXT_LIBRARY_NAME); // the top of the library has no name of its own
    QString message;
    if (code == SCAN_RESULT_DONE) {
        m_endTime = QDateTime::currentDateTime();
        // The texts take their "%s" places in this order: label, category, label, elapsed time.
        // They carry no numbers, so a translation has to keep the order.
        QString label = QString::fromStdString(m_request.label);
        // An entry enrolled again says so rather than "added".
        message = FormatStringArgs(Text(m_reEnrol ? TEXT_ENROLLED_AGAIN : 559),
                                   {label, categoryName, label, FormatElapsed(m_startTime.msecsTo(m_endTime))});
        caption = Text(m_reEnrol ? TEXT_ENROLLED_AGAIN_CAPTION : 563);
        // What the entry holds without contents is told, never left silent.
        if (unreadableFolders)
            message += QStringLiteral("\n\n") +
                       FormatStringArgs(Text(TEXT_FOLDERS_UNREADABLE), {QString::number(unreadableFolders)});
        if (tooDeepFolders)
            message += QStringLiteral("\n\n") +
                       FormatStringArgs(Text(TEXT_FOLDERS_TOO_DEEP),
                                        {QString::number(tooDeepFolders), QString::number(MAX_LISTED_LEVEL)});
        if (unreadableFiles)
            message += QStringLiteral("\n\n") +
                       FormatStringArgs(Text(TEXT_FILES_UNREADABLE), {QString::number(unreadableFiles)});
        // The tree is rebuilt first, so that the selection is made among the new nodes.
        if (m_context.mainFrame) {
            shell::SendPrivateMessage(m_context.mainFrame, shell::WM_REBUILD_LIBRARY_TREE);
            shell::SendPrivateMessageCarrying(m_context.mainFrame, shell::WM_SELECT_TREE_POSITION,
                                              m_request.categoryPath, 0, 0);
        }
    } else if (code == SCAN_RESULT_FAILED) {
        // The first place in this text is filled with nothing; the category name goes into the
        // second.
        message = FormatStringArgs(Text(560), {QString(), categoryName});
        if (Error error = m_observer ? m_observer->TakeError() : Error())
            message += QStringLiteral("\n") + QString::fromStdString(error.describe());
    }
    if (!message.isEmpty()) {
        shell::MessageRequest request;
        request.text = message;
        request.caption = caption;
        shell::ShowMessage(this, request);
    }
    // Sent after the message box was closed, and for each outcome, so a listener has to look at
    // the code.
    emit scanFinished(code);
    // An entry enrolled again closes the dialog after success, failure and cancelling alike.
    if (m_reEnrol)
        OnCloseButton();
}

void CEnrollFolderDialog::OnCloseButton()
{
    uint32_t stored = StoredOptionBits();
    // Only the options used for new entries become the preference; those of an entry enrolled
    // again may belong to that entry alone.
    if (!m_reEnrol && m_context.settings)
        SaveStoredOptionBits(*m_context.settings, stored);
    StopWorker();
    done(0);
}

// Unlike OnCloseButton, this way out does not store the option boxes as the preference.
void CEnrollFolderDialog::reject()
{
    // The window's close: stop the worker first.
    StopWorker();
    QDialog::reject();
}

// Escape would otherwise lead to reject(), which does not store the options.
void CEnrollFolderDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        OnCloseButton(); // as the Close button: a running scan stops first
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returning true consumes the key, so neither the edit field nor the dialog's default button sees
// it. Other keys and other widgets go on to the base class.
bool CEnrollFolderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == m_filter->lineEdit()) {
            ApplyFilterMasks(); // Enter in the filter applies it and does not press Add
            return true;
        }
        if (enter && watched == m_folderBox) {
            // Enter in the path box goes to that folder; the user still
            // checks the label and options before pressing Add.
            SetCurrentFolder(m_folderBox->text());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Receives the private messages, among them those posted by the observer. For the end of a scan
// wParam carries the result code and lParam the run number. Numbers not handled here fall through
// to QDialog.
bool CEnrollFolderDialog::event(QEvent* event)
{
    if (shell::PrivateMessageEvent::IsPrivate(event)) {
        auto* message = static_cast<shell::PrivateMessageEvent*>(event);
        switch (message->message()) {
        case WM_STOP_SCAN:
            OnStopScan();
            return true;
        case WM_SCAN_STARTING:
            OnScanStarting();
            return true;
        case WM_SCAN_DONE:
            OnScanDone(static_cast<int>(message->wParam()), message->lParam());
            return true;
        default:
            break;
        }
    }
    return QDialog::event(event);
}

// Runs the dialog modally, so the context's objects and reEnrol need to stay valid only until this
// returns. Both closing paths above end with result 0, so it does not tell whether an entry was
// added; scanFinished reports how a run ended.
int RunEnrollFolderDialog(const EnrolContext& context, const EnrolSettings* reEnrol, QWidget* parent)
{
    CEnrollFolderDialog dialog(context, reEnrol, parent);
    return dialog.exec();
}

} // namespace orbica::enrol::ui
