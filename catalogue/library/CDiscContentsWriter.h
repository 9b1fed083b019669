// The catalogue data of one audio disc as a small standalone XML document,
// rendered by the audio-CD pane:
//
//   Contents                 root, no attributes
//     album artist genre year cd-type tracks length catalog-number price
//     location               the entry's fields ("r" "q" "v" "j", the
//                            media-type name of "p", "n" (minus the data
//                            track of a CD-Extra), "o" as "m:s", "t" "s" "i")
//     track-item             one per audio track (for a disc that is not an
//                            audio CD, each "cda" file) of the entry's own content
//                            stream: track-name, track-length ("m:ss"),
//                            track-ISRC, track-performer, track-composer,
//                            track-songwriter
//
// Every element is written only when its text is not empty; texts holding
// "<", ">" or "&" become CDATA sections. The tracks come from the disc's
// content stream, never from whatever a view happens to show.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/storage/Storage.h"

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace orbica::library {

inline constexpr std::string_view INVALID_DISC_TEXT = "Invalid CD!";
inline constexpr std::string_view EXPORT_FAILED_TEXT = "There was error when exporting!";

class CDiscContentsWriter {
public:
    // mediaTypeNames: the display names of the media-type codes, in code order.
    explicit CDiscContentsWriter(std::vector<std::string> mediaTypeNames = {});
    virtual ~CDiscContentsWriter();

    // Writes the document of entry n at path. True: Output() holds it and
    // resultText the cover path when the entry has one (else it is left as
    // it was). False: resultText holds INVALID_DISC_TEXT for an entry that
    // does not exist, EXPORT_FAILED_TEXT for a failure while writing.
    bool Write(const CCatalogXmlDoc& doc, storage::Storage storage, const CategoryPath& path, uint16_t n,
               std::string* resultText);

    const std::string& Output() const { return m_output; }
    const std::string& CoverPath() const { return m_coverPath; }
    const std::string& CoverStream() const { return m_coverStream; }

private:
    class Writer;
    void WriteDiscInfo(Writer& writer, const pugi::xml_node& disc, int mediaType) const;
    static void WriteTracks(Writer& writer, const pugi::xml_node& contentRoot, int mediaType);

    std::vector<std::string> m_mediaTypeNames;
    std::string m_output;
    std::string m_coverPath;
    std::string m_coverStream;
};

} // namespace orbica::library
