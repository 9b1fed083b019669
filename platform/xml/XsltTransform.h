// XSL transformations (libxslt) under the program's security rules.
//
// Every stylesheet and every input document is parsed without network
// access, without loading external DTDs or substituting entities, and a
// document that carries a DOCTYPE is refused. A running transformation may
// not write files, create folders or use the network; it may read files
// (document(), xsl:import, xsl:include) only below the readable folder set
// with SetXsltReadableFolder, and nothing at all while none is set.
//
// xsl:sort compares texts with the collation of its "lang" attribute (ICU;
// the root collation when it has none), so that accented names sort the way
// a reader of that language expects, not by code points.
//
// Stylesheet parameters are passed as literal texts (xsltQuoteOneUserParam):
// a value is never evaluated as an XPath.
#pragma once

#include "platform/core/Error.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orbica::xml {

// Parameter name and its literal text value.
using XsltParameters = std::vector<std::pair<std::string, std::string>>;

// An extension function: its arguments as texts (a boolean is "1" or "0"),
// the text it returns. An error stops the transformation.
using XsltFunction = std::function<Error(const std::vector<std::string>& arguments, std::string* result)>;

// Extension functions of one namespace, registered on the context of one
// transformation only (never globally), so no other stylesheet reaches them.
struct XsltExtensions {
    std::string namespaceUri;
    std::vector<std::pair<std::string, XsltFunction>> functions; // local name, function
};

// The folder below which transformations may read files (no trailing "/"
// needed); empty forbids every file read. Applies to all stylesheets.
void SetXsltReadableFolder(const std::string& folder);

class XsltStylesheet {
public:
    ~XsltStylesheet();
    XsltStylesheet(const XsltStylesheet&) = delete;
    XsltStylesheet& operator=(const XsltStylesheet&) = delete;

    // Compiles a stylesheet from its bytes. baseUri names the file the
    // stylesheet stands for (relative references resolve against it).
    static Error Compile(std::string_view bytes, const std::string& baseUri, std::unique_ptr<XsltStylesheet>* out);

    // Transforms the XML document input and serialises the result as the
    // stylesheet's xsl:output asks (UTF-8). A refused read or write, a
    // document that does not parse and xsl:message terminate="yes" fail.
    Error Transform(std::string_view input, const XsltParameters& parameters, std::string* out) const;
    // The same, with extensions callable from this transformation alone.
    Error Transform(std::string_view input, const XsltParameters& parameters, const XsltExtensions* extensions,
                    std::string* out) const;

private:
    explicit XsltStylesheet(void* compiled) : m_compiled(compiled) {}
    void* m_compiled; // xsltStylesheetPtr, owned
};

} // namespace orbica::xml
