#include "platform/text/CodePage.h"

#include "platform/text/CaseFold.h"
#include "platform/text/Utf8.h"

#include <cerrno>
#include <iconv.h>

#include <array>
#include <string_view>

namespace orbica::text {
namespace {

struct CodePageName {
    unsigned codePage;
    const char* name;
};

// Windows code page numbers whose iconv name is not simply "CP<number>".
constexpr CodePageName CODE_PAGE_NAMES[] = {
    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {12000, "UTF-32LE"},   {12001, "UTF-32BE"},
    {65000, "UTF-7"},       {65001, "UTF-8"},       {20127, "ASCII"},      {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"}, {20866, "KOI8-R"},     {21866, "KOI8-U"},     {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},     {51936, "GB2312"},
    {51949, "EUC-KR"},      {52936, "HZ"},          {54936, "GB18030"},    {20932, "EUC-JP"},
    {936, "CP936"},         {932, "CP932"},         {949, "CP949"},        {950, "CP950"},
};

// Encodings in which every byte below 0x80 stands for its ASCII character, so
// pure ASCII input needs no conversion. Not so: SHIFT_JIS (0x5C is the yen
// sign, 0x7E the overline; CP932 keeps ASCII), CP864 (0x25 is the Arabic
// percent sign), the EBCDIC pages, UTF-16/32, UTF-7 and ISO-2022.
constexpr std::string_view ASCII_COMPATIBLE_PREFIXES[] = {
    "CP125", "WINDOWS-125", "ISO-8859-", "ISO8859", "LATIN", "CP437", "CP850", "CP852", "CP855",
    "CP857", "CP858", "CP860", "CP861", "CP862", "CP863", "CP865", "CP866", "CP869", "CP874",
    "KOI8", "UTF-8", "UTF8", "ASCII", "US-ASCII", "CP932", "CP936", "CP949", "CP950", "GBK",
    "GB18030", "GB2312", "EUC-", "BIG5", "MACINTOSH",
};

bool IsAsciiCompatible(std::string_view encoding)
{
    const std::string upper = AsciiToUpper(encoding);
    for (std::string_view prefix : ASCII_COMPATIBLE_PREFIXES) {
        if (std::string_view(upper).substr(0, prefix.size()) == prefix)
            return true;
    }
    return false;
}

// Width of a code unit of the encoding: how far to step over a bad unit.
size_t UnitSize(std::string_view encoding)
{
    const std::string upper = AsciiToUpper(encoding);
    if (upper.rfind("UTF-16", 0) == 0 || upper.rfind("UTF16", 0) == 0 || upper.rfind("UCS-2", 0) == 0)
        return 2;
    if (upper.rfind("UTF-32", 0) == 0 || upper.rfind("UTF32", 0) == 0 || upper.rfind("UCS-4", 0) == 0)
        return 4;
    return 1;
}

// Conversion descriptors of this thread, most recently used first. iconv_t
// keeps shift state, so a descriptor must not be shared between threads.
class ConverterCache {
public:
    ~ConverterCache()
    {
        for (Entry& entry : m_entries) {
            if (entry.descriptor != reinterpret_cast<iconv_t>(-1))
                iconv_close(entry.descriptor);
        }
    }

    // A descriptor reset to its initial state, or (iconv_t)-1.
    iconv_t get(std::string_view to, std::string_view from)
    {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_entries[i].to == to && m_entries[i].from == from) {
                iconv_t descriptor = m_entries[i].descriptor;
                iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
                return descriptor;
            }
        }
        iconv_t descriptor = iconv_open(std::string(to).c_str(), std::string(from).c_str());
        if (descriptor == reinterpret_cast<iconv_t>(-1))
            return descriptor;
        if (m_count == m_entries.size()) {
            iconv_close(m_entries[m_next].descriptor);
            m_entries[m_next] = Entry{std::string(to), std::string(from), descriptor};
            m_next = (m_next + 1) % m_entries.size();
        } else {
            m_entries[m_count++] = Entry{std::string(to), std::string(from), descriptor};
        }
        return descriptor;
    }

private:
    struct Entry {
        std::string to;
        std::string from;
        iconv_t descriptor = reinterpret_cast<iconv_t>(-1);
    };
    std::array<Entry, 8> m_entries; // open descriptors
    size_t m_count = 0;              // entries in use
    size_t m_next = 0;               // entry to replace when full
};

iconv_t Converter(std::string_view to, std::string_view from)
{
    thread_local ConverterCache cache;
    return cache.get(to, from);
}

enum class BadInput { Replace, Fail };

// Runs bytes through descriptor into out. On a bad sequence: Replace appends
// U+FFFD (as UTF-8: only for conversions to UTF-8) and goes on; Fail returns
// Corrupt at its offset.
Error Run(iconv_t descriptor, std::string_view bytes, size_t unitSize, BadInput mode, std::string& out)
{
    out.clear();
    std::string buffer(bytes.size() * 2 + 16, '\0');
    char* input = const_cast<char*>(bytes.data()); // iconv's interface is not const; it only reads
    size_t inputLeft = bytes.size();
    size_t written = 0;
    for (;;) {
        char* output = buffer.data() + written;
        size_t outputLeft = buffer.size() - written;
        // With the input used up, one more call without input writes what
        // returns a stateful encoding to its initial shift state.
        const bool flushing = inputLeft == 0;
        const size_t result = flushing ? iconv(descriptor, nullptr, nullptr, &output, &outputLeft)
                                       : iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
        const int error = errno;
        written = static_cast<size_t>(output - buffer.data());
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        if (error == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (flushing)
            break;
        const size_t offset = bytes.size() - inputLeft;
        if (mode == BadInput::Fail) {
            return Error(ErrorCode::Corrupt,
                         error == EINVAL ? "incomplete character at the end" : "invalid character",
                         static_cast<int64_t>(offset));
        }
        buffer.resize(written);
        AppendUtf8(buffer, REPLACEMENT_CHARACTER);
        written = buffer.size();
        buffer.resize(written + inputLeft * 2 + 16);
        // EINVAL: an incomplete sequence at the end; it is all replaced.
        const size_t step = (error != EILSEQ || unitSize > inputLeft) ? inputLeft : unitSize;
        input += step;
        inputLeft -= step;
    }
    buffer.resize(written);
    out = std::move(buffer);
    return Error();
}

Error UnknownEncoding(std::string_view encoding)
{
    return Error(ErrorCode::Unsupported, "unknown encoding \"" + std::string(encoding) + "\"");
}

} // namespace

std::string CodePageEncodingName(unsigned codePage)
{
    for (const CodePageName& entry : CODE_PAGE_NAMES) {
        if (entry.codePage == codePage)
            return entry.name;
    }
    return "CP" + std::to_string(codePage);
}

bool IsKnownEncoding(std::string_view encoding)
{
    return Converter("UTF-8", encoding) != reinterpret_cast<iconv_t>(-1);
}

std::string ToUtf8(std::string_view bytes, std::string_view encoding, Error* error)
{
    if (error)
        *error = Error();
    if (IsAscii(bytes) && IsAsciiCompatible(encoding))
        return std::string(bytes);
    iconv_t descriptor = Converter("UTF-8", encoding);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        if (error)
            *error = UnknownEncoding(encoding);
        return SanitizeUtf8(bytes);
    }
    std::string out;
    (void)Run(descriptor, bytes, UnitSize(encoding), BadInput::Replace, out); // Replace never fails
    return out;
}

std::string ToUtf8(std::string_view bytes, unsigned codePage, Error* error)
{
    return ToUtf8(bytes, CodePageEncodingName(codePage), error);
}

Error ConvertToUtf8(std::string_view bytes, std::string_view encoding, std::string& out)
{
    out.clear();
    iconv_t descriptor = Converter("UTF-8", encoding);
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return UnknownEncoding(encoding);
    return Run(descriptor, bytes, UnitSize(encoding), BadInput::Fail, out);
}

Error ConvertFromUtf8(std::string_view text, std::string_view encoding, std::string& out, bool substitute)
{
    out.clear();
    if (!IsValidUtf8(text)) {
        size_t position = 0;
        while (position < text.size()) {
            const size_t start = position;
            if (DecodeUtf8(text, position) == REPLACEMENT_CHARACTER
                && text.substr(start, position - start) != "\xEF\xBF\xBD")
                return Error(ErrorCode::Corrupt, "text is not UTF-8", static_cast<int64_t>(start));
        }
    }
    iconv_t descriptor = Converter(encoding, "UTF-8");
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return UnknownEncoding(encoding);
    // Convert one character at a time only after a failure: most texts fit.
    Error error = Run(descriptor, text, 1, BadInput::Fail, out);
    if (error.ok() || !substitute)
        return error.ok() ? error : Error(ErrorCode::Corrupt, "character not in " + std::string(encoding), error.offset);
    std::string question;
    if (Run(descriptor, "?", 1, BadInput::Fail, question))
        question.clear();
    out.clear();
    size_t position = 0;
    while (position < text.size()) {
        const size_t start = position;
        DecodeUtf8(text, position);
        std::string piece;
        if (Run(Converter(encoding, "UTF-8"), text.substr(start, position - start), 1, BadInput::Fail, piece))
            out += question;
        else
            out += piece;
    }
    return Error();
}

} // namespace orbica::text
