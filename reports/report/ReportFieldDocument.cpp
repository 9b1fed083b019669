/*
 * Turns the report-fields document into plain values that no longer depend on it. ReadChoices()
 * gathers each level's mask and sort keys from the attributes the chooser wrote, and ReadNames()
 * gathers the element names. Both walk the "level" children in document order, so a bit number in
 * a mask, a sort key's field number and an index into the names all mean the same child.
 * validate() then tells whether the name lists are long enough for lookups by position.
 */
#include "reports/report/ReportFieldDocument.h"

#include "platform/xml/XPath.h"
#include "platform/xml/XmlDocument.h"

#include <algorithm>
#include <cctype>

namespace orbica::report {

namespace {

struct LevelInfo {
    std::string_view name;
    std::string_view xpath;
};

// Indexed directly by ReportLevel, so the rows must keep the order of the enum, and so must
// MINIMUM_FIELDS. The two sub-levels are reached through their parent's element.
constexpr LevelInfo LEVELS[LEVEL_COUNT] = {
    {"category", "/ReportFields/level[n=\"category\"]"},
    {"file-structure", "/ReportFields/level[n=\"file-structure\"]"},
    {"file-items", "/ReportFields/level[n=\"file-structure\"]/level[n=\"file-items\"]"},
    {"audio-details", "/ReportFields/level[n=\"audio-details\"]"},
    {"track-item", "/ReportFields/level[n=\"audio-details\"]/level[n=\"track-item\"]"},
    {"summary", "/ReportFields/level[n=\"summary\"]"},
};

// Fields the report XML writers look up by position, per level.
constexpr size_t MINIMUM_FIELDS[LEVEL_COUNT] = {6, 9, 3, 12, 6, 4};

bool BoolAttribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return false;
    const std::string_view value = attribute.value();
    return value == "1" || value == "true" || value == "-1";
}

} // namespace

// level must be below LEVEL_COUNT, so a result of LevelByName() has to be checked before it is
// passed here.
std::string_view LevelName(ReportLevel level) { return LEVELS[level].name; }
std::string_view LevelXPath(ReportLevel level) { return LEVELS[level].xpath; }

ReportLevel LevelByName(std::string_view name)
{
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (LEVELS[i].name == name)
            return static_cast<ReportLevel>(i);
    return LEVEL_COUNT;
}

bool ReportChoices::anyMainLevel() const
{
    return (*this)[LEVEL_CATEGORY].chosen() || (*this)[LEVEL_FILE_STRUCTURE].chosen() ||
           (*this)[LEVEL_AUDIO_DETAILS].chosen() || (*this)[LEVEL_SUMMARY].chosen();
}

// A level that the document lacks has an empty name list and fails here too, since no minimum is
// 0. Sub-levels count as fields: file-items is one of the 9 that file-structure needs.
Error ReportNames::validate() const
{
    for (int i = 0; i < LEVEL_COUNT; ++i)
        if (fields[static_cast<size_t>(i)].size() < MINIMUM_FIELDS[i])
            return Error(ErrorCode::Corrupt, "the report-fields document lacks fields of the level \"" +
                                                 std::string(LEVELS[i].name) + "\"");
    return {};
}

Error ParseFieldDocument(std::string_view bytes, pugi::xml_document* out)
{
    if (Error error = xml::ParseXml(*out, bytes))
        return error;
    if (std::string_view(out->document_element().name()) != "ReportFields") {
        // A refused document is emptied, so the caller does not keep its foreign content.
        out->reset();
        return Error(ErrorCode::NotThisFormat, "the report-fields document has no root \"ReportFields\"");
    }
    return {};
}

ReportLevelChoice ReadLevelChoices(const pugi::xml_document& document, ReportLevel level)
{
    ReportLevelChoice choice;
    const pugi::xml_node node = xml::SelectSingleNode(document, LEVELS[level].xpath);
    if (!node || node.type() != pugi::node_element || !BoolAttribute(node, "sel"))
        return choice;
    const bool sortable = node.attribute("srt").as_int() == 1;
    // A chosen level has bit 0 set even if its first field is unticked. With fields 0 and 2 ticked
    // the mask is 1 | 1 | 4 = 5; with only field 2 it is still 5.
    choice.mask = 1;
    int index = 0;
    for (pugi::xml_node child = node.child("level"); child; child = child.next_sibling("level"), ++index) {
        if (BoolAttribute(child, "sel"))
            choice.mask |= 1u << (index % 32);
        // On a sub-level "srt" says whether its own fields sort; it is no
        // sort position of this level.
        const bool isField = !child.child("level");
        const int position = child.attribute("srt").as_int();
        // The upper bounds keep both numbers within the uint8_t members of ReportSortKey. A
        // missing "srt" reads as 0, which means no key.
        if (sortable && isField && position > 0 && position < 256 && index < 256)
            choice.sortKeys.push_back(
                {static_cast<uint8_t>(index), static_cast<uint8_t>(position), BoolAttribute(child, "dsc")});
    }
    // Keys were gathered in document order: if field 0 has position 2 and field 3 has position 1,
    // field 3 now comes first. The stable sort keeps document order for equal positions.
    std::stable_sort(choice.sortKeys.begin(), choice.sortKeys.end(),
                     [](const ReportSortKey& a, const ReportSortKey& b) { return a.position < b.position; });
    return choice;
}

ReportChoices ReadChoices(const pugi::xml_document& document)
{
    ReportChoices choices;
    for (int i = 0; i < LEVEL_COUNT; ++i)
        choices.levels[static_cast<size_t>(i)] = ReadLevelChoices(document, static_cast<ReportLevel>(i));
    choices[LEVEL_SUMMARY].sortKeys.clear(); // the summary is one element: nothing to sort
    return choices;
}

ReportNames ReadNames(const pugi::xml_document& document)
{
    ReportNames names;
    for (const pugi::xpath_node& item : xml::SelectNodes(document, "/ReportFields/level/n"))
        names.levels.push_back(xml::TextOf(item.node()));
    for (int i = 0; i < LEVEL_COUNT; ++i) {
        const pugi::xml_node level = xml::SelectSingleNode(document, LEVELS[i].xpath);
        // Sub-levels are taken along with the fields; skipping them would shift the later names
        // against the mask bits.
        for (pugi::xml_node child = level.child("level"); child; child = child.next_sibling("level"))
            names.fields[static_cast<size_t>(i)].push_back(xml::TextOf(child.child("n")));
    }
    const pugi::xml_node summary = xml::SelectSingleNode(document, LEVELS[LEVEL_SUMMARY].xpath);
    names.summaryLabel = xml::TextOf(summary.child("d"));
    if (names.summaryLabel.empty()) {
        names.summaryLabel = std::string(LEVELS[LEVEL_SUMMARY].name);
        // Gives "Summary". The cast to unsigned char is needed because toupper() is undefined for
        // negative char values.
        names.summaryLabel[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(names.summaryLabel[0])));
    }
    return names;
}

} // namespace orbica::report
