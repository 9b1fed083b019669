// XPath selection with the content prefix bound.
//
// pugixml compares names in XPath as written and knows no prefix bindings. An
// expression is therefore rewritten before it is compiled, in one of two
// forms, and the form is chosen per selection from the document at hand:
//  - fast: the document element declares "urn:CDs" as its default namespace
//    and is unprefixed (the way the program writes content documents); then
//    "a:e3" becomes "e3" and "a:*" becomes "*";
//  - general: any other document; "a:e3" becomes
//    "*[local-name()='e3' and namespace-uri()='urn:CDs']", which pugixml
//    evaluates by walking the declarations in scope.
// Name tests on the attribute axis always take the general form (an
// unprefixed attribute is in no namespace). String literals, variables,
// axis names and function names are never changed.
#include "platform/xml/XPath.h"

#include "platform/xml/XmlDocument.h"

#include <exception>
#include <optional>

namespace orbica::xml {

namespace {

enum class Form { Fast, General };

bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The rewritten expression; nullopt when it has no bound prefix at all.
std::optional<std::string> Rewrite(std::string_view expression, Form form)
{
    std::string out;
    out.reserve(expression.size() + 32);
    bool changed = false;
    bool attributeAxis = false; // the last token was "@" or "attribute::"
    size_t i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        if (c == '"' || c == '\'') {
            const size_t close = expression.find(c, i + 1);
            const size_t end = close == std::string_view::npos ? expression.size() : close + 1;
            out.append(expression.substr(i, end - i));
            i = end;
            attributeAxis = false;
            continue;
        }
        if (c == '$') {
            // A variable reference: "$" and a QName, copied as it stands.
            size_t end = i + 1;
            while (end < expression.size() &&
                   (IsNameChar(static_cast<unsigned char>(expression[end])) || expression[end] == ':'))
                ++end;
            out.append(expression.substr(i, end - i));
            i = end;
            attributeAxis = false;
            continue;
        }
        if (c == '@') {
            out.push_back(c);
            ++i;
            attributeAxis = true;
            continue;
        }
        if (IsNameStart(static_cast<unsigned char>(c))) {
            size_t end = i + 1;
            while (end < expression.size() && IsNameChar(static_cast<unsigned char>(expression[end])))
                ++end;
            const std::string_view name = expression.substr(i, end - i);
            // "axis::"
            size_t after = end;
            while (after < expression.size() && IsSpace(expression[after]))
                ++after;
            if (expression.substr(after, 2) == "::") {
                out.append(expression.substr(i, after + 2 - i));
                attributeAxis = name == "attribute";
                i = after + 2;
                continue;
            }
            // "prefix:local" or "prefix:*" (no blanks inside a QName)
            const bool qualified = end + 1 < expression.size() && expression[end] == ':' &&
                                   (IsNameStart(static_cast<unsigned char>(expression[end + 1])) ||
                                    expression[end + 1] == '*');
            if (!qualified || name != CONTENT_PREFIX) {
                out.append(name);
                i = end;
                attributeAxis = false;
                continue;
            }
            size_t localEnd = end + 1;
            if (expression[localEnd] == '*') {
                ++localEnd;
            } else {
                while (localEnd < expression.size() && IsNameChar(static_cast<unsigned char>(expression[localEnd])))
                    ++localEnd;
            }
            // A prefixed function name is not a name test: left to pugixml to refuse.
            size_t next = localEnd;
            while (next < expression.size() && IsSpace(expression[next]))
                ++next;
            const std::string_view local = expression.substr(end + 1, localEnd - end - 1);
            if (next < expression.size() && expression[next] == '(') {
                out.append(expression.substr(i, localEnd - i));
            } else if (form == Form::Fast && !attributeAxis) {
                out.append(local);
            } else {
                out.append("*[");
                if (local != "*") {
                    out.append("local-name()='");
                    out.append(local);
                    out.append("' and ");
                }
                out.append("namespace-uri()='");
                out.append(CONTENT_NAMESPACE);
                out.append("']");
            }
            changed = true;
            i = localEnd;
            attributeAxis = false;
            continue;
        }
        if (!IsSpace(c))
            attributeAxis = false;
        out.push_back(c);
        ++i;
    }
    if (!changed)
        return std::nullopt;
    return out;
}

// True when the document of node declares the content namespace as default
// namespace on its unprefixed document element.
bool UsesContentDefaultNamespace(const pugi::xml_node& node)
{
    const pugi::xml_node element = DocumentElementOf(node);
    if (!element)
        return false;
    if (std::string_view(element.name()).find(':') != std::string_view::npos)
        return false;
    return std::string_view(element.attribute("xmlns").value()) == CONTENT_NAMESPACE;
}

Error CompileError(std::string_view expression, const char* description, ptrdiff_t offset = -1)
{
    return Error(ErrorCode::InvalidArgument,
                 "XPath \"" + std::string(expression) + "\" does not compile: " + description, offset);
}

} // namespace

XPathVariables::XPathVariables() = default;
XPathVariables::~XPathVariables() = default;

bool XPathVariables::set(std::string_view name, std::string_view value)
{
    try {
        return m_set.set(std::string(name).c_str(), std::string(value).c_str());
    } catch (const std::exception&) {
        return false;
    }
}

bool XPathVariables::set(std::string_view name, double value)
{
    try {
        return m_set.set(std::string(name).c_str(), value);
    } catch (const std::exception&) {
        return false;
    }
}

struct XPathQuery::Compiled {
    std::optional<pugi::xpath_query> fast;    // only when the expression names the prefix
    std::optional<pugi::xpath_query> general; // always (the plain expression when no prefix)
};

XPathQuery::XPathQuery(std::string_view expression, const XPathVariables* variables)
{
    pugi::xpath_variable_set* set = variables ? const_cast<pugi::xpath_variable_set*>(variables->get()) : nullptr;
    auto compile = [&](const std::string& text, std::optional<pugi::xpath_query>& slot) -> bool {
        try {
            slot.emplace(text.c_str(), set);
            const pugi::xpath_parse_result& result = slot->result();
            if (!result) {
                m_error = CompileError(expression, result.description(), result.offset);
                slot.reset();
                return false;
            }
            return true;
        } catch (const pugi::xpath_exception& exception) {
            m_error = CompileError(expression, exception.what(), exception.result().offset);
        } catch (const std::exception& exception) {
            m_error = CompileError(expression, exception.what());
        }
        slot.reset();
        return false;
    };
    try {
        auto compiled = std::make_unique<Compiled>();
        std::optional<std::string> general = Rewrite(expression, Form::General);
        if (!compile(general ? *general : std::string(expression), compiled->general))
            return;
        if (general) {
            std::optional<std::string> fast = Rewrite(expression, Form::Fast);
            if (!compile(*fast, compiled->fast))
                return;
        }
        m_compiled = std::move(compiled);
    } catch (const std::exception&) {
        m_error = Error(ErrorCode::OutOfMemory, "out of memory compiling an XPath");
    }
}

XPathQuery::~XPathQuery() = default;
XPathQuery::XPathQuery(XPathQuery&&) noexcept = default;
XPathQuery& XPathQuery::operator=(XPathQuery&&) noexcept = default;

pugi::xpath_node_set XPathQuery::select(const pugi::xml_node& start, Error* error) const
{
    if (error)
        *error = m_error;
    if (!m_compiled || !start)
        return {};
    const pugi::xpath_query& query =
        m_compiled->fast && UsesContentDefaultNamespace(start) ? *m_compiled->fast : *m_compiled->general;
    try {
        pugi::xpath_node_set nodes = query.evaluate_node_set(start);
        nodes.sort();
        return nodes;
    } catch (const std::exception& exception) {
        if (error)
            *error = Error(ErrorCode::InvalidArgument, std::string("XPath evaluation failed: ") + exception.what());
        return {};
    }
}

pugi::xml_node XPathQuery::selectSingle(const pugi::xml_node& start, Error* error) const
{
    if (error)
        *error = m_error;
    if (!m_compiled || !start)
        return {};
    const pugi::xpath_query& query =
        m_compiled->fast && UsesContentDefaultNamespace(start) ? *m_compiled->fast : *m_compiled->general;
    try {
        // evaluate_node gives the first node in document order.
        return query.evaluate_node(start).node();
    } catch (const std::exception& exception) {
        if (error)
            *error = Error(ErrorCode::InvalidArgument, std::string("XPath evaluation failed: ") + exception.what());
        return {};
    }
}

pugi::xpath_node_set SelectNodes(const pugi::xml_node& start, std::string_view expression,
                                 const XPathVariables* variables, Error* error)
{
    return XPathQuery(expression, variables).select(start, error);
}

pugi::xml_node SelectSingleNode(const pugi::xml_node& start, std::string_view expression,
                                const XPathVariables* variables, Error* error)
{
    return XPathQuery(expression, variables).selectSingle(start, error);
}

} // namespace orbica::xml
