/*
 * Turns one node of the library into the texts its property page shows. FillPropertyPage resolves
 * the node and its page kind first, then hands a PageWriter to the filler for that kind, and the
 * writer appends id and text pairs to the shared PropertyPageContent. Each filler also sets
 * runFormat, and the library and category fillers choose a status-bar string. The ids written here
 * must match the element ids of the page's HTML, because a value reaches its element by id alone.
 * PropertyPageLabels is separate: it gives fixed label tables that depend only on the page kind.
 */
#include "panes/properties/PropertyPageFiller.h"

#include "catalogue/CatalogShortNames.h"
#include "catalogue/TextHelpers.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/NodeLookup.h"
#include "platform/xml/XmlDocument.h"

#include <cstdio>

namespace orbica::panes {

namespace {

// The library document's short names used by the pages, by letter.
constexpr int Short(char letter) { return letter - 'a'; }
// Short('z') is 25, so the two-character names carry on from 26 in the same index space.
constexpr int INDEX_SETTINGS = 26;   // "a1"
constexpr int INDEX_ENTRY_BITS = 27; // "a2"
constexpr int INDEX_EXCEPTION = 28;  // "a3"
constexpr int INDEX_SUBPATH = 29;    // "a4"
constexpr int INDEX_SUB_BITS = 30;   // "a5"

// The same bits serve the entry's own mask and the mask of each sub-folder exception. A mask of
// 0x24, for example, has archives (0x20) and thumbnails (0x04) on and the other three off.
constexpr uint64_t OPTION_THUMBNAILS = 0x04;
constexpr uint64_t OPTION_AUDIO_TAGS = 0x08;
constexpr uint64_t OPTION_DOCUMENTS = 0x10;
constexpr uint64_t OPTION_ARCHIVES = 0x20;
constexpr uint64_t OPTION_SUBFOLDERS = 0x40;

// The text starts empty and the call's result is ignored, so a child that yields nothing shows as
// an empty value instead of stopping the fill.
std::string Child(const pugi::xml_node& node, char letter)
{
    std::string text;
    CCatalogXmlDoc::GetChildText(node, &text, Short(letter), nullptr);
    return text;
}

std::string Mark(uint64_t bits, uint64_t option) { return (bits & option) ? MARK_ON : MARK_OFF; }

uint64_t HexBits(const pugi::xml_node& element)
{
    const std::string text = orbica::xml::OwnTextOf(element);
    return HexTextToUInt64(text, text.size());
}

// Holds references only, so the content and the options must outlive the writer; FillPropertyPage
// keeps it on its stack beside the content. It reads the element from content.node, which must be
// resolved before any method that reads a child is called.
class PageWriter {
public:
    PageWriter(PropertyPageContent& content, const PropertyFillOptions& options)
        : m_content(content), m_options(options) {}

    // Appends without looking for an earlier pair of the same id. Value() returns the first match,
    // so a second Set for an id would not be seen through it.
    void Set(const char* id, std::string text) { m_content.values.emplace_back(id, std::move(text)); }
    void SetChild(const char* id, char letter) { Set(id, Child(m_content.node.node, letter)); }

    void SetMediaTypeName()
    {
        // The code indexes the caller's name list directly. With no list, or a code outside it,
        // the name is empty: code 5 with a list of five names gives "".
        const int code = m_content.node.mediaType;
        const std::vector<std::string>* names = m_options.mediaTypeNames;
        Set("cdtype", names && code >= 0 && static_cast<size_t>(code) < names->size() ? (*names)[code] : "");
    }
    void SetCapacity()
    {
        // The unit is added only to a value that exists: "700" becomes "700M", while a missing
        // capacity stays empty and does not show a lone "M".
        const std::string megabytes = Child(m_content.node.node, 'm');
        Set("capacity", megabytes.empty() ? "" : megabytes + "M");
    }
    void SetPrice() { Set("price", PriceForDisplay(Child(m_content.node.node, 's'), m_options.locale)); }
    void SetYear() { Set("year", YearForDisplay(Child(m_content.node.node, 'j'))); }
    void SetLength()
    {
        int seconds = library::ParseCInteger(Child(m_content.node.node, 'o'));
        // A negative count becomes 0, since division and remainder would otherwise both carry a
        // minus sign into the text.
        if (seconds < 0)
            seconds = 0;
        Set("length", std::to_string(seconds / 60) + ":" + std::to_string(seconds % 60));
    }

    // Fills two places: the four marks of the entry itself go into values, and one row per
    // exception goes into scanRows. Entries without a settings element still get their four marks
    // and simply have no rows.
    void SetScanSettings()
    {
        m_content.hasScanSettings = true;
        const pugi::xml_node settings = CCatalogXmlDoc::GetChild(m_content.node.node, INDEX_SETTINGS, nullptr);
        // All bits set is the default, so an entry that stores no mask shows every option as on.
        uint64_t entryBits = ~uint64_t{0};
        if (settings) {
            if (const pugi::xml_node bits = CCatalogXmlDoc::GetChild(settings, INDEX_ENTRY_BITS, nullptr))
                entryBits = HexBits(bits);
            // pugixml takes the name as a C string, so the short name behind this view has to be
            // null-terminated.
            const std::string_view exceptionName = CatalogShortName(INDEX_EXCEPTION);
            for (pugi::xml_node exception = settings.child(exceptionName.data()); exception;
                 exception = exception.next_sibling(exceptionName.data())) {
                std::vector<std::string> row;
                std::string path;
                CCatalogXmlDoc::GetChildText(exception, &path, INDEX_SUBPATH, nullptr);
                row.push_back(path);
                // The order of the marks must follow the table heading in the page's HTML:
                // sub-folders, thumbnails, archives. An exception without a mask gives a row with
                // the path alone, so readers of scanRows must not assume four cells.
                if (const pugi::xml_node bits = CCatalogXmlDoc::GetChild(exception, INDEX_SUB_BITS, nullptr)) {
                    const uint64_t subBits = HexBits(bits);
                    row.push_back(Mark(subBits, OPTION_SUBFOLDERS));
                    row.push_back(Mark(subBits, OPTION_THUMBNAILS));
                    row.push_back(Mark(subBits, OPTION_ARCHIVES));
                }
                m_content.scanRows.push_back(std::move(row));
            }
        }
        Set("arflag", Mark(entryBits, OPTION_ARCHIVES));
        Set("thflag", Mark(entryBits, OPTION_THUMBNAILS));
        Set("mpflag", Mark(entryBits, OPTION_AUDIO_TAGS));
        Set("docflag", Mark(entryBits, OPTION_DOCUMENTS));
    }

private:
    PropertyPageContent& m_content;
    const PropertyFillOptions& m_options;
};

// Totals for the whole library: discs and folders are counted by XPath over the document, while
// price and tracks are added up category by category. No "filename" is written, because the
// library page has a fixed heading.
void FillLibrary(const CCatalogXmlDoc& doc, PropertyPageContent& content, PageWriter& page,
                 const PropertyFillOptions& options)
{
    std::vector<pugi::xml_node> categories;
    library::SelectCategories(doc, &categories, false);
    pugi::xpath_node_set discs, folders;
    // Codes up to 12 count as discs and codes from 13 as folders. An entry without a "p" child is
    // in neither count, since an XPath comparison with an empty node set is false.
    doc.SelectNodes("//*/e[p < 13]", &discs);
    doc.SelectNodes("//*/e[p > 12]", &folders);
    int64_t cents = 0, tracks = 0;
    for (const pugi::xml_node& category : categories) {
        cents += library::SumPriceCents(doc, category, true);
        tracks += library::CountAudioTracks(doc, category, true);
    }
    page.Set("cats", std::to_string(categories.size()));
    page.Set("cds", std::to_string(discs.size()));
    page.Set("folders", std::to_string(folders.size()));
    page.Set("price", PriceTotalText(cents, options.locale));
    page.Set("tracks", std::to_string(tracks));
    content.runFormat = true;
    // The two strings take different arguments: 596 is set with none, 598 with the number of
    // categories and then of discs. Their order in statusArguments is the order the string
    // receives them.
    if (categories.empty()) {
        content.statusStringId = 596;
    } else {
        content.statusStringId = 598;
        content.statusArguments = {static_cast<int64_t>(categories.size()), static_cast<int64_t>(discs.size())};
    }
}

void FillCategory(const CCatalogXmlDoc& doc, const std::string& entriesText, PropertyPageContent& content,
                  PageWriter& page, const PropertyFillOptions& options)
{
    const pugi::xml_node category = content.node.node;
    page.Set("filename", entriesText + ": " + Child(category, 'c'));
    std::string date;
    std::string stored;
    // The stored text is looked at first so that a category without a creation date shows an empty
    // date; GetCreationDateText is asked only when there is something stored.
    CCatalogXmlDoc::GetChildTextTrimmed(category, &stored, library::INDEX_CREATED, nullptr);
    if (!stored.empty())
        library::GetCreationDateText(category, &date);
    page.Set("date", date);
    pugi::xpath_node_set discs, folders;
    // These paths are relative to the category element, so they count its direct "e" children
    // only, unlike the "//" searches of the library page.
    doc.SelectNodes("e[p < 13]", &discs, category);
    doc.SelectNodes("e[p > 12]", &folders, category);
    page.Set("cds", std::to_string(discs.size()));
    page.Set("folders", std::to_string(folders.size()));
    page.Set("price", PriceTotalText(library::SumPriceCents(doc, category, true), options.locale));
    page.Set("tracks", std::to_string(library::CountAudioTracks(doc, category, true)));
    page.SetChild("comment", 'f');
    content.runFormat = true;
    // Only discs decide the status text. A category holding three folders and no disc gets 599,
    // although its "folders" value shows 3.
    if (discs.empty()) {
        content.statusStringId = 599;
    } else {
        content.statusStringId = 600;
        content.statusArguments = {static_cast<int64_t>(discs.size())};
    }
}

// Serves both the data-disc page and the folder page, which share most of their values. The folder
// flag leaves out price and tracks, adds the file-type filter and keeps the page's format() script
// from running.
void FillDataDisc(PropertyPageContent& content, PageWriter& page, bool folder)
{
    const std::string label = Child(content.node.node, 'h');
    // A folder's heading is its bare label. A disc's gets a prefix by media code: code 2 with the
    // label "Backup" gives "CD: Backup", code 9 gives "DVD: Backup".
    if (folder)
        page.Set("filename", label);
    else
        page.Set("filename", (content.node.mediaType < 8 ? "CD: " : "DVD: ") + label);
    page.SetMediaTypeName();
    page.SetChild("label", 'h');
    page.SetChild("orilabel", 'k');
    page.SetCapacity();
    page.SetChild("foldernum", 'y');
    page.SetChild("filenum", 'z');
    page.SetChild("depth", 'l');
    page.SetChild("cover", 'u');
    page.SetChild("loc", 'i');
    if (!folder) {
        page.SetPrice();
        page.SetChild("tracks", 'n');
    }
    page.SetChild("comment", 'f');
    page.SetScanSettings();
    if (folder)
        page.SetChild("strfilter", 'w');
    content.runFormat = !folder;
}

// The name in "h" appears only in the heading here, as this page has no "label" element. No scan
// settings are written either, so hasScanSettings stays false.
void FillAudioDisc(PropertyPageContent& content, PageWriter& page)
{
    page.Set("filename", "CD: " + Child(content.node.node, 'h'));
    page.SetMediaTypeName();
    page.SetChild("album", 'r');
    page.SetChild("artist", 'q');
    page.SetChild("genre", 'v');
    page.SetYear();
    page.SetChild("tracks", 'n');
    page.SetLength();
    page.SetChild("cover", 'u');
    page.SetChild("catalognbr", 't');
    page.SetChild("loc", 'i');
    page.SetPrice();
    page.SetChild("comment", 'f');
    content.runFormat = true;
}

// Joins the values of the audio page and the data page for a disc that has both parts. A value
// added to either of those pages may need adding here too, since nothing is shared between the
// fillers but the PageWriter.
void FillExtraDisc(PropertyPageContent& content, PageWriter& page)
{
    page.Set("filename", "CD: " + Child(content.node.node, 'h'));
    page.SetMediaTypeName();
    page.SetChild("label", 'h');
    page.SetChild("album", 'r');
    page.SetChild("artist", 'q');
    page.SetChild("genre", 'v');
    page.SetYear();
    page.SetChild("tracks", 'n');
    page.SetChild("orilabel", 'k');
    page.SetCapacity();
    page.SetChild("foldernum", 'y');
    page.SetChild("filenum", 'z');
    page.SetLength();
    page.SetChild("depth", 'l');
    page.SetChild("cover", 'u');
    page.SetChild("catalognbr", 't');
    page.SetChild("loc", 'i');
    page.SetPrice();
    page.SetChild("comment", 'f');
    page.SetScanSettings();
    content.runFormat = true;
}

} // namespace

// The tables are built on the first call and live until the program ends, so the returned
// reference can be kept. They are indexed by the enum's number, which makes the order of the six
// lists part of the contract: a new page kind needs its list at the matching position and a higher
// PROPERTY_PAGE_COUNT.
const std::vector<PropertyLabel>& PropertyPageLabels(PropertyPageKind kind)
{
    // Artist, genre, year, playing time and the creation date take the
    // texts the other windows show (603 to 608 count files, folders,
    // entries and categories).
    static const std::vector<PropertyLabel> scan = {
        {"t_setting", 669}, {"t_archive", 670}, {"tt_archive", 670}, {"t_thumb", 671}, {"tt_thumb", 671},
        {"t_mp3s", 672},    {"t_docs", 673},    {"t_subdir", 674},   {"tt_subpath", 540}, {"tt_Add", 675},
    };
    // Takes its list by value and appends the scan labels to that copy. It runs while pages is
    // being initialised, so scan has to be defined before pages.
    auto withScan = [](std::vector<PropertyLabel> labels) {
        labels.insert(labels.end(), scan.begin(), scan.end());
        return labels;
    };
    static const std::vector<PropertyLabel> pages[PROPERTY_PAGE_COUNT] = {
        {{"t_lib", 527}, {"t_cats", 624}, {"t_cds", 655}, {"t_atrks", 610}, {"t_folders", 656}, {"t_prices", 625}},
        {{"t_cdate", 636}, {"t_cds", 655}, {"t_atrks", 610}, {"t_folders", 656}, {"t_prices", 625},
         {"t_comment", 547}, {"t_reset", 653}, {"t_commit", 654}},
        withScan({{"t_mtype", 612}, {"t_label", 658}, {"t_orilabel", 659}, {"t_capacity", 613}, {"t_folders", 660},
                  {"t_files", 661}, {"t_tracks", 615}, {"t_depth", 662}, {"t_cover", 657}, {"t_loc", 616},
                  {"t_price", 611}, {"t_comment", 547}, {"t_reset", 653}, {"t_commit", 654}}),
        {{"t_mtype", 612}, {"t_album", 523}, {"t_artist", 631}, {"t_genre", 632}, {"t_year", 633},
         {"t_tracks", 615}, {"t_len", 634}, {"t_cover", 657}, {"t_catNbr", 623}, {"t_loc", 616},
         {"t_price", 611}, {"t_comment", 547}, {"t_reset", 653}, {"t_commit", 654}},
        withScan({{"t_mtype", 612}, {"t_label", 658}, {"t_album", 523}, {"t_artist", 631}, {"t_genre", 632},
                  {"t_year", 633}, {"t_tracks", 615}, {"t_depth", 662}, {"t_orilabel", 659}, {"t_capacity", 613},
                  {"t_folders", 660}, {"t_files", 661}, {"t_len", 634}, {"t_cover", 657}, {"t_catNbr", 623},
                  {"t_loc", 616}, {"t_price", 611}, {"t_comment", 547}, {"t_reset", 653}, {"t_commit", 654}}),
        withScan({{"t_folder", 540}, {"t_mtype", 612}, {"t_label", 658}, {"t_oripath", 663}, {"t_strfilter", 664},
                  {"t_capacity", 613}, {"t_folders", 660}, {"t_files", 661}, {"t_depth", 662}, {"t_cover", 657},
                  {"t_loc", 616}, {"t_comment", 547}, {"t_reset", 653}, {"t_commit", 654}}),
    };
    return pages[static_cast<int>(kind)];
}

// A linear search, which is enough for the few values of a page. The pointer leads into the values
// vector and is no longer valid once another value is added.
const std::string* PropertyPageContent::Value(std::string_view id) const
{
    for (const auto& [element, text] : values)
        if (element == id)
            return &text;
    return nullptr;
}

std::string PriceTotalText(int64_t cents, const NumberLocale& locale)
{
    if (cents <= 0)
        return {};
    // The remainder is padded to two digits, so 1205 cents give "12", the decimal point and "05".
    // Whole units are written without digit grouping, whatever the locale's separator.
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%02d", static_cast<int>(cents % 100));
    return std::to_string(cents / 100) + locale.decimalPoint + fraction;
}

PropertyPageContent FillPropertyPage(const CCatalogXmlDoc& doc, const CTreePosition& position,
                                     const PropertyFillOptions& options)
{
    PropertyPageContent content;
    content.node = ResolvePropertyNode(doc, position);
    content.libraryOpen = doc.IsOpen() && doc.GetRoot();
    // Both failures leave by the same way, with the node cleared and found false, so callers can
    // test found alone. The page kind is kept, which still tells them which empty page to show.
    if (!content.libraryOpen || !content.node.found) {
        content.node.node = {};
        content.node.found = false;
        if (content.libraryOpen && content.node.kind == PropertyPageKind::Category)
            content.statusStringId = 599; // as for a category without entries
        return content;
    }
    PageWriter page(content, options);
    // Each filler relies on content.node.node being a real element, apart from the library's,
    // which works from the document; the return above guarantees it.
    switch (content.node.kind) {
    case PropertyPageKind::Library: FillLibrary(doc, content, page, options); break;
    case PropertyPageKind::Category: FillCategory(doc, options.categoryText, content, page, options); break;
    case PropertyPageKind::DataDisc: FillDataDisc(content, page, false); break;
    case PropertyPageKind::AudioDisc: FillAudioDisc(content, page); break;
    case PropertyPageKind::ExtraDisc: FillExtraDisc(content, page); break;
    case PropertyPageKind::Folder: FillDataDisc(content, page, true); break;
    }
    return content;
}

} // namespace orbica::panes
