// What a property page shows for a node: its labels (string numbers of the
// language resources), its values by element id in the order they are
// written, the rows of the scan-settings table, the status-bar text and
// whether the page's format() script runs.
//
// Filling only reads: the library document is never changed by showing it
// (a year of 0 is shown empty and stays stored as it is).
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTreePosition.h"
#include "panes/properties/PropertyNumberLocale.h"
#include "panes/properties/PropertyPageKind.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbica::panes {

// One label: element id ("t_lib", "tt_archive") and its string number.
struct PropertyLabel {
    const char* elementId;
    int stringId;
};

// The labels of a page, in the order they are written.
const std::vector<PropertyLabel>& PropertyPageLabels(PropertyPageKind kind);

// The mark of an option in the scan settings: "√" when on, "X" when off.
inline constexpr const char* MARK_ON = "\xE2\x88\x9A";
inline constexpr const char* MARK_OFF = "X";

struct PropertyFillOptions {
    const std::vector<std::string>* mediaTypeNames = nullptr; // by code; none: empty names
    NumberLocale locale;
    std::string categoryText = "Category"; // before the name in the category page's "filename"
};

struct PropertyPageContent {
    PropertyNode node;                                        // the page and the node on show
    bool libraryOpen = false;
    std::vector<std::pair<std::string, std::string>> values;  // element id -> text, in page order
    bool hasScanSettings = false;                             // pages with the "ttsubsetting" table
    std::vector<std::vector<std::string>> scanRows;           // rows after the heading: path, then marks
    bool runFormat = false;                                   // run the page's format() after filling
    int statusStringId = 0;                                   // status-bar text (0: none)
    std::vector<int64_t> statusArguments;                     // its integer arguments

    // The value of an element id; nullptr when the page has none.
    const std::string* Value(std::string_view id) const;
};

// The page of the node at position, filled from doc. Without an open
// library, or when the node is not found, no values are given.
PropertyPageContent FillPropertyPage(const CCatalogXmlDoc& doc, const CTreePosition& position,
                                     const PropertyFillOptions& options);

// "12.34" from cents with the locale's decimal point; empty at 0 or below.
std::string PriceTotalText(int64_t cents, const NumberLocale& locale);

} // namespace orbica::panes
