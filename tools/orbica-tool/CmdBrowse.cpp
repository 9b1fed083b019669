// orbica-tool browse: lists one folder of an entry as the files pane shows
// it, from the main content document or the continuation part that holds
// the folder.
//
//   orbica-tool browse LIBRARY CATEGORIES ENTRY [FOLDER] [--sort COLUMN] [--descending]
//
// CATEGORIES are the entry's category numbers joined by "-" ("2-3"), FOLDER
// the folder's names joined by "/" ("music/rock"; empty for the entry's
// root; a "\" is part of a name), COLUMN 0 name, 1 size, 2 type, 3 modified, 4 own name.
// Prints "part <n> <stream>" (n -1 for the main part), then one line per
// row: kind ("up", "folder", "file"), name, size in bytes, type text,
// modified (seconds since 1970), own name, separated by tabs.
#include "tools/orbica-tool/BrowseVerbs.h"
#include "tools/orbica-tool/ToolCommand.h"

#include "panes/files/FilesPaneLogic.h"
#include "panes/files/LibraryContentStreams.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "catalogue/library/NodeLookup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Loads one folder of a library entry into FilesPaneLogic and prints its rows in sorted order.
// RunBrowseCommand first passes the words category, archive, thumbs and props on to their own
// verbs, and otherwise parses the positions itself. OpenEntryFolder opens the library and
// LoadEntryFolder finds the entry, loads its main document and shows the folder. The caller
// supplies the library file, the main document and the logic, and must keep the first two alive
// while the logic is in use.
constexpr const char* USAGE =
    "browse LIBRARY CATEGORIES ENTRY [FOLDER] [--sort COLUMN] [--descending]";

// Accepts whole decimal numbers from 1 to max, so "0", "" and "3x" are refused and *out is left
// unchanged.
bool ParseNumber(const std::string& text, long max, long* out)
{
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || value < 1 || value > max)
        return false;
    *out = value;
    return true;
}

int RunBrowseCommand(const orbica::tool::Arguments& args)
{
    using namespace orbica;
    // These verb names win over a library path, so a library file called "category" has to be
    // given as "./category".
    if (!args.empty() && args[0] == "category")
        return tool::RunBrowseCategory(args);
    if (!args.empty() && args[0] == "archive")
        return tool::RunBrowseArchive(args);
    if (!args.empty() && args[0] == "thumbs")
        return tool::RunBrowseThumbs(args);
    if (!args.empty() && args[0] == "props")
        return tool::RunBrowseProps(args);
    std::vector<std::string> words;
    int sortColumn = panes::FilesPaneLogic::COLUMN_NAME;
    bool ascending = true;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sort" && i + 1 < args.size()) {
            sortColumn = std::atoi(args[++i].c_str());
            if (sortColumn < 0 || sortColumn >= panes::FilesPaneLogic::COLUMN_COUNT)
                return tool::UsageError(USAGE);
        } else if (args[i] == "--descending") {
            ascending = false;
        } else {
            words.push_back(args[i]);
        }
    }
    // The options have been taken out by now, so they may stand anywhere among the words; what
    // remains is the library, the categories, the entry and perhaps a folder.
    if (words.size() < 3 || words.size() > 4)
        return tool::UsageError(USAGE);
    library::CategoryPath path;
    // For "2-3" start goes 0, 2, 4 and the path becomes 2, 3; 4 exceeds the size 3 and ends the
    // loop. The <= lets the empty piece after a trailing "-" be seen: in "2-" start reaches 2, the
    // piece is "", and ParseNumber refuses it.
    for (size_t start = 0; start <= words[1].size();) {
        size_t end = words[1].find('-', start);
        if (end == std::string::npos)
            end = words[1].size();
        long number = 0;
        if (!ParseNumber(words[1].substr(start, end - start), 65535, &number))
            return tool::UsageError(USAGE);
        path.push_back(static_cast<uint16_t>(number));
        start = end + 1;
    }
    long entryNumber = 0;
    if (!ParseNumber(words[2], 65535, &entryNumber))
        return tool::UsageError(USAGE);
    const std::string folder = tool::FolderArgument(words.size() == 4 ? words[3] : std::string());

    // file and main are declared before logic so that they are destroyed after it; logic works
    // with a loader made from &file and with the address of main.
    library::CLibraryFile file;
    CCatalogXmlDoc main;
    panes::FilesPaneLogic logic;
    std::string failure;
    if (!tool::OpenEntryFolder(words[0], path, static_cast<uint16_t>(entryNumber), folder, file, main, logic, &failure))
        return tool::Fail(failure);
    // Sorting has to follow the load and precede the printing, since rows are addressed by their
    // position in the list.
    logic.SortItems(sortColumn, ascending);

    std::printf("part %d %s\n", logic.loadedPart(), logic.loadedStreamName().c_str());
    for (int row = 0; row < logic.RowCount(); ++row) {
        const panes::FileListItem* item = logic.ItemAtRow(row);
        // item is used only for folder and file rows. The up row prints just its kind and "..", so
        // a reader of the output must expect two fields there instead of six.
        switch (logic.KindOfRow(row)) {
        case panes::FilesPaneLogic::RowKind::Up:
            std::printf("up\t..\n");
            break;
        case panes::FilesPaneLogic::RowKind::Folder:
        case panes::FilesPaneLogic::RowKind::File:
            // The casts make the arguments match %lld whatever integer types the item uses.
            std::printf("%s\t%s\t%lld\t%s\t%lld\t%s\n",
                        logic.KindOfRow(row) == panes::FilesPaneLogic::RowKind::Folder ? "folder" : "file",
                        item->name.c_str(), static_cast<long long>(item->size),
                        logic.CellText(row, panes::FilesPaneLogic::COLUMN_TYPE).c_str(),
                        static_cast<long long>(item->modified), item->displayName.c_str());
            break;
        case panes::FilesPaneLogic::RowKind::None:
            break;
        }
    }
    return 0;
}

} // namespace

namespace orbica::tool {

// *column and *ascending are written only when their option occurs, so the caller must set the
// defaults first. Words are appended to *words in their order, and a last "--sort" with nothing
// after it is kept as a word.
bool ParseSortOptions(const Arguments& args, size_t first, int columns, int* column, bool* ascending,
                      std::vector<std::string>* words)
{
    for (size_t i = first; i < args.size(); ++i) {
        if (args[i] == "--sort" && i + 1 < args.size()) {
            char* rest = nullptr;
            *column = static_cast<int>(std::strtol(args[++i].c_str(), &rest, 10));
            // Trailing characters after the number are refused, as is a column outside 0 to
            // columns - 1; with 5 columns, "4" passes while "5" and "4x" fail. *column may already
            // hold the refused number then.
            if (*rest || *column < 0 || *column >= columns)
                return false;
        } else if (args[i] == "--descending") {
            *ascending = false;
        } else {
            words->push_back(args[i]);
        }
    }
    return true;
}

namespace {

// Works on a library that is already open. Each failing step sets *failure and stops, so logic may
// be left partly set up when the result is false.
bool LoadEntryFolder(library::CLibraryFile& file, const library::CategoryPath& path, uint16_t entry,
                     const std::string& folder, CCatalogXmlDoc& main, panes::FilesPaneLogic& logic,
                     std::string* failure)
{
    pugi::xml_node element = library::FindDisc(file.GetCatalogDoc(), path, entry);
    if (!element) {
        *failure = "the library has no entry " + library::FormatEntryPosition(path, entry);
        return false;
    }
    const std::string mainName = library::ContentStreamName(path, entry);
    // This loader is called at once to fill main. The logic gets a loader of its own below, made
    // from the same file, which therefore has to outlive the logic's loading.
    if (Error error = panes::MakeContentLoader(&file)(mainName, main)) {
        *failure = mainName + ": " + error.describe();
        return false;
    }
    // Set before any content is shown, so that the logic can fetch a continuation part when the
    // folder is not in the main document.
    logic.SetStreamAccess(panes::MakeContentLoader(&file), {});
    panes::EntryContext context;
    context.categoryPath = path;
    context.entryNumber = entry;
    context.location = library::GetDiscLocation(file.GetCatalogDoc(), path, entry);
    std::string type;
    CCatalogXmlDoc::GetChildTextTrimmed(element, &type, 15, nullptr);
    // An entry without a type text is given media type 2.
    context.mediaType = type.empty() ? 2 : std::atoi(type.c_str());
    logic.ShowContent(&main, mainName, context);
    std::vector<std::string> subFolders;
    // Only the result matters here; the names collected are not used. The root is not looked up,
    // as an empty folder text stands for it.
    if (!folder.empty() && !logic.GetSubFolderNames(panes::FilesPaneLogic::SplitFolderPath(folder), &subFolders)) {
        *failure = "the entry has no folder " + folder; // the pane would show it empty
        return false;
    }
    Error error;
    // The outcome is read from error, which starts out empty.
    logic.LoadFolder(folder, &error);
    if (error) {
        *failure = folder + ": " + error.describe();
        return false;
    }
    return true;
}

} // namespace

bool OpenEntryFolder(const std::string& libraryPath, const library::CategoryPath& path, uint16_t entry,
                     const std::string& folder, library::CLibraryFile& file, CCatalogXmlDoc& main,
                     panes::FilesPaneLogic& logic, std::string* failure)
{
    // Both values are there for the call only. Browsing writes nothing, so a read-only library is
    // accepted.
    bool readOnly = true, created = false;
    if (Error error = file.OpenLibrary(libraryPath, &readOnly, &created)) {
        *failure = libraryPath + ": " + error.describe();
        return false;
    }
    return LoadEntryFolder(file, path, entry, folder, main, logic, failure);
}

// Adds only a missing leading separator: "A/B" becomes "/A/B" and "/A/B" stays as it is. An empty
// text must stay empty, because LoadEntryFolder tests for that to recognise the root.
std::string FolderArgument(const std::string& text)
{
    std::string folder = text;
    if (!folder.empty() && folder.front() != panes::FilesPaneLogic::FOLDER_SEPARATOR)
        folder.insert(folder.begin(), panes::FilesPaneLogic::FOLDER_SEPARATOR);
    return folder;
}

} // namespace orbica::tool

// Ties the word "browse" to RunBrowseCommand during static initialisation, before main runs.
static orbica::tool::ToolCommandRegistrar registrar("browse", USAGE, RunBrowseCommand);
