// The name ("c") and the description ("f") of a category, read and written
// as one: an edit either changes both as asked or leaves the category as it
// was. An empty description removes "f", as a new category without one has
// none.
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "platform/core/Error.h"

#include <string>

namespace orbica::panes {

struct CategoryProperties {
    std::string name;
    std::string description;
    bool operator==(const CategoryProperties&) const = default;
};

// The category's texts as stored; false when path names no category.
bool ReadCategoryProperties(const CCatalogXmlDoc& doc, const library::CategoryPath& path, CategoryProperties* out);

// Stores both texts (taken as given: the caller trims and checks them).
// *changed (when given) tells whether the document differs afterwards.
// NotFound for a missing category, InvalidArgument for an empty name; on
// any failure the category keeps its old texts.
Error WriteCategoryProperties(CCatalogXmlDoc& doc, const library::CategoryPath& path,
                              const CategoryProperties& properties, bool* changed = nullptr);

} // namespace orbica::panes
