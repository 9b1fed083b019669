/*
 * Recursive descent reader for PDF object syntax, working on m_text with one shared cursor,
 * m_position. The public readers skip white space and hand over to readValue, which looks at the
 * first character and picks the reader for that kind of value; dictionaries come back to readValue
 * through readEntries, unwanted arrays and deep dictionaries through skipComposite. A depth
 * argument travels along to bound the recursion. m_cut is set when the text ends inside a value,
 * which lets truncation be told from bad syntax. Strings are kept as raw bytes until
 * DecodeTextString turns them into UTF-8.
 */
#include "OrbicaMedia/documents/PdfObjectParser.h"

#include "OrbicaMedia/MediaTextConversion.h"
#include "platform/core/HexDigit.h"
#include "platform/text/Utf8.h"

#include <cmath>

namespace orbica::media {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}
bool IsRegular(char c) { return !IsWhiteSpace(c) && !IsDelimiter(c); }

// An array is kept only if its closing bracket turns up before this many numbers were read; a
// longer one is skipped like an array of mixed values.
constexpr size_t MAX_ARRAY_NUMBERS = 4096;

// PDFDocEncoding where it differs from Latin-1 (0 = undefined).
constexpr char16_t PDF_DOC_18_1F[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by byte - 0x80, so the last entry (0xA0) is the euro sign and the zero before it marks
// 0x9F as undefined.
constexpr char16_t PDF_DOC_80_A0[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

} // namespace

// Comments count as white space: "%" runs to the end of its line, and the line break is then
// consumed by the next round of the loop.
void PdfObjectParser::skipWhiteSpace()
{
    while (m_position < m_text.size()) {
        const char c = m_text[m_position];
        if (IsWhiteSpace(c)) {
            ++m_position;
        } else if (c == '%') {
            while (m_position < m_text.size() && m_text[m_position] != '\r' && m_text[m_position] != '\n')
                ++m_position;
        } else {
            break;
        }
    }
}

// The keyword must end at white space, a delimiter or the end of the text, so "obj" does not match
// the start of "object". On failure the cursor may still have moved past white space.
bool PdfObjectParser::acceptKeyword(std::string_view keyword)
{
    skipWhiteSpace();
    if (m_text.substr(m_position, keyword.size()) != keyword)
        return false;
    const size_t end = m_position + keyword.size();
    if (end < m_text.size() && IsRegular(m_text[end]))
        return false;
    m_position = end;
    return true;
}

// Reads unsigned digits only. A sign fails at once, and "12.5" fails because the point is a
// regular character right after the digits. On failure value is untouched, though leading white
// space stays consumed.
bool PdfObjectParser::readInteger(int64_t& value)
{
    skipWhiteSpace();
    size_t end = m_position;
    int64_t result = 0;
    while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9') {
        // Checked before multiplying: up to this bound, result * 10 + 9 still fits in int64_t.
        if (result > (INT64_MAX - 9) / 10)
            return false;
        result = result * 10 + (m_text[end] - '0');
        ++end;
    }
    if (end == m_position || (end < m_text.size() && IsRegular(m_text[end])))
        return false;
    m_position = end;
    value = result;
    return true;
}

// Matches a head such as "12 0 obj". The three reads advance the cursor one after another, so a
// partial match has to be rewound to the start.
bool PdfObjectParser::skipObjectHead()
{
    const size_t start = m_position;
    int64_t number = 0, generation = 0;
    if (readInteger(number) && readInteger(generation) && acceptKeyword("obj"))
        return true;
    m_position = start;
    return false;
}

bool PdfObjectParser::readDictionary(PdfDictionary& out)
{
    out.clear();
    skipWhiteSpace();
    if (m_text.substr(m_position, 2) != "<<")
        return false;
    m_position += 2;
    // The result is ignored on purpose: once "<<" was seen the call succeeds with the entries read
    // so far, and m_cut tells whether the text ran out.
    readEntries(out, 1);
    return true;
}

bool PdfObjectParser::readObjectValue(PdfValue& out)
{
    return readValue(out, 0);
}

// The entries after "<<" up to ">>"; false when the dictionary is cut or an
// entry is not understood (what was read before stays in out).
bool PdfObjectParser::readEntries(PdfDictionary& out, int depth)
{
    while (true) {
        skipWhiteSpace();
        if (m_position >= m_text.size()) {
            m_cut = true;
            return false; // cut: keep what was complete
        }
        if (m_text.substr(m_position, 2) == ">>") {
            m_position += 2;
            return true;
        }
        std::string key;
        if (m_text[m_position] != '/' || !readName(key))
            return false; // not a dictionary key: stop here
        PdfValue value;
        // A value that fails is dropped together with its key, even if it is a nested dictionary
        // that was partly filled.
        if (!readValue(value, depth))
            return false;
        // A repeated key overwrites the earlier value, so the last one wins.
        out[key] = std::move(value);
    }
}

// Leaves the cursor on the first byte of the stream data. One line end is skipped at most (CR, LF
// or CR LF), because further such bytes already belong to the data.
bool PdfObjectParser::skipStreamKeyword()
{
    if (!acceptKeyword("stream"))
        return false;
    if (m_position < m_text.size() && m_text[m_position] == '\r')
        ++m_position;
    if (m_position < m_text.size() && m_text[m_position] == '\n')
        ++m_position;
    return true;
}

bool PdfObjectParser::readName(std::string& out)
{
    // At "/": the name runs to the next white space or delimiter; "#xx" is a byte.
    ++m_position;
    out.clear();
    while (m_position < m_text.size() && IsRegular(m_text[m_position])) {
        const char c = m_text[m_position];
        // "#41" becomes 4 * 16 + 1 = 65, the letter A. A "#" without two hex digits behind it is
        // kept as an ordinary character.
        if (c == '#' && m_text.size() - m_position >= 3 && HexDigitValue(m_text[m_position + 1]) >= 0 &&
            HexDigitValue(m_text[m_position + 2]) >= 0) {
            out.push_back(char(HexDigitValue(m_text[m_position + 1]) * 16 + HexDigitValue(m_text[m_position + 2])));
            m_position += 3;
            continue;
        }
        out.push_back(c);
        ++m_position;
    }
    return true;
}

// Accepts an optional sign, digits and one point, without exponents. "5." and ".5" are numbers, a
// lone point is not, and a second point ends the token. "5." is reported as not an integer because
// the point decides, not the value.
bool PdfObjectParser::readNumberToken(double& value, bool& isInteger)
{
    size_t end = m_position;
    if (end < m_text.size() && (m_text[end] == '+' || m_text[end] == '-'))
        ++end;
    const size_t digitsStart = end;
    bool sawPoint = false;
    while (end < m_text.size() && ((m_text[end] >= '0' && m_text[end] <= '9') || (m_text[end] == '.' && !sawPoint))) {
        sawPoint = sawPoint || m_text[end] == '.';
        ++end;
    }
    if (end == digitsStart || (end - digitsStart == 1 && sawPoint))
        return false;
    double result = 0, scale = 1;
    bool fraction = false;
    for (size_t i = digitsStart; i < end; ++i) {
        if (m_text[i] == '.') {
            fraction = true;
            continue;
        }
        if (fraction) {
            scale /= 10;
            result += (m_text[i] - '0') * scale;
        } else {
            result = result * 10 + (m_text[i] - '0');
        }
    }
    // The cursor has not moved yet, so it still stands on the sign, if there was one.
    if (m_text[m_position] == '-')
        result = -result;
    m_position = end;
    value = result;
    isInteger = !sawPoint;
    return true;
}

bool PdfObjectParser::readLiteralString(std::string& out)
{
    // At "(": balanced parentheses, backslash escapes.
    ++m_position;
    out.clear();
    int depth = 1;
    while (m_position < m_text.size()) {
        char c = m_text[m_position++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // Only the outermost parenthesis ends the string; inner pairs fall through and are
            // stored as part of the text.
            if (--depth == 0)
                return true;
        } else if (c == '\\') {
            if (m_position >= m_text.size()) {
                m_cut = true;
                return false;
            }
            c = m_text[m_position++];
            switch (c) {
            case 'n': out.push_back('\n'); continue;
            case 'r': out.push_back('\r'); continue;
            case 't': out.push_back('\t'); continue;
            case 'b': out.push_back('\b'); continue;
            case 'f': out.push_back('\f'); continue;
            // A backslash before a line end continues the line, so neither character reaches the
            // result; CR LF counts as one line end.
            case '\r':
                if (m_position < m_text.size() && m_text[m_position] == '\n')
                    ++m_position;
                continue;
            case '\n': continue;
            default: break;
            }
            // Up to three octal digits form one byte: "\101" gives 65. Larger codes keep their low
            // eight bits, so "\777" (511) gives 255.
            if (c >= '0' && c <= '7') {
                int code = c - '0';
                for (int i = 0; i < 2 && m_position < m_text.size() && m_text[m_position] >= '0' &&
                                m_text[m_position] <= '7';
                     ++i)
                    code = code * 8 + (m_text[m_position++] - '0');
                out.push_back(char(code & 0xFF));
                continue;
            }
            out.push_back(c); // "\(", "\)", "\\" and unknown escapes
            continue;
        }
        out.push_back(c);
    }
    m_cut = true;
    return false; // unterminated
}

bool PdfObjectParser::readHexString(std::string& out)
{
    ++m_position;
    out.clear();
    int high = -1;
    while (m_position < m_text.size()) {
        const char c = m_text[m_position++];
        if (c == '>') {
            // An odd digit count is completed with a zero: "<4A5>" yields the bytes 4A and 50.
            if (high >= 0)
                out.push_back(char(high << 4));
            return true;
        }
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            if (IsWhiteSpace(c))
                continue;
            return false;
        }
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(char((high << 4) | digit));
            high = -1;
        }
    }
    m_cut = true;
    return false;
}

// The caller must have checked the opening, as a single "<" would be taken for "<<". Members are
// read with readValue and thrown away; dictionary keys pass as plain names, so key and value need
// not pair up.
bool PdfObjectParser::skipComposite(int depth)
{
    // At "<<" or "[": skips to the matching close, strings included.
    if (depth > MAX_NESTING)
        return false;
    const bool isDictionary = m_text[m_position] == '<';
    m_position += isDictionary ? 2 : 1;
    while (true) {
        skipWhiteSpace();
        if (m_position >= m_text.size()) {
            m_cut = true;
            return false;
        }
        if (isDictionary && m_text.substr(m_position, 2) == ">>") {
            m_position += 2;
            return true;
        }
        if (!isDictionary && m_text[m_position] == ']') {
            ++m_position;
            return true;
        }
        PdfValue ignored;
        if (!readValue(ignored, depth + 1))
            return false;
    }
}

// Every successful return has consumed at least one character, which is what lets the loops in
// readEntries and skipComposite end.
bool PdfObjectParser::readValue(PdfValue& value, int depth)
{
    skipWhiteSpace();
    if (m_position >= m_text.size()) {
        m_cut = true;
        return false;
    }
    if (depth > MAX_NESTING)
        return false;
    const char c = m_text[m_position];
    // Resetting first means that a skipped composite succeeds with a default value, so its key
    // still appears in the dictionary.
    value = PdfValue();
    if (c == '/') {
        value.kind = PdfValue::Kind::Name;
        return readName(value.text);
    }
    if (c == '(') {
        value.kind = PdfValue::Kind::String;
        return readLiteralString(value.text);
    }
    if (c == '<') {
        if (m_text.substr(m_position, 2) == "<<") {
            // Below this depth a dictionary is still checked and stepped over, but its entries are
            // not stored.
            if (depth > MAX_KEPT_DEPTH)
                return skipComposite(depth);
            m_position += 2;
            value.kind = PdfValue::Kind::Dictionary;
            value.entries = std::make_shared<PdfDictionary>();
            return readEntries(*value.entries, depth + 1);
        }
        value.kind = PdfValue::Kind::String;
        return readHexString(value.text);
    }
    if (c == '[') {
        // Arrays of integers are kept (/W, /Index); others are skipped.
        const size_t start = m_position;
        ++m_position;
        std::vector<int64_t> numbers;
        while (numbers.size() < MAX_ARRAY_NUMBERS) {
            skipWhiteSpace();
            if (m_position < m_text.size() && m_text[m_position] == ']') {
                ++m_position;
                value.kind = PdfValue::Kind::NumberArray;
                value.numbers = std::move(numbers);
                return true;
            }
            int64_t number = 0;
            if (!readInteger(number))
                break;
            numbers.push_back(number);
        }
        // An element that is not an unsigned integer, as in "[1 0 R]" or "[-1]", ends the attempt;
        // skipComposite needs the cursor back on the bracket.
        m_position = start;
        return skipComposite(depth);
    }
    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
        bool isInteger = false;
        if (!readNumberToken(value.number, isInteger))
            return false;
        value.kind = PdfValue::Kind::Number;
        // "12 0 R" is a reference to object 12, while in "12 0 5" the look-ahead fails and the
        // cursor returns to just after 12. The limit of 1e15 keeps the double exact, so the cast
        // to int64_t loses nothing. The generation is read but not stored.
        if (isInteger && value.number >= 0 && value.number < 1e15) {
            const size_t afterNumber = m_position;
            int64_t generation = 0;
            if (readInteger(generation) && acceptKeyword("R")) {
                value.kind = PdfValue::Kind::Reference;
                value.objectNumber = int64_t(value.number);
                return true;
            }
            m_position = afterNumber;
        }
        return true;
    }
    // A stray closing delimiter must fail here: the keyword loop below would consume nothing and
    // still report success.
    if (c == '{' || c == ')' || c == '>' || c == ']' || c == '}')
        return false;
    // A keyword (true, false, null, ...).
    while (m_position < m_text.size() && IsRegular(m_text[m_position]))
        ++m_position;
    value.kind = PdfValue::Kind::Other;
    return true;
}

// The leading bytes choose the encoding: FE FF means big-endian UTF-16, EF BB BF means UTF-8, and
// anything else is read as PDFDocEncoding. Marks are removed, and undefined bytes such as 0x9F and
// 0xAD become the replacement character.
std::string PdfObjectParser::DecodeTextString(std::string_view bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF)
        return text::Utf16BytesToUtf8(bytes.substr(2), text::ByteOrder::BigEndian);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return text::SanitizeUtf8(bytes.substr(3));
    std::string out;
    for (unsigned char c : bytes) {
        char32_t code = c;
        if (c >= 0x18 && c <= 0x1F)
            code = PDF_DOC_18_1F[c - 0x18];
        else if (c >= 0x80 && c <= 0xA0)
            code = PDF_DOC_80_A0[c - 0x80] ? PDF_DOC_80_A0[c - 0x80] : text::REPLACEMENT_CHARACTER;
        else if (c == 0xAD)
            code = text::REPLACEMENT_CHARACTER;
        text::AppendUtf8(out, code);
    }
    return out;
}

} // namespace orbica::media
