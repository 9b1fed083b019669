/*
 * Decides which property page a tree position gets and finds the element behind it.
 * ResolvePropertyNode separates library, category and entry positions, and for an entry reads the
 * media code that PageKindForMediaType maps to a page.
 */
#include "panes/properties/PropertyPageKind.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/TextHelpers.h"

namespace orbica::panes {

std::string_view PropertyPageName(PropertyPageKind kind)
{
    switch (kind) {
    case PropertyPageKind::Library: return "prop_lib";
    case PropertyPageKind::Category: return "prop_cat";
    case PropertyPageKind::DataDisc: return "prop_datacd";
    case PropertyPageKind::AudioDisc: return "prop_audiocd";
    case PropertyPageKind::ExtraDisc: return "prop_extracd";
    case PropertyPageKind::Folder: return "prop_folder";
    }
    return "prop_lib";
}

// Codes outside the named ones fall through to the data-disc page: 15 gives Folder, while 0, 2 and
// 20 give DataDisc.
PropertyPageKind PageKindForMediaType(int mediaType)
{
    if (mediaType == 1)
        return PropertyPageKind::AudioDisc;
    if (mediaType == 3)
        return PropertyPageKind::ExtraDisc;
    if (mediaType >= 13 && mediaType <= 18)
        return PropertyPageKind::Folder;
    return PropertyPageKind::DataDisc;
}

PropertyNode ResolvePropertyNode(const CCatalogXmlDoc& doc, const CTreePosition& position)
{
    PropertyNode result;
    const library::CategoryPath& path = position.categoryPath();
    if (position.kind == CTreePosition::KIND_LIBRARY || (position.kind == CTreePosition::KIND_CATEGORY && path.empty())) {
        result.found = doc.IsOpen() && doc.GetRoot();
        return result;
    }
    if (position.kind == CTreePosition::KIND_CATEGORY) {
        result.kind = PropertyPageKind::Category;
        result.node = library::FindCategory(doc, path);
        result.found = static_cast<bool>(result.node);
        return result;
    }
    result.kind = PropertyPageKind::DataDisc;
    // Entry number 0 stands for no entry, so the search is skipped and found stays false.
    if (position.entryNumber == 0)
        return result;
    result.node = library::FindDisc(doc, path, position.entryNumber);
    if (!result.node)
        return result;
    result.found = true;
    std::string type;
    // A missing or empty code leaves mediaType at its default of 2, and a negative one becomes 0;
    // both lead to the data-disc page.
    if (CCatalogXmlDoc::GetChildText(result.node, &type, library::INDEX_MEDIA_TYPE, nullptr) && !type.empty()) {
        const int code = ParseLeadingNumber(type);
        result.mediaType = code < 0 ? 0 : code;
    }
    result.kind = PageKindForMediaType(result.mediaType);
    return result;
}

} // namespace orbica::panes
