#include "platform/xml/XsltTransform.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace orbica::xml {

namespace {

// Parser options of every document: no network, no DTD loading, no entity
// substitution; CDATA read as text.
constexpr int PARSE_OPTIONS = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING;

std::shared_mutex g_folderMutex;
std::string g_readableFolder; // with a trailing "/", empty: no reads

thread_local std::string t_messages; // libxml2 and libxslt messages of the current call

void CollectMessage(void*, const char* format, ...)
{
    if (t_messages.size() > 4096)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_messages += text;
}

void CollectStructured(void*, xmlError* error)
{
    if (error && error->message && t_messages.size() <= 4096)
        t_messages += error->message;
}

std::string TakeMessages(std::string_view fallback)
{
    std::string text = std::move(t_messages);
    t_messages.clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? std::string(fallback) : text;
}

// The file path a URI names, or "" when it names no local file.
std::string LocalPathOf(const char* uri)
{
    if (!uri)
        return {};
    std::string text = uri;
    if (text.rfind("file://", 0) == 0)
        text.erase(0, 7);
    else if (text.find(':') != std::string::npos && text.find(':') < text.find('/'))
        return {}; // another scheme
    if (text.empty() || text.front() != '/')
        return {};
    return text;
}

// True when path lies below the readable folder, without ".." steps.
bool MayRead(const std::string& path)
{
    std::shared_lock lock(g_folderMutex);
    if (g_readableFolder.empty() || path.rfind(g_readableFolder, 0) != 0)
        return false;
    return path.find("/../") == std::string::npos && path.find("/./") == std::string::npos &&
           (path.size() < 3 || path.compare(path.size() - 3, 3, "/..") != 0);
}

int RefuseAccess(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char*) { return 0; }

int CheckRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    return MayRead(LocalPathOf(value)) ? 1 : 0;
}

bool HasDoctype(xmlDocPtr document) { return document && (document->intSubset || document->extSubset); }

// Every document libxslt loads by itself (imports, includes, document()).
xmlDocPtr SafeLoader(const xmlChar* uri, xmlDictPtr, int, void*, xsltLoadType)
{
    const std::string path = LocalPathOf(reinterpret_cast<const char*>(uri));
    if (!MayRead(path))
        return nullptr;
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, PARSE_OPTIONS);
    if (HasDoctype(document)) {
        xmlFreeDoc(document);
        return nullptr;
    }
    return document;
}

// xsl:sort with collation by the key's "lang" (see the header).
class Collators {
public:
    ~Collators()
    {
        for (auto& [lang, collator] : m_collators)
            if (collator)
                ucol_close(collator);
    }
    UCollator* get(const char* lang, int lowerFirst, bool caseOrderGiven)
    {
        std::string key = lang ? lang : "";
        key += caseOrderGiven ? (lowerFirst ? "|l" : "|u") : "|";
        auto found = m_collators.find(key);
        if (found != m_collators.end())
            return found->second;
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(lang ? lang : "", &status);
        if (U_FAILURE(status)) {
            collator = nullptr;
        } else if (caseOrderGiven) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(collator, UCOL_CASE_FIRST, lowerFirst ? UCOL_LOWER_FIRST : UCOL_UPPER_FIRST, &status);
        }
        m_collators.emplace(key, collator);
        return collator;
    }

private:
    std::map<std::string, UCollator*> m_collators;
};

struct SortKey {
    bool number = false;
    bool descending = false;
    UCollator* collator = nullptr;
    xmlXPathObjectPtr* results = nullptr;
    std::vector<std::string> collationKeys; // per node, for text keys with a collator
};

// The collation key of each text value, made once per node so that the
// sort compares bytes instead of collating n log n times.
void MakeCollationKeys(SortKey& key, int count)
{
    if (key.number || !key.collator)
        return;
    key.collationKeys.resize(static_cast<size_t>(count));
    std::vector<UChar> wide;
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < count; ++i) {
        xmlXPathObjectPtr value = key.results[i];
        const char* text = reinterpret_cast<const char*>(value && value->stringval ? value->stringval : BAD_CAST "");
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        wide.resize(static_cast<size_t>(length) + 1);
        UErrorCode status = U_ZERO_ERROR;
        int32_t wideLength = 0;
        u_strFromUTF8Lenient(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, text, length, &status);
        if (U_FAILURE(status))
            wideLength = 0;
        int32_t needed = ucol_getSortKey(key.collator, wide.data(), wideLength, bytes.data(), static_cast<int32_t>(bytes.size()));
        if (needed > static_cast<int32_t>(bytes.size())) {
            bytes.resize(static_cast<size_t>(needed));
            needed = ucol_getSortKey(key.collator, wide.data(), wideLength, bytes.data(), needed);
        }
        key.collationKeys[static_cast<size_t>(i)].assign(reinterpret_cast<const char*>(bytes.data()),
                                                         needed > 0 ? static_cast<size_t>(needed) : 0);
    }
}

int CompareValues(const SortKey& key, int a, int b)
{
    xmlXPathObjectPtr x = key.results[a];
    xmlXPathObjectPtr y = key.results[b];
    // A missing value sorts before every present one.
    if (!x || !y)
        return (x ? 1 : 0) - (y ? 1 : 0);
    if (key.number) {
        const double u = x->floatval;
        const double v = y->floatval;
        if (std::isnan(u) || std::isnan(v))
            return (std::isnan(u) ? 0 : 1) - (std::isnan(v) ? 0 : 1);
        return u < v ? -1 : (u > v ? 1 : 0);
    }
    if (!key.collationKeys.empty())
        return key.collationKeys[static_cast<size_t>(a)].compare(key.collationKeys[static_cast<size_t>(b)]);
    return std::strcmp(reinterpret_cast<const char*>(x->stringval ? x->stringval : BAD_CAST ""),
                       reinterpret_cast<const char*>(y->stringval ? y->stringval : BAD_CAST ""));
}

void CollatingSort(xsltTransformContextPtr ctxt, xmlNodePtr* sorts, int sortCount)
{
    if (!ctxt || !sorts || sortCount <= 0 || sortCount > XSLT_MAX_SORT)
        return;
    xmlNodeSetPtr list = ctxt->nodeList;
    if (!list || list->nodeNr <= 1)
        return;
    const int count = list->nodeNr;
    Collators collators;
    std::vector<SortKey> keys;
    bool ok = true;
    for (int j = 0; j < sortCount && ok; ++j) {
        auto* comp = static_cast<xsltStylePreCompPtr>(sorts[j]->psvi);
        if (!comp) {
            ok = false;
            break;
        }
        SortKey key;
        key.number = comp->number != 0;
        key.descending = comp->descending != 0;
        if (!key.number)
            key.collator = collators.get(reinterpret_cast<const char*>(comp->lang), comp->lower_first,
                                         comp->case_order != nullptr);
        key.results = xsltComputeSortResult(ctxt, sorts[j]);
        if (!key.results) {
            ok = false;
        } else {
            MakeCollationKeys(key, count);
            keys.push_back(std::move(key));
        }
    }
    if (ok) {
        std::vector<int> order(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
            for (const SortKey& key : keys) {
                int result = CompareValues(key, a, b);
                if (key.descending)
                    result = -result;
                if (result != 0)
                    return result < 0;
            }
            return false;
        });
        std::vector<xmlNodePtr> nodes(list->nodeTab, list->nodeTab + count);
        for (int i = 0; i < count; ++i)
            list->nodeTab[i] = nodes[static_cast<size_t>(order[static_cast<size_t>(i)])];
    }
    for (SortKey& key : keys) {
        for (int i = 0; i < count; ++i)
            if (key.results[i])
                xmlXPathFreeObject(key.results[i]);
        xmlFree(key.results);
    }
}

void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        xsltSetLoaderFunc(SafeLoader);
        xsltSetSortFunc(CollatingSort);
        xsltSetGenericErrorFunc(nullptr, CollectMessage);
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, CheckRead);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, RefuseAccess);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, RefuseAccess);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, RefuseAccess);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, RefuseAccess);
        xsltSetDefaultSecurityPrefs(prefs); // also guards what compiling a stylesheet reads
    });
}

// Parses bytes as one of our documents; nullptr with *error on failure.
xmlDocPtr ParseDocument(std::string_view bytes, const std::string& baseUri, Error* error)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
        *error = Error(ErrorCode::OutOfMemory, "the document is too large to transform");
        return nullptr;
    }
    xmlSetGenericErrorFunc(nullptr, CollectMessage);
    xmlSetStructuredErrorFunc(nullptr, CollectStructured);
    xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                       baseUri.empty() ? nullptr : baseUri.c_str(), nullptr, PARSE_OPTIONS);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (!document) {
        *error = Error(ErrorCode::Corrupt, TakeMessages("the document does not parse"));
        return nullptr;
    }
    if (HasDoctype(document)) {
        xmlFreeDoc(document);
        *error = Error(ErrorCode::Unsupported, "documents with a DOCTYPE are refused");
        return nullptr;
    }
    t_messages.clear();
    return document;
}

// Calls the extension function of the context's table (its private data)
// that the XPath context names.
void CallExtension(xmlXPathParserContextPtr parser, int argumentCount)
{
    xsltTransformContextPtr context = xsltXPathGetTransformContext(parser);
    const auto* extensions = context ? static_cast<const XsltExtensions*>(context->_private) : nullptr;
    const char* name = reinterpret_cast<const char*>(parser->context->function);
    const XsltFunction* function = nullptr;
    if (extensions && name)
        for (const auto& [localName, candidate] : extensions->functions)
            if (localName == name)
                function = &candidate;
    if (!function || argumentCount < 0) {
        xmlXPathSetError(parser, XPATH_UNKNOWN_FUNC_ERROR);
        return;
    }
    std::vector<std::string> arguments(static_cast<size_t>(argumentCount));
    for (int i = argumentCount - 1; i >= 0; --i) {
        xmlXPathObjectPtr value = valuePop(parser);
        if (!value) {
            xmlXPathSetError(parser, XPATH_STACK_ERROR);
            return;
        }
        if (value->type == XPATH_BOOLEAN) {
            arguments[static_cast<size_t>(i)] = value->boolval ? "1" : "0";
        } else {
            xmlChar* text = xmlXPathCastToString(value);
            arguments[static_cast<size_t>(i)] = text ? reinterpret_cast<const char*>(text) : "";
            xmlFree(text);
        }
        xmlXPathFreeObject(value);
    }
    std::string result;
    if (Error error = (*function)(arguments, &result)) {
        xsltTransformError(context, nullptr, nullptr, "%s: %s\n", name, error.describe().c_str());
        context->state = XSLT_STATE_STOPPED;
        valuePush(parser, xmlXPathNewCString(""));
        return;
    }
    valuePush(parser, xmlXPathNewCString(result.c_str()));
}

} // namespace

void SetXsltReadableFolder(const std::string& folder)
{
    std::unique_lock lock(g_folderMutex);
    g_readableFolder = folder;
    if (!g_readableFolder.empty() && g_readableFolder.back() != '/')
        g_readableFolder += '/';
}

XsltStylesheet::~XsltStylesheet() { xsltFreeStylesheet(static_cast<xsltStylesheetPtr>(m_compiled)); }

Error XsltStylesheet::Compile(std::string_view bytes, const std::string& baseUri, std::unique_ptr<XsltStylesheet>* out)
{
    InitialiseOnce();
    out->reset();
    Error error;
    xmlDocPtr document = ParseDocument(bytes, baseUri, &error);
    if (!document)
        return error;
    xsltStylesheetPtr compiled = xsltParseStylesheetDoc(document); // owns document on success
    if (!compiled || compiled->errors > 0) {
        if (compiled)
            xsltFreeStylesheet(compiled);
        else
            xmlFreeDoc(document);
        return Error(ErrorCode::Corrupt, TakeMessages("the stylesheet does not compile"));
    }
    t_messages.clear();
    out->reset(new XsltStylesheet(compiled));
    return {};
}

Error XsltStylesheet::Transform(std::string_view input, const XsltParameters& parameters, std::string* out) const
{
    return Transform(input, parameters, nullptr, out);
}

Error XsltStylesheet::Transform(std::string_view input, const XsltParameters& parameters,
                                const XsltExtensions* extensions, std::string* out) const
{
    InitialiseOnce();
    out->clear();
    auto* style = static_cast<xsltStylesheetPtr>(m_compiled);
    Error error;
    xmlDocPtr document = ParseDocument(input, {}, &error);
    if (!document)
        return error;
    xsltTransformContextPtr context = xsltNewTransformContext(style, document);
    if (!context) {
        xmlFreeDoc(document);
        return Error(ErrorCode::OutOfMemory, "no transformation context");
    }
    xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), context);
    xsltSetTransformErrorFunc(context, nullptr, CollectMessage);
    if (extensions) {
        context->_private = const_cast<XsltExtensions*>(extensions);
        for (const auto& [localName, function] : extensions->functions)
            xsltRegisterExtFunction(context, BAD_CAST localName.c_str(), BAD_CAST extensions->namespaceUri.c_str(),
                                    CallExtension);
    }
    bool quoted = true;
    for (const auto& [name, value] : parameters)
        quoted = quoted && xsltQuoteOneUserParam(context, BAD_CAST name.c_str(), BAD_CAST value.c_str()) == 0;
    xmlDocPtr result = quoted ? xsltApplyStylesheetUser(style, document, nullptr, nullptr, nullptr, context) : nullptr;
    const bool failed = !result || context->state != XSLT_STATE_OK;
    xsltFreeTransformContext(context);
    xmlFreeDoc(document);
    if (failed) {
        if (result)
            xmlFreeDoc(result);
        return Error(ErrorCode::InvalidArgument, TakeMessages(quoted ? "the transformation failed"
                                                                     : "a parameter was refused"));
    }
    xmlChar* text = nullptr;
    int length = 0;
    const int saved = xsltSaveResultToString(&text, &length, result, style);
    xmlFreeDoc(result);
    t_messages.clear();
    if (saved != 0) {
        xmlFree(text);
        return Error(ErrorCode::IoError, "the result could not be serialised");
    }
    if (text)
        out->assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    xmlFree(text);
    return {};
}

} // namespace orbica::xml
