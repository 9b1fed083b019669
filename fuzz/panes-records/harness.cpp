// The archive and thumbnail panes' record readers over one stream: the
// first byte picks the offset of the record (0-3 from the start, or near
// the end), the rest is the stream. A loaded listing is walked into its
// folders and sorted by every column. Only crashes, hangs and sanitizer
// reports count.
#include "panes/archive/ArchivePaneLogic.h"
#include "panes/thumbs/ThumbnailPaneLogic.h"

#include "platform/storage/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace orbica;
using namespace orbica::panes;

namespace {
constexpr int MAX_STEPS = 32;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint64_t offset = pick < 0x80 ? pick % 4 : (bytes.size() >= (pick & 0x7F) ? bytes.size() - (pick & 0x7F) : 0);

    storage::MemoryStream thumbnails(bytes);
    PictureInfo picture;
    picture.thumbOffset = static_cast<int64_t>(offset);
    std::string thumbnail;
    (void)ThumbnailPaneLogic::ReadThumbnail(thumbnails, picture, thumbnail); // only crashes count here

    storage::MemoryStream listings(std::move(bytes));
    ArchivePaneLogic logic;
    if (logic.Load(listings, offset))
        return 0;
    int steps = 0;
    for (int column = 0; column < ArchivePaneLogic::COLUMN_COUNT; ++column) {
        logic.Sort(column, (pick & 1) != 0);
        for (int row = 0; row < logic.RowCount(); ++row)
            logic.CellText(row, column);
    }
    // Down the first folder of each level, then back up.
    while (steps++ < MAX_STEPS && logic.KindOfRow(logic.folderPath().empty() ? 0 : 1) == ArchivePaneLogic::RowKind::Folder)
        logic.ActivateRow(logic.folderPath().empty() ? 0 : 1);
    while (steps++ < 2 * MAX_STEPS && !logic.folderPath().empty())
        logic.ActivateRow(0);
    logic.RowOfName("a");
    logic.LocationText();
    return 0;
}
