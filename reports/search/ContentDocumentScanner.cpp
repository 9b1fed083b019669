#include "reports/search/ContentDocumentScanner.h"

#include "platform/text/Utf8.h"
#include "platform/xml/SaxAttributes.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlDocument.h"
#include "reports/search/CSearchContentHandler.h"
#include "reports/search/ElementNameSet.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view DECLARATION_PLAIN = "<?xml version=\"1.0\"?>";
constexpr std::string_view DECLARATION_UTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr size_t MAX_ATTRIBUTES = 16; // more on one element: the full parser decides

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool IsNameStart(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Bytes of text that need a closer look: markup, references, "]" (of a
// "]]>" that text may not hold), controls and carriage returns, and every
// byte above ASCII.
constexpr std::array<bool, 256> TEXT_SPECIAL = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 0x20; ++c)
        special[c] = c != '\t' && c != '\n';
    for (int c = 0x80; c < 0x100; ++c)
        special[c] = true;
    special['<'] = special['&'] = special[']'] = true;
    return special;
}();

// The position of the first byte at or after from that TEXT_SPECIAL marks,
// or size.
size_t FindTextSpecial(const char* data, size_t from, size_t size)
{
#if defined(__SSE2__)
    constexpr size_t LANES = 16;
    const __m128i less = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    while (size - from >= LANES) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        // Signed: the bytes above ASCII count as below " " too.
        const __m128i control = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, newline)),
                                                 _mm_cmplt_epi8(bytes, space));
        const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, ampersand)),
                                           _mm_or_si128(_mm_cmpeq_epi8(bytes, bracket), control));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marks));
        if (mask)
            return from + static_cast<size_t>(__builtin_ctz(mask));
        from += LANES;
    }
#endif
    while (from < size && !TEXT_SPECIAL[static_cast<unsigned char>(data[from])])
        ++from;
    return from;
}

// The length of the well-formed UTF-8 character at text[at] that XML
// allows, or 0.
size_t XmlCharacterLength(std::string_view text, size_t at)
{
    char32_t value = 0;
    const size_t length = orbica::text::DecodeWellFormedUtf8(text, at, value);
    return value == 0xFFFE || value == 0xFFFF ? 0 : length;
}

// The length of the predefined entity at the start of rest ("&amp;" and
// the four others), with the character it stands for; 0 for anything else.
size_t EntityLength(std::string_view rest, char* replacement)
{
    rest = rest.substr(0, 6);
    if (rest.substr(0, 5) == "&amp;") {
        *replacement = '&';
        return 5;
    }
    if (rest.substr(0, 4) == "&lt;") {
        *replacement = '<';
        return 4;
    }
    if (rest.substr(0, 4) == "&gt;") {
        *replacement = '>';
        return 4;
    }
    if (rest == "&quot;") {
        *replacement = '"';
        return 6;
    }
    if (rest == "&apos;") {
        *replacement = '\'';
        return 6;
    }
    return 0;
}

// One pass over the bytes; see the header for what it accepts.
class Scanner {
public:
    Scanner(std::string_view bytes, CSearchContentHandler& handler, const std::vector<size_t>* places)
        : m_bytes(bytes), m_handler(handler), m_places(handler.FiltersItems() ? nullptr : places)
    {
    }

    ScanResult Run()
    {
        if (m_bytes.size() > orbica::xml::MAX_DOCUMENT_BYTES)
            return ScanResult::Unsupported;
        if (Starts(DECLARATION_UTF8))
            m_at = DECLARATION_UTF8.size();
        else if (Starts(DECLARATION_PLAIN))
            m_at = DECLARATION_PLAIN.size();
        SkipSpace();
        if (m_at >= m_bytes.size() || m_bytes[m_at] != '<')
            return ScanResult::Unsupported;
        if (!m_handler.startDocument())
            return ScanResult::Stopped;
        bool rootSeen = false;
        while (m_at < m_bytes.size()) {
            if (m_quietDepth && !PassQuietly()) // what it leaves is read below, one piece at a time
                return ScanResult::Stopped;
            if (m_bytes[m_at] != '<') {
                if (m_openCount == 0) { // after the document element: white space only
                    SkipSpace();
                    if (m_at < m_bytes.size())
                        return ScanResult::Unsupported;
                    break;
                }
                if (const ScanResult text = Text(); text != ScanResult::Complete)
                    return text;
                continue;
            }
            if (m_at + 1 >= m_bytes.size())
                return ScanResult::Unsupported;
            ScanResult tag = ScanResult::Complete;
            if (m_bytes[m_at + 1] == '/') {
                tag = EndTag();
            } else {
                if (rootSeen && m_openCount == 0)
                    return ScanResult::Unsupported; // a second document element
                rootSeen = true;
                tag = StartTag();
            }
            if (tag != ScanResult::Complete)
                return tag;
        }
        if (!rootSeen || m_openCount != 0)
            return ScanResult::Unsupported;
        return m_handler.endDocument() ? ScanResult::Complete : ScanResult::Stopped;
    }

private:
    bool Starts(std::string_view text) const { return m_bytes.substr(0, text.size()) == text; }

    void SkipSpace()
    {
        while (m_at < m_bytes.size() && IsXmlSpace(m_bytes[m_at]))
            ++m_at;
    }

    // A name at m_at; empty when there is none of the accepted form.
    std::string_view Name()
    {
        const size_t start = m_at;
        if (m_at >= m_bytes.size() || !IsNameStart(static_cast<unsigned char>(m_bytes[m_at])))
            return {};
        ++m_at;
        while (m_at < m_bytes.size() && IsNameChar(static_cast<unsigned char>(m_bytes[m_at])))
            ++m_at;
        return m_bytes.substr(start, m_at - start);
    }

    // An attribute name: a name, or two joined by ":" (declarations and
    // prefixed attributes; the handler reads neither).
    std::string_view AttributeName()
    {
        const size_t start = m_at;
        if (Name().empty())
            return {};
        if (m_at < m_bytes.size() && m_bytes[m_at] == ':') {
            ++m_at;
            if (Name().empty())
                return {};
        }
        return m_bytes.substr(start, m_at - start);
    }

    ScanResult StartTag()
    {
        const size_t tagStart = m_at;
        ++m_at; // "<"
        const std::string_view name = Name();
        if (name.empty() || m_openCount >= orbica::xml::SAX_MAX_DEPTH)
            return ScanResult::Unsupported;
        size_t attributeCount = 0;
        for (;;) {
            const size_t before = m_at;
            SkipSpace();
            if (m_at >= m_bytes.size())
                return ScanResult::Unsupported;
            const char c = m_bytes[m_at];
            if (c == '>' || c == '/')
                break;
            if (m_at == before) // attributes are separated by white space
                return ScanResult::Unsupported;
            const std::string_view attribute = AttributeName();
            if (attribute.empty() || attributeCount == MAX_ATTRIBUTES)
                return ScanResult::Unsupported;
            for (size_t i = 0; i < attributeCount; ++i)
                if (m_attributes[i] == attribute)
                    return ScanResult::Unsupported; // given twice
            m_attributes[attributeCount++] = attribute;
            SkipSpace();
            if (m_at >= m_bytes.size() || m_bytes[m_at] != '=')
                return ScanResult::Unsupported;
            ++m_at;
            SkipSpace();
            if (m_at >= m_bytes.size() || (m_bytes[m_at] != '"' && m_bytes[m_at] != '\''))
                return ScanResult::Unsupported;
            const char quote = m_bytes[m_at++];
            while (m_at < m_bytes.size() && m_bytes[m_at] != quote) {
                const auto c2 = static_cast<unsigned char>(m_bytes[m_at]);
                if (c2 < 0x20 || c2 >= 0x80 || c2 == '<' || c2 == '&')
                    return ScanResult::Unsupported;
                ++m_at;
            }
            if (m_at >= m_bytes.size())
                return ScanResult::Unsupported;
            ++m_at; // the closing quote
        }
        const bool empty = m_bytes[m_at] == '/';
        if (empty && (m_at + 1 >= m_bytes.size() || m_bytes[m_at + 1] != '>'))
            return ScanResult::Unsupported;
        m_at += empty ? 2 : 1;
        if (m_quietDepth) {
            // Inside a file passed over: an element that counts for what
            // follows means it must be read aloud after all.
            if (!MayPassOver(name))
                Speak();
            else if (!empty)
                m_open[m_openCount++] = name;
            return ScanResult::Complete;
        }
        // A file is passed over from its start tag: the handler hears of it
        // at its end, in one call, unless it holds the literal.
        if (m_places && tagStart != m_spokenTag && name == m_handler.FileElement()) {
            if (empty)
                return m_handler.PassOverFile(name) ? ScanResult::Complete : ScanResult::Stopped;
            m_open[m_openCount++] = name;
            m_quietDepth = m_openCount;
            m_quietTag = tagStart;
            m_quietStart = m_at;
            return ScanResult::Complete;
        }
        if (!m_handler.startElement({}, name, name, m_noAttributes))
            return ScanResult::Stopped;
        if (empty)
            return m_handler.endElement({}, name, name) ? ScanResult::Complete : ScanResult::Stopped;
        m_open[m_openCount++] = name;
        return ScanResult::Complete;
    }

    // Inside a file passed over: reads on over plain text and over the
    // start and end tags without attributes of the elements it holds, which
    // is all the general reading would do with them; at the file's end
    // without the literal it tells the handler and goes on over white space
    // into the next file. It stops at the first thing that needs more (an
    // end that holds the literal, an element that must be read aloud, a
    // reference it does not know, anything unusual), leaving m_at at the
    // start of that piece: the general reading takes it from there. False
    // when the handler asked to stop.
    bool PassQuietly()
    {
        const char* data = m_bytes.data();
        const size_t size = m_bytes.size();
        for (;;) {
            // Text up to the next markup (between tags mostly none).
            size_t next = m_at < size && data[m_at] == '<' ? m_at : FindTextSpecial(data, m_at, size);
            while (next < size && data[next] != '<') {
                const auto c = static_cast<unsigned char>(data[next]);
                size_t length = 0;
                char replacement = 0;
                if (c >= 0x80)
                    length = XmlCharacterLength(m_bytes, next);
                else if (c == '&')
                    length = EntityLength(m_bytes.substr(next), &replacement);
                else if (c == ']' && m_bytes.substr(next, 3) != "]]>")
                    length = 1;
                if (length == 0)
                    return true;
                next = FindTextSpecial(data, next + length, size);
            }
            if (next + 1 >= size)
                return true;
            m_at = next; // at a "<": what came before was read
            if (data[next + 1] == '/') {
                const std::string_view open = m_open[m_openCount - 1];
                const size_t close = next + 2 + open.size();
                if (close >= size || data[close] != '>' || !SameElementName(m_bytes.substr(next + 2, open.size()), open))
                    return true;
                if (m_openCount > m_quietDepth) {
                    --m_openCount;
                    m_at = close + 1;
                    continue;
                }
                // The file's own end.
                if (HoldsPlace(m_quietStart, next))
                    return true; // read aloud from its start
                --m_openCount;
                m_quietDepth = 0;
                m_at = close + 1;
                if (!m_handler.PassOverFile(open))
                    return false;
                if (!EnterNextFile())
                    return true;
                continue;
            }
            size_t end = next + 1;
            if (!IsNameStart(static_cast<unsigned char>(data[end])))
                return true;
            while (++end < size && IsNameChar(static_cast<unsigned char>(data[end]))) {
            }
            if (end >= size)
                return true;
            const bool empty = data[end] == '/';
            if ((!empty && data[end] != '>') || (empty && (end + 1 >= size || data[end + 1] != '>')))
                return true; // attributes, or damage
            const std::string_view name = m_bytes.substr(next + 1, end - next - 1);
            if (m_openCount >= orbica::xml::SAX_MAX_DEPTH || !MayPassOver(name))
                return true;
            if (!empty)
                m_open[m_openCount++] = name;
            m_at = end + (empty ? 2 : 1);
        }
    }

    // After a file passed over: white space, then the start tag without
    // attributes of another file, which is then passed over in turn. False
    // (m_at unmoved) when something else follows.
    bool EnterNextFile()
    {
        const char* data = m_bytes.data();
        const size_t size = m_bytes.size();
        size_t tag = m_at;
        while (tag < size && IsXmlSpace(data[tag]))
            ++tag;
        if (tag + 1 >= size || data[tag] != '<' || tag == m_spokenTag || m_openCount >= orbica::xml::SAX_MAX_DEPTH)
            return false;
        const std::string_view file = m_handler.FileElement();
        const size_t close = tag + 1 + file.size();
        if (file.empty() || close >= size || data[close] != '>' || !SameElementName(m_bytes.substr(tag + 1, file.size()), file))
            return false;
        m_open[m_openCount++] = file;
        m_quietDepth = m_openCount;
        m_quietTag = tag;
        m_quietStart = close + 1;
        m_at = close + 1;
        return true;
    }

    // The handler's MayPassOver, asked once per name of the few that files
    // hold.
    bool MayPassOver(std::string_view name)
    {
        for (size_t i = 0; i < m_verdictCount; ++i)
            if (SameElementName(m_verdictNames[i], name))
                return m_verdicts[i];
        const bool verdict = m_handler.MayPassOver(name);
        if (m_verdictCount < m_verdictNames.size()) {
            m_verdictNames[m_verdictCount] = name;
            m_verdicts[m_verdictCount++] = verdict;
        }
        return verdict;
    }

    // Goes back to the start tag of the file being passed over and reads
    // the file with its events.
    void Speak()
    {
        m_at = m_quietTag;
        m_spokenTag = m_quietTag;
        m_openCount = m_quietDepth - 1;
        m_quietDepth = 0;
    }

    // True when the literal is at a place in [begin, end).
    bool HoldsPlace(size_t begin, size_t end)
    {
        while (m_placeCursor < m_places->size() && (*m_places)[m_placeCursor] < begin)
            ++m_placeCursor;
        return m_placeCursor < m_places->size() && (*m_places)[m_placeCursor] < end;
    }

    ScanResult EndTag()
    {
        const size_t tagStart = m_at;
        m_at += 2; // "</"
        const std::string_view name = Name();
        if (name.empty() || m_openCount == 0 || !SameElementName(name, m_open[m_openCount - 1]))
            return ScanResult::Unsupported;
        SkipSpace();
        if (m_at >= m_bytes.size() || m_bytes[m_at] != '>')
            return ScanResult::Unsupported;
        ++m_at;
        if (m_quietDepth) {
            if (m_openCount > m_quietDepth) {
                --m_openCount;
                return ScanResult::Complete;
            }
            // The end of the file passed over: read it aloud when it holds
            // the literal.
            if (HoldsPlace(m_quietStart, tagStart)) {
                Speak();
                return ScanResult::Complete;
            }
            m_quietDepth = 0;
            --m_openCount;
            return m_handler.PassOverFile(name) ? ScanResult::Complete : ScanResult::Stopped;
        }
        --m_openCount;
        return m_handler.endElement({}, name, name) ? ScanResult::Complete : ScanResult::Stopped;
    }

    // The run of text up to the next markup, as one event unless it is
    // white space only.
    ScanResult Text()
    {
        const size_t start = m_at;
        bool decoded = false; // m_decoded holds the run so far (it had a reference)
        bool spaceOnly = true;
        size_t plainFrom = m_at;
        auto keepPlain = [&](size_t end) {
            if (decoded)
                m_decoded.append(m_bytes.data() + plainFrom, end - plainFrom);
        };
        while (m_at < m_bytes.size()) {
            const size_t runStart = m_at;
            m_at = FindTextSpecial(m_bytes.data(), m_at, m_bytes.size());
            for (size_t i = runStart; spaceOnly && i < m_at; ++i)
                spaceOnly = IsXmlSpace(m_bytes[i]);
            if (m_at >= m_bytes.size())
                return ScanResult::Unsupported; // the document ends inside an element
            const auto c = static_cast<unsigned char>(m_bytes[m_at]);
            if (c == '<')
                break;
            spaceOnly = false;
            if (c >= 0x80) {
                const size_t length = XmlCharacterLength(m_bytes, m_at);
                if (length == 0)
                    return ScanResult::Unsupported;
                m_at += length;
            } else if (c == ']') {
                if (m_bytes.substr(m_at, 3) == "]]>")
                    return ScanResult::Unsupported;
                ++m_at;
            } else if (c == '&') {
                char replacement = 0;
                const size_t length = EntityLength(m_bytes.substr(m_at), &replacement);
                if (length == 0)
                    return ScanResult::Unsupported; // character references and others
                if (!decoded) {
                    m_decoded.assign(m_bytes.data() + start, m_at - start);
                    decoded = true;
                } else {
                    keepPlain(m_at);
                }
                m_decoded.push_back(replacement);
                m_at += length;
                plainFrom = m_at;
            } else {
                return ScanResult::Unsupported; // a control character or a carriage return
            }
        }
        if (spaceOnly || m_quietDepth)
            return ScanResult::Complete;
        keepPlain(m_at);
        const std::string_view text = decoded ? std::string_view(m_decoded) : m_bytes.substr(start, m_at - start);
        return m_handler.characters(text) ? ScanResult::Complete : ScanResult::Stopped;
    }

    std::string_view m_bytes;
    CSearchContentHandler& m_handler;
    size_t m_at = 0;
    std::array<std::string_view, orbica::xml::SAX_MAX_DEPTH> m_open; // the open elements' names, outermost first
    size_t m_openCount = 0;
    std::string m_decoded;                // a run of text with its references replaced
    std::array<std::string_view, MAX_ATTRIBUTES> m_attributes; // the names on the element being read
    orbica::xml::SaxAttributeList m_noAttributes;
    const std::vector<size_t>* m_places; // where the literal is; null: every text is delivered
    size_t m_placeCursor = 0;            // the first place not behind the file being passed over
    size_t m_quietDepth = 0;             // non-zero: passing over the file that is open at this depth
    size_t m_quietTag = 0;               // where its start tag begins
    size_t m_quietStart = 0;             // where its content begins
    size_t m_spokenTag = SIZE_MAX;       // the start tag of the file last read aloud: not passed over again
    std::array<std::string_view, 8> m_verdictNames; // MayPassOver's answers so far
    std::array<bool, 8> m_verdicts{};
    size_t m_verdictCount = 0;
};

} // namespace

ScanResult ScanContentDocument(std::string_view bytes, CSearchContentHandler& handler,
                               const std::vector<size_t>* literalPlaces)
{
    return Scanner(bytes, handler, literalPlaces).Run();
}
