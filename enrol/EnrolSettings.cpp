#include "enrol/EnrolSettings.h"

#include "catalogue/library/NodeLookup.h"
#include "catalogue/TextHelpers.h"
#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

namespace orbica::enrol {

namespace {

std::string ChildText(const pugi::xml_node& node, const char* name)
{
    return std::string(xml::TrimXmlSpace(xml::TextOf(node.child(name)))); // every CDATA piece, not only the first
}

uint32_t HexBits(const std::string& text, uint32_t fallback)
{
    size_t used = 0;
    uint64_t value = HexTextToUInt64(text, 8, &used);
    return used == 0 ? fallback : static_cast<uint32_t>(value);
}

} // namespace

bool ReadEnrolSettings(const CCatalogXmlDoc& doc, const library::CategoryPath& path, uint16_t n, EnrolSettings* out)
{
    pugi::xml_node entry = n == 0 ? pugi::xml_node() : library::FindDisc(doc, path, n);
    if (!entry || !out)
        return false;
    *out = EnrolSettings{};
    out->hasSettings = true;
    out->label = ChildText(entry, "h");
    out->location = ChildText(entry, "i");
    out->comment = ChildText(entry, "f");
    out->price = ChildText(entry, "s");
    out->typeFilter = ChildText(entry, "w");
    out->folderPath = out->location;
    while (out->folderPath.size() > 1 && out->folderPath.back() == '/')
        out->folderPath.pop_back();
    out->folderPath += '/';
    out->categoryPath = path;
    out->entryNumber = n;
    pugi::xml_node settings = entry.child("a1");
    out->optionBits = HexBits(ChildText(settings, "a2"), DEFAULT_SCAN_OPTIONS);
    for (pugi::xml_node item = settings.child("a3"); item; item = item.next_sibling("a3")) {
        std::string below = ChildText(item, "a4");
        while (!below.empty() && below.front() == '/')
            below.erase(below.begin());
        out->exceptions.push_back({out->folderPath + below, HexBits(ChildText(item, "a5"), DEFAULT_SCAN_OPTIONS)});
    }
    return true;
}

} // namespace orbica::enrol
