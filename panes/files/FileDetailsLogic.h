// What the files pane knows about single file rows, without its widgets:
// which listed files are player tracks and pictures (marked while a folder
// is listed), which rows can be activated or have document properties, and
// the document or program properties of a file read back from its element
// into the media library's records for the file-properties window.
//
// Invariants:
//  1. After a listing, the files marked as tracks carry the indices
//     0 .. trackCount() - 1 in document order, pictures likewise; a listing
//     without files leaves both counts 0.
//  2. TrackElement(i) is the element of the file with track index i; it lies
//     in the document listed and is valid while that listing stands.
#pragma once

#include "panes/files/FilesPaneLogic.h"

#include "OrbicaMedia/CExecutable.h"
#include "OrbicaMedia/CGeneralTagsInfo.h"
#include "OrbicaMedia/CHTMLExtract.h"
#include "OrbicaMedia/COfficeExtract.h"
#include "OrbicaMedia/CPDFExtract.h"

#include <pugixml.hpp>

#include <vector>

namespace orbica::panes {

// Document kinds of the "c2" child.
enum DocumentKind : int { DOCUMENT_HTML = 0, DOCUMENT_PDF = 1, DOCUMENT_OFFICE = 2, DOCUMENT_MODULE = 3 };

// One record of each document kind; the one shown is reset and refilled.
struct FileDocumentRecords {
    CHTMLExtract::tag_HTMLInfo html;
    CPDFExtract::tag_PDFSummary pdf;
    COfficeExtract::tag_OFFICEPROPS office;
    CExecutable::tag_ModuleInfo module;
};

class FileDetailsLogic {
public:
    // A folder is about to be listed: the next MarkFile starts new counts
    // (the old ones stand while nothing is listed again).
    void BeginListing() { m_fresh = true; }
    // The listing ended (also when it held no file).
    void EndListing();
    // The files pane's details hook: marks item as a track (it has a child
    // "m" or "n") and as a picture (a child "z") with the next indices.
    void MarkFile(const pugi::xml_node& file, FileListItem& item);

    int trackCount() const { return static_cast<int>(m_tracks.size()); }
    int pictureCount() const { return m_pictureCount; }
    pugi::xml_node TrackElement(int index) const;

    // The player's record of a track file: tags from the element, the name
    // in its first text and the size in its audio size.
    static void FillPlayerTrack(const pugi::xml_node& file, const FileListItem& item, CGeneralTagsInfo& out);

    // A row is activated when it is a track or has an archive listing; it
    // has document information with a kind 0 to 3; the name of a row with
    // either shows as a link.
    static bool CanActivate(const FileListItem& item) { return item.track >= 0 || item.archiveOffset >= 0; }
    static bool HasDocumentInfo(const FileListItem& item) { return item.documentKind >= 0 && item.documentKind <= 3; }
    static bool HasLink(const FileListItem& item) { return CanActivate(item) || HasDocumentInfo(item); }

    // Resets the record of kind and fills it from the file's element; the
    // record, or null for a kind outside 0 to 3. Dates stored as
    // hexadecimal time values become local date-and-time texts.
    static const void* FillDocumentRecord(const pugi::xml_node& file, int kind, FileDocumentRecords& records);
    // A stored date text as shown: hexadecimal digits only are a time value
    // (local time in the user's form); any other text stands as it is.
    static std::string DateText(const std::string& stored);

private:
    std::vector<pugi::xml_node> m_tracks;
    int m_pictureCount = 0;
    bool m_fresh = false;
};

} // namespace orbica::panes
