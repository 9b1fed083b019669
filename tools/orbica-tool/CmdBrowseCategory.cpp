// orbica-tool browse category: the rows of the category pane.
//
//   orbica-tool browse category LIBRARY POS [--sort COLUMN] [--descending]
//
// POS is a category position as the other commands write it ("2/3"; "/"
// or "" the library's top); the older "2-3" and "root" are read too. COLUMN 0 label, 1 media type (keeps the order), 2
// capacity, 3 tracks, 4 artist, 5 comment, 6 location. Prints the category
// name, then one line per entry: number, label, media type code, capacity
// text, tracks, artist, comment, location, separated by tabs.
#include "tools/orbica-tool/BrowseVerbs.h"

#include "panes/category/CategoryPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"

#include <cstdio>
#include <cstdlib>

namespace orbica::tool {

namespace {

constexpr const char* USAGE = "browse category LIBRARY POS [--sort COLUMN] [--descending]";

bool ParsePosition(const std::string& text, library::CategoryPath* path)
{
    if (library::ParseCategoryPosition(text, path))
        return true;
    path->clear();
    if (text == "root")
        return true;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('-', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        char* rest = nullptr;
        const long number = std::strtol(part.c_str(), &rest, 10);
        if (part.empty() || *rest || number < 1 || number > 65535)
            return false;
        path->push_back(static_cast<uint16_t>(number));
        start = end + 1;
    }
    return true;
}

} // namespace

int RunBrowseCategory(const Arguments& args)
{
    std::vector<std::string> words;
    int column = -1;
    bool ascending = true;
    if (!ParseSortOptions(args, 1, panes::CategoryPaneLogic::COLUMN_COUNT, &column, &ascending, &words))
        return UsageError(USAGE);
    library::CategoryPath path;
    if (words.size() != 2 || !ParsePosition(words[1], &path))
        return UsageError(USAGE);

    library::CLibraryFile file;
    bool readOnly = true, created = false;
    if (Error error = file.OpenLibrary(words[0], &readOnly, &created))
        return Fail(words[0] + ": " + error.describe());
    panes::CategoryPaneLogic logic;
    if (Error error = logic.Load(file.GetCatalogDoc(), path))
        return Fail(words[1] + ": " + error.describe());
    if (column >= 0)
        logic.Sort(column, ascending);
    std::printf("category\t%s\n", logic.categoryName().c_str());
    const std::vector<std::string> noNames;
    for (size_t row = 0; row < logic.rows().size(); ++row) {
        const panes::CategoryRow& entry = logic.rows()[row];
        std::printf("%u\t%s\t%d\t%s\t%u\t%s\t%s\t%s\n", entry.number, entry.label.c_str(), entry.mediaType,
                    panes::CategoryPaneLogic::CapacityText(entry.capacityMb).c_str(), entry.tracks,
                    entry.artist.c_str(), entry.comment.c_str(), entry.location.c_str());
    }
    return 0;
}

static ToolUsageRegistrar categoryUsage("browse", USAGE);

} // namespace orbica::tool
