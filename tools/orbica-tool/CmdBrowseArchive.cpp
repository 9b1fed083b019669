// orbica-tool browse archive: the rows and comment of the archive pane.
//
//   orbica-tool browse archive LIBRARY POS FILEPATH [INNER] [--sort COLUMN] [--descending]
//
// POS is the entry ("1/2:3", ":7" under the root), FILEPATH the archive
// file inside it ("docs/a.zip"), INNER a folder inside the archive ("A/B";
// empty for its root). COLUMN 0 name, 1 size, 2 packed size, 3 type,
// 4 modified, 5 CRC, 6 comment. Prints "location <text>", then one line
// per row: kind ("up", "folder", "file"), name, size, packed size (-1
// none), modified (seconds since 1970), CRC, comment, separated by tabs;
// then "comment" and the archive's comment lines.
#include "tools/orbica-tool/BrowseVerbs.h"

#include "panes/archive/ArchivePaneLogic.h"
#include "panes/files/FilesPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "platform/storage/StorageStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orbica::tool {

namespace {

constexpr const char* USAGE = "browse archive LIBRARY POS FILEPATH [INNER] [--sort COLUMN] [--descending]";

std::string BackslashPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && path.front() != '\\')
        path.insert(path.begin(), '\\');
    return path;
}

} // namespace

int RunBrowseArchive(const Arguments& args)
{
    std::vector<std::string> words;
    int column = panes::ArchivePaneLogic::COLUMN_NAME;
    bool ascending = true;
    if (!ParseSortOptions(args, 1, panes::ArchivePaneLogic::COLUMN_COUNT, &column, &ascending, &words))
        return UsageError(USAGE);
    library::CategoryPath path;
    uint16_t entry = 0;
    if (words.size() < 3 || words.size() > 4 || !library::ParseEntryPosition(words[1], &path, &entry))
        return UsageError(USAGE);
    const std::string filePath = FolderArgument(words[2]);
    const size_t cut = filePath.rfind(panes::FilesPaneLogic::FOLDER_SEPARATOR);
    const std::string folder = filePath.substr(0, cut), name = filePath.substr(cut + 1);
    if (name.empty())
        return UsageError(USAGE);

    library::CLibraryFile file;
    CCatalogXmlDoc main;
    panes::FilesPaneLogic files;
    std::string failure;
    if (!OpenEntryFolder(words[0], path, entry, folder, file, main, files, &failure))
        return Fail(failure);
    const int index = files.FileIndexFromRow(files.SelectItemByName(name));
    if (index < 0)
        return Fail(words[2] + ": no such file in the entry");
    const int64_t offset = files.files()[static_cast<size_t>(index)].archiveOffset;
    if (offset < 0)
        return Fail(words[2] + ": no archive listing was recorded for this file");

    const std::string streamName = library::GetArchiveStreamName(path, entry);
    storage::Storage root = file.GetStorage();
    std::unique_ptr<storage::StorageStream> stream =
        root.hasElement(streamName) ? root.openStream(streamName, storage::OpenMode::ReadOnly) : nullptr;
    if (!stream)
        return Fail(streamName + ": the entry has no archive listings");
    panes::ArchivePaneLogic archive;
    if (Error error = archive.Load(*stream, static_cast<uint64_t>(offset)))
        return Fail(streamName + ": " + error.describe());
    archive.Sort(column, ascending);
    if (words.size() == 4 && !archive.ShowFolder(BackslashPath(words[3])))
        return Fail(words[3] + ": no such folder in the archive");

    std::printf("location %s\n", archive.LocationText().c_str());
    for (int row = 0; row < archive.RowCount(); ++row) {
        const panes::ArchiveEntry* item = archive.EntryAtRow(row);
        if (!item) {
            std::printf("up\t..\n");
            continue;
        }
        std::printf("%s\t%s\t%lld\t%lld\t%lld\t%s\t%s\n", item->isFolder ? "folder" : "file", item->name.c_str(),
                    static_cast<long long>(item->size), static_cast<long long>(item->packedSize),
                    static_cast<long long>(item->modified), item->crc.c_str(), item->comment.c_str());
    }
    std::printf("comment\n%s", archive.comment().c_str());
    if (!archive.comment().empty() && archive.comment().back() != '\n')
        std::printf("\n");
    return 0;
}

static ToolUsageRegistrar archiveUsage("browse", USAGE);

} // namespace orbica::tool
