// Summary properties of Office compound documents (the SummaryInformation
// property set) and of RTF files (the \info group).
//
// Summary properties read, in table order:
//   id  label              field            conversion
//   2   "Title"            title            text
//   3   "Subject"          subject          text
//   4   "Author"           author           text
//   5   "Keywords"         keywords         text
//   6   "Comments"         comments         text
//   7   "Template"         template         text
//   8   "LastAuthor"       last author      text
//   9   "Revision Number"  revision         text, then its decimal number
//   10  "Edit Time"        edit time        duration
//   11  "Last printed"     last printed     time
//   12  "Created"          created          time
//   13  "Last Saved"       last saved       time
//   14  "Page Count"       page count       integer
//   18  "AppName"          application name text
// A text is VT_LPSTR or VT_BSTR (in the set's own code page) or VT_LPWSTR; an
// integer VT_I2 or VT_I4; a time VT_FILETIME, an instant; a duration
// VT_FILETIME too, counting the time spent editing, stored as "H:MM:SS".
// Anything else leaves the field as it is.
//
// RTF: the file must begin with "{\rtf"; "\info" is looked for in the first
// ten chunks of scratch - 2 bytes (also where it straddles two chunks), and
// one chunk from there is matched, without regard to case, against
//   "{\title" ws+ TEXT "}"      title        "{\version" ws* N "}"   revision
//   "{\subject" ws+ TEXT "}"    subject      "{\creatim" ws* T "}"   created
//   "{\author" ws+ TEXT "}"     author       "{\revtim" ws* T "}"    last saved
//   "{\operator" ws+ TEXT "}"   last author  "{\printim" ws* T "}"   last printed
//   "{\keywords" ws+ TEXT "}"   keywords     "{\edmins" N "}"        edit time (minutes)
//   "{\comment" ws+ TEXT "}"    comments     "{\nofpages" N "}"      page count
//   "{\doccomm" ws+ TEXT "}"    comments, when \comment gave none
// where TEXT ends at the first "}" (its RTF escapes decoded) and T is
// "\yrN\moN\dyN\hrN\minN". \buptim, the backup time, has no field. A text
// group inside "{\*\ud ...}" (the Unicode copy LibreOffice writes beside the
// 8-bit one in "{\upr ...}") is preferred.
#include "OrbicaMedia/COfficeExtract.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "platform/core/HexDigit.h"
#include "platform/core/RegularFile.h"
#include "platform/propset/PropertySetReader.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

#include <cstdio>
#include <exception>
#include <cstring>
#include <ctime>
#include <string_view>

using orbica::propset::PropertySection;
using orbica::propset::PropertyValue;

namespace {

enum class Conversion { Text, Revision, Time, Duration, Integer };

struct SummaryProperty {
    uint32_t id;
    const char* label;
    MediaText COfficeExtract::tag_OFFICEPROPS::*text; // Text, Revision (unused), Time
    Conversion conversion;
};

constexpr SummaryProperty SUMMARY_PROPERTIES[] = {
    {2, "Title", &COfficeExtract::tag_OFFICEPROPS::title, Conversion::Text},
    {3, "Subject", &COfficeExtract::tag_OFFICEPROPS::subject, Conversion::Text},
    {4, "Author", &COfficeExtract::tag_OFFICEPROPS::author, Conversion::Text},
    {5, "Keywords", &COfficeExtract::tag_OFFICEPROPS::keywords, Conversion::Text},
    {6, "Comments", &COfficeExtract::tag_OFFICEPROPS::comments, Conversion::Text},
    {7, "Template", &COfficeExtract::tag_OFFICEPROPS::templateName, Conversion::Text},
    {8, "LastAuthor", &COfficeExtract::tag_OFFICEPROPS::lastAuthor, Conversion::Text},
    {9, "Revision Number", nullptr, Conversion::Revision},
    {10, "Edit Time", &COfficeExtract::tag_OFFICEPROPS::editTime, Conversion::Duration},
    {11, "Last printed", &COfficeExtract::tag_OFFICEPROPS::lastPrinted, Conversion::Time},
    {12, "Created", &COfficeExtract::tag_OFFICEPROPS::created, Conversion::Time},
    {13, "Last Saved", &COfficeExtract::tag_OFFICEPROPS::lastSaved, Conversion::Time},
    {14, "Page Count", nullptr, Conversion::Integer},
    {18, "AppName", &COfficeExtract::tag_OFFICEPROPS::appName, Conversion::Text},
};

constexpr int64_t FILETIME_UNITS_PER_SECOND = 10000000;
constexpr int64_t FILETIME_TO_UNIX_SECONDS = 11644473600LL; // 1601-01-01 to 1970-01-01
constexpr std::string_view RTF_SIGNATURE = "{\\rtf";
constexpr std::string_view INFO_KEYWORD = "\\info";
constexpr std::string_view CODE_PAGE_KEYWORD = "\\ansicpg";
constexpr int RTF_CHUNKS = 10;

std::string TimeText(int64_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%X", unsigned(uint64_t(value) & 0xFFFFFFFFu));
    return text;
}

// The decimal number at the start of text ("%d": blanks, a sign, digits).
bool ReadDecimal(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t result = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (result < INT32_MAX)
            result = result * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0)
        return false;
    if (result > INT32_MAX)
        result = INT32_MAX;
    value = int32_t(negative ? -result : result);
    return true;
}

// A file time (UTC) as the catalogue's time text: none before 1900 (local
// date), -1 from 1900 to 1969, else the C time value.
bool FileTimeText(uint64_t fileTime, std::string& out)
{
    const int64_t seconds = int64_t(fileTime / FILETIME_UNITS_PER_SECOND) - FILETIME_TO_UNIX_SECONDS;
    const time_t instant = time_t(seconds);
    std::tm local{};
    if (!localtime_r(&instant, &local))
        return false;
    const int year = local.tm_year + 1900;
    if (year < 1900)
        return false;
    out = TimeText(year < 1970 ? -1 : seconds);
    return true;
}

// A duration in seconds as "H:MM:SS" (hours as many as it takes): a text of
// no hexadecimal digits alone, so that no reader takes it for a time value.
std::string DurationText(uint64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    return text;
}

bool TextOf(const PropertyValue& value, std::string& out)
{
    using namespace orbica::propset;
    if (!value.hasValue || (value.type != VT_LPSTR && value.type != VT_BSTR && value.type != VT_LPWSTR))
        return false;
    out = orbica::media::ReplaceXmlForbidden(value.text);
    return true;
}

bool ReadSummaryInformation(const orbica::storage::Storage& root, COfficeExtract::tag_OFFICEPROPS& props)
{
    using namespace orbica::propset;
    PropertySetStream stream;
    if (PropertySetReader::Read(root, SUMMARY_INFORMATION_STREAM, stream))
        return false;
    const PropertySection* section = stream.section(FMTID_SUMMARY_INFORMATION);
    if (!section)
        return false;
    bool converted = false;
    for (const SummaryProperty& property : SUMMARY_PROPERTIES) {
        const auto found = section->properties.find(property.id);
        if (found == section->properties.end())
            continue;
        const PropertyValue& value = found->second;
        std::string text;
        switch (property.conversion) {
        case Conversion::Text:
            if (TextOf(value, text)) {
                props.*property.text = text;
                converted = true;
            }
            break;
        case Conversion::Revision:
            if (TextOf(value, text) && ReadDecimal(text, props.revNumber))
                converted = true;
            break;
        case Conversion::Integer:
            if (value.hasValue && (value.type == VT_I2 || value.type == VT_I4)) {
                props.pageCount = int32_t(value.integer);
                converted = true;
            }
            break;
        case Conversion::Time:
            if (value.hasValue && value.type == VT_FILETIME && FileTimeText(value.fileTime, text)) {
                props.*property.text = text;
                converted = true;
            }
            break;
        case Conversion::Duration:
            if (value.hasValue && value.type == VT_FILETIME) {
                props.*property.text = DurationText(value.fileTime / FILETIME_UNITS_PER_SECOND);
                converted = true;
            }
            break;
        }
    }
    return converted;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The group of "{\keyword" blanks "TEXT}" at its first match in text.
// blanks: 1 one or more required, 0 any number, -1 none allowed.
// True when the text before position, blanks aside, ends with "{\*\ud".
bool FollowsUnicodeDestination(std::string_view text, size_t position)
{
    while (position > 0 && IsBlank(text[position - 1]))
        --position;
    constexpr std::string_view UNICODE_DESTINATION = "{\\*\\ud";
    return position >= UNICODE_DESTINATION.size() &&
           text.substr(position - UNICODE_DESTINATION.size(), UNICODE_DESTINATION.size()) == UNICODE_DESTINATION;
}

bool MatchRtfGroup(std::string_view text, std::string_view keyword, int blanks, std::string& group)
{
    bool found = false;
    const std::string opening = "{\\" + std::string(keyword);
    for (size_t i = 0; i + opening.size() <= text.size(); ++i) {
        bool equal = true;
        for (size_t k = 0; k < opening.size() && equal; ++k)
            equal = AsciiLower(text[i + k]) == AsciiLower(opening[k]);
        if (!equal)
            continue;
        size_t position = i + opening.size();
        const size_t blankStart = position;
        if (blanks >= 0)
            while (position < text.size() && IsBlank(text[position]))
                ++position;
        if (blanks == 1 && position == blankStart)
            continue;
        size_t close = position;
        while (close < text.size() && text[close] != '}')
            close += text[close] == '\\' ? 2 : 1; // "\}" is a brace of the text
        if (close >= text.size())
            break; // no later match can close either
        // The first match, unless a later one is the Unicode copy.
        const bool unicode = FollowsUnicodeDestination(text, i);
        if (!found || unicode)
            group = std::string(text.substr(position, close - position));
        found = true;
        if (unicode)
            return true;
        i = close;
    }
    return found;
}

// The text of an \info group as UTF-8. RTF escapes are decoded: \'hh is a
// byte in the document's code page (\ansicpgN, else the library's 8-bit
// code page), \uN a UTF-16 unit followed by \ucN (default 1) fallback
// characters, which are skipped; \\, \{ and \} stand for themselves, \tab
// for TAB; other control words and braces are dropped. Control characters
// other than TAB, LF and CR become blanks.
std::string DecodeRtfText(std::string_view group, int codePage)
{
    std::string out, bytes;
    std::u16string units;
    auto flushBytes = [&] {
        if (bytes.empty())
            return;
        out += codePage > 0 ? orbica::text::ToUtf8(bytes, unsigned(codePage)) : orbica::media::AnsiToUtf8(bytes);
        bytes.clear();
    };
    auto flushUnits = [&] {
        if (units.empty())
            return;
        out += orbica::text::Utf16ToUtf8(units);
        units.clear();
    };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    int fallbackCount = 1; // \ucN
    int skip = 0;          // fallback characters still to drop after a \uN
    size_t i = 0;
    while (i < group.size()) {
        const char c = group[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            if (c == '\r' || c == '\n')
                continue; // line ends in RTF source are not text
            if (skip > 0) {
                --skip;
                continue;
            }
            flushUnits();
            bytes.push_back(c);
            continue;
        }
        if (i + 1 >= group.size())
            break;
        const char next = group[i + 1];
        if (next == '\'') {
            const int high = i + 2 < group.size() ? orbica::HexDigitValue(group[i + 2]) : -1;
            const int low = i + 3 < group.size() ? orbica::HexDigitValue(group[i + 3]) : -1;
            i += (high >= 0 && low >= 0) ? 4 : 2;
            if (high < 0 || low < 0)
                continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            flushUnits();
            bytes.push_back(char(high * 16 + low));
            continue;
        }
        if (!isLetter(next)) {
            i += 2;
            if (skip > 0) {
                --skip;
                continue;
            }
            if (next == '\\' || next == '{' || next == '}') {
                flushUnits();
                bytes.push_back(next);
            } else if (next == '~') {
                flushUnits();
                bytes.push_back(' ');
            }
            continue;
        }
        // A control word: letters, an optional signed number, an optional blank.
        size_t end = i + 1;
        while (end < group.size() && isLetter(group[end]))
            ++end;
        const std::string_view word = group.substr(i + 1, end - i - 1);
        int32_t number = 0;
        bool hasNumber = false;
        size_t numberEnd = end;
        if (numberEnd < group.size() && group[numberEnd] == '-')
            ++numberEnd;
        const size_t digits = numberEnd;
        while (numberEnd < group.size() && group[numberEnd] >= '0' && group[numberEnd] <= '9')
            ++numberEnd;
        if (numberEnd > digits) {
            hasNumber = ReadDecimal(group.substr(end, numberEnd - end), number);
            end = numberEnd;
        }
        if (end < group.size() && group[end] == ' ')
            ++end;
        i = end;
        if (word == "u" && hasNumber) {
            flushBytes();
            units.push_back(char16_t(number < 0 ? number + 65536 : number));
            skip = fallbackCount;
        } else if (word == "uc" && hasNumber && number >= 0 && number < 16) {
            fallbackCount = number;
        } else if (word == "tab") {
            flushUnits();
            bytes.push_back('\t');
        }
    }
    flushBytes();
    flushUnits();
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
            ch = ' ';
    return orbica::media::ReplaceXmlForbidden(out);
}

// "\yrN\moN\dyN\hrN\minN": later parts that are missing keep 1969, 12, 4, 0,
// 0; without a year there is no value.
int ParseRtfTime(const std::string& group, MediaText& field)
{
    const std::string_view parts[5] = {"\\yr", "\\mo", "\\dy", "\\hr", "\\min"};
    int values[5] = {1969, 12, 4, 0, 0};
    std::string_view rest(group);
    int read = 0;
    for (int i = 0; i < 5; ++i) {
        if (rest.substr(0, parts[i].size()) != parts[i])
            break;
        rest.remove_prefix(parts[i].size());
        int32_t value = 0;
        size_t length = 0;
        while (length < rest.size() && IsBlank(rest[length]))
            ++length;
        if (length < rest.size() && (rest[length] == '-' || rest[length] == '+'))
            ++length;
        const size_t digitsStart = length;
        while (length < rest.size() && rest[length] >= '0' && rest[length] <= '9')
            ++length;
        if (length == digitsStart || !ReadDecimal(rest.substr(0, length), value))
            break;
        rest.remove_prefix(length);
        values[i] = value;
        ++read;
    }
    if (read == 0)
        return 0;
    // Parts far outside their range are no date (the C library normalises
    // the modest overflows, like month 13).
    const int limits[5] = {9999, 999, 9999, 99999, 999999};
    for (int i = 0; i < 5; ++i)
        if (values[i] < -limits[i] || values[i] > limits[i])
            return 0;
    std::tm local{};
    local.tm_year = values[0] - 1900;
    local.tm_mon = values[1] - 1;
    local.tm_mday = values[2];
    local.tm_hour = values[3];
    local.tm_min = values[4];
    local.tm_isdst = -1;
    // Writers put \yr0 for "never"; the time form cannot hold instants
    // before 1970, which therefore give no value.
    const time_t value = std::mktime(&local);
    if (value < 0)
        return 0;
    field = TimeText(int64_t(value));
    return 1;
}

int ReadRtfInfo(const char* path, void* scratch, int scratchBytes, COfficeExtract::tag_OFFICEPROPS& props)
{
    if (!path || !scratch || scratchBytes <= int(RTF_SIGNATURE.size()) + 2)
        return 0;
    orbica::RegularFile file;
    if (file.open(path))
        return 0;
    char* buffer = static_cast<char*>(scratch);
    std::memset(buffer, 0, size_t(scratchBytes));
    const size_t chunk = size_t(scratchBytes) - 2;

    // Consecutive chunks, each searched together with the last few bytes of
    // the one before, so a "\info" across the boundary is found.
    std::string window;
    uint64_t windowStart = 0;
    int codePage = 0; // \ansicpgN of the header, 0 when not declared
    int64_t infoOffset = -1;
    for (int i = 0; i < RTF_CHUNKS && infoOffset < 0; ++i) {
        const uint64_t offset = uint64_t(i) * chunk;
        const int64_t got = file.readAt(offset, buffer, chunk);
        if (got <= 0)
            break;
        if (i == 0) {
            if (size_t(got) < RTF_SIGNATURE.size() || std::string_view(buffer, RTF_SIGNATURE.size()) != RTF_SIGNATURE)
                return 0;
            const std::string_view head(buffer, size_t(got));
            const size_t declared = head.find(CODE_PAGE_KEYWORD);
            int32_t value = 0;
            if (declared != std::string_view::npos &&
                ReadDecimal(head.substr(declared + CODE_PAGE_KEYWORD.size()), value) && value > 0 && value < 65536)
                codePage = value;
        }
        const size_t keep = std::min(window.size(), INFO_KEYWORD.size() - 1);
        window = window.substr(window.size() - keep) + std::string(buffer, size_t(got));
        windowStart = offset - keep;
        const size_t found = window.find(INFO_KEYWORD);
        if (found != std::string::npos)
            infoOffset = int64_t(windowStart + found);
        if (size_t(got) < chunk)
            break;
    }
    if (infoOffset < 0)
        return 0;
    std::memset(buffer, 0, size_t(scratchBytes));
    const int64_t got = file.readAt(uint64_t(infoOffset), buffer, chunk);
    if (got <= 0)
        return 0;
    std::string_view info(buffer, size_t(got));
    info = info.substr(0, info.find('\0')); // the chunk is read as a zero-terminated text

    int fields = 0;
    std::string group;
    const std::pair<const char*, MediaText*> texts[] = {
        {"title", &props.title},       {"subject", &props.subject},   {"author", &props.author},
        {"operator", &props.lastAuthor}, {"keywords", &props.keywords}, {"comment", &props.comments},
    };
    for (const auto& [keyword, field] : texts) {
        if (MatchRtfGroup(info, keyword, 1, group)) {
            *field = DecodeRtfText(group, codePage);
            ++fields;
        }
    }
    // Word and LibreOffice write the document comments as \doccomm.
    if (props.comments.empty() && MatchRtfGroup(info, "doccomm", 1, group)) {
        props.comments = DecodeRtfText(group, codePage);
        ++fields;
    }
    if (MatchRtfGroup(info, "version", 0, group) && ReadDecimal(group, props.revNumber))
        ++fields;
    const std::pair<const char*, MediaText*> times[] = {
        {"creatim", &props.created},
        {"revtim", &props.lastSaved},
        {"printim", &props.lastPrinted},
    };
    for (const auto& [keyword, field] : times)
        if (MatchRtfGroup(info, keyword, 0, group) && ParseRtfTime(group, *field))
            ++fields;
    int32_t minutes = 0;
    if (MatchRtfGroup(info, "edmins", -1, group) && ReadDecimal(group, minutes) && minutes >= 0) {
        props.editTime = DurationText(uint64_t(minutes) * 60);
        ++fields;
    }
    if (MatchRtfGroup(info, "nofpages", -1, group) && ReadDecimal(group, props.pageCount))
        ++fields;
    return fields > 0 ? 1 : 0;
}

} // namespace

COfficeExtract::COfficeExtract(const char* path, void* scratch, int scratchBytes)
{
    // Nothing may escape the library: running out of memory while reading
    // leaves the object invalid.
    try {
        ResetPorps(m_props);
        if (!path)
            return;
        orbica::Error error;
        std::unique_ptr<orbica::storage::CompoundFile> file =
            orbica::storage::CompoundFile::Open(path, orbica::storage::OpenMode::ReadOnly, &error);
        if (!file) {
            m_isValid = ReadRtfInfo(path, scratch, scratchBytes, m_props);
            return;
        }
        m_isValid = ReadSummaryInformation(file->root(), m_props) ? 1 : 0;
    } catch (const std::exception&) {
        m_isValid = 0;
        orbica::media::ShowOutOfMemoryMessage();
    }
}

COfficeExtract::~COfficeExtract() = default;

void COfficeExtract::ResetPorps(tag_OFFICEPROPS& props)
{
    for (MediaText* text : {&props.title, &props.subject, &props.author, &props.keywords, &props.comments,
                            &props.templateName, &props.lastAuthor, &props.appName, &props.editTime,
                            &props.lastPrinted, &props.created, &props.lastSaved})
        *text = "";
    props.revNumber = -1;
    props.pageCount = 0;
}

COfficeExtract::tag_OFFICEPROPS* COfficeExtract::getOfficefileInfo() { return m_isValid ? &m_props : nullptr; }
