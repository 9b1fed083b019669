/*
 * Numbers the tracks and pictures of a listing and turns a file's XML element into media library
 * records. A listing runs as BeginListing, MarkFile for each file, then EndListing; m_fresh
 * carries the pending reset from the first step to whichever of the other two comes next. The
 * record fillers are static and independent of that state: they read children by local name
 * through Text, Number and HexCount, where a missing child simply counts as no value.
 */
#include "panes/files/FileDetailsLogic.h"

#include "catalogue/TextHelpers.h"
#include "panes/player/PlayerTrack.h"
#include "platform/xml/XmlDocument.h"

#include <cstdlib>
#include <cstring>

namespace orbica::panes {

namespace {

// Drops a namespace prefix: "a:m" gives "m". The result points into the node's own name, so it
// must not outlive the document.
const char* LocalName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The child named name (any prefix); empty when missing.
pugi::xml_node Child(const pugi::xml_node& element, const char* name)
{
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element && std::strcmp(LocalName(child), name) == 0)
            return child;
    return {};
}

std::string Text(const pugi::xml_node& element, const char* name)
{
    pugi::xml_node child = Child(element, name);
    if (!child)
        return {};
    return xml::OwnTextOf(child);
}

// A decimal number of a child; keep when the child is missing or empty.
void Number(const pugi::xml_node& element, const char* name, int32_t& keep)
{
    // strtol stops at the first character that is no digit, so "44100 Hz" gives 44100. Text
    // without a leading number gives 0, which does replace keep.
    const std::string text = Text(element, name);
    if (!text.empty())
        keep = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// A hexadecimal count of a child, 0 when missing.
uint32_t HexCount(const pugi::xml_node& element, const char* name)
{
    const std::string text = Text(element, name);
    return text.empty() ? 0 : static_cast<uint32_t>(HexTextToUInt64(text, 8));
}

} // namespace

// A flag still set here means MarkFile did not run since BeginListing, so the marks of the former
// listing must go now. After a marked file the flag is already down and this does nothing.
void FileDetailsLogic::EndListing()
{
    if (m_fresh) { // no file was listed
        m_tracks.clear();
        m_pictureCount = 0;
        m_fresh = false;
    }
}

void FileDetailsLogic::MarkFile(const pugi::xml_node& file, FileListItem& item)
{
    // The first file of a listing drops the old marks. This must precede the numbering below, or
    // the new indices would continue from the old counts.
    if (m_fresh) {
        m_tracks.clear();
        m_pictureCount = 0;
        m_fresh = false;
    }
    // -1 means unmarked; CanActivate takes any track index from 0 up as a track.
    item.track = -1;
    item.picture = -1;
    if (HasAudioDetails(file)) {
        // The size before the push is the new element's index. The two counts run apart: for an
        // audio file, a picture and a file that is both, the tracks are 0, -1, 1 and the pictures
        // -1, 0, 1.
        item.track = static_cast<int>(m_tracks.size());
        m_tracks.push_back(file);
    }
    if (Child(file, "z"))
        item.picture = m_pictureCount++;
}

pugi::xml_node FileDetailsLogic::TrackElement(int index) const
{
    // An index out of range gives a null node, which pugixml lets callers read as an element
    // without children.
    return index >= 0 && index < trackCount() ? m_tracks[static_cast<size_t>(index)] : pugi::xml_node();
}

void FileDetailsLogic::FillPlayerTrack(const pugi::xml_node& file, const FileListItem& item, CGeneralTagsInfo& out)
{
    // The record may be reused, and Number leaves its field alone when a child is missing; without
    // this a former track's sample rate or year would show through.
    out = CGeneralTagsInfo();
    out.format = Text(file, "m");
    out.channels = Text(file, "n");
    out.bitrate = Text(file, "o");
    Number(file, "p", out.sampleRate);
    out.length = Text(file, "q");
    out.title = Text(file, "r");
    out.artist = Text(file, "s");
    out.album = Text(file, "t");
    out.genre = Text(file, "u");
    out.comment = Text(file, "v");
    Number(file, "w", out.year);
    out.lyrics = Text(file, "x");
    Number(file, "a8", out.track);
    out.vendor = Text(file, "b0");
    out.reserved = item.name;
    // The player's record holds 32 bits; larger files show the largest size it holds.
    out.audioSize = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(item.size, 0), INT32_MAX));
}

std::string FileDetailsLogic::DateText(const std::string& stored)
{
    // Sixteen hexadecimal digits are the most that 64 bits hold. "2004-05-01" passes through
    // unchanged because "-" is no such digit.
    if (stored.empty() || stored.size() > 16 || stored.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return stored;
    const uint64_t value = HexTextToUInt64(stored, stored.size());
    // The time is handed on as signed seconds; a value with the top bit set would turn negative,
    // so it gives no text.
    if (value > static_cast<uint64_t>(INT64_MAX))
        return {};
    std::string text;
    FormatDateTime(SystemTimeFromSeconds(static_cast<int64_t>(value), true), true, text);
    return text;
}

const void* FileDetailsLogic::FillDocumentRecord(const pugi::xml_node& file, int kind, FileDocumentRecords& records)
{
    // The kind decides what a child name means: "b2" is the description of a page or a program,
    // "b3" a PDF version or a program's file version. The result points into records, which must
    // outlive its use.
    switch (kind) {
    case DOCUMENT_HTML: {
        CHTMLExtract::tag_HTMLInfo& html = records.html;
        CHTMLExtract::ResetPorps(html);
        html.title = Text(file, "r");
        html.description = Text(file, "b2");
        html.keywords = Text(file, "c5");
        return &html;
    }
    case DOCUMENT_PDF: {
        CPDFExtract::tag_PDFSummary& pdf = records.pdf;
        CPDFExtract::ResetPorps(pdf);
        pdf.title = Text(file, "r");
        pdf.subject = Text(file, "c3");
        pdf.author = Text(file, "c4");
        pdf.keywords = Text(file, "c5");
        pdf.creator = Text(file, "d5");
        pdf.producer = Text(file, "d6");
        pdf.pdfVersion = Text(file, "b3");
        pdf.creationDate = DateText(Text(file, "d3"));
        pdf.modDate = DateText(Text(file, "d4"));
        // The field has 16 bits: 70000 pages are held at 65535, where a bare cast would wrap to
        // 4464.
        pdf.pageCount = static_cast<uint16_t>(std::min<uint32_t>(HexCount(file, "d0"), UINT16_MAX));
        return &pdf;
    }
    case DOCUMENT_OFFICE: {
        COfficeExtract::tag_OFFICEPROPS& office = records.office;
        // The reset has to come first: the revision below is assigned just when "c9" has text and
        // otherwise keeps what the reset left.
        COfficeExtract::ResetPorps(office);
        office.title = Text(file, "r");
        office.subject = Text(file, "c3");
        office.author = Text(file, "c4");
        office.keywords = Text(file, "c5");
        office.comments = Text(file, "v");
        office.templateName = Text(file, "c6");
        office.lastAuthor = Text(file, "c7");
        office.appName = Text(file, "c8");
        // Enrolment writes the revision in hexadecimal, as it writes every count.
        if (!Text(file, "c9").empty())
            office.revNumber = static_cast<int32_t>(std::min<uint32_t>(HexCount(file, "c9"), INT32_MAX));
        office.pageCount = static_cast<int32_t>(std::min<uint32_t>(HexCount(file, "d0"), INT32_MAX));
        office.editTime = DateText(Text(file, "d1"));
        office.lastPrinted = DateText(Text(file, "d2"));
        office.created = DateText(Text(file, "d3"));
        office.lastSaved = DateText(Text(file, "d4"));
        return &office;
    }
    case DOCUMENT_MODULE: {
        CExecutable::tag_ModuleInfo& module = records.module;
        CExecutable::ResetPorps(module);
        module.comments = Text(file, "v");
        // Paired by position with the names below: the sixth text, legalCopyright, is read from
        // "b6". Extend both arrays together, because the loop is bounded by this one and would
        // read past a shorter list of names.
        MediaText* texts[] = {&module.companyName,     &module.fileDescription,  &module.fileVersion,
                              &module.languages,       &module.internalName,     &module.legalCopyright,
                              &module.legalTrademarks, &module.originalFilename, &module.productName,
                              &module.productVersion,  &module.specialBuild};
        const char* names[] = {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9", "c0", "c1"};
        for (size_t i = 0; i < std::size(texts); ++i)
            *texts[i] = Text(file, names[i]);
        return &module;
    }
    default:
        return nullptr;
    }
}

} // namespace orbica::panes
