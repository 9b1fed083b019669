// The streaming XML writer.
#include "platform/xml/XmlWriter.h"

#include "platform/xml/XmlText.h"

#include "platform/text/Utf8.h"
#include "platform/text/XmlText.h"

#include <charconv>

namespace orbica::xml {

namespace {

constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view CDATA_OPEN = "<![CDATA[";
constexpr std::string_view CDATA_CLOSE = "]]>";

// How a run of text is written.
enum class TextMode {
    Content,   // element content: "&", "<", ">" and CR as references
    Attribute, // attribute value: also '"', tab and line feed
    Cdata,     // CDATA body: no references exist, see putCdata
    Raw,       // comments and processing instructions: checked characters only
};

bool IsAllXmlSpace(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

const SaxAttributeList& NoAttributes()
{
    static const SaxAttributeList empty;
    return empty;
}

} // namespace

std::string_view DataTypeAttributeValue(XmlValueType type)
{
    switch (type) {
    case XmlValueType::String: return {};
    case XmlValueType::Number: return "number";
    case XmlValueType::DateTime: return "dateTime";
    case XmlValueType::Float: return "float";
    case XmlValueType::Other: return "string";
    }
    return "string";
}

XmlWriter::XmlWriter(XmlByteSink& sink) : XmlWriter(sink, Options{}) {}

XmlWriter::XmlWriter(XmlByteSink& sink, Options options) : m_sink(sink), m_options(options)
{
    m_buffer.reserve(FLUSH_SIZE + 1024);
}

XmlWriter::~XmlWriter()
{
    flush();
}

bool XmlWriter::fail(ErrorCode code, std::string message)
{
    if (m_error.ok())
        m_error = Error(code, std::move(message), static_cast<int64_t>(m_bytesWritten));
    return false;
}

void XmlWriter::put(std::string_view bytes)
{
    m_buffer.append(bytes);
    m_bytesWritten += bytes.size();
}

bool XmlWriter::maybeFlush()
{
    if (m_buffer.size() >= FLUSH_SIZE)
        return flush();
    return ok();
}

bool XmlWriter::flush()
{
    if (!m_buffer.empty() && ok()) {
        if (!m_sink.write(m_buffer))
            fail(ErrorCode::IoError, "the output refused " + std::to_string(m_buffer.size()) + " bytes");
    }
    m_buffer.clear();
    return ok();
}

void XmlWriter::closeStartTag()
{
    if (m_tagOpen) {
        put(">");
        m_tagOpen = false;
    }
}

bool XmlWriter::beginContent()
{
    if (!ok())
        return false;
    if (m_openElements.empty())
        return fail(ErrorCode::InvalidArgument, "content outside the document element");
    closeStartTag();
    return true;
}

// Writes text under one of the escaping modes. Runs of bytes that need no
// change are copied in one piece; invalid bytes and characters become U+FFFD.
static void AppendChecked(std::string& out, std::string_view text, TextMode mode)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t runStart = 0;
    size_t position = 0;
    auto flushRun = [&](size_t end) {
        if (end > runStart)
            out.append(text.data() + runStart, end - runStart);
    };
    while (position < text.size()) {
        const unsigned char c = bytes[position];
        if (c >= 0x20 && c < 0x80) {
            const char* reference = nullptr;
            if (mode == TextMode::Content || mode == TextMode::Attribute) {
                switch (c) {
                case '&': reference = "&amp;"; break;
                case '<': reference = "&lt;"; break;
                case '>': reference = "&gt;"; break;
                case '"': reference = mode == TextMode::Attribute ? "&quot;" : nullptr; break;
                default: break;
                }
            }
            if (reference) {
                flushRun(position);
                out.append(reference);
                runStart = ++position;
            } else {
                ++position;
            }
            continue;
        }
        char32_t codePoint = 0;
        const size_t length = orbica::text::DecodeWellFormedUtf8(text, position, codePoint);
        if (length == 0 || !orbica::text::IsXmlChar(codePoint)) {
            flushRun(position);
            out.append("\xEF\xBF\xBD"); // U+FFFD
            position += length == 0 ? 1 : length;
            runStart = position;
            continue;
        }
        const char* reference = nullptr;
        if (codePoint == '\r' && (mode == TextMode::Content || mode == TextMode::Attribute))
            reference = "&#13;"; // a literal CR would be read back as a line feed
        else if (mode == TextMode::Attribute && codePoint == '\t')
            reference = "&#9;"; // literal ones would be read back as blanks
        else if (mode == TextMode::Attribute && codePoint == '\n')
            reference = "&#10;";
        if (reference) {
            flushRun(position);
            out.append(reference);
            position += length;
            runStart = position;
            continue;
        }
        position += length;
    }
    flushRun(position);
}

void XmlWriter::putEscapedText(std::string_view text)
{
    const size_t before = m_buffer.size();
    AppendChecked(m_buffer, text, TextMode::Content);
    m_bytesWritten += m_buffer.size() - before;
}

void XmlWriter::putEscapedAttribute(std::string_view text)
{
    const size_t before = m_buffer.size();
    AppendChecked(m_buffer, text, TextMode::Attribute);
    m_bytesWritten += m_buffer.size() - before;
}

// The body of an open CDATA section. "]]>" cannot stand inside one: the
// section is closed after "]]" and a new one opened before ">". A carriage
// return cannot either (it would be read back as a line feed): it is written
// as a reference between two sections. m_cdataBrackets counts the "]" that
// ended the previous piece, so that "]]" and ">" given in separate calls are
// split as well.
void XmlWriter::putCdata(std::string_view text)
{
    std::string checked;
    checked.reserve(text.size());
    AppendChecked(checked, text, TextMode::Cdata);
    size_t runStart = 0;
    for (size_t i = 0; i < checked.size(); ++i) {
        const char c = checked[i];
        if (c == '>' && m_cdataBrackets >= 2) {
            put(std::string_view(checked).substr(runStart, i - runStart));
            put(CDATA_CLOSE);
            put(CDATA_OPEN);
            runStart = i;
        } else if (c == '\r') {
            put(std::string_view(checked).substr(runStart, i - runStart));
            put(CDATA_CLOSE);
            put("&#13;");
            put(CDATA_OPEN);
            runStart = i + 1;
        }
        m_cdataBrackets = c == ']' ? m_cdataBrackets + 1 : 0;
    }
    put(std::string_view(checked).substr(runStart));
}

bool XmlWriter::startDocument()
{
    if (!ok())
        return false;
    if (!m_declarationDone) {
        if (m_options.declaration)
            put(DECLARATION);
        m_declarationDone = true;
    }
    return true;
}

bool XmlWriter::endDocument()
{
    if (!ok())
        return false;
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "document ended inside a CDATA section");
    if (!m_openElements.empty())
        return fail(ErrorCode::InvalidArgument, "document ended with element \"" + m_openElements.back() + "\" open");
    return flush();
}

bool XmlWriter::startElement(std::string_view, std::string_view, std::string_view qName,
                             const SaxAttributes& attributes)
{
    if (!ok())
        return false;
    if (!IsValidXmlName(qName))
        return fail(ErrorCode::InvalidArgument, "element name \"" + SanitizeXmlText(qName) + "\" is not an XML name");
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "element started inside a CDATA section");
    if (m_openElements.empty() && m_rootDone)
        return fail(ErrorCode::InvalidArgument, "a second document element \"" + std::string(qName) + "\"");
    startDocument();
    closeStartTag();
    put("<");
    put(qName);
    m_openElements.emplace_back(qName);
    m_tagOpen = true;
    m_tagAttributes.clear();
    if (!m_pendingDeclarations.empty()) {
        std::vector<std::pair<std::string, std::string>> declarations;
        declarations.swap(m_pendingDeclarations);
        for (const auto& [name, uri] : declarations)
            if (!attributes.value(name) && !attribute(name, uri))
                return false;
    }
    for (size_t i = 0; i < attributes.length(); ++i)
        if (!attribute(attributes.at(i).qName, attributes.at(i).value))
            return false;
    return maybeFlush();
}

bool XmlWriter::startElement(std::string_view qName)
{
    return startElement({}, {}, qName, NoAttributes());
}

bool XmlWriter::startElement(std::string_view qName, const SaxAttributes& attributes)
{
    return startElement({}, {}, qName, attributes);
}

bool XmlWriter::attribute(std::string_view qName, std::string_view value)
{
    if (!ok())
        return false;
    if (!m_tagOpen)
        return fail(ErrorCode::InvalidArgument, "attribute \"" + SanitizeXmlText(qName) + "\" after the start tag");
    if (!IsValidXmlName(qName))
        return fail(ErrorCode::InvalidArgument, "attribute name \"" + SanitizeXmlText(qName) + "\" is not an XML name");
    for (const std::string& written : m_tagAttributes)
        if (written == qName)
            return fail(ErrorCode::InvalidArgument, "attribute \"" + written + "\" given twice");
    m_tagAttributes.emplace_back(qName);
    put(" ");
    put(qName);
    put("=\"");
    putEscapedAttribute(value);
    put("\"");
    return true;
}

bool XmlWriter::attribute(std::string_view qName, int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return attribute(qName, std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

bool XmlWriter::endElement(std::string_view, std::string_view, std::string_view qName)
{
    if (!ok())
        return false;
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "element ended inside a CDATA section");
    if (m_openElements.empty())
        return fail(ErrorCode::InvalidArgument, "end of \"" + SanitizeXmlText(qName) + "\" with no element open");
    if (m_openElements.back() != qName)
        return fail(ErrorCode::InvalidArgument,
                    "end of \"" + SanitizeXmlText(qName) + "\" while \"" + m_openElements.back() + "\" is open");
    if (m_tagOpen) {
        put("/>");
        m_tagOpen = false;
    } else {
        put("</");
        put(qName);
        put(">");
    }
    m_openElements.pop_back();
    if (m_openElements.empty())
        m_rootDone = true;
    return maybeFlush();
}

bool XmlWriter::endElement(std::string_view qName)
{
    return endElement({}, {}, qName);
}

bool XmlWriter::characters(std::string_view text)
{
    if (!ok())
        return false;
    if (text.empty())
        return true;
    if (m_openElements.empty()) {
        // Between top-level markup only white space may stand.
        if (!IsAllXmlSpace(text))
            return fail(ErrorCode::InvalidArgument, "text outside the document element");
        startDocument();
        putEscapedText(text);
        return maybeFlush();
    }
    beginContent();
    if (m_inCdata)
        putCdata(text);
    else
        putEscapedText(text);
    return maybeFlush();
}

bool XmlWriter::ignorableWhitespace(std::string_view text)
{
    return characters(text);
}

bool XmlWriter::processingInstruction(std::string_view target, std::string_view data)
{
    if (!ok())
        return false;
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "processing instruction inside a CDATA section");
    if (!IsValidXmlName(target) || target.find(':') != std::string_view::npos ||
        (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l'))
        return fail(ErrorCode::InvalidArgument, "processing instruction target \"" + SanitizeXmlText(target) +
                                                    "\" is not allowed");
    if (data.find("?>") != std::string_view::npos)
        return fail(ErrorCode::InvalidArgument, "processing instruction data holds \"?>\"");
    startDocument();
    closeStartTag();
    put("<?");
    put(target);
    if (!data.empty()) {
        put(" ");
        const size_t before = m_buffer.size();
        AppendChecked(m_buffer, data, TextMode::Raw);
        m_bytesWritten += m_buffer.size() - before;
    }
    put("?>");
    return maybeFlush();
}

bool XmlWriter::startPrefixMapping(std::string_view prefix, std::string_view uri)
{
    if (!ok())
        return false;
    std::string name = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
    m_pendingDeclarations.emplace_back(std::move(name), std::string(uri));
    return true;
}

bool XmlWriter::comment(std::string_view value)
{
    if (!ok())
        return false;
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "comment inside a CDATA section");
    startDocument();
    closeStartTag();
    // "--" may not stand in a comment, nor "-" at its end: a blank goes between.
    std::string body;
    AppendChecked(body, value, TextMode::Raw);
    std::string safe;
    safe.reserve(body.size());
    for (const char c : body) {
        if (c == '-' && !safe.empty() && safe.back() == '-')
            safe.push_back(' ');
        safe.push_back(c);
    }
    if (!safe.empty() && safe.back() == '-')
        safe.push_back(' ');
    put("<!--");
    put(safe);
    put("-->");
    return maybeFlush();
}

bool XmlWriter::startCDATA()
{
    if (!beginContent())
        return false;
    if (m_inCdata)
        return fail(ErrorCode::InvalidArgument, "CDATA section started twice");
    put(CDATA_OPEN);
    m_inCdata = true;
    m_cdataBrackets = 0;
    return true;
}

bool XmlWriter::endCDATA()
{
    if (!ok())
        return false;
    if (!m_inCdata)
        return fail(ErrorCode::InvalidArgument, "end of a CDATA section that was not started");
    put(CDATA_CLOSE);
    m_inCdata = false;
    m_cdataBrackets = 0;
    return maybeFlush();
}

bool XmlWriter::cdata(std::string_view value)
{
    if (!startCDATA())
        return false;
    putCdata(value);
    return endCDATA();
}

bool XmlWriter::text(std::string_view value)
{
    if (value.empty())
        return ok();
    if (TextNeedsCdata(value))
        return cdata(value);
    return characters(value);
}

bool XmlWriter::typedElement(std::string_view qName, std::string_view value, XmlValueType type)
{
    // The common case inside a document, an untyped element with nothing
    // pending on its start tag, is written in one go; it gives the same bytes
    // as the calls below, without the element-stack round trip.
    if (type == XmlValueType::String && ok() && !m_inCdata && !m_openElements.empty() &&
        m_pendingDeclarations.empty()) {
        if (!IsValidXmlName(qName))
            return fail(ErrorCode::InvalidArgument,
                        "element name \"" + SanitizeXmlText(qName) + "\" is not an XML name");
        closeStartTag();
        put("<");
        put(qName);
        if (value.empty()) {
            put("/>");
        } else {
            put(">");
            if (TextNeedsCdata(value)) {
                put(CDATA_OPEN);
                m_cdataBrackets = 0;
                putCdata(value);
                put(CDATA_CLOSE);
                m_cdataBrackets = 0;
            } else {
                putEscapedText(value);
            }
            put("</");
            put(qName);
            put(">");
        }
        return maybeFlush();
    }
    if (!startElement(qName))
        return false;
    const std::string_view dataType = DataTypeAttributeValue(type);
    if (!dataType.empty() && !attribute("dt:dt", dataType))
        return false;
    if (!text(value))
        return false;
    return endElement(qName);
}

bool XmlWriter::typedElement(std::string_view qName, int64_t value, XmlValueType type)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return typedElement(qName, std::string_view(digits, static_cast<size_t>(result.ptr - digits)), type);
}

} // namespace orbica::xml
