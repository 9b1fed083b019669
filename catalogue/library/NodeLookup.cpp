#include "catalogue/library/NodeLookup.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/LibrarySchema.h"

#include <charconv>

namespace orbica::library {

namespace {

// Characters of a creation date text (the width of the merge prompt's field).
constexpr size_t MAX_DATE_TEXT = 19;

// The child element named name whose "g" is the decimal text of number. A
// text comparison, as an XPath step b[@g="1"] would make it.
pugi::xml_node FindNumberedChild(const pugi::xml_node& parent, const char* name, uint16_t number)
{
    if (!parent)
        return {};
    char digits[8];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, number);
    std::string_view wanted(digits, static_cast<size_t>(end - digits));
    for (pugi::xml_node child = parent.child(name); child; child = child.next_sibling(name)) {
        if (std::string_view(child.attribute(ATTR_NUMBER).value()) == wanted)
            return child;
    }
    return {};
}

void CollectDescendants(const pugi::xml_node& from, const char* name, std::vector<pugi::xml_node>* out)
{
    // Iterative pre-order walk: document order, no recursion depth to worry about.
    pugi::xml_node node = from.first_child();
    while (node && node != from) {
        if (node.type() == pugi::node_element && std::string_view(node.name()) == name)
            out->push_back(node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != from && !node.next_sibling())
            node = node.parent();
        if (node == from)
            break;
        node = node.next_sibling();
    }
}

void CollectChildren(const pugi::xml_node& from, const char* name, std::vector<pugi::xml_node>* out)
{
    for (pugi::xml_node child = from.child(name); child; child = child.next_sibling(name))
        out->push_back(child);
}

bool IsRootElement(const CCatalogXmlDoc& doc, const pugi::xml_node& node)
{
    return node == doc.GetRoot() || node.type() != pugi::node_element;
}

} // namespace

pugi::xml_node FindChildCategory(const pugi::xml_node& parent, uint16_t number)
{
    return FindNumberedChild(parent, ELEMENT_CATEGORY, number);
}

pugi::xml_node FindChildDisc(const pugi::xml_node& parent, uint16_t number)
{
    return FindNumberedChild(parent, ELEMENT_ENTRY, number);
}

pugi::xml_node FindCategory(const CCatalogXmlDoc& doc, const CategoryPath& path)
{
    if (path.empty()) {
        pugi::xml_document* document = doc.GetDocument();
        return document ? document->document_element() : pugi::xml_node();
    }
    pugi::xml_node node = doc.GetRoot();
    for (uint16_t number : path) {
        node = FindChildCategory(node, number);
        if (!node)
            return {};
    }
    return node;
}

pugi::xml_node FindDisc(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n)
{
    if (path.empty() && n == 0)
        return {};
    pugi::xml_node node = doc.GetRoot();
    for (uint16_t number : path) {
        node = FindChildCategory(node, number);
        if (!node)
            return {};
    }
    if (n == 0)
        return node;
    return FindChildDisc(node, n);
}

int SelectCategories(const CCatalogXmlDoc& doc, std::vector<pugi::xml_node>* out, bool directOnly,
                     const pugi::xml_node& from)
{
    out->clear();
    if (!doc.GetRoot())
        return 0;
    pugi::xml_node start = from ? from : doc.GetRoot();
    if (directOnly)
        CollectChildren(start, ELEMENT_CATEGORY, out);
    else
        CollectDescendants(start, ELEMENT_CATEGORY, out);
    return static_cast<int>(out->size());
}

int SelectDiscs(const pugi::xml_node& from, std::vector<pugi::xml_node>* out, bool directOnly)
{
    out->clear();
    if (!from)
        return 0;
    if (directOnly)
        CollectChildren(from, ELEMENT_ENTRY, out);
    else
        CollectDescendants(from, ELEMENT_ENTRY, out);
    return static_cast<int>(out->size());
}

int SelectDiscsOfCategory(const CCatalogXmlDoc& doc, const CategoryPath& path, std::vector<pugi::xml_node>* out,
                          bool directOnly)
{
    out->clear();
    pugi::xml_node category = FindCategory(doc, path);
    if (!category)
        return 0;
    return SelectDiscs(category, out, directOnly);
}

bool FindChildByName(const pugi::xml_node& parent, std::string_view name, bool category, pugi::xml_node* out)
{
    const char* element = category ? ELEMENT_CATEGORY : ELEMENT_ENTRY;
    int nameIndex = category ? INDEX_NAME : INDEX_LABEL;
    std::string text;
    for (pugi::xml_node child = parent.child(element); child; child = child.next_sibling(element)) {
        if (CCatalogXmlDoc::GetChildText(child, &text, nameIndex, nullptr) && text == name) {
            if (out)
                *out = child;
            return true;
        }
    }
    return false;
}

bool GetNodePath(const CCatalogXmlDoc& doc, const pugi::xml_node& node, CategoryPath* path)
{
    CategoryPath numbers;
    for (pugi::xml_node current = node; current && !IsRootElement(doc, current); current = current.parent()) {
        uint16_t number = 0;
        if (CCatalogXmlDoc::GetAttributeU16(current, ATTR_NUMBER, &number))
            numbers.push_back(number);
    }
    path->insert(path->begin(), numbers.rbegin(), numbers.rend());
    return true;
}

void GetCategoryPathText(const CCatalogXmlDoc& doc, std::string* out, const CategoryPath& path,
                         std::string_view separator, std::string_view libraryText)
{
    out->assign(libraryText);
    pugi::xml_document* document = doc.GetDocument();
    pugi::xml_node node = document ? document->document_element() : pugi::xml_node();
    if (path.empty() || !node)
        return;
    out->clear();
    std::string name;
    for (size_t i = 0; i < path.size(); ++i) {
        node = FindChildCategory(node, path[i]);
        if (!node)
            break;
        if (CCatalogXmlDoc::GetChildTextTrimmed(node, &name, INDEX_NAME, nullptr)) {
            if (i)
                out->append(separator);
            out->append(name);
        }
    }
}

void GetNodePathText(const CCatalogXmlDoc& doc, std::string* out, const pugi::xml_node& node,
                     std::string_view separator, std::string_view libraryText)
{
    out->assign(libraryText);
    if (!node || IsRootElement(doc, node))
        return;
    // Joined with the separator between the names found: a node without a
    // name of its own (an entry) adds no empty step at the end.
    out->clear();
    std::string name;
    for (pugi::xml_node current = node; current && !IsRootElement(doc, current); current = current.parent()) {
        if (CCatalogXmlDoc::GetChildTextTrimmed(current, &name, INDEX_NAME, nullptr)) {
            if (!out->empty())
                name.append(separator);
            out->insert(0, name);
        }
    }
}

std::string GetDiscLocation(const CCatalogXmlDoc& doc, const CategoryPath& path, uint16_t n)
{
    std::string location;
    CCatalogXmlDoc::GetChildTextTrimmed(FindDisc(doc, path, n), &location, INDEX_LOCATION, nullptr);
    return location;
}

bool GetCreationDateText(const pugi::xml_node& node, std::string* out)
{
    out->clear();
    std::string text;
    if (!CCatalogXmlDoc::GetChildText(node, &text, INDEX_CREATED, nullptr))
        return false;
    int64_t seconds = 0;
    ParseDateTime(text, &seconds);
    FormatDateTime(SystemTimeFromSeconds(seconds, true), true, *out);
    if (out->size() > MAX_DATE_TEXT)
        out->resize(MAX_DATE_TEXT);
    return true;
}

} // namespace orbica::library
