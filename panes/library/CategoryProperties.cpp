#include "panes/library/CategoryProperties.h"

#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/NodeLookup.h"

namespace orbica::panes {

namespace {

// Puts text into the child named by nameIndex; an empty text removes the
// child (false only when a store failed).
bool StoreChildText(const CCatalogXmlDoc& doc, pugi::xml_node category, int nameIndex, const std::string& text,
                    bool removeWhenEmpty)
{
    if (text.empty() && removeWhenEmpty) {
        while (pugi::xml_node child = CCatalogXmlDoc::GetChild(category, nameIndex, nullptr))
            category.remove_child(child);
        return true;
    }
    return doc.SetChildText(category, nameIndex, text, nullptr);
}

} // namespace

bool ReadCategoryProperties(const CCatalogXmlDoc& doc, const library::CategoryPath& path, CategoryProperties* out)
{
    *out = {};
    pugi::xml_node category = path.empty() ? pugi::xml_node() : library::FindCategory(doc, path);
    if (!category)
        return false;
    CCatalogXmlDoc::GetChildText(category, &out->name, library::INDEX_NAME, nullptr);
    CCatalogXmlDoc::GetChildText(category, &out->description, library::INDEX_COMMENT, nullptr);
    return true;
}

Error WriteCategoryProperties(CCatalogXmlDoc& doc, const library::CategoryPath& path,
                              const CategoryProperties& properties, bool* changed)
{
    if (changed)
        *changed = false;
    CategoryProperties old;
    if (!ReadCategoryProperties(doc, path, &old))
        return Error(ErrorCode::NotFound, "the category is not in the library");
    if (properties.name.empty())
        return Error(ErrorCode::InvalidArgument, "a category needs a name");
    if (properties == old)
        return {};
    pugi::xml_node category = library::FindCategory(doc, path);
    const bool hadComment = bool(CCatalogXmlDoc::GetChild(category, library::INDEX_COMMENT, nullptr));
    const bool stored = StoreChildText(doc, category, library::INDEX_NAME, properties.name, false) &&
                        StoreChildText(doc, category, library::INDEX_COMMENT, properties.description, true);
    if (!stored) {
        // Both or neither: the old texts go back.
        (void)StoreChildText(doc, category, library::INDEX_NAME, old.name, false);
        (void)StoreChildText(doc, category, library::INDEX_COMMENT, old.description, !hadComment);
        return Error(ErrorCode::OutOfMemory, "the category's texts could not be stored");
    }
    if (changed)
        *changed = true;
    return {};
}

} // namespace orbica::panes
