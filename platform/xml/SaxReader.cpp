// SAX-style reading: libxml2's SAX2 push parser for bytes, a tree walk for DOMs.
#include "platform/xml/SaxReader.h"

#include "platform/xml/TreeWalk.h"
#include "platform/xml/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orbica::xml {

namespace {

constexpr size_t READ_BLOCK = 64 * 1024;
// Character data is gathered up to this size before it is delivered, so that
// white-space-only text can be recognised and dropped.
constexpr size_t TEXT_HOLD_LIMIT = 64 * 1024;

bool IsXmlSpaceOnly(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view View(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// State of one ParseSax run, handed to libxml2's callbacks as user data.
// Invariants:
//  1. Once error is set (or the handler said stop) the parser has been
//     stopped and no further event reaches the handler.
//  2. pendingText holds character data not yet delivered; it is delivered
//     (or dropped when white space only) before any other event.
//  3. declared holds, per open element, the prefixes it declared.
struct ParseState {
    xmlParserCtxtPtr context = nullptr;
    SaxContentHandler* handler = nullptr;
    Error error;
    size_t depth = 0;
    std::string pendingText;
    bool textDelivered = false; // part of the current text run already went out
    bool inCdata = false;
    SaxAttributeList attributes;
    std::vector<std::vector<std::string>> declared;
    std::string qName;
    bool rootEnded = false;    // the document element has been closed
    std::string parserMessage; // first fatal message of libxml2
    int64_t parserOffset = -1;  // where it was raised

    bool stopped() const { return !error.ok(); }

    void stop(Error failure)
    {
        if (error.ok())
            error = std::move(failure);
        xmlStopParser(context);
    }

    // Applies a handler result: false stops the parse as cancelled.
    void check(bool goOn)
    {
        if (!goOn && !stopped())
            stop(Error(ErrorCode::Cancelled, "the content handler stopped the parse",
                       static_cast<int64_t>(xmlByteConsumed(context))));
    }

    void deliverText(bool final)
    {
        if (stopped() || pendingText.empty())
            return;
        if (!textDelivered && final && IsXmlSpaceOnly(pendingText)) {
            pendingText.clear();
            return;
        }
        if (!textDelivered && !final && IsXmlSpaceOnly(pendingText))
            return; // may still turn out to be more than white space
        check(handler->characters(pendingText));
        pendingText.clear();
        textDelivered = !final;
    }

    // Ends what is pending before a markup event.
    void settle()
    {
        if (inCdata) {
            inCdata = false;
            check(handler->endCDATA());
        }
        deliverText(true);
        textDelivered = false;
    }

    std::string& qualified(const xmlChar* prefix, const xmlChar* localName)
    {
        qName.clear();
        if (prefix) {
            qName.append(View(prefix));
            qName.push_back(':');
        }
        qName.append(View(localName));
        return qName;
    }
};

ParseState* StateOf(void* context)
{
    auto* parserContext = static_cast<xmlParserCtxtPtr>(context);
    return static_cast<ParseState*>(parserContext->_private);
}

// Runs the body of a libxml2 callback. No exception may unwind through
// libxml2's C frames: one thrown by the handler (or by an allocation) stops
// the parser and becomes the parse's error.
template <typename Body>
void Guarded(void* context, Body&& body) noexcept
{
    ParseState& state = *StateOf(context);
    try {
        body(state);
    } catch (...) {
        const std::exception_ptr thrown = std::current_exception();
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            state.stop(Error(ErrorCode::OutOfMemory, "out of memory while reading XML"));
        } catch (const std::exception& failure) {
            state.stop(Error(ErrorCode::IoError, std::string("the content handler failed: ") + failure.what()));
        } catch (...) {
            // Also when the message itself cannot be allocated: stopped all the same.
            xmlStopParser(state.context);
            if (state.error.ok())
                state.error.code = ErrorCode::IoError;
        }
    }
}

void OnStartElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes)
{
    Guarded(context, [&](ParseState& state) {
        state.settle();
        if (state.stopped())
            return;
        if (++state.depth > SAX_MAX_DEPTH) {
            state.stop(Error(ErrorCode::Unsupported, "elements nested deeper than " + std::to_string(SAX_MAX_DEPTH),
                             static_cast<int64_t>(xmlByteConsumed(state.context))));
            return;
        }
        std::vector<std::string> declaredHere;
        for (int i = 0; i < namespaceCount && !state.stopped(); ++i) {
            const std::string_view declaredPrefix = View(namespaces[2 * i]);
            declaredHere.emplace_back(declaredPrefix);
            state.check(state.handler->startPrefixMapping(declaredPrefix, View(namespaces[2 * i + 1])));
        }
        state.declared.push_back(std::move(declaredHere));
        if (state.stopped())
            return;
        state.attributes.clear();
        std::string attributeName;
        for (int i = 0; i < attributeCount; ++i) {
            // Five pointers per attribute: local name, prefix, URI, value start, value end.
            const xmlChar** attribute = attributes + 5 * i;
            attributeName.clear();
            if (attribute[1]) {
                attributeName.append(View(attribute[1]));
                attributeName.push_back(':');
            }
            attributeName.append(View(attribute[0]));
            const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                         static_cast<size_t>(attribute[4] - attribute[3]));
            state.attributes.addAttribute(View(attribute[2]), View(attribute[0]), attributeName, value);
        }
        state.check(state.handler->startElement(View(uri), View(localName), state.qualified(prefix, localName),
                                                state.attributes));
    });
}

void OnEndElement(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
{
    Guarded(context, [&](ParseState& state) {
        state.settle();
        if (state.stopped())
            return;
        state.check(state.handler->endElement(View(uri), View(localName), state.qualified(prefix, localName)));
        if (state.depth > 0 && --state.depth == 0)
            state.rootEnded = true;
        if (!state.declared.empty()) {
            const std::vector<std::string> prefixes = std::move(state.declared.back());
            state.declared.pop_back();
            for (const std::string& declaredPrefix : prefixes) {
                if (state.stopped())
                    break;
                state.check(state.handler->endPrefixMapping(declaredPrefix));
            }
        }
    });
}

void OnCharacters(void* context, const xmlChar* text, int length)
{
    Guarded(context, [&](ParseState& state) {
        if (state.stopped() || length <= 0)
            return;
        if (state.inCdata) {
            state.inCdata = false;
            state.check(state.handler->endCDATA());
        }
        state.pendingText.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        if (state.pendingText.size() >= TEXT_HOLD_LIMIT)
            state.deliverText(false);
    });
}

void OnCdata(void* context, const xmlChar* text, int length)
{
    Guarded(context, [&](ParseState& state) {
        if (state.stopped())
            return;
        if (!state.inCdata) {
            state.deliverText(true);
            state.textDelivered = false;
            state.inCdata = true;
            state.check(state.handler->startCDATA());
        }
        if (!state.stopped() && length > 0)
            state.check(state.handler->characters(
                std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length))));
    });
}

void OnProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    Guarded(context, [&](ParseState& state) {
        state.settle();
        if (!state.stopped())
            state.check(state.handler->processingInstruction(View(target), View(data)));
    });
}

void OnDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Guarded(context, [&](ParseState& state) {
        state.stop(Error(ErrorCode::Unsupported, "XML with a document type declaration is not accepted",
                         static_cast<int64_t>(xmlByteConsumed(state.context))));
    });
}

void OnEntityReference(void* context, const xmlChar* name)
{
    Guarded(context, [&](ParseState& state) {
        // Only reached for entities nobody declared (a DOCTYPE is refused).
        state.settle();
        if (!state.stopped())
            state.check(state.handler->skippedEntity(View(name)));
    });
}

void OnStructuredError(void* context, xmlErrorPtr failure)
{
    // Keeps the first message; whether the input failed is decided by the
    // parser's well-formedness flag (namespace warnings do not fail a parse).
    auto* parserContext = static_cast<xmlParserCtxtPtr>(context);
    if (!parserContext || !parserContext->_private || !failure || failure->level < XML_ERR_ERROR)
        return;
    ParseState& state = *static_cast<ParseState*>(parserContext->_private);
    if (failure->level != XML_ERR_FATAL || !state.parserMessage.empty())
        return;
    state.parserOffset = static_cast<int64_t>(xmlByteConsumed(parserContext));
    try {
        std::string message = failure->message ? failure->message : "malformed XML";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        state.parserMessage = "XML does not parse (line " + std::to_string(failure->line) + "): " + message;
    } catch (...) {
        // No room for the message: the parse fails with the generic one.
    }
}

void IgnoreGenericError(void*, const char*, ...) {}

// libxml2 reports some failures (encoding conversion, I/O) through its
// generic error function, which prints to stderr by default. While one of our
// parses runs on a thread, that thread's function is a silent one; the
// failure itself reaches us through the parser's state.
class QuietGenericErrors {
public:
    QuietGenericErrors() : m_function(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_function); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc m_function;
    void* m_context;
};

void InitialiseLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

xmlSAXHandler MakeSaxHandler()
{
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.ignorableWhitespace = OnCharacters;
    sax.cdataBlock = OnCdata;
    sax.processingInstruction = OnProcessingInstruction;
    sax.internalSubset = OnDoctype;
    sax.reference = OnEntityReference;
    sax.serror = OnStructuredError;
    return sax;
}

struct ParserContextRelease {
    void operator()(xmlParserCtxtPtr context) const { xmlFreeParserCtxt(context); }
};

// Feeds the source to a push parser; the first call needs 4 bytes for the
// encoding guess, which libxml2 makes itself when the context is created.
Error RunParse(XmlByteSource& source, SaxContentHandler& handler)
{
    InitialiseLibxml();
    QuietGenericErrors quiet;
    ParseState state;
    state.handler = &handler;
    std::vector<char> block(READ_BLOCK);
    uint64_t total = 0;

    auto readBlock = [&](int64_t& count) -> Error {
        count = source.read(block.data(), block.size());
        if (count < 0)
            return Error(ErrorCode::IoError, "reading the XML input failed", static_cast<int64_t>(total));
        if (static_cast<uint64_t>(count) > block.size())
            return Error(ErrorCode::IoError, "the XML input returned more than asked for", static_cast<int64_t>(total));
        total += static_cast<uint64_t>(count);
        if (total > MAX_DOCUMENT_BYTES)
            return Error(ErrorCode::OutOfMemory, "XML input is larger than the XML layer accepts");
        return {};
    };

    int64_t count = 0;
    if (Error failure = readBlock(count))
        return failure;

    xmlSAXHandler sax = MakeSaxHandler();
    const int first = static_cast<int>(count < 4 ? count : 4);
    // Freed on every way out, also when the source throws.
    std::unique_ptr<xmlParserCtxt, ParserContextRelease> context(
        xmlCreatePushParserCtxt(&sax, nullptr, block.data(), first, nullptr));
    state.context = context.get();
    if (!state.context)
        return Error(ErrorCode::OutOfMemory, "the XML parser could not be created");
    state.context->_private = &state;
    // No network, no entity expansion into the tree, references resolved in
    // attribute values (NOENT: with the DOCTYPE refused only the predefined
    // entities and character references exist), no DTD loading.
    xmlCtxtUseOptions(state.context, XML_PARSE_NONET | XML_PARSE_NOENT);
    state.context->_private = &state;

    if (!handler.startDocument())
        state.error = Error(ErrorCode::Cancelled, "the content handler stopped the parse", 0);

    size_t offset = static_cast<size_t>(first);
    while (state.error.ok() && state.context->wellFormed && !state.context->disableSAX) {
        if (offset < static_cast<size_t>(count)) {
            xmlParseChunk(state.context, block.data() + offset, static_cast<int>(static_cast<size_t>(count) - offset), 0);
            offset = static_cast<size_t>(count);
            continue;
        }
        if (count == 0) {
            xmlParseChunk(state.context, nullptr, 0, 1);
            break;
        }
        if (Error failure = readBlock(count)) {
            state.error = failure;
            break;
        }
        offset = 0;
    }

    // libxml2 may end a parse early without clearing wellFormed (a failed
    // encoding conversion stops it with SAX disabled): a document counts as
    // read only when its document element was closed.
    if (state.error.ok() && state.context->wellFormed && (!state.rootEnded || state.context->disableSAX))
        state.error = Error(ErrorCode::Corrupt,
                            state.parserMessage.empty()
                                ? "XML input ends before its document element is complete (parser code " +
                                      std::to_string(state.context->errNo) + ")"
                                : state.parserMessage,
                            static_cast<int64_t>(xmlByteConsumed(state.context)));
    if (state.error.ok() && !state.context->wellFormed)
        state.error = Error(ErrorCode::Corrupt, state.parserMessage.empty() ? "XML does not parse" : state.parserMessage,
                            state.parserOffset >= 0 ? state.parserOffset
                                                    : static_cast<int64_t>(xmlByteConsumed(state.context)));
    if (state.error.ok()) {
        state.settle();
        if (state.error.ok() && !handler.endDocument())
            state.error = Error(ErrorCode::Cancelled, "the content handler stopped the parse",
                                static_cast<int64_t>(total));
    }
    return state.error;
}

// Namespace scope of the tree walk: prefix -> URI, innermost last.
struct Scope {
    std::vector<std::pair<std::string, std::string>> bindings;

    std::string_view lookup(std::string_view prefix) const
    {
        if (prefix == "xml")
            return "http://www.w3.org/XML/1998/namespace";
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
            if (it->first == prefix)
                return it->second;
        return {};
    }
};

bool IsDeclaration(std::string_view name, std::string_view& prefix)
{
    if (name == "xmlns") {
        prefix = {};
        return true;
    }
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:") {
        prefix = name.substr(6);
        return true;
    }
    return false;
}

} // namespace

Error ParseSax(std::string_view bytes, SaxContentHandler& handler)
{
    MemoryXmlSource source(bytes);
    return ParseSax(source, handler);
}

Error ParseSax(XmlByteSource& source, SaxContentHandler& handler)
{
    try {
        return RunParse(source, handler);
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory, "out of memory while reading XML");
    } catch (const std::exception& failure) {
        // From the source, or from the handler's startDocument or endDocument.
        return Error(ErrorCode::IoError, std::string("reading the XML failed: ") + failure.what());
    }
}

Error WalkSax(const pugi::xml_node& node, SaxContentHandler& handler)
{
    if (!node)
        return Error(ErrorCode::InvalidArgument, "no node to read");
    try {
        const Error cancelled(ErrorCode::Cancelled, "the content handler stopped the walk");
        Scope scope;
        // Declarations of the ancestors are in scope but not announced.
        {
            std::vector<pugi::xml_node> ancestors;
            for (pugi::xml_node up = node.parent(); up && up.type() == pugi::node_element; up = up.parent())
                ancestors.push_back(up);
            for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
                for (pugi::xml_attribute attribute = it->first_attribute(); attribute;
                     attribute = attribute.next_attribute()) {
                    std::string_view prefix;
                    if (IsDeclaration(attribute.name(), prefix))
                        scope.bindings.emplace_back(prefix, attribute.value());
                }
        }
        struct Open {
            size_t bindingsBefore;           // scope size before the element's declarations
            std::vector<std::string> prefixes; // declared by the element
        };
        std::vector<Open> open;
        SaxAttributeList attributes;

        auto start = [&](const pugi::xml_node& element) -> bool {
            Open entry{scope.bindings.size(), {}};
            for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                std::string_view prefix;
                if (IsDeclaration(attribute.name(), prefix)) {
                    scope.bindings.emplace_back(prefix, attribute.value());
                    entry.prefixes.emplace_back(prefix);
                    if (!handler.startPrefixMapping(prefix, attribute.value()))
                        return false;
                }
            }
            attributes.clear();
            for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
                 attribute = attribute.next_attribute()) {
                std::string_view prefix;
                const std::string_view name = attribute.name();
                if (IsDeclaration(name, prefix))
                    continue;
                const size_t colon = name.find(':');
                const std::string_view uri =
                    colon == std::string_view::npos ? std::string_view() : scope.lookup(name.substr(0, colon));
                attributes.addAttribute(uri, LocalNameOf(name), name, attribute.value());
            }
            const std::string_view name = element.name();
            const size_t colon = name.find(':');
            const std::string_view uri = scope.lookup(colon == std::string_view::npos ? "" : name.substr(0, colon));
            open.push_back(std::move(entry));
            return handler.startElement(uri, LocalNameOf(name), name, attributes);
        };
        auto end = [&](const pugi::xml_node& element) -> bool {
            const std::string_view name = element.name();
            const size_t colon = name.find(':');
            const std::string_view uri = scope.lookup(colon == std::string_view::npos ? "" : name.substr(0, colon));
            if (!handler.endElement(uri, LocalNameOf(name), name))
                return false;
            Open entry = std::move(open.back());
            open.pop_back();
            scope.bindings.resize(entry.bindingsBefore);
            for (const std::string& prefix : entry.prefixes)
                if (!handler.endPrefixMapping(prefix))
                    return false;
            return true;
        };
        auto leaf = [&](const pugi::xml_node& current) -> bool {
            switch (current.type()) {
            case pugi::node_pcdata: return handler.characters(current.value());
            case pugi::node_cdata:
                return handler.startCDATA() && handler.characters(current.value()) && handler.endCDATA();
            case pugi::node_pi: return handler.processingInstruction(current.name(), current.value());
            default: return true;
            }
        };

        if (!handler.startDocument())
            return cancelled;
        auto enter = [&](const pugi::xml_node& current) {
            if (current.type() != pugi::node_element)
                return leaf(current);
            // The text the parse kept in the element comes first in it.
            return start(current) && (!*current.value() || handler.characters(current.value()));
        };
        if (!detail::WalkSubtree(node, node.type() == pugi::node_document ? node.first_child() : node, enter, end))
            return cancelled;
        if (!handler.endDocument())
            return cancelled;
        return {};
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory, "out of memory while walking XML");
    }
}

} // namespace orbica::xml
