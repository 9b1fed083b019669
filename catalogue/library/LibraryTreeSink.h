// The tree a library tree loader fills: the library tree control of the
// main window, or an in-memory tree (MemoryLibraryTree) for tools and tests.
//
// Items are opaque handles; 0 is no item. Every item has a text, an image
// index (into the media-type icon strip) and a 32-bit data value.
#pragma once

#include <cstdint>
#include <string_view>

namespace orbica::library {

class LibraryTreeSink {
public:
    using Item = uintptr_t;

    virtual ~LibraryTreeSink() = default;

    // The root item (the library node); 0 when the tree has none.
    virtual Item GetRootItem() = 0;
    // A new last child of parent with an empty text, the image and data 0.
    virtual Item InsertItem(Item parent, int image) = 0;
    // The parent of item; 0 for the root item.
    virtual Item GetParentItem(Item item) = 0;
    virtual void SetItemText(Item item, std::string_view text) = 0;
    // Sets the image and the selected image.
    virtual void SetItemImage(Item item, int image) = 0;
    virtual void SetItemData(Item item, uint32_t data) = 0;
    // Item has categories or entries of its own that a load of fewer levels
    // left out; a tree that shows everything it is given needs nothing here.
    virtual void SetItemHasUnloadedChildren(Item) {}
};

} // namespace orbica::library
