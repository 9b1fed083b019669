/*
 * Turns one library entry into an HTML page by running its contents document through an XSLT
 * stylesheet. LoadStylesheet must succeed before Render can produce anything; it compiles either a
 * file or the decoded built-in resource and keeps the result with the setting it came from. Render
 * then takes the document from the contents writer, adds picture URL, captions and label as
 * parameters, and transforms it. Errors travel back as Error values, where an empty one means
 * success.
 */
#include "panes/audio/DiscInfoRenderer.h"

#include "Coverlink/LibraryUrl.h"
#include "catalogue/CTextCodec.h"
#include "catalogue/library/CDiscContentsWriter.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

#include <fstream>

namespace orbica::panes {

namespace {

// A stylesheet larger than this is no stylesheet of the pane.
constexpr std::streamsize MAX_STYLESHEET_BYTES = 8 << 20;

// The size is measured by seeking to the end, so the file is opened in binary mode to make it
// equal the bytes read. An empty file passes with size 0 and is left to the compiler to judge.
Error ReadStylesheetFile(const std::string& path, std::string* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Error(ErrorCode::NotFound, "The stylesheet " + path + " cannot be opened.");
    file.seekg(0, std::ios::end);
    // tellg gives -1 when the seek failed, which the test for a negative size catches before the
    // cast to size_t.
    const std::streamsize size = file.tellg();
    if (size < 0 || size > MAX_STYLESHEET_BYTES)
        return Error(ErrorCode::Corrupt, "The stylesheet " + path + " is not a stylesheet of the audio pane.");
    file.seekg(0);
    out->assign(static_cast<size_t>(size), '\0');
    if (!file.read(out->data(), size))
        return Error(ErrorCode::IoError, "The stylesheet " + path + " cannot be read.");
    return {};
}

std::string Label(const CCatalogXmlDoc& library, const library::CategoryPath& path, uint16_t n)
{
    std::string label;
    CCatalogXmlDoc::GetChildTextTrimmed(library::FindDisc(library, path, n), &label, library::INDEX_LABEL, nullptr);
    return label;
}

} // namespace

DiscInfoRenderer::DiscInfoRenderer(std::string resourceFolder) : m_resourceFolder(std::move(resourceFolder)) {}

DiscInfoRenderer::~DiscInfoRenderer() = default;

Error DiscInfoRenderer::LoadStylesheet(const std::string& settingPath, bool* newlySet)
{
    *newlySet = false;
    // The path alone does not prove a hit; the stylesheet must exist too. On a hit *newlySet stays
    // false, so the caller does not render again.
    if (m_path && *m_path == settingPath && m_stylesheet)
        return {};
    // Both are dropped before loading, so a failure leaves no old stylesheet behind under a new
    // setting, and the next call cannot take the early return.
    m_path.reset();
    m_stylesheet.reset();
    std::string bytes, baseUri;
    if (settingPath.empty()) {
        const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::STYLESHEET_KEY);
        const std::string folder = m_resourceFolder + "/uiassets";
        Error error;
        // A result of 0 or less is a failure even when the codec filled in no error, hence the
        // fallback message.
        if (codec.DecodeResourceToStream(folder, DISC_INFO_STYLESHEET_RESOURCE, "RCDATA", bytes, &error) <= 0)
            return error ? error : Error(ErrorCode::NotFound, "The disc information stylesheet is missing.");
        baseUri = folder + "/discinfo.xsl";
    } else {
        if (Error error = ReadStylesheetFile(settingPath, &bytes))
            return error;
        baseUri = settingPath;
    }
    std::unique_ptr<xml::XsltStylesheet> compiled;
    if (Error error = xml::XsltStylesheet::Compile(bytes, baseUri, &compiled))
        return error;
    // Path and stylesheet are set together, after the compilation succeeded.
    m_stylesheet = std::move(compiled);
    m_path = settingPath;
    *newlySet = true;
    return {};
}

xml::XsltParameters DiscInfoRenderer::ImageParameters(const std::string& streamToken, const std::string& streamName,
                                                      bool pictureExists)
{
    // Both parameters are returned in each case, so the stylesheet never falls back on its own
    // defaults for them.
    if (streamName.empty())
        return {{"imgSource", "#"}, {"imgStyle", "visibility:hidden"}};
    return {{"imgSource", coverlink::MakeLibraryUrl(streamToken, streamName)},
            {"imgStyle", pictureExists ? "visibility:visible" : "visibility:hidden"}};
}

Error DiscInfoRenderer::Render(const CCatalogXmlDoc& library, storage::Storage storage,
                               const library::CategoryPath& path, uint16_t n, const std::string& streamToken,
                               const DiscInfoCaptions& captions, std::string* html) const
{
    html->clear();
    if (!m_stylesheet)
        return Error(ErrorCode::NotFound, "No stylesheet is loaded for the disc information.");
    library::CDiscContentsWriter writer(m_mediaTypeNames);
    std::string result;
    // On failure result holds the writer's message, which becomes the text of the error.
    if (!writer.Write(library, storage, path, n, &result))
        return Error(ErrorCode::NotFound, result);
    const std::string streamName = library::GetImageStreamName(path, n);
    xml::XsltParameters parameters = ImageParameters(streamToken, streamName, storage.hasElement(streamName));
    // These names are the contract with the stylesheet, including a user's own, and XSLT names are
    // case-sensitive: "DiskInfo" is spelled with a k, while "Disc" is not.
    parameters.insert(parameters.end(), {{"DiskInfo", captions.discInfo},
                                         {"Artist", captions.artist},
                                         {"Genre", captions.genre},
                                         {"Year", captions.year},
                                         {"Length", captions.length},
                                         {"Tracks", captions.tracks},
                                         {"Disc", captions.disc},
                                         {"CatalogueNumber", captions.catalogueNumber},
                                         {"Location", captions.location},
                                         {"TrackTitle", captions.trackTitle},
                                         {"TrackLength", captions.trackLength},
                                         {"discLabel", Label(library, path, n)}});
    return m_stylesheet->Transform(writer.Output(), parameters, html);
}

} // namespace orbica::panes
