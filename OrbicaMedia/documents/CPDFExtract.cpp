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
// trailer, its entries are compressed, and objects may sit inside object
// streams (/Type /ObjStm). Both are decoded here (/FlateDecode with PNG
// predictors); tables behind a stream that cannot be decoded are not used.
//
// Line ends are CR, LF or CR LF anywhere. The newest trailer's values win; an
// older one only fills what the newer lacked. /Prev is followed while it
// leads to a table not yet read, at most MAX_XREF_CHAIN times. The strings
// of an encrypted file (a trailer with /Encrypt) are not read.
#include "OrbicaMedia/CPDFExtract.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "OrbicaMedia/documents/PdfInflate.h"
#include "OrbicaMedia/documents/PdfObjectParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <ctime>
#include <map>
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
constexpr size_t MAX_STREAM_ENTRIES = 1 << 20;           // entries of one cross-reference stream
constexpr int64_t MAX_STREAM_FIELD_BYTES = 8;            // width of one field of such an entry
constexpr uint64_t MAX_RAW_STREAM_BYTES = 4u << 20;      // compressed bytes of a stream read
constexpr size_t MAX_DECODED_STREAM_BYTES = 8u << 20;    // its decoded bytes
constexpr uint64_t MAX_PREDICTOR_COLUMNS = 1 << 16;
constexpr size_t MAX_CACHED_OBJECT_STREAMS = 4;         // decoded object streams kept at once
constexpr double MAX_EXACT_NUMBER = 9007199254740992.0; // 2^53: larger numbers are no offsets or counts
constexpr size_t MAX_BYTES_BEFORE_HEADER = 1024;        // what readers skip in front of "%PDF-"

// A PDF number as a non-negative integer, when it is one that fits.
bool AsCount(const PdfValue& value, uint64_t& out)
{
    if (value.kind != PdfValue::Kind::Number || !(value.number >= 0) || value.number >= MAX_EXACT_NUMBER)
        return false;
    out = uint64_t(value.number);
    return true;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// "major.minor" of a version text; false when it is none.
bool ParseVersion(const std::string& text, int& major, int& minor)
{
    return std::sscanf(text.c_str(), "%d.%d", &major, &minor) == 2 && major >= 0 && minor >= 0;
}

// True when candidate is a well-formed version later than current (or
// current is none).
bool IsLaterVersion(const std::string& candidate, const std::string& current)
{
    int major = 0, minor = 0, currentMajor = 0, currentMinor = 0;
    if (!ParseVersion(candidate, major, minor) || candidate.size() > 8)
        return false;
    if (!ParseVersion(current, currentMajor, currentMinor))
        return true;
    return major > currentMajor || (major == currentMajor && minor > currentMinor);
}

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

// One entry of a cross-reference stream.
struct PdfStreamEntry {
    uint64_t type = 0;   // 0 free, 1 in the file, 2 inside an object stream
    uint64_t field2 = 0; // type 1: file offset; type 2: number of the object stream
    uint64_t field3 = 0; // type 2: index inside the object stream
};

// One cross-reference table: classic subsections, or the entries of a stream.
struct PdfXrefTable {
    std::vector<PdfXrefSection> sections;            // a classic table
    std::map<int32_t, PdfStreamEntry> streamEntries; // a cross-reference stream
    bool undecoded = false;                          // a stream whose entries could not be read
};

// Where the newest table puts an object.
struct PdfObjectLocation {
    enum class Place { None, File, ObjectStream } place = Place::None;
    uint64_t offset = 0;    // File: offset of "n g obj"
    int32_t stream = 0;     // ObjectStream: number of the object stream
};

struct CPDFExtract::ParseState {
    bool linearized = false;              // /L of the linearization dictionary matches the file length
    int32_t result = 0;                   // what the reading returned
    int32_t size = -1;                    // /Size, -1 until a trailer gave it
    int32_t info = -1;                    // /Info object number
    int32_t root = -1;                    // /Root object number
    uint64_t startXref = 0;               // table to read next
    uint64_t prev = 0;                    // /Prev of the last trailer read
    bool sawXrefStream = false;           // a table was a cross-reference stream
    bool unreadXrefStream = false;        // ... whose entries could not be decoded
    bool encrypted = false;               // a trailer names an /Encrypt dictionary
    size_t sectionCount = 0;              // subsections in all classic tables
    std::vector<PdfXrefTable> tables;     // newest first
    mutable std::map<int32_t, std::string> objectStreams; // decoded object streams by number

    const orbica::RegularFile* file = nullptr;
    size_t half = 0; // half the lent scratch buffer: the size of the first piece read
    uint64_t base = 0; // offset of "%PDF-": bytes in front of it, which some writers leave out of offsets

    std::string readPiece(uint64_t offset, size_t count) const;
    template <class Parse>
    bool ParseAt(uint64_t offset, Parse parse) const;
    void ParseTrailer(const PdfDictionary& trailer);
    bool ReadXrefSections(uint64_t offset, PdfDictionary& trailer);
    void ReadXrefStreamEntries(const PdfDictionary& dictionary, const std::string& data, PdfXrefTable& table) const;
    PdfObjectLocation Locate(int32_t objectNumber) const;
    uint64_t FindObjectOffset(int32_t objectNumber) const;
    bool ReadStreamData(uint64_t offset, PdfDictionary& dictionary, std::string& data) const;
    bool ReadObjectValue(int32_t objectNumber, PdfValue& out) const;
    bool ReadObjectDictionary(int32_t objectNumber, PdfDictionary& out) const;
    bool ReadFromObjectStream(int32_t stream, int32_t objectNumber, PdfValue& out) const;
};

std::string CPDFExtract::ParseState::readPiece(uint64_t offset, size_t count) const
{
    std::string piece(count, '\0');
    const int64_t n = file->readAt(offset, piece.data(), piece.size());
    piece.resize(n > 0 ? size_t(n) : 0);
    return piece;
}

// Runs parse over a piece of the file at offset; when the parse ran into the
// end of the piece, over a piece twice as long, up to the end of the file.
// So a dictionary of any length is read whole (a page tree root with every
// page, an information dictionary with pages of keywords) while the usual
// small one costs a single short read.
template <class Parse>
bool CPDFExtract::ParseState::ParseAt(uint64_t offset, Parse parse) const
{
    const uint64_t fileSize = file->size();
    if (offset >= fileSize)
        return false;
    size_t count = std::max(half, SUBSECTION_HEAD_BYTES);
    while (true) {
        const std::string piece = readPiece(offset, count);
        PdfObjectParser parser(piece);
        const bool parsed = parse(parser);
        if (!parser.wasCut() || piece.size() < count || count >= fileSize - offset)
            return parsed;
        count = size_t(std::min<uint64_t>(uint64_t(count) * 2, fileSize - offset));
    }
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

// Reads the table at offset and appends it: a classic table's subsections
// and the trailer after it, or a cross-reference stream's entries and its
// dictionary as the trailer. False when neither is found there.
bool CPDFExtract::ParseState::ReadXrefSections(uint64_t offset, PdfDictionary& trailer)
{
    trailer.clear();
    if (offset >= file->size())
        return false;
    std::string head = readPiece(offset, SUBSECTION_HEAD_BYTES);
    PdfObjectParser parser(head);
    if (!parser.acceptKeyword("xref")) {
        std::string data;
        const bool decoded = ReadStreamData(offset, trailer, data);
        const auto type = trailer.find("Type");
        if (type == trailer.end() || type->second.kind != PdfValue::Kind::Name || type->second.text != "XRef") {
            trailer.clear();
            return false;
        }
        sawXrefStream = true;
        PdfXrefTable table;
        if (decoded)
            ReadXrefStreamEntries(trailer, data, table);
        table.undecoded = table.streamEntries.empty();
        unreadXrefStream = unreadXrefStream || table.undecoded;
        tables.push_back(std::move(table));
        return true;
    }
    PdfXrefTable table;
    uint64_t position = offset + parser.position();
    while (sectionCount < MAX_SUBSECTIONS) {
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
        table.sections.push_back({int32_t(first), int32_t(count), entries});
        ++sectionCount;
        position = entries + uint64_t(count) * XREF_ENTRY_SIZE;
    }
    tables.push_back(std::move(table));
    if (!ParseAt(position, [&](PdfObjectParser& parser) {
            return parser.acceptKeyword("trailer") && parser.readDictionary(trailer);
        }))
        trailer.clear();
    return true;
}

// Entries of a cross-reference stream: /W gives the byte widths of the three
// big-endian fields (a type width of 0 means type 1), /Index the object
// ranges (all of 0 to /Size when absent).
void CPDFExtract::ParseState::ReadXrefStreamEntries(const PdfDictionary& dictionary, const std::string& data,
                                                    PdfXrefTable& table) const
{
    const auto widths = dictionary.find("W");
    if (widths == dictionary.end() || widths->second.kind != PdfValue::Kind::NumberArray ||
        widths->second.numbers.size() != 3)
        return;
    size_t width[3];
    for (int i = 0; i < 3; ++i) {
        if (widths->second.numbers[i] > MAX_STREAM_FIELD_BYTES)
            return;
        width[i] = size_t(widths->second.numbers[i]);
    }
    const size_t entryWidth = width[0] + width[1] + width[2];
    if (entryWidth == 0)
        return;
    std::vector<int64_t> ranges;
    const auto index = dictionary.find("Index");
    if (index != dictionary.end() && index->second.kind == PdfValue::Kind::NumberArray)
        ranges = index->second.numbers;
    else if (const auto sizeEntry = dictionary.find("Size"); sizeEntry != dictionary.end()) {
        uint64_t count = 0;
        if (AsCount(sizeEntry->second, count) && count <= uint64_t(MAX_OBJECT_NUMBER))
            ranges = {0, int64_t(count)};
    }
    size_t position = 0;
    for (size_t r = 0; r + 1 < ranges.size(); r += 2) {
        const int64_t first = ranges[r], count = ranges[r + 1];
        if (first < 0 || count < 0 || first > MAX_OBJECT_NUMBER || count > MAX_OBJECT_NUMBER - first)
            return;
        for (int64_t k = 0; k < count; ++k) {
            if (data.size() - position < entryWidth || table.streamEntries.size() >= MAX_STREAM_ENTRIES)
                return;
            uint64_t fields[3] = {1, 0, 0};
            for (int f = 0; f < 3; ++f) {
                if (width[f] == 0)
                    continue;
                uint64_t value = 0;
                for (size_t b = 0; b < width[f]; ++b)
                    value = (value << 8) | uint8_t(data[position++]);
                fields[f] = value;
            }
            table.streamEntries.emplace(int32_t(first + k), PdfStreamEntry{fields[0], fields[1], fields[2]});
        }
    }
}

// The newest table that lists the object decides: an in-use entry gives its
// place, a free one means the object is gone. An object in the file must
// carry the number asked for, so a damaged table gives nothing rather than
// a wrong object. Tables behind a cross-reference stream that could not be
// decoded are not used: the stream may have replaced what they list.
PdfObjectLocation CPDFExtract::ParseState::Locate(int32_t objectNumber) const
{
    PdfObjectLocation location;
    uint64_t offset = 0;
    bool decided = false;
    for (const PdfXrefTable& table : tables) {
        if (table.undecoded)
            return location; // the stream may have replaced what older tables list
        if (table.sections.empty() && table.streamEntries.empty())
            continue;
        if (!table.streamEntries.empty()) {
            const auto found = table.streamEntries.find(objectNumber);
            if (found == table.streamEntries.end())
                continue;
            if (found->second.type == 2) {
                if (found->second.field2 > uint64_t(MAX_OBJECT_NUMBER))
                    return location;
                location.place = PdfObjectLocation::Place::ObjectStream;
                location.stream = int32_t(found->second.field2);
                return location;
            }
            if (found->second.type != 1)
                return location;
            offset = found->second.field2;
            decided = true;
            break;
        }
        for (const PdfXrefSection& section : table.sections) {
            if (objectNumber < section.first || objectNumber - section.first >= section.count)
                continue;
            const std::string entry = readPiece(
                section.offset + uint64_t(objectNumber - section.first) * XREF_ENTRY_SIZE, XREF_ENTRY_SIZE);
            PdfObjectParser parser(entry);
            int64_t entryOffset = 0, generation = 0;
            if (!parser.readInteger(entryOffset) || !parser.readInteger(generation) || !parser.acceptKeyword("n"))
                return location;
            offset = uint64_t(entryOffset);
            decided = true;
            break;
        }
        if (decided)
            break;
    }
    if (!decided || offset == 0 || offset >= file->size())
        return location;
    // Offsets count from the first byte of the file, or, in a file with bytes
    // in front of its header, from the header.
    for (const uint64_t candidate : {offset, offset + base}) {
        const std::string head = readPiece(candidate, SUBSECTION_HEAD_BYTES);
        PdfObjectParser headParser(head);
        int64_t number = -1;
        if (headParser.readInteger(number) && number == objectNumber) {
            location.place = PdfObjectLocation::Place::File;
            location.offset = candidate;
            return location;
        }
        if (base == 0)
            break;
    }
    return location;
}

// File offset of an object stored in the file itself, 0 when there is none.
uint64_t CPDFExtract::ParseState::FindObjectOffset(int32_t objectNumber) const
{
    const PdfObjectLocation location = Locate(objectNumber);
    return location.place == PdfObjectLocation::Place::File ? location.offset : 0;
}

// The dictionary and the decoded data of the stream object at offset.
// Filters: none, or /FlateDecode with an optional PNG predictor. The data
// is false (dictionary still read) when it cannot be had within the caps.
bool CPDFExtract::ParseState::ReadStreamData(uint64_t offset, PdfDictionary& dictionary, std::string& data) const
{
    dictionary.clear();
    data.clear();
    uint64_t dataOffset = 0;
    if (!ParseAt(offset, [&](PdfObjectParser& parser) {
            if (!parser.skipObjectHead() || !parser.readDictionary(dictionary) || !parser.skipStreamKeyword())
                return false;
            dataOffset = offset + parser.position();
            return true;
        }))
        return false;

    uint64_t length = 0;
    const auto lengthEntry = dictionary.find("Length");
    if (lengthEntry == dictionary.end())
        return false;
    if (lengthEntry->second.kind == PdfValue::Kind::Reference) {
        if (lengthEntry->second.objectNumber > MAX_OBJECT_NUMBER)
            return false;
        const uint64_t lengthObject = FindObjectOffset(int32_t(lengthEntry->second.objectNumber));
        if (lengthObject == 0)
            return false;
        const std::string piece = readPiece(lengthObject, SUBSECTION_HEAD_BYTES);
        PdfObjectParser lengthParser(piece);
        int64_t value = 0;
        if (!lengthParser.skipObjectHead() || !lengthParser.readInteger(value))
            return false;
        length = uint64_t(value);
    } else if (!AsCount(lengthEntry->second, length)) {
        return false;
    }
    if (length > MAX_RAW_STREAM_BYTES || dataOffset > file->size() || length > file->size() - dataOffset)
        return false;
    const std::string raw = readPiece(dataOffset, size_t(length));

    const auto filter = dictionary.find("Filter");
    std::string inflated;
    if (filter == dictionary.end()) {
        inflated = raw;
    } else if (filter->second.kind == PdfValue::Kind::Name && filter->second.text == "FlateDecode") {
        if (!orbica::media::InflateZlib(raw, MAX_DECODED_STREAM_BYTES, inflated))
            return false;
    } else {
        return false; // other filters are not needed for the tables and dictionaries read here
    }

    uint64_t predictor = 1, columns = 1;
    const auto parameters = dictionary.find("DecodeParms");
    if (parameters != dictionary.end() && parameters->second.kind == PdfValue::Kind::Dictionary) {
        const PdfDictionary& entries = *parameters->second.entries;
        if (const auto p = entries.find("Predictor"); p != entries.end() && !AsCount(p->second, predictor))
            return false;
        if (const auto c = entries.find("Columns"); c != entries.end() && !AsCount(c->second, columns))
            return false;
    }
    if (predictor == 1) {
        data = std::move(inflated);
        return true;
    }
    if (predictor < 10 || columns == 0 || columns > MAX_PREDICTOR_COLUMNS)
        return false;
    return orbica::media::UndoPngPredictor(inflated, size_t(columns), data);
}

// The value of an indirect object, wherever the newest table places it.
bool CPDFExtract::ParseState::ReadObjectValue(int32_t objectNumber, PdfValue& out) const
{
    out = PdfValue();
    if (objectNumber < 0)
        return false;
    const PdfObjectLocation location = Locate(objectNumber);
    if (location.place == PdfObjectLocation::Place::ObjectStream)
        return ReadFromObjectStream(location.stream, objectNumber, out);
    if (location.place != PdfObjectLocation::Place::File)
        return false;
    return ParseAt(location.offset,
                   [&](PdfObjectParser& parser) { return parser.skipObjectHead() && parser.readObjectValue(out); });
}

bool CPDFExtract::ParseState::ReadObjectDictionary(int32_t objectNumber, PdfDictionary& out) const
{
    out.clear();
    PdfValue value;
    // A dictionary cut by the end of the file keeps the entries before the cut.
    ReadObjectValue(objectNumber, value);
    if (value.kind != PdfValue::Kind::Dictionary || !value.entries)
        return false;
    out = std::move(*value.entries);
    return true;
}

// An object inside an object stream: the stream starts with /N pairs of
// (object number, offset from /First), then the objects themselves.
bool CPDFExtract::ParseState::ReadFromObjectStream(int32_t stream, int32_t objectNumber, PdfValue& out) const
{
    auto cached = objectStreams.find(stream);
    if (cached == objectStreams.end()) {
        const uint64_t offset = FindObjectOffset(stream); // object streams live in the file itself
        PdfDictionary dictionary;
        std::string data;
        if (offset == 0 || !ReadStreamData(offset, dictionary, data))
            return false;
        uint64_t count = 0, first = 0;
        const auto n = dictionary.find("N");
        const auto firstEntry = dictionary.find("First");
        if (n == dictionary.end() || firstEntry == dictionary.end() || !AsCount(n->second, count) ||
            !AsCount(firstEntry->second, first) || first > data.size())
            return false;
        if (objectStreams.size() >= MAX_CACHED_OBJECT_STREAMS)
            objectStreams.clear();
        // Kept with its header values in front: "N First\n" then the data.
        cached = objectStreams.emplace(stream, std::to_string(count) + " " + std::to_string(first) + "\n" + data).first;
    }
    const std::string& stored = cached->second;
    PdfObjectParser header(stored);
    int64_t count = 0, first = 0;
    if (!header.readInteger(count) || !header.readInteger(first))
        return false;
    const size_t dataStart = stored.find('\n') + 1;
    const std::string_view data = std::string_view(stored).substr(dataStart);
    PdfObjectParser pairs(data);
    for (int64_t i = 0; i < count && pairs.position() < size_t(first); ++i) {
        int64_t number = 0, offset = 0;
        if (!pairs.readInteger(number) || !pairs.readInteger(offset))
            return false;
        if (number != objectNumber)
            continue;
        if (uint64_t(offset) > data.size() - size_t(first))
            return false;
        PdfObjectParser object(data);
        object.setPosition(size_t(first) + size_t(offset));
        return object.readObjectValue(out);
    }
    return false;
}

namespace {

// "D:YYYYMMDDHHmmSS" and an optional time zone ("Z", or "+HH'mm'" and
// "-HH'mm'"): "%X" of the low 32 bits of its C time value. A date with a
// zone names an instant, which is stored; one without is a local wall-clock
// time. Missing parts after the year take their first value (month and day
// 1, the rest 0). A text that is no date, or a time not after 1970, stays as
// it is.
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
    // The zone: after the seconds only (a date cut earlier has none).
    bool zoned = false;
    int64_t zoneSeconds = 0;
    if (read == 6 && position < text.size()) {
        const char sign = text[position];
        if (sign == 'Z') {
            zoned = true;
        } else if (sign == '+' || sign == '-') {
            int zoneParts[2] = {0, 0};
            size_t at = position + 1;
            int digitsRead = 0;
            for (int i = 0; i < 2; ++i) {
                if (at < text.size() && text[at] == '\'')
                    ++at;
                int value = 0, digits = 0;
                while (digits < 2 && at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    value = value * 10 + (text[at++] - '0');
                    ++digits;
                }
                if (digits == 0)
                    break;
                zoneParts[i] = value;
                digitsRead += digits;
            }
            if (digitsRead > 0 && zoneParts[0] <= 23 && zoneParts[1] <= 59) {
                zoned = true;
                zoneSeconds = (zoneParts[0] * 3600 + zoneParts[1] * 60) * (sign == '-' ? -1 : 1);
            }
        }
    }
    std::tm local{};
    local.tm_year = parts[0] - 1900;
    local.tm_mon = parts[1] - 1;
    local.tm_mday = parts[2];
    local.tm_hour = parts[3];
    local.tm_min = parts[4];
    local.tm_sec = parts[5];
    local.tm_isdst = -1;
    const time_t value = zoned ? time_t(timegm(&local) - zoneSeconds) : std::mktime(&local);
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

        // Head: header, version and linearization dictionary. Readers accept
        // a header behind up to 1024 bytes of something else (a mail
        // header, a printer's job line), and so do we.
        std::string head = state.readPiece(0, state.half);
        const size_t header = head.find(PDF_HEADER);
        if (header == std::string::npos || header > MAX_BYTES_BEFORE_HEADER)
            return;
        state.base = header;
        head.erase(0, header);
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
                    linearizedLength == fileLength - state.base) {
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
            if (!state.ReadXrefSections(next, trailer) &&
                !(state.base != 0 && state.ReadXrefSections(next + state.base, trailer)))
                break;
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
            // A hybrid file: the classic table's /XRefStm stream lists the
            // objects that the table marks free because they sit in object
            // streams. Its entries are looked at before the table's.
            uint64_t hybridOffset = 0;
            const auto hybrid = trailer.find("XRefStm");
            if (hybrid != trailer.end() && AsCount(hybrid->second, hybridOffset) && hybridOffset < fileLength &&
                visited.insert(hybridOffset).second) {
                PdfXrefTable classic = std::move(state.tables.back());
                state.tables.pop_back();
                PdfDictionary streamTrailer;
                const size_t before = state.tables.size();
                // An undecodable hybrid stream only hides compressed objects,
                // which the classic table does not name anyway: it is dropped.
                if (state.ReadXrefSections(hybridOffset, streamTrailer) && state.tables.size() > before &&
                    (state.tables.back().undecoded || state.tables.back().streamEntries.empty()))
                    state.tables.resize(before);
                state.tables.push_back(std::move(classic));
            }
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
                const auto found = information.find(key);
                if (found == information.end())
                    continue;
                PdfValue value = found->second;
                // A value may be an indirect object of its own ("/Title 7 0 R").
                if (value.kind == PdfValue::Kind::Reference &&
                    !(value.objectNumber <= MAX_OBJECT_NUMBER &&
                      state.ReadObjectValue(int32_t(value.objectNumber), value)))
                    continue;
                if (value.kind == PdfValue::Kind::String)
                    *field = CleanText(value.text);
            }
            ConvertPdfDate(m_summary.creationDate);
            ConvertPdfDate(m_summary.modDate);
        }

        // Page count from the page tree root, unless linearization gave it.
        PdfDictionary catalogue, pages;
        const bool haveCatalogue = state.ReadObjectDictionary(state.root, catalogue);
        // The catalogue's /Version names the version when it is later than
        // the header's (an update that needs a newer version writes it there).
        if (const auto version = catalogue.find("Version");
            version != catalogue.end() && version->second.kind == PdfValue::Kind::Name &&
            IsLaterVersion(version->second.text, m_summary.pdfVersion.str()))
            m_summary.pdfVersion = version->second.text;
        if (m_summary.pageCount == 0 && haveCatalogue) {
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
