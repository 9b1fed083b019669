// Fills a library tree from the library document in one forward pass.
//
// Fed with the events of the library document (WalkSax over the open
// library's DOM, or ParseSax over "categories" bytes), it makes every
// category "b" and entry "e" an item, nested as in the document, below the
// tree's root item:
//  - a new item is the last child of the current item; its data is the
//    decimal value of the element's "g" (0 without one); it becomes the
//    current item until the element ends;
//  - a category's item shows its name "c" and image 1; an entry's item its
//    label "h" and the image of its media type "p" (a data CD until "p" is
//    read; whichever of "h" and "p" comes last sets the image);
//  - a "g" element, should one appear, sets the current item's data.
// Item texts are cut to MAX_ITEM_TEXT characters per block of character data,
// and come from inside the item only (text before it is not its own).
//
// With a number of levels set, items deeper than that are not made: the item
// of the last level is told that it has some (SetItemHasUnloadedChildren),
// and a later walk below that item's element (WalkBelow) makes them. Such a
// walk makes the same items as one over the whole document would.
//
// Invariants:
//  1. m_current is the item whose children are being read; after a well-formed
//     document it is the root item again.
//  2. m_text holds the character data since the last end of an element or
//     start of an item (in a walk over a DOM, m_text then m_pendingText,
//     whose texts are read only at the end of an element whose text an item
//     takes).
//  3. m_depth counts the item elements open below the start, m_skipped those
//     of them too deep to be made (the innermost ones).
#pragma once

#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CSAXContentHandlerBase.h"
#include "catalogue/library/LibraryTreeSink.h"
#include "platform/core/Error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbica::library {

class CLibraryTreeSAXHandler : public CSAXContentHandlerBase {
public:
    // Characters of one block of character data that reach an item text.
    static constexpr size_t MAX_ITEM_TEXT = 259;

    CLibraryTreeSAXHandler() = default;

    // The tree to fill and a value kept for the caller; call before the parse.
    void SetTarget(LibraryTreeSink* tree, void* context);
    void* GetContext() const { return m_context; }

    // Fails (ending the parse) when no tree was set.
    bool startDocument() override;
    bool startElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName,
                      const orbica::xml::SaxAttributes& attributes) override;
    bool endElement(std::string_view namespaceUri, std::string_view localName, std::string_view qName) override;
    bool characters(std::string_view text) override;

    bool startPrefixMapping(std::string_view, std::string_view) override { return true; }
    bool endPrefixMapping(std::string_view) override { return true; }
    bool ignorableWhitespace(std::string_view) override { return true; }
    bool processingInstruction(std::string_view, std::string_view) override { return true; }
    bool skippedEntity(std::string_view) override { return true; }

    // Levels of items made below the start; 0 (the default) for all.
    void SetLevels(int levels) { m_levels = levels; }

    // The same events read straight from document's nodes (a document node),
    // counting on the way what CountCategoriesAndDiscs counts.
    Error WalkDocument(const pugi::xml_node& document);
    // The items below item, read from element's content: element is what
    // item shows (the document node for the root item). Item's own text,
    // image and data stay as they are. Counts nothing.
    Error WalkBelow(const pugi::xml_node& element, LibraryTreeSink::Item item);
    int64_t categoryCount() const { return m_categories; }
    int64_t numberedEntryCount() const { return m_numberedEntries; }

private:
    // A category ("b") or entry ("e") item below the current one, which it
    // becomes; number is its "g" attribute.
    void OpenItem(bool category, std::optional<std::string_view> number);
    // The end of an element of that local name.
    void CloseElement(std::string_view localName);
    // The walk over from's content; counting as WalkDocument does.
    Error Walk(const pugi::xml_node& from, bool count);

    std::vector<pugi::xml_node> m_pendingText; // the same while walking a DOM, not yet read
    std::string m_text;                   // character data since the last end of an element
    LibraryTreeSink* m_tree = nullptr;    // the tree to fill
    void* m_context = nullptr;            // the caller's value, not read here
    LibraryTreeSink::Item m_current = 0;  // the item whose children are being read
    int m_levels = 0;                     // levels of items made; 0 for all
    int m_depth = 0;                      // item elements open below the start
    int m_skipped = 0;                    // of them, those not made (too deep)
    bool m_currentTold = false;           // m_current was told it has items not made
    bool m_below = false;                 // in WalkBelow: the start item keeps its texts
    int64_t m_categories = 0;             // of the last WalkDocument
    int64_t m_numberedEntries = 0;
};

// What a tree load counted: the categories below the root and the numbered
// entries of the root and of those categories (CountCategoriesAndDiscs).
struct LibraryTreeCounts {
    int64_t categories = 0;
    int64_t entries = 0;
};

// Fills tree below its root item from the library document of doc, in one
// walk over the DOM: every item, or the first levels of them (levels > 0;
// the counts are of the whole document all the same). NotFound when the
// document has no root (nothing is added then).
Error LoadLibraryTree(const CCatalogXmlDoc& doc, LibraryTreeSink& tree, LibraryTreeCounts* counts = nullptr,
                      int levels = 0);

// The items directly below item, which shows element (the document node for
// the root item), as LoadLibraryTree makes them; each of them that has items
// of its own is told so (SetItemHasUnloadedChildren).
Error LoadLibraryTreeLevel(const pugi::xml_node& element, LibraryTreeSink& tree, LibraryTreeSink::Item item);

// The element of the place-th item directly below the item that shows
// element (counted from 0 in the order the loads make them); empty when
// there is none.
pugi::xml_node ItemElementAt(const pugi::xml_node& element, size_t place);
// The elements of all the items directly below the item that shows element,
// by place.
std::vector<pugi::xml_node> ItemElementsOf(const pugi::xml_node& element);

} // namespace orbica::library
