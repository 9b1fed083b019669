/*
 * Rewrites the sorting stylesheet in memory so that it sorts by the keys the user chose.
 * PatchSortKeys goes through the levels, finds the elements that apply templates to each one,
 * empties them and lets AppendSort add new sort elements looked up in SortTable.
 * UserCollationLanguage is separate: it reads the environment and gives a language tag fit to be
 * passed as lang. The stylesheet has to be patched before it is compiled for a report, since only
 * the XML document is changed here.
 */
#include "reports/report/SortKeyPatch.h"

#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

namespace orbica::report {

namespace {

// A null select, as left by {} in the table, means that there is no such sort.
struct SortSelect {
    const char* select;
    bool number;
};

// The xsl:sort selects of each field of a sortable level (up to two each;
// fields without an entry add none).
struct FieldSorts {
    int field;
    SortSelect first;
    SortSelect second;
};

// Indexed by the level's number, so the blocks must keep the order of ReportLevel. A field may be
// left out, as 4 is in file-structure; a key on it then adds no sort.
const std::vector<FieldSorts>& SortTable(ReportLevel level)
{
    static const std::vector<FieldSorts> tables[LEVEL_COUNT] = {
        // category
        {{0, {"@name", false}, {}},
         {1, {"creation-date/@datenum", true}, {"creation-date/@timenum", true}},
         {2, {"cddvd-number", true}, {}},
         {3, {"audio-tracks", true}, {}},
         {4, {"price", true}, {}},
         {5, {"comment", false}, {}}},
        // file-structure
        {{0, {"@cd-name", false}, {}},
         {1, {"media-type", false}, {}},
         {2, {"cd-capacity", true}, {}},
         {3, {"recording-depth", true}, {}},
         {5, {"location", false}, {}},
         {6, {"tracks", true}, {}},
         {7, {"price", true}, {}}},
        // file-items
        {{0, {"file-name", false}, {}},
         {1, {"file-size", true}, {}},
         {2, {"modification-date/@datenum", true}, {"modification-date/@timenum", true}}},
        // audio-details
        {{0, {"album", false}, {}},
         {1, {"artist", false}, {}},
         {2, {"genre", false}, {}},
         {3, {"year", true}, {}},
         {4, {"cd-type", false}, {}},
         {5, {"tracks", true}, {}},
         {6, {"length", true}, {}},
         {7, {"catalog-number", false}, {}},
         {8, {"price", true}, {}},
         {9, {"location", false}, {}}},
        // track-item
        {{0, {"track-name", false}, {}},
         {1, {"track-length", true}, {}},
         {2, {"track-ISRC", false}, {}},
         {3, {"track-performer", false}, {}},
         {4, {"track-composer", false}, {}},
         {5, {"track-songwriter", false}, {}}},
        // summary: not sorted
        {},
    };
    return tables[level];
}

// Only what differs from XSLT's defaults, text and ascending, is written out. A language matters
// for text alone, so number keys get none.
void AppendSort(pugi::xml_node applyTemplates, const SortSelect& sort, bool descending, const std::string& lang)
{
    if (!sort.select)
        return;
    pugi::xml_node element = applyTemplates.append_child("xsl:sort");
    element.append_attribute("select") = sort.select;
    if (sort.number)
        element.append_attribute("data-type") = "number";
    else if (!lang.empty())
        element.append_attribute("lang") = lang.c_str();
    if (descending)
        element.append_attribute("order") = "descending";
}

// Searches the whole tree below node and compares names as text, so the stylesheet must use the
// prefix "xsl". Only a select equal to the level's name matches, not a longer path that contains
// it.
void CollectApplyTemplates(pugi::xml_node node, std::string_view select, std::vector<pugi::xml_node>* out)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "xsl:apply-templates" && select == child.attribute("select").value())
            out->push_back(child);
        CollectApplyTemplates(child, select, out);
    }
}

} // namespace

void PatchSortKeys(pugi::xml_document& stylesheet, const ReportChoices& choices, const std::string& lang)
{
    // Stops before the summary, which has no sort fields.
    for (int i = 0; i < LEVEL_SUMMARY; ++i) {
        const auto level = static_cast<ReportLevel>(i);
        const ReportLevelChoice& choice = choices[level];
        if (!choice.chosen())
            continue;
        // The elements are gathered first and changed afterwards, so the search never walks
        // through children that are being replaced.
        std::vector<pugi::xml_node> found;
        CollectApplyTemplates(stylesheet, LevelName(level), &found);
        for (pugi::xml_node applyTemplates : found) {
            // Removes every child, whatever its kind. If the level has no sort keys nothing is
            // added, and XSLT then takes the nodes in document order.
            while (applyTemplates.first_child())
                applyTemplates.remove_child(applyTemplates.first_child());
            // XSLT treats the first sort element as the main key, so the order of sortKeys decides
            // the priority. A descending key on field 1 of category adds two elements, date number
            // and then time number, both numeric and descending.
            for (const ReportSortKey& key : choice.sortKeys)
                for (const FieldSorts& sorts : SortTable(level))
                    if (sorts.field == key.field) {
                        AppendSort(applyTemplates, sorts.first, key.descending, lang);
                        AppendSort(applyTemplates, sorts.second, key.descending, lang);
                    }
        }
    }
}

std::string UserCollationLanguage()
{
    const char* value = nullptr;
    // The first variable that is set and not empty decides, even if it turns out to name no
    // language.
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        value = std::getenv(name);
        if (value && *value)
            break;
    }
    if (!value || !*value)
        return {};
    std::string text = value;
    // Cut before the test below, so "C.UTF-8" becomes "C" and gives no language, while
    // "de_DE@euro" becomes "de_DE".
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX" || text.empty())
        return {};
    for (char& c : text)
        if (c == '_')
            c = '-';
    // The text ends up in a lang attribute, so a value with anything but letters, digits and
    // hyphens is dropped whole.
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
            return {};
    return text;
}

} // namespace orbica::report
