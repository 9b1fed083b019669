// The detailed report's sections: category title blocks, disc and folder
// rows with their cover pictures, file lists and track lists.
#include "Docforge/CRtfCtl.h"

#include "Coverlink/LibraryUrl.h"
#include "Docforge/CoverThumbnail.h"
#include "Docforge/RtfTemplates.h"
#include "Docforge/RtfText.h"
#include "platform/com/RunningObjectTable.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageStream.h"

namespace orbica::docforge {

namespace {

constexpr uint64_t MAX_COVER_BYTES = 32ull << 20;

// The trimmed, escaped value.
std::string Value(const std::string& text) { return RtfEscaped(Trimmed(text)); }

// "Caption: \b value<tail>" for each value that is not empty.
struct Detail {
    const char* lead;
    std::string value;
    const char* tail;
};

// The details' cell, or nothing when no detail has a value.
std::string DetailText(const char* start, const std::vector<Detail>& details)
{
    bool any = false;
    for (const Detail& detail : details)
        any = any || !detail.value.empty();
    if (!any)
        return {};
    std::string text = start;
    for (const Detail& detail : details)
        if (!detail.value.empty())
            text += std::string(detail.lead) + detail.value + detail.tail;
    std::string out(Trimmed(text));
    return out + "\n\\f1\\cell";
}

} // namespace

void CRtfCtl::WriteDiscRow(bool writeCover, bool writeItems, const std::string& cover, const std::string& title,
                           const std::string& detailText)
{
    const bool hasDetails = !detailText.empty();
    m_layoutCode = static_cast<unsigned char>((writeItems ? 1 : 0) | (hasDetails ? 2 : 0) | (writeCover ? 4 : 0));
    Emit(RowTemplates()[7 - m_layoutCode]);
    Emit("\\pard\n\\plain \\qc ");
    if (writeCover) {
        EmbedCoverPicture(std::string(Trimmed(cover)));
        Emit("\\cell ");
    }
    Emit(FillPattern("\\pard\\qc\\fs24\\b %s\\b0\\cell", {RtfEscaped(title)}));
    Emit(detailText);
    Emit("\\pard\\row ");
}

void CRtfCtl::WriteWithFileAudioCategory(const std::string& name, const std::string& creationDate,
                                         const std::string& discNumber, const std::string& audioTracks,
                                         const std::string& price, const std::string& comment)
{
    std::string text = FillPattern(CATEGORY_BLOCK, {RtfEscaped(name)});
    std::string line;
    const auto add = [&line](const char* caption, const std::string& value, const char* blanks) {
        if (!value.empty())
            line += std::string("{\\fs20\\cf8 \\f0 ") + caption + ": }{\\b\\fs20\\cf8 " + value + blanks + "\\b0}";
    };
    add("Creation Date", Value(creationDate), "    ");
    add("CD/DVDs", Value(discNumber), "   ");
    add("Audio Tracks", Value(audioTracks), "    ");
    add("Price", Value(price), "    ");
    if (!Trimmed(line).empty())
        text += "{\\b\\fs24\\cf8 \\par }\\pard \\qc \\nowidctlpar\\intbl\\faauto" + std::string(Trimmed(line));
    const std::string note = RtfEscaped(comment);
    if (!note.empty())
        text += "{\\fs20\\cf8 \\par}\\pard \\qc \\nowidctlpar\\intbl\\faauto" + FillPattern("{\\fs20\\cf8\\f0 %s}", {note});
    text += "\\cf0\\cell\\pard\\row\\pard\\plain}";
    Emit(text);
}

void CRtfCtl::WriteFileCDPart(bool writeCover, const std::string& mediaType, bool writeItems, const std::string& cover,
                              const std::string& name, const std::string& capacity, const std::string& depth,
                              const std::string& tracks, const std::string& price, const std::string& location)
{
    const std::vector<Detail> details = {
        {"Media Type: \\b ", Value(mediaType), "\\b0   "}, {"Capacity: \\b ", Value(capacity), "M\\b0   "},
        {"Depth: \\b ", Value(depth), "\\b0   "},          {"Tracks: \\b ", Value(tracks), "\\b0   "},
        {"Price: \\b ", Value(price), "\\b0   "},          {"\\par Location: \\b ", Value(location), "\\b0   "}};
    WriteDiscRow(writeCover, writeItems, cover, name, DetailText("\\pard\\qj\\f0\\fs20 ", details));
}

void CRtfCtl::WriteAudioCDPart(bool writeCover, bool, bool writeItems, const std::string& cover,
                               const std::string& album, const std::string& artist, const std::string& genre,
                               const std::string& year, const std::string& tracks, const std::string& length,
                               const std::string& catalogNumber, const std::string& price, const std::string& location)
{
    const std::vector<Detail> details = {
        {"Artist: \\b ", Value(artist), "\\b0\\par "},      {"Genre: \\b ", Value(genre), "\\b0\\tab "},
        {"Year: \\b ", Value(year), "\\b0\\tab "},          {"Tracks: \\b ", Value(tracks), "\\b0\\tab "},
        {"Length: \\b ", Value(length), "\\b0\\tab "},      {"Catalog Nbr: \\b ", Value(catalogNumber), "\\b0\\tab "},
        {"Price: \\b ", Value(price), "\\b0 "},             {"\\par Location: \\b ", Value(location), "\\b0 "}};
    WriteDiscRow(writeCover, writeItems, cover, album, DetailText("\\pard\\ql\\f0\\fs20 ", details));
}

void CRtfCtl::WriteFileItemPart(bool isHeading, bool isFolder, const std::string& name, const std::string& date,
                                const std::string& size)
{
    if (isHeading) {
        Emit(RowTemplates()[(m_layoutCode & 4) ? 8 : 9]);
        m_fileLines = 0;
        return;
    }
    std::string text = m_fileLines != 0 ? "{\\fs20 \\par}{\\tab" : "\\nowidctlpar\\intbl\\faauto{\\tab";
    ++m_fileLines;
    text += isFolder ? FOLDER_ICON : FILE_ICON;
    text += "\\tab}";
    const std::string sizePart = size.empty() ? std::string() : "\\tab Size: " + Value(size);
    text += "{\\fs20 " + Value(name) + sizePart + "\\tab\\b " + Value(date) + "\\b0}";
    Emit(text);
}

void CRtfCtl::WriteAudioItemPart(bool isHeading, const std::string& title, const std::string& length,
                                 const std::string& isrc, const std::string& performer, const std::string& composer,
                                 const std::string& songWriter)
{
    const std::string t = Value(title), l = Value(length), i = Value(isrc), p = Value(performer), c = Value(composer),
                      s = Value(songWriter);
    if (isHeading) {
        Emit(RowTemplates()[(m_layoutCode & 4) ? 8 : 9]);
        m_trackLines = 0;
        std::string heading;
        if (!i.empty()) heading += " | ISRC";
        if (!p.empty()) heading += " | Performer";
        if (!c.empty()) heading += " | Composer";
        if (!s.empty()) heading += " | SongWriter";
        const std::string_view trimmed = Trimmed(heading);
        if (!trimmed.empty())
            Emit(FillPattern("\\nowidctlpar\\intbl\\faauto\\par{\\fs20 %s %s}", {"Track Info", trimmed}));
        return;
    }
    ++m_trackLines;
    std::string text = "\\nowidctlpar\\intbl\\faauto\\par\\tab";
    text += FillPattern("{\\fs20 %d. %s}", {std::to_string(m_trackLines), t});
    if (!l.empty())
        text += FillPattern("{\\fs20\\b   %s\\b0}", {l});
    for (const std::string* value : {&i, &p, &c, &s})
        if (!value->empty())
            text += FillPattern("{\\fs20\\cf%d\\tab %s\\cf0}", {"9", *value});
    Emit(text);
}

bool CRtfCtl::ReadCoverStream(const std::string& reference, std::string* bytes)
{
    coverlink::LibraryUrl url;
    if (reference.rfind("orbica:", 0) != 0 || coverlink::ParseLibraryUrl(reference, &url) != com::S_OK ||
        !url.stream || url.stream->empty())
        return false;
    if (m_tokenMode) {
        if (!url.pointer || url.pointer->empty())
            return false;
        std::shared_ptr<com::ILibraryStreamSource> source = com::RunningObjectTable::Instance().Find(*url.pointer);
        std::vector<uint8_t> data;
        if (!source || source->ReadStream(*url.stream, data, MAX_COVER_BYTES))
            return false;
        bytes->assign(data.begin(), data.end());
        return true;
    }
    if (!m_storage)
        return false;
    storage::Storage root = m_storage->root();
    if (!root.hasElement(*url.stream))
        return false;
    std::unique_ptr<storage::StorageStream> stream = root.openStream(*url.stream, storage::OpenMode::ReadOnly);
    return stream && !stream->readToEnd(*bytes, MAX_COVER_BYTES);
}

void CRtfCtl::EmbedCoverPicture(const std::string& reference)
{
    if (reference.empty())
        return;
    std::string bytes;
    CoverThumbnail thumbnail;
    if (!ReadCoverStream(reference, &bytes) || !MakeCoverThumbnail(bytes, &thumbnail))
        return; // a missing or undecodable picture leaves its cell empty
    Emit(PictureGroup(thumbnail));
}

} // namespace orbica::docforge
