/*
 * Rewrites a stream of SAX events into "file" elements on another SAX handler. Starting an "a" or
 * "b" records whether a folder or a file is being read, characters gathers text, and endElement
 * acts on the finished text. The "c" of a folder extends the folder path, while the "c" of a file
 * decides whether that file is exported and opens its element. Later values go straight to the
 * output while that element is open, so "c" must come before the values it belongs to. Init must
 * supply the output before a parse can write anything.
 */
#include "catalogue/transfer/CExportContentConverter.h"

#include "catalogue/SAXHelpers.h"
#include "catalogue/TextHelpers.h"

#include <cstdio>

using orbica::xml::XmlValueType;

namespace {

// Character data kept per element, and element names compared, at most. The
// texts come from the library's own documents: the bound only keeps a damaged
// one from growing the buffer without end, and is far above any tag or name
// (a name of 255 undecodable bytes is 765 bytes of replacement characters).
constexpr size_t MAX_TEXT_BYTES = 1 << 20;
// The names compared here have one or two characters, so cutting a longer name to nine cannot make
// it equal to one of them.
constexpr size_t MAX_NAME_LENGTH = 9;

std::string_view Trim(std::string_view text)
{
    // The result is a view into text, not a copy; text made of blanks alone gives an empty view.
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The ISO form of a catalogue time (hexadecimal seconds since 1970), as
// FormatDateTime writes it without locale, without its picture parsing:
// the export formats one time per file. False for anything but 1 to 15
// hexadecimal digits.
bool FormatHexTimeFast(std::string_view text, std::string* out)
{
    // Fifteen hexadecimal digits are 60 bits, so the sum below cannot overflow the signed 64-bit
    // value. As an example, "5F5E1000" gives 1600000000 seconds.
    if (text.empty() || text.size() > 15)
        return false;
    int64_t seconds = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1));
        if (digit < 0)
            return false;
        seconds = seconds * 16 + digit;
    }
    const SystemTime time = SystemTimeFromSeconds(seconds, true);
    // The path by hand has room for exactly four year digits and two for each other field; larger
    // values are left to snprintf, which widens the field.
    if (time.year > 9999 || time.month > 99 || time.day > 99 || time.hour > 99 || time.minute > 99 ||
        time.second > 99) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02uT%02u:%02u:%02u", time.year, time.month, time.day,
                      time.hour, time.minute, time.second);
        *out = buffer;
        return true;
    }
    // The usual case by hand: printf's format parsing showed high in the export.
    char buffer[19];
    // Writes exactly two digits, so value must be below 100: 7 becomes "07".
    auto put2 = [&](int at, unsigned value) {
        buffer[at] = static_cast<char>('0' + value / 10);
        buffer[at + 1] = static_cast<char>('0' + value % 10);
    };
    // The year goes out as two pairs: 2009 gives 2009 / 100 = 20 and 2009 % 100 = 9, written "20"
    // and "09".
    put2(0, time.year / 100);
    put2(2, time.year % 100);
    buffer[4] = '-';
    put2(5, time.month);
    buffer[7] = '-';
    put2(8, time.day);
    buffer[10] = 'T';
    put2(11, time.hour);
    buffer[13] = ':';
    put2(14, time.minute);
    buffer[16] = ':';
    put2(17, time.second);
    // The buffer has no terminating zero, so its length of 19 is passed along.
    out->assign(buffer, sizeof buffer);
    return true;
}

bool IsDateName(std::string_view name)
{
    return name == "d" || name == "a2" || name == "d1" || name == "d2" || name == "d3" || name == "d4";
}

} // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& CExportContentConverter::NameTable()
{
    // The views point at string literals, so they stay valid for the whole run, as do those that
    // LongName returns.
    static const std::vector<std::pair<std::string_view, std::string_view>> table = {
        {"b", "file"}, {"c", "name"}, {"d", "modified-date"}, {"e", "file-size"},
        {"g", "isrc"}, {"h", "color-depth"}, {"j", "performer"}, {"k", "composer"},
        {"l", "song-writer"}, {"m", "version"}, {"n", "mode"}, {"o", "bitrate"},
        {"p", "frequency"}, {"q", "duration"}, {"r", "title"}, {"s", "artist"},
        {"t", "album"}, {"u", "genre"}, {"v", "comments"}, {"w", "year"},
        {"x", "lyrics"}, {"z", "dimension"}, {"a2", "taken-date"}, {"a3", "digicam"},
        {"a4", "digicam-model"}, {"a5", "exposure-time"}, {"a6", "F-number"}, {"a7", "Exposure-program"},
        {"a8", "track-number"}, {"b0", "ogg-vendor"}, {"b1", "company-name"}, {"b2", "description"},
        {"b3", "file-version"}, {"b4", "languages"}, {"b5", "internal-name"}, {"b6", "legal-copyright"},
        {"b7", "legal-trademarks"}, {"b8", "original-name"}, {"b9", "product-name"}, {"c0", "product-version"},
        {"c1", "special-build"}, {"c2", "doc-type"}, {"c3", "doc-subject"}, {"c4", "doc-author"},
        {"c5", "keywords"}, {"c6", "template"}, {"c7", "last-author"}, {"c8", "appname"},
        {"c9", "revision-number"}, {"d0", "page-count"}, {"d1", "edit-time"}, {"d2", "last-print-date"},
        {"d3", "creat-date"}, {"d4", "last-saved-date"}, {"d5", "creator"}, {"d6", "producer"},
    };
    return table;
}

std::string_view CExportContentConverter::LongName(std::string_view shortName)
{
    // Built from the table at the first call and shared by later ones, which saves a walk through
    // the table for every value.
    static const std::unordered_map<std::string_view, std::string_view> map(NameTable().begin(), NameTable().end());
    auto it = map.find(shortName);
    return it == map.end() ? std::string_view() : it->second;
}

CExportContentConverter::CExportContentConverter() = default;

void CExportContentConverter::Init(const std::vector<std::string>& masks, const std::atomic<bool>* stopFlag,
                                   orbica::xml::SaxContentHandler* output)
{
    m_stopFlag = stopFlag;
    m_output = output;
    // The filter is in force only when there are masks and they could be turned into an
    // expression; otherwise endElement keeps files by their position.
    m_filterActive = !masks.empty() && BuildMaskRegExp(masks, &m_mask);
}

void CExportContentConverter::CloseOpenFile()
{
    // Does nothing when no element is open, so endElement can call it for files that were left out
    // as well.
    if (m_fileOpen && m_output)
        SAXEndElement(m_output, "file");
    m_fileOpen = false;
}

bool CExportContentConverter::startDocument()
{
    // Clears what belongs to one document. The entry state set by the caller stays, and so does
    // m_fileOpen: an element left by a stopped parse has to be closed with CloseOpenFile before
    // the next parse.
    m_folders.clear();
    m_partFolder.clear();
    m_text.clear();
    m_fileIndex = 0;
    m_currentIsTrack = false;
    m_kind = ElementKind::None;
    return !Stopped();
}

bool CExportContentConverter::startElement(std::string_view, std::string_view localName, std::string_view,
                                           const orbica::xml::SaxAttributes&)
{
    std::string_view name = localName.substr(0, MAX_NAME_LENGTH);
    if (name == "a" || name == "b") {
        // The kind holds until the next "a" or "b" starts, so a folder's "c" has to stand before
        // its nested folders and files.
        m_kind = name == "a" ? ElementKind::Folder : ElementKind::File;
        m_fileOpen = false;
        m_currentIsTrack = false;
    }
    // Drops text that the enclosing element had before this child.
    m_text.clear();
    return !Stopped();
}

bool CExportContentConverter::characters(std::string_view text)
{
    // One text may arrive in several calls, so the pieces are joined; whatever exceeds the limit
    // is cut off.
    if (m_text.size() < MAX_TEXT_BYTES)
        m_text.append(text.substr(0, MAX_TEXT_BYTES - m_text.size()));
    return !Stopped();
}

void CExportContentConverter::BuildFolderPath(std::string& path) const
{
    // Paths use the separator of the entry's own location.
    const char separator = location.find('\\') != std::string::npos ? '\\' : '/';
    // Joins the location, the part folder and the open folders: "/media/disc", "x" and {"a", "b"}
    // give "/media/disc/x/a/b". Without open folders the path ends in a separator, as in
    // "/media/disc/".
    path.clear();
    if (!location.empty()) {
        path += location;
        path.push_back(separator);
    }
    if (!m_partFolder.empty()) {
        path += m_partFolder;
        path.push_back(separator);
    }
    for (size_t i = 0; i < m_folders.size(); ++i) {
        if (i)
            path.push_back(separator);
        path += m_folders[i];
    }
}

std::string_view CExportContentConverter::FormatValue(std::string_view name, std::string_view text, bool track,
                                                      std::string& scratch) const
{
    // The returned view refers either to text or to scratch, so it must be used before either one
    // changes.
    if (IsDateName(name)) {
        // A "T" marks a value that is already in ISO form, which passes through unchanged.
        if (text.find('T') != std::string::npos)
            return text;
        if (FormatHexTimeFast(text, &scratch))
            return scratch;
        // Text that is not 1 to 15 hexadecimal digits takes the slower, general route.
        int64_t seconds = 0;
        ParseDateTime(text, &seconds);
        scratch.clear();
        FormatDateTime(SystemTimeFromSeconds(seconds, true), false, scratch);
        return scratch;
    }
    if (name == "e" && track) {
        // For a track "e" counts frames, not bytes. Reading ends at the first character that is
        // not a digit.
        uint64_t frames = 0;
        for (char c : text) {
            if (c < '0' || c > '9')
                break;
            frames = frames * 10 + static_cast<uint64_t>(c - '0');
            // Stopping just past 2^40 keeps the multiplication by ten far from the 64-bit limit.
            if (frames > (1ull << 40))
                break;
        }
        scratch.clear();
        FormatLengthOrSize(true, frames, scratch);
        return scratch;
    }
    return text;
}

void CExportContentConverter::StartFile()
{
    SAXStartElement(m_output, "file");
    m_fileOpen = true;
}

bool CExportContentConverter::endElement(std::string_view, std::string_view localName, std::string_view)
{
    std::string_view name = localName.substr(0, MAX_NAME_LENGTH);
    // Names are the file system's: blanks at their ends belong to them.
    const bool isName = name == "c" || name == "e2";
    const std::string_view text = isName ? std::string_view(m_text) : Trim(m_text);
    if (name == "a") {
        if (!m_folders.empty())
            m_folders.pop_back();
    } else if (name == "b") {
        CloseOpenFile();
    } else if (name == "e2") {
        // Stays in force for the files that follow, until another "e2" or the next document.
        m_partFolder = text;
    } else if (name == "c") {
        if (m_kind == ElementKind::Folder) {
            m_folders.emplace_back(text);
        } else if (m_kind == ElementKind::File && m_output) {
            BuildFolderPath(m_path);
            const std::string& path = m_path;
            int position = -1;
            if (audio) {
                // With trackCount 2, the files at positions 0 and 1 become tracks numbered 1 and
                // 2, whatever the masks say; the third file goes on to the test below.
                position = m_fileIndex++;
                if (position < trackCount) {
                    m_currentIsTrack = true;
                    StartFile();
                    SAXWriteTypedElement(m_output, "track-number", std::to_string(position + 1), XmlValueType::String);
                }
            }
            if (!m_currentIsTrack) {
                // Without a filter, an ordinary document has index 0 and trackCount -1, and 0 > -1
                // keeps the file. On a disc with 2 tracks the third file has index 3, and 3 > 2
                // keeps it.
                bool keep = m_filterActive ? m_mask.Match(text) : m_fileIndex > trackCount;
                if (keep)
                    StartFile();
            }
            if (m_fileOpen) {
                SAXWriteTypedElement(m_output, "name", text, XmlValueType::String);
                // The path is empty when there is no location, part folder or open folder; then no
                // "path" is written.
                if (!path.empty())
                    SAXWriteTypedElement(m_output, "path", path, XmlValueType::String);
            }
        }
    } else if (m_fileOpen) {
        std::string_view longName = LongName(name);
        if (!longName.empty() && name != "b" && name != "c") {
            // The table calls "e" a file size, but a track's "e" is written as a playing time by
            // FormatValue, so its element name changes too.
            if (m_currentIsTrack && name == "e")
                longName = "duration";
            SAXWriteTypedElement(m_output, longName, FormatValue(name, text, m_currentIsTrack, m_value),
                                 XmlValueType::String);
        }
    }
    // The view text ends here; clearing keeps this text from running into that of the enclosing
    // element.
    m_text.clear();
    return !Stopped();
}
