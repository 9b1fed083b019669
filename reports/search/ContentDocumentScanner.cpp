#include "reports/search/ContentDocumentScanner.h"

#include "platform/text/Utf8.h"
#include "platform/xml/SaxAttributes.h"
#include "platform/xml/SaxReader.h"
#include "platform/xml/XmlDocument.h"
#include "reports/search/CSearchContentHandler.h"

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
            if (m_bytes[m_at] != '<') {
                if (m_open.empty()) { // after the document element: white space only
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
                if (rootSeen && m_open.empty())
                    return ScanResult::Unsupported; // a second document element
                rootSeen = true;
                tag = StartTag();
            }
            if (tag != ScanResult::Complete)
                return tag;
        }
        if (!rootSeen || !m_open.empty())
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
        ++m_at; // "<"
        const std::string_view name = Name();
        if (name.empty() || m_open.size() >= orbica::xml::SAX_MAX_DEPTH)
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
            if (!m_handler.MayPassOver(name))
                Speak();
            else if (!empty)
                m_open.push_back(name);
            return ScanResult::Complete;
        }
        if (!m_handler.startElement({}, name, name, m_noAttributes))
            return ScanResult::Stopped;
        if (empty)
            return m_handler.endElement({}, name, name) ? ScanResult::Complete : ScanResult::Stopped;
        m_open.push_back(name);
        if (m_places && name == m_handler.FileElement()) {
            m_quietDepth = m_open.size();
            m_quietStart = m_at;
        }
        return ScanResult::Complete;
    }

    // Goes back to the start of the file being passed over and reads it
    // with its events.
    void Speak()
    {
        m_at = m_quietStart;
        m_open.resize(m_quietDepth);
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
        if (name.empty() || m_open.empty() || name != m_open.back())
            return ScanResult::Unsupported;
        SkipSpace();
        if (m_at >= m_bytes.size() || m_bytes[m_at] != '>')
            return ScanResult::Unsupported;
        ++m_at;
        if (m_quietDepth) {
            if (m_open.size() > m_quietDepth) {
                m_open.pop_back();
                return ScanResult::Complete;
            }
            // The end of the file passed over: read it aloud when it holds
            // the literal.
            if (HoldsPlace(m_quietStart, tagStart)) {
                Speak();
                return ScanResult::Complete;
            }
            m_quietDepth = 0;
        }
        m_open.pop_back();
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
                const std::string_view rest = m_bytes.substr(m_at, 6);
                char replacement = 0;
                size_t length = 0;
                if (rest.substr(0, 5) == "&amp;") {
                    replacement = '&';
                    length = 5;
                } else if (rest.substr(0, 4) == "&lt;") {
                    replacement = '<';
                    length = 4;
                } else if (rest.substr(0, 4) == "&gt;") {
                    replacement = '>';
                    length = 4;
                } else if (rest == "&quot;") {
                    replacement = '"';
                    length = 6;
                } else if (rest == "&apos;") {
                    replacement = '\'';
                    length = 6;
                } else {
                    return ScanResult::Unsupported; // character references and others
                }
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
    std::vector<std::string_view> m_open; // the names of the open elements, outermost first
    std::string m_decoded;                // a run of text with its references replaced
    std::array<std::string_view, MAX_ATTRIBUTES> m_attributes; // the names on the element being read
    orbica::xml::SaxAttributeList m_noAttributes;
    const std::vector<size_t>* m_places; // where the literal is; null: every text is delivered
    size_t m_placeCursor = 0;            // the first place not behind the file being passed over
    size_t m_quietDepth = 0;             // non-zero: passing over the file that is open at this depth
    size_t m_quietStart = 0;             // where its content begins
};

} // namespace

ScanResult ScanContentDocument(std::string_view bytes, CSearchContentHandler& handler,
                               const std::vector<size_t>* literalPlaces)
{
    return Scanner(bytes, handler, literalPlaces).Run();
}
