/*
 * Turns the XML elements of listed files into picture records, and those records into tooltip
 * text, encoded thumbnail bytes and disc paths. CollectPictures walks the files pane's rows and
 * PictureOfItem fills a record for a file with recorded dimensions; the later steps work from that
 * record and do not go back to the XML. The class keeps no state between calls, so the decoder's
 * workers can call ReadThumbnail while the pane uses other methods.
 */
#include "panes/thumbs/ThumbnailPaneLogic.h"

#include "panes/archive/ArchivePaneLogic.h"
#include "panes/files/EntryFileAccess.h"
#include "panes/files/FilesPaneLogic.h"

#include "catalogue/TextHelpers.h"
#include "platform/storage/LengthPrefixedRecord.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orbica::panes {

namespace {

// All of the child's character data: a stored text may be split into several
// CDATA sections and references, of which text() gives only the first.
std::string ChildText(const pugi::xml_node& element, const char* name)
{
    return xml::TextOf(element.child(name));
}

} // namespace

std::string ThumbnailPaneLogic::DimensionsText(int width, int height, int bitsPerPixel)
{
    std::string text = std::to_string(width) + "x" + std::to_string(height) + "x";
    if (bitsPerPixel > 8) // deeper than a palette: the bits, else the colours
        return text + std::to_string(bitsPerPixel) + "b";
    // The depth is at most 8 here, so 640 x 480 at 8 bits ends as "640x480x256", where 24 bits
    // gave "640x480x24b". A depth of 0 or below counts as one colour, which keeps negative counts
    // out of the shift.
    const long long colours = bitsPerPixel <= 0 ? 1 : 1LL << bitsPerPixel;
    return text + std::to_string(colours);
}

bool ThumbnailPaneLogic::PictureOfItem(const FileListItem& item, int row, PictureInfo* out)
{
    if (!item.element)
        return false;
    const pugi::xml_node element = item.element;
    const std::string dimension = ChildText(element, "z");
    if (dimension.empty())
        return false; // not a picture
    PictureInfo picture;
    picture.row = row;
    picture.name = item.name;
    picture.size = item.size < 0 ? 0 : item.size;
    // Height lies above the lower 16 bits that hold the width: hex 01E00280 gives width 0x0280 =
    // 640 and height 0x01E0 = 480.
    const uint64_t packed = HexTextToUInt64(dimension, 16);
    picture.width = static_cast<int>(packed & 0xFFFF);
    picture.height = static_cast<int>(packed >> 16 & 0xFFFF);
    picture.bitsPerPixel = std::atoi(ChildText(element, "h").c_str());
    picture.dimensions = DimensionsText(picture.width, picture.height, picture.bitsPerPixel);
    const std::string offset = ChildText(element, "y");
    // The top bit is masked off so that no stored offset turns negative, since a value below zero
    // means that there is no thumbnail.
    if (!offset.empty())
        picture.thumbOffset = static_cast<int64_t>(HexTextToUInt64(offset, 16) & 0x7FFFFFFFFFFFFFFFull);
    picture.exposureTime = ChildText(element, "a5");
    picture.fNumber = ChildText(element, "a6");
    picture.date = ChildText(element, "a2");
    if (picture.date.empty() && item.modified != 0)
        FormatDateTime(SystemTimeFromSeconds(item.modified, true), true, picture.date);
    picture.comment = ChildText(element, "v");
    picture.maker = ChildText(element, "a3");
    picture.model = ChildText(element, "a4");
    picture.exposureProgram = std::atoi(ChildText(element, "a7").c_str());
    *out = std::move(picture);
    return true;
}

// An index in the result differs from PictureInfo::row once a row is skipped: with pictures at
// rows 1 and 3 only, index 1 holds row 3.
std::vector<PictureInfo> ThumbnailPaneLogic::CollectPictures(const FilesPaneLogic& files)
{
    std::vector<PictureInfo> pictures;
    for (int row = 0; row < files.RowCount(); ++row) {
        if (files.KindOfRow(row) != FilesPaneLogic::RowKind::File)
            continue;
        const FileListItem* item = files.ItemAtRow(row);
        PictureInfo picture;
        if (item && PictureOfItem(*item, row, &picture))
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

bool ThumbnailPaneLogic::AnyThumbnail(const std::vector<PictureInfo>& pictures)
{
    for (const PictureInfo& picture : pictures)
        if (picture.thumbOffset >= 0)
            return true;
    return false;
}

Error ThumbnailPaneLogic::ReadThumbnail(storage::ByteStream& stream, const PictureInfo& picture, std::string& out)
{
    out.clear();
    // Has to come before the cast below, which would turn -1 into a huge unsigned offset.
    if (picture.thumbOffset < 0)
        return Error(ErrorCode::NotFound, "no thumbnail recorded for " + picture.name);
    return storage::ReadLengthPrefixedRecord(stream, static_cast<uint64_t>(picture.thumbOffset), MAX_THUMBNAIL_BYTES,
                                             out);
}

std::string ThumbnailPaneLogic::TooltipText(const PictureInfo& picture, const PictureTooltipLabels& labels)
{
    // Name, size, dimensions and date, a line each.
    std::string text = picture.name + " \n" + ArchivePaneLogic::GroupedNumber(picture.size) + " " + labels.bytes +
                       "\n" + picture.dimensions + "\n" + picture.date;
    auto line = [&text](const std::string& label, const std::string& value) {
        if (!value.empty())
            text += "\n" + label + ": " + value;
    };
    line(labels.maker, picture.maker);
    line(labels.model, picture.model);
    line(labels.exposureTime, picture.exposureTime);
    line(labels.fNumber, picture.fNumber);
    if (picture.exposureProgram != 0) {
        // The sign is dropped and the code capped at 9: code 12 looks up index 9, and when the
        // list is too short for that, the line shows the recorded 12. A name that is present but
        // empty drops the line.
        const size_t index = static_cast<size_t>(std::min(std::abs(picture.exposureProgram), 9));
        line(labels.exposureProgram,
             index < labels.programNames.size() ? labels.programNames[index] : std::to_string(picture.exposureProgram));
    }
    line(labels.comment, picture.comment);
    return text;
}

std::string ThumbnailPaneLogic::PictureFile(const std::string& diskFolder, const std::string& name)
{
    return EntryFileAccess::FileOnDisc(diskFolder, name);
}

} // namespace orbica::panes
