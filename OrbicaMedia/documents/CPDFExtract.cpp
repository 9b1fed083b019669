// PDF version, document information and page count, read from a few small
// pieces of the file: the head, the tail, the cross-reference tables and the
// handful of objects the values live in.
//
// File structure used (ISO 32000 7.5):
//   "%PDF-1.4" EOL                      header; the version is the word after "%PDF-"
//   [n g obj << /Linearized 1 /L len /N pages ... >> endobj]   first object of a linearized file
//   ...
//   "xref" EOL                          cross-reference table, one or more subsections:
//   first count EOL                       subsection header
//   oooooooooo ggggg n EOL                count entries of exactly 20 bytes
//   "trailer" << /Size /Root /Info /Prev >>
//   "startxref" EOL offset EOL "%%EOF"  the last one in the file names the newest table
// An incremental update appends objects, a table and a trailer whose /Prev
// names the older table. From PDF 1.5 the table may be a cross-reference
// stream ("n g obj << /Type /XRef ... >> stream"); its dictionary is the
// trailer, its entries are compressed.
//
// Line ends are CR, LF or CR LF anywhere. The newest trailer's values win; an
// older one only fills what the newer lacked. /Prev is followed while it
// leads to a table not yet read, at most MAX_XREF_CHAIN times.
#include "OrbicaMedia/CPDFExtract.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/documents/PdfObjectParser.h"

#include <cstdio>
#include <exception>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

using orbica::media::PdfDictionary;
using orbica::media::PdfObjectParser;
using orbica::media::PdfValue;

namespace {

constexpr std::string_view PDF_HEADER = "%PDF-";
constexpr std::string_view STARTXREF = "startxref";
constexpr size_t XREF_ENTRY_SIZE = 20;
constexpr size_t SUBSECTION_HEAD_BYTES = 64;   // enough for "first count" and a keyword
constexpr size_t MAX_XREF_CHAIN = 64;          // tables followed through /Prev
constexpr size_t MAX_SUBSECTIONS = 65536;      // in all tables together
constexpr int64_t MAX_OBJECT_NUMBER = 8388607; // the format's own limit
constexpr size_t MIN_SCRATCH_BYTES = 16;
constexpr double MAX_EXACT_NUMBER = 9007199254740992.0; // 2^53: larger numbers are no offsets or counts

// A PDF number as a non-negative integer, when it is one that fits.
bool AsCount(const PdfValue& value, uint64_t& out)
{
    if (value.kind != PdfValue::Kind::Number || !(value.number >= 0) || value.number >= MAX_EXACT_NUMBER)
        return false;
    out = uint64_t(value.number);
    return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string CleanText(const std::string& bytes)
{
    return orbica::media::ReplaceXmlForbidden(PdfObjectParser::DecodeTextString(bytes));
}

} // namespace

// One subsection of a cross-reference table.
struct PdfXrefSection {
    int32_t first = 0;    // first object number
    int32_t count = 0;    // number of entries
    uint64_t offset = 0;  // file offset of the first 20-byte entry
};

struct CPDFExtract::ParseState {
    bool linearized = false;              // /L of the linearization dictionary matches the file length
    int32_t result = 0;                   // what the reading returned
    int32_t size = -1;                    // /Size, -1 until a trailer gave it
    int32_t info = -1;                    // /Info object number
    int32_t root = -1;                    // /Root object number
    uint64_t startXref = 0;               // table to read next
    uint64_t prev = 0;                    // /Prev of the last trailer read
    bool sawXrefStream = false;           // a table was a compressed stream
    bool encrypted = false;               // a trailer names an /Encrypt dictionary
    std::vector<PdfXrefSection> sections; // newest table first

    const orbica::RegularFile* file = nullptr;
    size_t half = 0; // half the lent scratch buffer: the size of most pieces read

    std::string readPiece(uint64_t offset, size_t count) const;
    void ParseTrailer(const PdfDictionary& trailer);
    bool ReadXrefSections(uint64_t offset, PdfDictionary& trailer);
    uint64_t FindObjectOffset(int32_t objectNumber) const;
    bool ReadObjectDictionary(int32_t objectNumber, PdfDictionary& out) const;
};

std::string CPDFExtract::ParseState::readPiece(uint64_t offset, size_t count) const
{
    std::string piece(count, '\0');
    const int64_t n = file->readAt(offset, piece.data(), piece.size());
    piece.resize(n > 0 ? size_t(n) : 0);
    return piece;
}

// Takes /Size, /Root and /Info where no newer trailer gave them; /Prev always.
void CPDFExtract::ParseState::ParseTrailer(const PdfDictionary& trailer)
{
    prev = 0;
    encrypted = encrypted || trailer.count("Encrypt") != 0;
    auto take = [&](const char* key, int32_t& field, PdfValue::Kind kind) {
        const auto found = trailer.find(key);
        if (field >= 0 || found == trailer.end() || found->second.kind != kind)
            return;
        uint64_t value = 0;
        if (kind == PdfValue::Kind::Reference)
            value = uint64_t(found->second.objectNumber);
        else if (!AsCount(found->second, value))
            return;
        if (value <= uint64_t(MAX_OBJECT_NUMBER))
            field = int32_t(value);
    };
    take("Size", size, PdfValue::Kind::Number);
    take("Root", root, PdfValue::Kind::Reference);
    take("Info", info, PdfValue::Kind::Reference);
    const auto previous = trailer.find("Prev");
    uint64_t offset = 0;
    if (previous != trailer.end() && AsCount(previous->second, offset))
        prev = offset;
}

// Reads the table at offset: its subsections (appended to the list) and the
// trailer after it. A cross-reference stream gives its dictionary as the
// trailer and no subsections. False when neither is found there.
bool CPDFExtract::ParseState::ReadXrefSections(uint64_t offset, PdfDictionary& trailer)
{
    trailer.clear();
    if (offset >= file->size())
        return false;
    std::string head = readPiece(offset, std::max(half, SUBSECTION_HEAD_BYTES));
    PdfObjectParser parser(head);
    if (!parser.acceptKeyword("xref")) {
        if (!parser.skipObjectHead() || !parser.readDictionary(trailer))
            return false;
        const auto type = trailer.find("Type");
        if (type == trailer.end() || type->second.kind != PdfValue::Kind::Name || type->second.text != "XRef") {
            trailer.clear();
            return false;
        }
        sawXrefStream = true;
        return true;
    }
    uint64_t position = offset + parser.position();
    while (sections.size() < MAX_SUBSECTIONS) {
        const std::string piece = readPiece(position, SUBSECTION_HEAD_BYTES);
        PdfObjectParser headParser(piece);
        int64_t first = 0, count = 0;
        if (!headParser.readInteger(first) || !headParser.readInteger(count))
            break;
        headParser.skipWhiteSpace();
        const uint64_t entries = position + headParser.position();
        const uint64_t fileSize = file->size();
        if (first > MAX_OBJECT_NUMBER || count > MAX_OBJECT_NUMBER - first || entries > fileSize ||
            uint64_t(count) > (fileSize - entries) / XREF_ENTRY_SIZE)
            break; // a count the file cannot hold ends the table
        sections.push_back({int32_t(first), int32_t(count), entries});
        position = entries + uint64_t(count) * XREF_ENTRY_SIZE;
    }
    const std::string tail = readPiece(position, half);
    PdfObjectParser trailerParser(tail);
    if (!trailerParser.acceptKeyword("trailer") || !trailerParser.readDictionary(trailer))
        trailer.clear();
    return true;
}

// The newest entry for the object decides: an in-use entry gives its offset,
// a free one means the object is gone (0). The object found there must carry
// the number asked for, so a damaged table gives nothing rather than a wrong
// object.
uint64_t CPDFExtract::ParseState::FindObjectOffset(int32_t objectNumber) const
{
    for (const PdfXrefSection& section : sections) {
        if (objectNumber < section.first || objectNumber - section.first >= section.count)
            continue;
        const std::string entry =
            readPiece(section.offset + uint64_t(objectNumber - section.first) * XREF_ENTRY_SIZE, XREF_ENTRY_SIZE);
        PdfObjectParser parser(entry);
        int64_t offset = 0, generation = 0;
        if (!parser.readInteger(offset) || !parser.readInteger(generation) || !parser.acceptKeyword("n"))
            return 0;
        if (offset <= 0 || uint64_t(offset) >= file->size())
            return 0;
        const std::string head = readPiece(uint64_t(offset), SUBSECTION_HEAD_BYTES);
        PdfObjectParser headParser(head);
        int64_t number = -1;
        if (!headParser.readInteger(number) || number != objectNumber)
            return 0;
        return uint64_t(offset);
    }
    return 0;
}

bool CPDFExtract::ParseState::ReadObjectDictionary(int32_t objectNumber, PdfDictionary& out) const
{
    out.clear();
    if (objectNumber < 0)
        return false;
    const uint64_t offset = FindObjectOffset(objectNumber);
    if (offset == 0)
        return false;
    const std::string piece = readPiece(offset, half);
    PdfObjectParser parser(piece);
    return parser.skipObjectHead() && parser.readDictionary(out);
}

namespace {

// "D:YYYYMMDDHHmmSS" and a time-zone suffix (ignored): the local wall-clock
// time as "%X" of the low 32 bits of its C time value. Missing parts after
// the year take their first value (month and day 1, the rest 0). A text that
// is no date, or a time not after 1970, stays as it is.
void ConvertPdfDate(MediaText& field)
{
    const std::string& text = field.str();
    if (text.size() < 2 || text.compare(0, 2, "D:") != 0)
        return;
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    int parts[6] = {0, 1, 1, 0, 0, 0};
    size_t position = 2;
    int read = 0;
    for (int i = 0; i < 6; ++i) {
        int value = 0, digits = 0;
        while (digits < widths[i] && position < text.size() && text[position] >= '0' && text[position] <= '9') {
            value = value * 10 + (text[position] - '0');
            ++position;
            ++digits;
        }
        if (digits == 0)
            break;
        parts[i] = value;
        ++read;
    }
    if (read == 0)
        return;
    std::tm local{};
    local.tm_year = parts[0] - 1900;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_hour = parts[3];
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    local.tm_isdst = -1;
    const time_t value = std::mktime(&local);
    if (value == time_t(-1) || value <= 0)
        return;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%X", unsigned(uint64_t(value) & 0xFFFFFFFFu));
    field = hex;
}

} // namespace

CPDFExtract::CPDFExtract(const char* path, void* scratch, int scratchBytes)
{
    // Nothing may escape the library: running out of memory while reading
    // leaves the object invalid.
    try {
        ResetPorps(m_summary);
        m_state = std::make_unique<ParseState>();
        if (!path || !scratch || scratchBytes < int(MIN_SCRATCH_BYTES))
            return;
        m_file.close();
        if (m_file.open(path))
            return;
        ParseState& state = *m_state;
        state.file = &m_file;
        state.half = size_t(scratchBytes) / 2;
        const uint64_t fileLength = m_file.size();

        // Head: header, version and linearization dictionary.
        const std::string head = state.readPiece(0, state.half);
        if (head.compare(0, PDF_HEADER.size(), PDF_HEADER) != 0)
            return;
        size_t lineEnd = PDF_HEADER.size();
        while (lineEnd < head.size() && !IsLineEnd(head[lineEnd]))
            ++lineEnd;
        if (lineEnd < head.size()) {
            std::string version;
            for (size_t i = PDF_HEADER.size(); i < lineEnd && head[i] > ' ' && head[i] < 0x7F; ++i)
                version.push_back(head[i]);
            m_summary.pdfVersion = version;
            PdfObjectParser parser(head);
            parser.setPosition(lineEnd);
            PdfDictionary linearization;
            if (parser.skipObjectHead() && parser.readDictionary(linearization) && linearization.count("Linearized")) {
                const auto length = linearization.find("L");
                uint64_t linearizedLength = 0, pageCount = 0;
                if (length != linearization.end() && AsCount(length->second, linearizedLength) &&
                    linearizedLength == fileLength) {
                    state.linearized = true;
                    const auto pages = linearization.find("N");
                    if (pages != linearization.end() && AsCount(pages->second, pageCount))
                        m_summary.pageCount = uint16_t(pageCount & 0xFFFF); // stored modulo 65536
                }
            }
        }

        // Tail: the last "startxref" names the newest table.
        const size_t tailBytes = state.half > 1 ? state.half - 1 : 0;
        const uint64_t tailOffset = fileLength > tailBytes ? fileLength - tailBytes : 0;
        const std::string tail = state.readPiece(tailOffset, tailBytes);
        const size_t found = tail.rfind(STARTXREF);
        if (found == std::string::npos)
            return;
        PdfObjectParser tailParser(tail);
        tailParser.setPosition(found + STARTXREF.size());
        int64_t startXref = 0;
        if (!tailParser.readInteger(startXref) || startXref <= 0 || uint64_t(startXref) >= fileLength)
            return;
        state.startXref = uint64_t(startXref);

        // The table chain, newest first.
        std::set<uint64_t> visited;
        uint64_t next = state.startXref;
        bool readAny = false;
        while (next != 0 && visited.size() < MAX_XREF_CHAIN && visited.insert(next).second) {
            PdfDictionary trailer;
            // Behind a cross-reference stream, whose entries we cannot read, the
            // older tables may name objects that the stream replaced: their
            // sections are not used, so no stale value is reported.
            const bool behindStream = state.sawXrefStream;
            const size_t sectionsBefore = state.sections.size();
            if (!state.ReadXrefSections(next, trailer))
                break;
            if (behindStream)
                state.sections.resize(sectionsBefore);
            readAny = true;
            if (trailer.empty() && visited.size() == 1) {
                // No trailer where the newest table ends (entries of the wrong
                // width, say): take the last one before the final "startxref".
                const size_t keyword = tail.rfind("trailer", found);
                if (keyword != std::string::npos) {
                    PdfObjectParser fallback(tail);
                    fallback.setPosition(keyword + 7);
                    fallback.readDictionary(trailer);
                }
            }
            if (trailer.empty())
                break;
            state.ParseTrailer(trailer);
            next = state.prev;
        }
        if (!readAny)
            return;

        // Document information.
        // Strings of an encrypted file are ciphertext: its information is not read.
        PdfDictionary information;
        if (!state.encrypted && state.ReadObjectDictionary(state.info, information)) {
            const std::pair<const char*, MediaText*> entries[] = {
                {"Title", &m_summary.title},       {"Author", &m_summary.author},
                {"Subject", &m_summary.subject},   {"Keywords", &m_summary.keywords},
                {"Creator", &m_summary.creator},   {"Producer", &m_summary.producer},
                {"CreationDate", &m_summary.creationDate}, {"ModDate", &m_summary.modDate},
            };
            for (const auto& [key, field] : entries) {
                const auto value = information.find(key);
                if (value != information.end() && value->second.kind == PdfValue::Kind::String)
                    *field = CleanText(value->second.text);
            }
            ConvertPdfDate(m_summary.creationDate);
            ConvertPdfDate(m_summary.modDate);
        }

        // Page count from the page tree root, unless linearization gave it.
        PdfDictionary catalogue, pages;
        if (m_summary.pageCount == 0 && state.ReadObjectDictionary(state.root, catalogue)) {
            const auto pagesReference = catalogue.find("Pages");
            if (pagesReference != catalogue.end() && pagesReference->second.kind == PdfValue::Kind::Reference &&
                pagesReference->second.objectNumber <= MAX_OBJECT_NUMBER &&
                state.ReadObjectDictionary(int32_t(pagesReference->second.objectNumber), pages)) {
                const auto count = pages.find("Count");
                uint64_t pageCount = 0;
                if (count != pages.end() && AsCount(count->second, pageCount))
                    m_summary.pageCount = uint16_t(pageCount & 0xFFFF); // stored modulo 65536
            }
        }

        m_isValid = 1;
        state.result = 1;
        state.file = nullptr;
    } catch (const std::exception&) {
        m_isValid = 0;
        orbica::media::ShowOutOfMemoryMessage();
    }
}

CPDFExtract::~CPDFExtract() = default;

void CPDFExtract::ResetPorps(tag_PDFSummary& summary)
{
    for (MediaText* text : {&summary.title, &summary.subject, &summary.author, &summary.keywords, &summary.creator,
                            &summary.producer, &summary.pdfVersion, &summary.creationDate, &summary.modDate})
        *text = "";
    summary.pageCount = 0;
}

CPDFExtract::tag_PDFSummary* CPDFExtract::getPDFInfo() { return m_isValid ? &m_summary : nullptr; }
