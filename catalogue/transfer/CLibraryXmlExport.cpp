/*
 * Streams a library's catalogue into one XML document, category by category and entry by entry,
 * without building the result in memory. Run() creates the temporary file and hands a Writer down
 * through the private methods: catalogue fields go straight to its XML writer, while ParseContent
 * feeds the content streams of an entry through the shared converter, which writes to that same
 * XML writer. The converter's public fields are its settings for the current entry, so they have
 * to be set before the content is parsed. The stop flag is polled between categories, entries and
 * content parts, and open elements are closed on the way out. An entry's missing stream or failed
 * cover costs that piece and not the whole export.
 */
#include "catalogue/transfer/CLibraryXmlExport.h"

#include "catalogue/SAXHelpers.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/transfer/CExportContentConverter.h"
#include "catalogue/transfer/CLibraryMerge.h"
#include "catalogue/transfer/SameFile.h"
#include "platform/core/AtomicFileWriter.h"
#include "platform/storage/StorageStream.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlWriter.h"

#include <cerrno>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace orbica::transfer {

using namespace orbica::library;
using orbica::xml::XmlValueType;

namespace {

constexpr const char* ROOT_ELEMENT = "DIZUVIRURI-XML-EXPORT";
constexpr const char* PATH_SEPARATOR = "//";
// 64 MiB, or 67,108,864 bytes, is the limit handed to readToEnd(); a picture whose read reports an
// error is left out.
constexpr uint64_t MAX_COVER_BYTES = 64ull << 20;
// The last name tried ends in _10000. If that is taken too, the entry gets no cover-picture
// element.
constexpr int MAX_COVER_NAME_TRIES = 10000;

// Indexes of the entry's children in CatalogShortNames.
constexpr int INDEX_YEAR = 9;        // "j"
constexpr int INDEX_PLAY_TIME = 14;  // "o"
constexpr int INDEX_ARTIST = 16;     // "q"
constexpr int INDEX_ALBUM = 17;      // "r"
constexpr int INDEX_CATALOG = 19;    // "t"
constexpr int INDEX_PICTURE = 20;    // "u"
constexpr int INDEX_GENRE = 21;      // "v"

std::string Trimmed(const pugi::xml_node& node, int index)
{
    // The result of the lookup is not looked at: callers treat an empty text as "no such field".
    std::string text;
    CCatalogXmlDoc::GetChildTextTrimmed(node, &text, index, nullptr);
    return text;
}

// Takes the leading decimal number, so "12abc" gives 12. Empty text, text without digits and
// values outside plus or minus 1,000,000,000 give the fallback.
int ParseInt(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // The range test comes before the narrowing to int, and it leaves room for later arithmetic
    // such as tracks - 1.
    if (errno || end == text.c_str() || value < -1000000000L || value > 1000000000L)
        return fallback;
    return static_cast<int>(value);
}

// write() may take fewer bytes than offered, so the view is shortened by what went out until
// nothing is left. Empty input succeeds without a call.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, because retrying without progress could loop
        // forever.
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

std::string PictureExtension(std::string_view bytes)
{
    // substr() clamps to the length of the picture, so data shorter than a signature, or empty,
    // simply does not match and ends as ".img".
    auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
    if (starts("\xFF\xD8\xFF"))
        return ".jpg";
    if (starts("\x89PNG\r\n\x1A\n"))
        return ".png";
    if (starts("GIF87a") || starts("GIF89a"))
        return ".gif";
    if (starts("BM"))
        return ".bmp";
    return ".img";
}

// The output file, its writer and the converter that feeds it.
class CLibraryXmlExport::Writer {
public:
    // The sink's lambda captures this and reads m_fd, so a Writer must stay where it was built.
    // The members are initialised in declaration order: descriptor, sink, then the XML writer that
    // uses the sink. The descriptor is borrowed; Run() closes it.
    explicit Writer(int fd)
        : m_fd(fd), m_sink([this](std::string_view bytes) { return WriteAll(m_fd, bytes); }), m_xml(m_sink)
    {
    }
    orbica::xml::XmlWriter& xml() { return m_xml; }
    CExportContentConverter& converter() { return m_converter; }

private:
    int m_fd;
    orbica::xml::FunctionXmlSink m_sink;
    orbica::xml::XmlWriter m_xml;
    CExportContentConverter m_converter;
};

// The document is kept by reference and has to outlive this object; storage and options are moved
// in.
CLibraryXmlExport::CLibraryXmlExport(const CCatalogXmlDoc& document, storage::Storage storage,
                                     XmlExportOptions options)
    : m_document(document), m_storage(std::move(storage)), m_options(std::move(options))
{
}

// The order at the end matters: the XML is finished, synced, closed and only then renamed. The
// first error is the one kept, and from then on the later steps do no more than clean up.
Error CLibraryXmlExport::Run()
{
    const pugi::xml_node top = FindCategory(m_document, m_options.categoryPath);
    if (!top)
        return Error(ErrorCode::NotFound, "the category to export does not exist");
    // The output is renamed over whatever bears its name: never the library.
    if (!m_options.libraryPath.empty() && IsSameFile(m_options.outputPath, m_options.libraryPath))
        return Error(ErrorCode::AccessDenied, m_options.outputPath + " is the library's own file");
    // Being in the same folder keeps the temporary on the same file system, which rename() needs
    // to replace the output in one step.
    std::string temporary = m_options.outputPath + ".XXXXXX";
    // mkstemp fills in the X's in place, so temporary holds the real name afterwards. It creates
    // the file with mode 0600, hence the fchmod to the usual 0644.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return Error::FromErrno(errno, "create " + temporary);
    ::fchmod(fd, 0644);

    Error error;
    {
        // The inner scope ends the Writer before the descriptor is synced and closed.
        Writer out(fd);
        // The converter gets the address of the stop flag, so a Stop() from another thread is
        // visible to it in the middle of a stream.
        out.converter().Init(m_options.masks, &m_stop, &out.xml());
        out.xml().startDocument();
        SAXStartElement(&out.xml(), ROOT_ELEMENT);
        std::string pathText;
        GetNodePathText(m_document, &pathText, top, PATH_SEPARATOR, m_options.libraryText);
        // The entries directly in the chosen category come first; the loop below adds those of the
        // selected categories.
        WriteCategoryEntries(out, top, pathText);
        std::vector<pugi::xml_node> categories;
        SelectCategories(m_document, &categories, false, top);
        for (const pugi::xml_node& category : categories) {
            // A stop leaves only the loop: the root element and the document are still ended, and
            // the shortened file is installed as usual.
            if (m_stop)
                break;
            GetNodePathText(m_document, &pathText, category, PATH_SEPARATOR, m_options.libraryText);
            WriteCategoryEntries(out, category, pathText);
        }
        SAXEndElement(&out.xml(), ROOT_ELEMENT);
        out.xml().endDocument();
        error = out.xml().error();
    }
    // Without the sync, a crash after the rename could leave the final name on a file whose data
    // never reached the disk.
    if (!error && ::fsync(fd) != 0)
        error = Error::FromErrno(errno, "fsync " + temporary);
    // close() runs even after an error, so the descriptor is not leaked, but its own error counts
    // only when nothing failed before.
    if (::close(fd) != 0 && !error)
        error = Error::FromErrno(errno, "close " + temporary);
    if (!error && ::rename(temporary.c_str(), m_options.outputPath.c_str()) != 0)
        error = Error::FromErrno(errno, "rename " + temporary);
    if (error) {
        ::unlink(temporary.c_str());
        return error;
    }
    (void)AtomicFileWriter::SyncParentFolder(m_options.outputPath);
    return {};
}

// Pulls one stream through the SAX parser into the converter, which writes the elements as the
// events arrive. Whatever came before a parse error is therefore already in the output.
void CLibraryXmlExport::ParseContent(Writer& out, const std::string& streamName)
{
    std::unique_ptr<storage::StorageStream> stream = m_storage.openStream(streamName, storage::OpenMode::ReadOnly);
    if (!stream)
        return; // a missing part leaves that piece out
    // The parser's source contract is a byte count, or -1 for a failed read.
    orbica::xml::FunctionXmlSource source([&stream](void* buffer, size_t size) -> int64_t {
        size_t read = 0;
        if (stream->read(buffer, size, &read))
            return -1;
        return static_cast<int64_t>(read);
    });
    // A stream that does not parse ends where it stops, and is named.
    if (orbica::xml::ParseSax(source, out.converter()))
        m_unreadable.push_back(streamName);
    // Runs after a failed parse as well, before the next part or the end of the entry's element is
    // written.
    out.converter().CloseOpenFile();
}

// Without a picture text nothing is written. Without a cover folder the element holds that text,
// the picture's source path. With a folder the stored picture is copied there, and the element
// holds the path of the new file.
void CLibraryXmlExport::WriteCoverPicture(Writer& out, const pugi::xml_node& entry, const CategoryPath& path,
                                          uint16_t number)
{
    const std::string source = Trimmed(entry, INDEX_PICTURE);
    if (source.empty())
        return;
    if (m_options.coverFolder.empty()) {
        SAXWriteTypedElement(&out.xml(), "cover-picture", source, XmlValueType::String);
        return;
    }
    const std::string streamName = GetImageStreamName(path, number);
    std::unique_ptr<storage::StorageStream> stream = m_storage.openStream(streamName, storage::OpenMode::ReadOnly);
    std::string bytes;
    if (!stream || stream->readToEnd(bytes, MAX_COVER_BYTES))
        return;
    const std::string extension = PictureExtension(bytes);
    std::string folder = m_options.coverFolder;
    // back() needs a non-empty string, which the coverFolder test above ensures.
    if (folder.back() != '/')
        folder.push_back('/');
    // O_EXCL claims a free name; O_NOFOLLOW keeps a planted link from
    // redirecting the write.
    for (int attempt = 1; attempt <= MAX_COVER_NAME_TRIES; ++attempt) {
        std::string target = folder + streamName + (attempt == 1 ? "" : "_" + std::to_string(attempt)) + extension;
        int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name leads to another try. Other errors, such as a missing folder, would
        // repeat for each name, so they end the attempt at once.
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return;
        bool ok = WriteAll(fd, bytes);
        // close() stands on the left of && so that it also runs when the write failed.
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(target.c_str());
            return;
        }
        // Counted and named in the XML only once the file is complete; a partial one was removed
        // above.
        ++m_covers;
        SAXWriteTypedElement(&out.xml(), "cover-picture", target, XmlValueType::String);
        return;
    }
}

// Writes one element for each numbered entry directly in category. An entry whose number is
// missing or 0 is passed over, since its stream names are built from that number.
void CLibraryXmlExport::WriteCategoryEntries(Writer& out, const pugi::xml_node& category, const std::string& pathText)
{
    CategoryPath path;
    GetNodePath(m_document, category, &path);
    orbica::xml::XmlWriter& xml = out.xml();
    CExportContentConverter& converter = out.converter();
    for (pugi::xml_node entry = category.child(ELEMENT_ENTRY); entry && !m_stop;
         entry = entry.next_sibling(ELEMENT_ENTRY)) {
        uint16_t number = 0;
        if (!CCatalogXmlDoc::GetAttributeU16(entry, ATTR_NUMBER, &number) || number == 0)
            continue;
        const std::string content = ContentStreamName(path, number);
        const int parts = EntryPartCount(entry);
        const std::string label = Trimmed(entry, INDEX_LABEL);
        const int mediaType = ParseInt(Trimmed(entry, INDEX_MEDIA_TYPE), 2);
        const int tracks = ParseInt(Trimmed(entry, INDEX_TRACKS), 0);
        // One converter serves the whole export, so the settings of the previous entry have to be
        // cleared first.
        converter.location.clear();
        converter.audio = false;
        converter.trackCount = -1;

        // Writes the audio fields and the cover, then switches the converter to audio. It must
        // therefore run inside the open element and before the content stream is parsed.
        auto writeAudioFields = [&](int trackCount) {
            SAXWriteTypedElement(&xml, "audiocd-number", std::to_string(++m_audioNumber), XmlValueType::String);
            SAXWriteTypedElement(&xml, "in-category", pathText, XmlValueType::String);
            auto optional = [&](const char* name, const std::string& text) {
                if (!text.empty())
                    SAXWriteTypedElement(&xml, name, text, XmlValueType::String);
            };
            optional("album", Trimmed(entry, INDEX_ALBUM));
            optional("artist", Trimmed(entry, INDEX_ARTIST));
            optional("genre", Trimmed(entry, INDEX_GENRE));
            optional("year", Trimmed(entry, INDEX_YEAR));
            // The count is written only when the entry has a track field; otherwise the fallback
            // 0, or -1 for a CD-extra, would show up as a real number.
            if (!Trimmed(entry, INDEX_TRACKS).empty())
                optional("tracks", std::to_string(trackCount));
            const std::string seconds = Trimmed(entry, INDEX_PLAY_TIME);
            if (!seconds.empty()) {
                // For 3725 seconds, 3725 / 60 gives 62 and 3725 % 60 gives 5.
                int total = ParseInt(seconds, 0);
                char length[32];
                // Minutes and seconds without leading zeros (62:5), as the
                // single-disc contents document writes them.
                std::snprintf(length, sizeof length, "%d:%d", total / 60, total % 60);
                optional("length", length);
            }
            optional("catalog-nbr", Trimmed(entry, INDEX_CATALOG));
            WriteCoverPicture(out, entry, path, number);
            converter.audio = true;
            converter.trackCount = trackCount;
        };

        const char* element = nullptr;
        if (mediaType == MEDIA_AUDIO_CD) {
            // Leaving before the start element keeps an excluded disc out of both the XML and the
            // entry count.
            if (!m_options.includeAudioCds)
                continue;
            element = "cd-audio";
            SAXStartElement(&xml, element);
            writeAudioFields(tracks);
            ParseContent(out, content);
        } else if (mediaType == MEDIA_CD_EXTRA) {
            element = "cd-extra";
            SAXStartElement(&xml, element);
            // A CD-extra is exported even without audio CDs, but then lacks these fields and its
            // cover, which writeAudioFields writes. The count passed is one below the stored one:
            // 13 becomes 12.
            if (m_options.includeAudioCds)
                writeAudioFields(tracks - 1);
            ParseContent(out, content);
            // Only the main content stream is read as audio; the parts that follow are read with
            // the default settings.
            converter.audio = false;
            converter.trackCount = -1;
            // Parts are numbered from 1, so a part count of 0 reads none.
            for (int k = 1; k <= parts && !m_stop; ++k)
                ParseContent(out, GetContentPartStreamName(path, number, static_cast<uint32_t>(k)));
        } else {
            element = "subentry-in-category";
            converter.location = Trimmed(entry, INDEX_LOCATION);
            SAXStartElement(&xml, element);
            SAXWriteTypedElement(&xml, "label", label, XmlValueType::String);
            SAXWriteTypedElement(&xml, "in-category", pathText, XmlValueType::String);
            WriteCoverPicture(out, entry, path, number);
            ParseContent(out, content);
            for (int k = 1; k <= parts && !m_stop; ++k)
                ParseContent(out, GetContentPartStreamName(path, number, static_cast<uint32_t>(k)));
        }
        // Reached after a stop too, which keeps the document well formed; the entry then counts as
        // written although parts may be absent.
        SAXEndElement(&xml, element);
        ++m_entries;
    }
}

} // namespace orbica::transfer
