// The files pane's details of single rows: link state, tooltips of picture
// rows, the properties window of documents and programs, the row menu, and
// the files of the entry where its disc or folder is at hand.
#include "panes/files/UIDataListView.h"

#include "panes/PaneServices.h"
#include "panes/files/CDlgfileProps.h"
#include "panes/files/EntryFileAccess.h"
#include "panes/thumbs/ThumbnailPaneLogic.h"
#include "panes/thumbs/UIThumbnailView.h"

#include "catalogue/FileHelpers.h"
#include "catalogue/library/LibrarySchema.h"
#include "drives/CCDDriveManager.h"
#include "drives/DriveFinder.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgramGlobals.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QStorageInfo>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace orbica::panes {

namespace {

constexpr int INDEX_VOLUME_LABEL = 10; // "k": the label read from the disc
constexpr int INDEX_CAPACITY = 12;     // "m": the capacity in MiB
constexpr unsigned TEXT_RUN_PROGRAM = 9271;
constexpr unsigned TEXT_PROPERTIES = 9272;
constexpr unsigned TEXT_OPEN_FILE = 9273;
constexpr unsigned TEXT_EXPLORE = 9274;

// The mounted discs of the CD/DVD drives. Only the drives' own mount points
// are asked about: a network mount that hangs never stalls the pane.
std::vector<MountedVolume> DriveVolumes()
{
    std::vector<MountedVolume> volumes;
    drives::CCDDriveManager* manager = shell::theDriveManager;
    if (!manager)
        return volumes;
    for (int index = 0; index < manager->GetDriveCount(); ++index) {
        MountedVolume volume;
        volume.mountPoint = drives::FindMountPoint(manager->GetDriveDevice(index));
        if (volume.mountPoint.empty())
            continue;
        GetDriveVolumeLabel(volume.label, volume.mountPoint);
        const QStorageInfo storage(QString::fromStdString(volume.mountPoint));
        volume.bytes = storage.isValid() && storage.isReady() ? storage.bytesTotal() : -1;
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

} // namespace

std::string UIDataListView::DiscLocation(const pugi::xml_node& entryElement, const std::string& recorded,
                                         int mediaType) const
{
    if (!library::IsDiscMediaType(mediaType) || !entryElement)
        return recorded; // a folder entry stays where it was enrolled
    std::string label;
    std::string capacity;
    CCatalogXmlDoc::GetChildText(entryElement, &label, INDEX_VOLUME_LABEL, nullptr);
    CCatalogXmlDoc::GetChildTextTrimmed(entryElement, &capacity, INDEX_CAPACITY, nullptr);
    const std::string mounted =
        EntryFileAccess::MatchDiscVolume(label, std::atoll(capacity.c_str()), DriveVolumes());
    return mounted.empty() ? recorded : mounted;
}

bool UIDataListView::CanActivateRow(int row, int* fileIndex) const
{
    const int index = m_logic.FileIndexFromRow(row);
    if (fileIndex)
        *fileIndex = index < 0 ? -1 : index;
    return index >= 0 && FileDetailsLogic::CanActivate(m_logic.files()[static_cast<size_t>(index)]);
}

bool UIDataListView::HasDocumentInfo(int row) const
{
    const int index = m_logic.FileIndexFromRow(row);
    return index >= 0 && FileDetailsLogic::HasDocumentInfo(m_logic.files()[static_cast<size_t>(index)]);
}

bool UIDataListView::GetRowLinkState(int row) const
{
    const int index = m_logic.FileIndexFromRow(row);
    return index >= 0 && FileDetailsLogic::HasLink(m_logic.files()[static_cast<size_t>(index)]);
}

bool UIDataListView::ShowFileProperties(int row)
{
    const int index = m_logic.FileIndexFromRow(row);
    if (index < 0)
        return false;
    const FileListItem& item = m_logic.files()[static_cast<size_t>(index)];
    if (!FileDetailsLogic::HasDocumentInfo(item))
        return false;
    if (!m_properties)
        m_properties = std::make_unique<CDlgfileProps>(MainWindow());
    if (!item.element) {
        m_properties->hide();
        return false;
    }
    const void* record = FileDetailsLogic::FillDocumentRecord(item.element, item.documentKind, m_records);
    m_properties->ShowFileInfo(item.documentKind, record, QString::fromStdString(item.name));
    m_properties->show();
    m_properties->raise();
    m_properties->activateWindow();
    return true;
}

QString UIDataListView::BuildItemTooltip(int row) const
{
    if (m_logic.KindOfRow(row) != FilesPaneLogic::RowKind::File)
        return {};
    const FileListItem* item = m_logic.ItemAtRow(row);
    PictureInfo picture;
    if (!item || item->picture < 0 || !ThumbnailPaneLogic::PictureOfItem(*item, row, &picture))
        return {};
    // The labels are asked each time: the interface language may change.
    return PlainTooltip(
        QString::fromStdString(ThumbnailPaneLogic::TooltipText(picture, UIThumbnailView::TooltipLabels())));
}

QString UIDataListView::FileOnDisc(int row) const
{
    const FilesPaneLogic::RowKind kind = m_logic.KindOfRow(row);
    const FileListItem* item = m_logic.ItemAtRow(row);
    if (!item || (kind != FilesPaneLogic::RowKind::File && kind != FilesPaneLogic::RowKind::Folder))
        return {};
    const QString path = QString::fromStdString(EntryFileAccess::FileOnDisc(m_logic.diskFolderPath(), item->name));
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const bool there = kind == FilesPaneLogic::RowKind::File ? info.isFile() : info.isDir();
    return there ? path : QString();
}

bool UIDataListView::OpenFileOnDisc(int row)
{
    const QString path = FileOnDisc(row);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isFile() && EntryFileAccess::RunsAsProgram(info.fileName().toStdString(), info.isExecutable()) &&
        !shell::AskYesNo(MainWindow(), PaneText(TEXT_RUN_PROGRAM, "%s may start a program. Open it anyway?",
                                                info.fileName())))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool UIDataListView::ExploreFileOnDisc(int row)
{
    const QString path = FileOnDisc(row);
    return !path.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void UIDataListView::ShowRowMenu(const QPoint& position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    const int row = index.row();
    const FilesPaneLogic::RowKind kind = m_logic.KindOfRow(row);
    m_list->setCurrentIndex(index.siblingAtColumn(0));
    QMenu menu(m_list);
    QAction* open = menu.addAction(PaneText(9631, "&Open"));
    menu.setDefaultAction(open);
    QAction* properties = menu.addAction(PaneText(TEXT_PROPERTIES, "&Properties"));
    properties->setEnabled(HasDocumentInfo(row));
    menu.addSeparator();
    // The file or folder itself, when the disc or folder is at hand.
    const bool atHand = !FileOnDisc(row).isEmpty();
    QAction* openFile = menu.addAction(kind == FilesPaneLogic::RowKind::Folder
                                           ? PaneText(9632, "Open the &folder")
                                           : PaneText(TEXT_OPEN_FILE, "Open the &file"));
    openFile->setEnabled(atHand);
    QAction* explore = menu.addAction(PaneText(TEXT_EXPLORE, "Show in its f&older"));
    explore->setEnabled(atHand);
    menu.addSeparator();
    QAction* rename = menu.addAction(PaneText(9633, "&Rename"));
    rename->setEnabled(CanRename() && kind != FilesPaneLogic::RowKind::Up);
    QAction* chosen = menu.exec(m_list->viewport()->mapToGlobal(position));
    if (chosen == open && kind == FilesPaneLogic::RowKind::File && !CanActivateRow(row, nullptr) &&
        HasDocumentInfo(row))
        ShowFileProperties(row); // the default command: activate, else the properties
    else if (chosen == open && kind == FilesPaneLogic::RowKind::File)
        ActivateRow(row);
    else if (chosen == open)
        ActivateFromList(row, FilesPaneLogic::COLUMN_NAME);
    else if (chosen == properties)
        ShowFileProperties(row);
    else if (chosen == openFile)
        OpenFileOnDisc(row);
    else if (chosen == explore)
        ExploreFileOnDisc(row);
    else if (chosen == rename)
        EditOwnName(row);
}

} // namespace orbica::panes
