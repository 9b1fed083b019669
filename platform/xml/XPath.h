// XPath 1.0 selection over pugixml, with the content prefix bound.
//
// In every expression the prefix "a" names the namespace "urn:CDs" of the
// content documents: "a:a" selects elements with local name "a" in that
// namespace, whether the document declares it as default namespace
// (<a1 xmlns="urn:CDs">) or under a prefix of its own (<x:a1 xmlns:x="urn:CDs">).
// A name without prefix ("b", "e3") matches elements written with that name
// and no prefix, whatever default namespace is in scope; other prefixes are
// matched as written.
//
// Values from users or catalogues are never pasted into an expression: pass
// them as variables ("b[c = $name]" with the variable "name" set) so that
// quotes and brackets in them are matched like any other character.
//
// None of these functions throws. An expression that does not compile, or
// fails while evaluating, selects nothing and reports InvalidArgument.
#pragma once

#include "platform/core/Error.h"

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace orbica::xml {

// String variables of an expression, by name (without "$").
class XPathVariables {
public:
    XPathVariables();
    ~XPathVariables();
    XPathVariables(const XPathVariables&) = delete;
    XPathVariables& operator=(const XPathVariables&) = delete;

    bool set(std::string_view name, std::string_view value);
    bool set(std::string_view name, double value);
    const pugi::xpath_variable_set* get() const { return &m_set; }

private:
    mutable pugi::xpath_variable_set m_set;
};

// A compiled expression, for selections that run many times. The variables
// named in the expression must be set before it is compiled; their values are
// read at each selection, so one query serves many values. A query may be
// used by several threads at once (each on a document of its own).
class XPathQuery {
public:
    explicit XPathQuery(std::string_view expression, const XPathVariables* variables = nullptr);
    ~XPathQuery();
    XPathQuery(XPathQuery&&) noexcept;
    XPathQuery& operator=(XPathQuery&&) noexcept;

    // Ok when the expression compiled.
    const Error& error() const { return m_error; }

    // The nodes selected from start, in document order; empty on failure.
    pugi::xpath_node_set select(const pugi::xml_node& start, Error* error = nullptr) const;
    // The first node in document order, or an empty handle.
    pugi::xml_node selectSingle(const pugi::xml_node& start, Error* error = nullptr) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
    Error m_error;
};

// One-off forms of XPathQuery::select and selectSingle.
pugi::xpath_node_set SelectNodes(const pugi::xml_node& start, std::string_view expression,
                                 const XPathVariables* variables = nullptr, Error* error = nullptr);
pugi::xml_node SelectSingleNode(const pugi::xml_node& start, std::string_view expression,
                                const XPathVariables* variables = nullptr, Error* error = nullptr);

} // namespace orbica::xml
