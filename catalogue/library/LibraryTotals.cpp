#include "catalogue/library/LibraryTotals.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

#include "platform/xml/XmlDocument.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace orbica::library {

namespace {

// Prices beyond this many cents are summed as double (no int64 overflow).
constexpr double MAX_EXACT_CENTS = 1e15;

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where the digits of a C number start: after leading blanks and an optional
// sign (negative tells which).
size_t SkipBlanksAndSign(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

// strtod in the C locale: leading blanks, optional sign, the longest prefix
// that is a number; 0 when nothing fits.
double ParseCDouble(std::string_view text)
{
    bool negative = false;
    const size_t i = SkipBlanksAndSign(text, negative);
    double value = 0;
    const char* begin = text.data() + i;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, std::chars_format::general);
    if (end == begin || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return 0;
    return negative ? -value : value;
}

void CollectEntries(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly,
                    std::vector<pugi::xml_node>* entries)
{
    pugi::xml_node start = node ? node : doc.GetRoot();
    SelectDiscs(start, entries, directOnly);
}

} // namespace

int ParseCInteger(std::string_view text)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1; // saturate, keep reading digits
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int64_t CountDiscsInNode(const pugi::xml_node& category)
{
    int64_t count = 0;
    for (pugi::xml_node entry = category.child(ELEMENT_ENTRY); entry; entry = entry.next_sibling(ELEMENT_ENTRY))
        if (entry.attribute(ATTR_NUMBER))
            ++count;
    return count;
}

int64_t CountDiscsInCategory(const CCatalogXmlDoc& doc, const CategoryPath& path)
{
    if (path.empty())
        return 0;
    return CountDiscsInNode(FindCategory(doc, path));
}

void CountTowardsTotals(const pugi::xml_node& element, const pugi::xml_node& root, int64_t* categories,
                        int64_t* discs)
{
    const char* name = element.name();
    if (std::strcmp(name, ELEMENT_CATEGORY) == 0) {
        ++*categories;
    } else if (std::strcmp(name, ELEMENT_ENTRY) == 0 && element.attribute(ATTR_NUMBER)) {
        const pugi::xml_node parent = element.parent();
        if (parent == root || std::strcmp(parent.name(), ELEMENT_CATEGORY) == 0)
            ++*discs;
    }
}

void CountCategoriesAndDiscs(const CCatalogXmlDoc& doc, int64_t* categories, int64_t* discs)
{
    // One walk over the catalogue (selecting the library counts it): every
    // category below the root, and the numbered entries of the root and of
    // those categories.
    *categories = 0;
    *discs = 0;
    const pugi::xml_node root = doc.GetRoot();
    if (!root)
        return;
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            CountTowardsTotals(node, root, categories, discs);
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
        }
        pugi::xml_node next = node.next_sibling();
        while (!next) {
            node = node.parent();
            if (!node || node == root)
                return;
            next = node.next_sibling();
        }
        node = next;
    }
}

namespace {

// Sums the prices: exact cents where they fit, the rest as double.
void SumPriceParts(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly, int64_t* cents,
                   double* beyond)
{
    std::vector<pugi::xml_node> entries;
    CollectEntries(doc, node, directOnly, &entries);
    const char* priceName = CatalogShortName(INDEX_PRICE).data();
    *cents = 0;
    *beyond = 0;
    for (const pugi::xml_node& entry : entries) {
        for (pugi::xml_node price = entry.child(priceName); price; price = price.next_sibling(priceName)) {
            double value = ParseCDouble(orbica::xml::TextOf(price));
            if (!std::isfinite(value))
                continue;
            double valueCents = value * 100.0;
            int64_t sum = 0;
            if (std::fabs(valueCents) < MAX_EXACT_CENTS && !__builtin_add_overflow(*cents, std::llround(valueCents), &sum))
                *cents = sum;
            else
                *beyond += value;
        }
    }
}

} // namespace

double SumPrices(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly)
{
    int64_t cents = 0;
    double beyond = 0;
    SumPriceParts(doc, node, directOnly, &cents, &beyond);
    return static_cast<double>(cents) / 100.0 + beyond;
}

int64_t SumPriceCents(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly)
{
    int64_t cents = 0;
    double beyond = 0;
    SumPriceParts(doc, node, directOnly, &cents, &beyond);
    if (beyond == 0)
        return cents;
    double total = static_cast<double>(cents) + beyond * 100.0;
    if (!(std::fabs(total) < 9.2e18))
        return total < 0 ? INT64_MIN : INT64_MAX;
    return static_cast<int64_t>(std::llround(total));
}

int64_t CountAudioTracks(const CCatalogXmlDoc& doc, const pugi::xml_node& node, bool directOnly)
{
    std::vector<pugi::xml_node> entries;
    CollectEntries(doc, node, directOnly, &entries);
    const char* mediaTypeName = CatalogShortName(INDEX_MEDIA_TYPE).data();
    const char* tracksName = CatalogShortName(INDEX_TRACKS).data();
    const std::string audioText = std::to_string(MEDIA_AUDIO_CD);
    const std::string extraText = std::to_string(MEDIA_CD_EXTRA);
    int64_t total = 0;
    for (const pugi::xml_node& entry : entries) {
        // e[p="1"] holds when any "p" child's text is exactly "1".
        bool audio = false;
        bool extra = false;
        for (pugi::xml_node type = entry.child(mediaTypeName); type; type = type.next_sibling(mediaTypeName)) {
            const std::string text = orbica::xml::TextOf(type);
            audio = audio || text == audioText;
            extra = extra || text == extraText;
        }
        if (!audio && !extra)
            continue;
        for (pugi::xml_node tracks = entry.child(tracksName); tracks; tracks = tracks.next_sibling(tracksName)) {
            int64_t count = ParseCInteger(orbica::xml::TextOf(tracks));
            if (audio)
                total += count;
            if (extra)
                total += count - 1;
        }
    }
    return total;
}

int GetDiscPartCount(const pugi::xml_node& entry)
{
    std::string text;
    if (!entry || !CCatalogXmlDoc::GetChildTextTrimmed(entry, &text, INDEX_PART_COUNT, nullptr))
        return 0;
    int count = ParseCInteger(text);
    if (count < 0)
        return 0;
    return count > MAX_CONTENT_PARTS ? MAX_CONTENT_PARTS : count;
}

int GetDiscPartCount(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n)
{
    return GetDiscPartCount(FindDisc(doc, path, n));
}

} // namespace orbica::library
