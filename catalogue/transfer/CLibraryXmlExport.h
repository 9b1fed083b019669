// Writes the open library, or one category with everything below it, as one
// XML document with long, readable element names, for use outside the
// program; the cover pictures can go beside it as files.
//
//   DIZUVIRURI-XML-EXPORT
//     cd-audio              audio fields, then one "file" per track
//     cd-extra              audio fields (when audio CDs are included), "file"s
//     subentry-in-category  "label", "in-category", "cover-picture", "file"s
//
// Safety of the output:
//  1. Everything goes through the escaping XML writer; the document is
//     written to a temporary file beside the output and renamed over it at
//     the end, so the output is either complete (a stop still ends every
//     open element) or not there at all.
//  2. A cover file's name is made of the picture's stream name and an
//     extension taken from the picture's bytes, never of catalogue text, so
//     it cannot leave the chosen folder; an existing file is never replaced
//     (a number goes before the extension: img1-2_2.jpg).
//  3. Content streams are parsed as outside input (ParseSax: no DTD, no
//     entities, bounded depth and size); one that does not parse ends its
//     entry's file list there.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"

#include <atomic>
#include <string>
#include <vector>

namespace orbica::transfer {

struct XmlExportOptions {
    std::string outputPath;             // the XML file
    library::CategoryPath categoryPath; // the category to export, empty for the whole library
    bool includeAudioCds = true;        // audio CDs and the audio fields of CD-extra discs
    std::string coverFolder;            // folder for cover files; empty: the picture's source path is written
    std::vector<std::string> masks;     // type filter masks for data files; empty: every file
    std::string libraryText = "Library"; // path text of the library itself
    std::string libraryPath;            // the library's own file: the output never replaces it
};

class CLibraryXmlExport {
public:
    // The document and storage must stay unchanged while Run() works.
    CLibraryXmlExport(const CCatalogXmlDoc& document, storage::Storage storage, XmlExportOptions options);

    // Writes the export. Ok also when stopped (the file then holds what was
    // written up to the stop); an error leaves no output file.
    Error Run();
    // May be called from any thread.
    void Stop() { m_stop = true; }
    bool stopped() const { return m_stop; }

    int entriesWritten() const { return m_entries; }
    int coversWritten() const { return m_covers; }
    // Content streams that did not read or parse to their end: what they
    // held up to there is written, the rest is missing from the export.
    const std::vector<std::string>& unreadableStreams() const { return m_unreadable; }

private:
    class Writer;
    void WriteCategoryEntries(Writer& out, const pugi::xml_node& category, const std::string& pathText);
    void WriteCoverPicture(Writer& out, const pugi::xml_node& entry, const library::CategoryPath& path,
                           uint16_t number);
    void ParseContent(Writer& out, const std::string& streamName);

    const CCatalogXmlDoc& m_document;
    storage::Storage m_storage;
    XmlExportOptions m_options;
    std::atomic<bool> m_stop{false};
    int m_audioNumber = 0; // audio CDs and CD-extra discs written with audio fields
    int m_entries = 0;
    int m_covers = 0;
    std::vector<std::string> m_unreadable;
};

// The extension of a picture by its first bytes (".jpg", ".png", ".gif",
// ".bmp"), ".img" when unknown.
std::string PictureExtension(std::string_view bytes);

} // namespace orbica::transfer
