// The files pane and the folder tree driven over one content document: the
// bytes are the main document and also every part the pane asks for; the
// file details (tracks, pictures, document records and their dates) of every
// listed file and the audio pane's track rows read the same document. Only
// crashes, hangs and sanitizer reports count.
#include "panes/audio/AudioPaneLogic.h"
#include "panes/files/FileDetailsLogic.h"
#include "panes/files/FilesPaneLogic.h"
#include "panes/library/FolderTreeLogic.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace orbica;
using namespace orbica::panes;

namespace {

constexpr int MAX_STEPS = 16;

void ReadDetails(const FileListItem& item)
{
    if (!item.element)
        return;
    FileDocumentRecords records;
    (void)FileDetailsLogic::FillDocumentRecord(item.element, item.documentKind, records);
    CGeneralTagsInfo tags;
    FileDetailsLogic::FillPlayerTrack(item.element, item, tags);
    for (pugi::xml_node child : item.element.children())
        (void)FileDetailsLogic::DateText(child.text().get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCatalogXmlDoc main;
    if (main.LoadXml(bytes))
        return 0;
    FilesPaneLogic logic;
    logic.SetStreamAccess([bytes](const std::string&, CCatalogXmlDoc& into) { return into.LoadXml(bytes); },
                          [](const std::string&, const CCatalogXmlDoc& doc) {
                              std::string xml;
                              return doc.SaveXml(xml);
                          });
    EntryContext entry;
    entry.categoryPath = {1, 2};
    entry.entryNumber = 3;
    entry.mediaType = static_cast<int>(size % 19);
    FileDetailsLogic details;
    logic.SetFileDetailsHook([&details](const pugi::xml_node& file, FileListItem& item) { details.MarkFile(file, item); });
    logic.ShowContent(&main, "col1-2-3.xml", entry);
    FolderTreeLogic tree;
    tree.SetFilesPane(&logic);
    tree.ShowDisc("label", "category");

    logic.LoadFolder("");
    for (int step = 0; step < MAX_STEPS; ++step) {
        for (int row = 0; row < logic.RowCount(); ++row)
            for (int column = 0; column < FilesPaneLogic::COLUMN_COUNT; ++column)
                logic.CellText(row, column);
        for (int row = 0; row < logic.RowCount(); ++row)
            if (const FileListItem* item = logic.ItemAtRow(row)) // null for the ".." row
                ReadDetails(*item);
        for (int track = 0; track < details.trackCount(); ++track)
            (void)details.TrackElement(track).name();
        tree.SyncItem(tree.FindItemByNames(logic.folderNames()), logic.GetFolderLevel());
        logic.SortItems(step % FilesPaneLogic::COLUMN_COUNT, step % 2 == 0);
        const int rows = logic.RowCount();
        if (rows == 0)
            break;
        const int row = static_cast<int>(data[step % size]) % rows;
        logic.RenameItem(row, step % 3 ? "renamed & <x>" : "");
        (void)logic.SavePartDocument();
        if (auto names = logic.FolderOfRow(row))
            logic.LoadFolderByNames(*names);
        else
            logic.LoadFolder(step % 2 ? "" : "\\a\\b");
    }
    tree.OnItemExpanding(tree.root());

    AudioPaneLogic audio;
    audio.ReadTracksFromContent(&main, entry.mediaType);
    for (int column = -1; column < AudioPaneLogic::COLUMN_COUNT; ++column) {
        audio.Sort(column, column % 2 == 0);
        for (int row = 0; row < audio.RowCount(); ++row)
            audio.CellText(row, column < 0 ? 0 : column);
    }
    if (audio.RowCount() > 0) {
        audio.SetCellText(0, AudioPaneLogic::COLUMN_TITLE, "edited <&>");
        audio.SetCellText(audio.RowCount() - 1, AudioPaneLogic::COLUMN_PERFORMER, "");
        (void)audio.CommitEdits(main);
        (void)audio.TrackRows();
    }
    return 0;
}
