#include "catalogue/library/CatalogueDepth.h"

#include "catalogue/library/LibrarySchema.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orbica::library {

namespace {

bool IsCategory(const pugi::xml_node& node)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), ELEMENT_CATEGORY) == 0;
}

// Walks the elements below top in document order through the parent and
// sibling links, keeping the depth of elements and of categories (top
// itself counted when countTop). Stops once either passes its limit, so the
// categories above each open element fit a fixed array.
CatalogueDepth Walk(const pugi::xml_node& top, bool countTop)
{
    // Each node's links are read once: this walk runs over every node of
    // the catalogue whenever a library opens.
    CatalogueDepth deepest;
    const int base = countTop && IsCategory(top) ? 1 : 0;
    deepest.categories = base;
    int depth = 1;
    int categories = base;
    std::array<int, MAX_CATALOGUE_ELEMENT_DEPTH + 2> categoriesAbove{}; // at each depth, before its element
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const int here = categories + (std::strcmp(node.name(), ELEMENT_CATEGORY) == 0 ? 1 : 0);
            deepest.elements = std::max(deepest.elements, depth);
            deepest.categories = std::max(deepest.categories, here);
            if (deepest.elements > MAX_CATALOGUE_ELEMENT_DEPTH || deepest.categories > MAX_CATEGORY_DEPTH)
                return deepest;
            if (pugi::xml_node child = node.first_child()) {
                categoriesAbove[static_cast<size_t>(depth)] = categories;
                categories = here;
                ++depth;
                node = child;
                continue;
            }
        }
        pugi::xml_node next = node.next_sibling();
        while (!next) {
            node = node.parent(); // an element, or the top's parent when top is the document
            --depth;
            if (!node || node == top)
                return deepest;
            categories = categoriesAbove[static_cast<size_t>(depth)];
            next = node.next_sibling();
        }
        node = next;
    }
    return deepest;
}

} // namespace

CatalogueDepth MeasureCatalogueDepth(const pugi::xml_node& root) { return Walk(root, false); }

int CategoryHeight(const pugi::xml_node& category) { return Walk(category, true).categories; }

} // namespace orbica::library
