// orbica-tool browse props: the stored document or program properties of
// one file, as the files pane's file-properties window shows them.
//
//   orbica-tool browse props LIBRARY POS FOLDER FILE
//
// POS is the entry ("1/2:3", ":7" under the root), FOLDER the folder's
// names joined by "/" ("" for the entry's root), FILE the file's name.
// Prints "kind <n>" (0 HTML page, 1 PDF, 2 Office document, 3 program),
// then one line per field of the window's page: value element, label and
// value, separated by tabs. A file without document properties is an error.
#include "tools/orbica-tool/BrowseVerbs.h"

#include "panes/files/FileDetailsLogic.h"
#include "panes/files/FilePropertyPage.h"
#include "panes/files/FilesPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace orbica::tool {

namespace {

constexpr const char* USAGE = "browse props LIBRARY POS FOLDER FILE";

} // namespace

int RunBrowseProps(const Arguments& args)
{
    library::CategoryPath path;
    uint16_t entry = 0;
    if (args.size() != 5 || !library::ParseEntryPosition(args[2], &path, &entry))
        return UsageError(USAGE);
    const std::string folder = FolderArgument(args[3]);

    library::CLibraryFile file;
    CCatalogXmlDoc main;
    panes::FilesPaneLogic files;
    std::string failure;
    if (!OpenEntryFolder(args[1], path, entry, folder, file, main, files, &failure))
        return Fail(failure);
    const auto item = std::find_if(files.files().begin(), files.files().end(),
                                   [&args](const panes::FileListItem& f) { return f.name == args[4]; });
    if (item == files.files().end())
        return Fail("the folder has no file named " + args[4]);
    if (!panes::FileDetailsLogic::HasDocumentInfo(*item))
        return Fail(args[4] + " has no document properties");
    panes::FileDocumentRecords records;
    const void* record = panes::FileDetailsLogic::FillDocumentRecord(item->element, item->documentKind, records);
    std::map<std::string, std::string> values;
    for (auto& [id, text] : panes::FilePropertyPage::Values(item->documentKind, record))
        values[id] = text;
    std::printf("kind %d\n", item->documentKind);
    for (const panes::FilePropertyField& field : panes::FilePropertyPage::Fields(item->documentKind))
        std::printf("%s\t%s\t%s\n", field.valueId, field.label, values[field.valueId].c_str());
    return 0;
}

static ToolUsageRegistrar propsUsage("browse", USAGE);

} // namespace orbica::tool
