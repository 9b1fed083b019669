// The disc-information page of the audio-CD pane: the entry's standalone
// "Contents" document (CDiscContentsWriter) transformed by the stylesheet
// the user chose in the preferences ("DefaultXSLFile"), or by our built-in
// one when none is set.
//
// The stylesheet is compiled once and kept until the setting changes;
// LoadStylesheet reports whether it compiled a new one, which is when a
// shown page must be rendered again.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"
#include "platform/storage/Storage.h"
#include "platform/xml/XsltTransform.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbica::panes {

// The built-in stylesheet, stored encoded beside the program like every
// resource of ours.
inline constexpr std::string_view DISC_INFO_STYLESHEET_RESOURCE = "RCDATA_186";

// The captions the stylesheet shows, in the interface language.
struct DiscInfoCaptions {
    std::string discInfo = "Disc information";
    std::string artist = "Artist";
    std::string genre = "Genre";
    std::string year = "Year";
    std::string length = "Playing time";
    std::string tracks = "Tracks";
    std::string disc = "Disc";
    std::string catalogueNumber = "Catalogue number";
    std::string location = "Location";
    std::string trackTitle = "Title";
    std::string trackLength = "Length";
};

class DiscInfoRenderer {
public:
    // resourceFolder holds "uiassets" with the built-in stylesheet.
    explicit DiscInfoRenderer(std::string resourceFolder);
    ~DiscInfoRenderer();

    // Compiles the stylesheet of settingPath (empty: the built-in one) when
    // none was compiled for that setting yet. *newlySet tells whether a new
    // stylesheet was compiled. A file that cannot be read or compiled is an
    // error, and the next call tries again.
    Error LoadStylesheet(const std::string& settingPath, bool* newlySet);
    bool HasStylesheet() const { return m_stylesheet != nullptr; }
    const std::optional<std::string>& stylesheetPath() const { return m_path; }

    // The page of entry n at path: the entry's "Contents" document through
    // the stylesheet, with the cover picture's "orbica:" URL (streamToken
    // names the open library), the captions and the entry's label
    // ("discLabel") as parameters.
    Error Render(const CCatalogXmlDoc& library, storage::Storage storage, const library::CategoryPath& path,
                 uint16_t n, const std::string& streamToken, const DiscInfoCaptions& captions,
                 std::string* html) const;

    // "imgSource" and "imgStyle": the cover stream's URL, shown only when
    // the picture is there (an empty name hides it and points nowhere).
    static xml::XsltParameters ImageParameters(const std::string& streamToken, const std::string& streamName,
                                               bool pictureExists);

    void SetMediaTypeNames(std::vector<std::string> names) { m_mediaTypeNames = std::move(names); }

private:
    std::string m_resourceFolder;
    std::optional<std::string> m_path; // the setting the stylesheet was compiled for
    std::unique_ptr<xml::XsltStylesheet> m_stylesheet;
    std::vector<std::string> m_mediaTypeNames;
};

} // namespace orbica::panes
