/*
 * Builds the XML document for one catalogue entry in memory, combining two sources: the entry's
 * own node for the disc fields and a separate content stream for the tracks. Write drives it: it
 * finds the entry, loads the stream, then has WriteDiscInfo and WriteTracks append to one Writer
 * over m_output. The results stay in the object for the accessors until a later Write replaces
 * them, so they are meaningful only after a Write that returned true.
 */
#include "catalogue/library/CDiscContentsWriter.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/FileHelpers.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/XmlText.h"
#include "platform/storage/StorageStream.h"
#include "platform/xml/XmlWriter.h"

#include <cstdlib>

namespace orbica::library {

namespace {

// A content stream larger than this is no audio disc's: refused unread.
constexpr uint64_t MAX_CONTENT_BYTES = 256ull << 20;
constexpr int MEDIA_AUDIO_CD = 1;
constexpr int MEDIA_CD_EXTRA = 3;


// A missing child, a null node and a blank value all come back as an empty text, which is why
// callers need only test for empty.
std::string Child(const pugi::xml_node& node, const char* name)
{
    return std::string(xml::TrimXmlSpace(node.child_value(name)));
}

// Reads leading digits and stops at the first other character; text without a number gives 0, so
// callers that must tell "absent" from 0 test the text first.
int Number(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

} // namespace

// The streaming writer and its target, failing as one.
class CDiscContentsWriter::Writer {
public:
    explicit Writer(std::string& target) : m_sink(target), m_writer(m_sink) {}
    void Text(std::string_view element, const std::string& value)
    {
        if (value.empty())
            return;
        m_writer.startElement(element);
        m_writer.text(value);
        m_writer.endElement(element);
    }
    xml::XmlWriter& raw() { return m_writer; }
    bool ok() const { return m_writer.error().ok(); }

private:
    // Must be declared before m_writer, which is constructed over it.
    xml::StringXmlSink m_sink;
    xml::XmlWriter m_writer;
};

CDiscContentsWriter::CDiscContentsWriter(std::vector<std::string> mediaTypeNames)
    : m_mediaTypeNames(std::move(mediaTypeNames))
{
}

CDiscContentsWriter::~CDiscContentsWriter() = default;

bool CDiscContentsWriter::Write(const CCatalogXmlDoc& doc, storage::Storage storage, const CategoryPath& path,
                                uint16_t n, std::string* resultText)
{
    // Entry numbers start at 1; 0 is refused without a lookup.
    const pugi::xml_node disc = n == 0 ? pugi::xml_node() : FindDisc(doc, path, n);
    if (!disc) {
        *resultText = std::string(INVALID_DISC_TEXT);
        return false;
    }
    // The tracks are read from the disc's own content stream.
    pugi::xml_document content;
    Error error;
    // A stream that does not open is no failure: content stays empty and the document is written
    // without track items.
    std::unique_ptr<storage::StorageStream> stream =
        storage.openStream(ContentStreamName(path, n), storage::OpenMode::ReadOnly, &error);
    if (stream) {
        std::string bytes;
        if (stream->readToEnd(bytes, MAX_CONTENT_BYTES) || !content.load_buffer(bytes.data(), bytes.size())) {
            *resultText = std::string(EXPORT_FAILED_TEXT);
            return false;
        }
    }
    // Cleared only here, so the failures above leave the previous document in Output().
    m_output.clear();
    const int mediaType = Number(Child(disc, "p"));
    Writer writer(m_output);
    writer.raw().startDocument();
    writer.raw().startElement("Contents");
    WriteDiscInfo(writer, disc, mediaType);
    WriteTracks(writer, content.document_element(), mediaType);
    writer.raw().endElement("Contents");
    writer.raw().endDocument();
    // Asked once for the whole document, before the cover members change.
    if (!writer.ok()) {
        *resultText = std::string(EXPORT_FAILED_TEXT);
        return false;
    }
    m_coverPath = Child(disc, "u");
    // Reset so that an entry without a cover does not keep the stream name of the one before.
    m_coverStream.clear();
    if (!m_coverPath.empty()) {
        m_coverStream = GetImageStreamName(path, n);
        *resultText = m_coverPath;
    }
    return true;
}

void CDiscContentsWriter::WriteDiscInfo(Writer& writer, const pugi::xml_node& disc, int mediaType) const
{
    writer.Text("album", Child(disc, "r"));
    writer.Text("artist", Child(disc, "q"));
    writer.Text("genre", Child(disc, "v"));
    writer.Text("year", Child(disc, "j"));
    // An entry without a media type has no "cd-type" (not the name of code 0).
    if (!Child(disc, "p").empty() && mediaType >= 0 && static_cast<size_t>(mediaType) < m_mediaTypeNames.size())
        writer.Text("cd-type", m_mediaTypeNames[static_cast<size_t>(mediaType)]);
    const std::string tracks = Child(disc, "n");
    if (!tracks.empty())
        writer.Text("tracks", std::to_string(Number(tracks) - (mediaType == MEDIA_CD_EXTRA ? 1 : 0)));
    const std::string seconds = Child(disc, "o");
    if (!seconds.empty()) {
        // Seconds are not padded: 245 gives "4:5", unlike the "m:ss" of the tracks.
        const int total = Number(seconds);
        writer.Text("length", std::to_string(total / 60) + ":" + std::to_string(total % 60));
    }
    writer.Text("catalog-number", Child(disc, "t"));
    writer.Text("price", Child(disc, "s"));
    writer.Text("location", Child(disc, "i"));
}

void CDiscContentsWriter::WriteTracks(Writer& writer, const pugi::xml_node& contentRoot, int mediaType)
{
    // Visits only direct children of the root; a null root gives no passes.
    for (pugi::xml_node track = contentRoot.child("b"); track; track = track.next_sibling("b")) {
        const std::string name = Child(track, "c");
        // Only the audio tracks: a mixed or data disc's files are no tracks.
        if (mediaType != MEDIA_AUDIO_CD && !IsCdaEntry(name, Child(track, "f")))
            continue;
        writer.raw().startElement("track-item");
        writer.Text("track-name", name);
        const long long frames = std::strtoll(Child(track, "e").c_str(), nullptr, 10);
        // Missing, zero and negative counts give no length, and the cast below stays in range. At
        // 75 frames a second, 13500 becomes "3:00".
        if (frames > 0) {
            std::string length;
            FormatLengthOrSize(true, static_cast<uint64_t>(frames), length);
            writer.Text("track-length", length);
        }
        writer.Text("track-ISRC", Child(track, "g"));
        writer.Text("track-performer", Child(track, "j"));
        writer.Text("track-composer", Child(track, "k"));
        writer.Text("track-songwriter", Child(track, "l"));
        writer.raw().endElement("track-item");
    }
}

} // namespace orbica::library
