// The files pane and the folder tree driven over one content document: the
// bytes are the main document and also every part the pane asks for. Only
// crashes, hangs and sanitizer reports count.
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
}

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
    logic.ShowContent(&main, "col1-2-3.xml", entry);
    FolderTreeLogic tree;
    tree.SetFilesPane(&logic);
    tree.ShowDisc("label", "category");

    logic.LoadFolder("");
    for (int step = 0; step < MAX_STEPS; ++step) {
        for (int row = 0; row < logic.RowCount(); ++row)
            for (int column = 0; column < FilesPaneLogic::COLUMN_COUNT; ++column)
                logic.CellText(row, column);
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
    return 0;
}
