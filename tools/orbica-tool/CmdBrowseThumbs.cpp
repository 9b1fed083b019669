// orbica-tool browse thumbs: the pictures of a folder as the thumbnail pane
// shows them.
//
//   orbica-tool browse thumbs LIBRARY POS FOLDER
//
// POS is the entry ("1/2:3", ":7" under the root), FOLDER the folder's
// names joined by "/" ("" for the entry's root). Prints one line per
// picture: name, the picture's dimensions text, the thumbnail record's
// bytes (-1 none, "bad" for a damaged record) and the thumbnail's width x
// height as decoded (0x0 when it holds no picture), separated by tabs.
#include "tools/orbica-tool/BrowseVerbs.h"

#include "panes/files/FilesPaneLogic.h"
#include "panes/thumbs/ThumbnailPaneLogic.h"

#include "catalogue/library/CLibraryFile.h"
#include "catalogue/library/LibraryPositionText.h"
#include "platform/storage/StorageStream.h"

#ifdef ORBICA_HAVE_ENROL
#include "enrol/picture/CImageCodec.h"
#include <QImage>
#endif

#include <algorithm>
#include <cstdio>

namespace orbica::tool {

namespace {

constexpr const char* USAGE = "browse thumbs LIBRARY POS FOLDER";
std::string DecodedSize(const std::string& bytes)
{
#ifdef ORBICA_HAVE_ENROL
    constexpr int DECODE_BOX = 4096; // larger than any thumbnail: decoded at its own size
    enrol::CImageCodec codec;
    int width = 0, height = 0, bits = 0;
    QImage picture;
    if (!codec.LoadStreamThumbnail(bytes, DECODE_BOX, DECODE_BOX, &width, &height, &bits, true, &picture))
        return "0x0";
    return std::to_string(width) + "x" + std::to_string(height);
#else
    (void)bytes;
    return "-";
#endif
}

} // namespace

int RunBrowseThumbs(const Arguments& args)
{
    library::CategoryPath path;
    uint16_t entry = 0;
    if (args.size() < 3 || args.size() > 4 || !library::ParseEntryPosition(args[2], &path, &entry))
        return UsageError(USAGE);
    const std::string folder = FolderArgument(args.size() == 4 ? args[3] : std::string());

    library::CLibraryFile file;
    CCatalogXmlDoc main;
    panes::FilesPaneLogic files;
    std::string failure;
    if (!OpenEntryFolder(args[1], path, entry, folder, file, main, files, &failure))
        return Fail(failure);
    const std::vector<panes::PictureInfo> pictures = panes::ThumbnailPaneLogic::CollectPictures(files);
    const std::string streamName = library::GetThumbnailStreamName(path, entry);
    storage::Storage root = file.GetStorage();
    std::unique_ptr<storage::StorageStream> stream =
        root.hasElement(streamName) ? root.openStream(streamName, storage::OpenMode::ReadOnly) : nullptr;
    for (const panes::PictureInfo& picture : pictures) {
        std::string bytes;
        std::string record = "-1", decoded = "0x0";
        if (picture.thumbOffset >= 0) {
            if (!stream || panes::ThumbnailPaneLogic::ReadThumbnail(*stream, picture, bytes)) {
                record = "bad";
            } else {
                record = std::to_string(bytes.size());
                decoded = DecodedSize(bytes);
            }
        }
        std::printf("%s\t%s\t%s\t%s\n", picture.name.c_str(), picture.dimensions.c_str(), record.c_str(),
                    decoded.c_str());
    }
    return 0;
}

static ToolUsageRegistrar thumbsUsage("browse", USAGE);

} // namespace orbica::tool
