// The rules of the thumbnail pane without its widgets: the pictures of the
// folder the files pane lists (in its row order), their thumbnail records
// in the entry's "thu" stream, their tooltips, and the files they stand for
// on a disc or folder that is at hand.
//
// Invariants:
//  1. A thumbnail record is read only when its length fits the stream and
//     MAX_THUMBNAIL_BYTES; a damaged record gives no bytes, never a read
//     past the stream or a huge allocation.
//  2. PictureFile gives an absolute path inside the entry's folder or
//     nothing: names are data and never climb out of it.
#pragma once

#include "platform/core/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbica::storage {
class ByteStream;
}

namespace orbica::panes {

class FilesPaneLogic;
struct FileListItem;

struct PictureInfo {
    int64_t thumbOffset = -1;   // "y": the record in the "thu" stream; -1 none
    std::string name;
    int width = 0, height = 0;  // "z"
    int bitsPerPixel = 0;       // "h"
    std::string dimensions;     // "WxHxC" (C colours) or "WxHxBb" (B bits per pixel)
    std::string exposureTime;   // "a5"
    std::string fNumber;        // "a6"
    std::string date;           // "a2" as recorded, else the file's time in the user's form
    std::string comment;        // "v"
    std::string maker;          // "a3"
    std::string model;          // "a4"
    int exposureProgram = 0;    // "a7"
    int64_t size = 0;           // bytes, 64-bit
    int row = -1;               // the picture's row in the files pane
};

// The words of a tooltip, in the interface language.
struct PictureTooltipLabels {
    std::string bytes = "bytes";
    std::string maker = "Camera maker";
    std::string model = "Camera model";
    std::string exposureTime = "Exposure time";
    std::string fNumber = "F-number";
    std::string exposureProgram = "Exposure program";
    std::string comment = "Comment";
    std::vector<std::string> programNames; // by index 1..9; a missing name shows the number
};

class ThumbnailPaneLogic {
public:
    static constexpr uint32_t MAX_THUMBNAIL_BYTES = 16u << 20;

    // The picture files among the rows of the folder files lists, in row order.
    static std::vector<PictureInfo> CollectPictures(const FilesPaneLogic& files);
    // The picture record of one listed file at row; false when it is no picture.
    static bool PictureOfItem(const FileListItem& item, int row, PictureInfo* out);
    // The pane is offered when any picture of the folder has a thumbnail.
    static bool AnyThumbnail(const std::vector<PictureInfo>& pictures);

    // The thumbnail's encoded bytes (invariant 1); NotFound without a record.
    static Error ReadThumbnail(storage::ByteStream& stream, const PictureInfo& picture, std::string& out);

    // "name \n1,234 bytes WxHxC\ndate" and a line per recorded picture fact.
    static std::string TooltipText(const PictureInfo& picture, const PictureTooltipLabels& labels);

    // The picture's file on the disc or folder at diskFolder (the files
    // pane's disk folder path, "\" or "/" between its names): empty when the
    // folder is not absolute or a name would leave it ("..", separators).
    static std::string PictureFile(const std::string& diskFolder, const std::string& name);

    static std::string DimensionsText(int width, int height, int bitsPerPixel);
};

} // namespace orbica::panes
