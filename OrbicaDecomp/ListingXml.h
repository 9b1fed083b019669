// XML form of a ListingDocument (element names in ArchiveNames.h).
#pragma once

#include "platform/core/Error.h"

#include <string>
#include <string_view>

class ListingDocument;

// Appends the document's UTF-8 XML text (declaration, then the root) to
// out. Texts holding "<", ">" or "&" are written as CDATA sections.
orbica::Error WriteListingXml(const ListingDocument& document, std::string& out);

// Replaces the document with one read from XML text of the form
// WriteListingXml writes. Unknown elements are skipped; nesting deeper than
// the document allows is refused as corrupt. On failure the document is
// left empty.
orbica::Error ReadListingXml(std::string_view xml, ListingDocument& document);
