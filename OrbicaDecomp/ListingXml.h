// XML form of a ListingDocument (element names in ArchiveNames.h).
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

class ListingDocument;

// Appends the document's XML text (declaration, then the root) to out.
orbica::Error WriteListingXml(const ListingDocument& document, std::string& out);

// Fills an empty document from XML text. Unknown elements are skipped;
// nesting deeper than the document allows is refused as corrupt.
orbica::Error ReadListingXml(std::string_view xml, ListingDocument& document);
