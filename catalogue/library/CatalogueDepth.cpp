#include "catalogue/library/CatalogueDepth.h"

#include "catalogue/library/LibrarySchema.h"

#include <algorithm>
#include <cstring>

namespace orbica::library {

namespace {

bool IsCategory(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), ELEMENT_CATEGORY) == 0;
}

// Walks the elements below top in document order through the parent and
// sibling links (no stack), keeping the depth of elements and of categories
// (top itself counted when countTop). Stops once either passes its limit.
CatalogueDepth Walk(const pugi::xml_node& top, bool countTop)
{
    CatalogueDepth deepest;
    const int base = countTop && IsCategory(top) ? 1 : 0;
    deepest.categories = base;
    int depth = 1;
    int categories = base;
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const int here = categories + (IsCategory(node) ? 1 : 0);
            deepest.elements = std::max(deepest.elements, depth);
            deepest.categories = std::max(deepest.categories, here);
            if (deepest.elements > MAX_CATALOGUE_ELEMENT_DEPTH || deepest.categories > MAX_CATEGORY_DEPTH)
                return deepest;
            if (node.first_child()) {
                categories = here;
                ++depth;
                node = node.first_child();
                continue;
            }
        }
        while (!node.next_sibling()) {
            node = node.parent();
            --depth;
            if (!node || node == top)
                return deepest;
            if (IsCategory(node))
                --categories;
        }
        node = node.next_sibling();
    }
    return deepest;
}

} // namespace

CatalogueDepth MeasureCatalogueDepth(const pugi::xml_node& root) { return Walk(root, false); }

int CategoryHeight(const pugi::xml_node& category) { return Walk(category, true).categories; }

} // namespace orbica::library
