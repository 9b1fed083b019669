// Library catalogues and settings files from outside: a damaged "categories"
// stream goes through the tree loader, the lookups, the totals and the
// category and entry operations on an in-memory library file; a damaged
// settings file through its reader. Checks that nothing crashes, hangs or
// runs away, and that the tree loaded a level at a time is the whole one.
//
// Input: one selector byte, then the bytes. Selector bit 0 clear: the bytes
// are a "categories" stream, parsed with its texts in the elements as a
// library opens it (bit 1 set: as text nodes); texts are then changed and
// the catalogue saved. Set: a settings file (bit 1 set: given as plain XML
// and encoded first, so that mutations reach the parser).
#include "catalogue/CCatalogXmlDoc.h"
#include "catalogue/CTextCodec.h"
#include "catalogue/library/CLibraryTreeSAXHandler.h"
#include "catalogue/library/CategoryOperations.h"
#include "catalogue/library/LibrarySchema.h"
#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MemoryLibraryTree.h"
#include "catalogue/library/NodeLookup.h"
#include "catalogue/settings/CSettingsStore.h"
#include "fuzz/common/Require.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/MemoryFileIo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace orbica;
using namespace orbica::library;

namespace {

// Structural operations tried per input (each may touch every entry).
constexpr size_t MAX_OPERATIONS = 8;
// Items up to which the tree is also loaded a level at a time and compared
// (finding an item's element again walks its siblings).
constexpr size_t MAX_LEVEL_CHECK_ITEMS = 2000;

// "text/image/data" of every item below item (the root item is 1), depth
// first, nested.
std::string Describe(const MemoryLibraryTree& tree, LibraryTreeSink::Item item)
{
    std::string text;
    for (LibraryTreeSink::Item child : tree.node(item).children) {
        const MemoryLibraryTree::Node& node = tree.node(child);
        text += "(" + node.text + "/" + std::to_string(node.image) + "/" + std::to_string(node.data) +
                Describe(tree, child) + ")";
    }
    return text;
}

// The tree loaded a level at a time, each item's children read from its
// element found again by its place, gives the same items as the whole load.
void CheckLevelByLevel(const CCatalogXmlDoc& doc, const MemoryLibraryTree& whole)
{
    if (whole.size() > MAX_LEVEL_CHECK_ITEMS)
        return;
    MemoryLibraryTree levels("library");
    (void)LoadLibraryTree(doc, levels, nullptr, 1);
    std::vector<std::pair<LibraryTreeSink::Item, pugi::xml_node>> open{{levels.GetRootItem(), *doc.GetDocument()}};
    for (size_t i = 0; i < open.size(); ++i) {
        const auto [item, element] = open[i];
        if (i > 0)
            (void)LoadLibraryTreeLevel(element, levels, item);
        const std::vector<LibraryTreeSink::Item> children = levels.node(item).children;
        const std::vector<pugi::xml_node> elements = ItemElementsOf(element);
        orbica::fuzzing::Require(elements.size() == children.size());
        for (size_t place = 0; place < children.size(); ++place) {
            orbica::fuzzing::Require(ItemElementAt(element, place) == elements[place]);
            open.emplace_back(children[place], elements[place]);
        }
    }
    orbica::fuzzing::Require(Describe(levels, 1) == Describe(whole, 1));
}

void Catalogue(std::string_view bytes, xml::ElementText placement)
{
    CCatalogXmlDoc doc;
    if (doc.LoadXml(bytes, placement))
        return;
    MemoryLibraryTree tree("library");
    (void)LoadLibraryTree(doc, tree);
    CheckLevelByLevel(doc, tree);

    int64_t categories = 0, discs = 0;
    CountCategoriesAndDiscs(doc, &categories, &discs);
    SumPrices(doc, {}, false);
    CountAudioTracks(doc, {}, false);

    std::vector<pugi::xml_node> entries;
    SelectDiscs(doc.GetRoot(), &entries, false);
    std::string text;
    for (const pugi::xml_node& entry : entries) {
        CategoryPath path;
        GetNodePath(doc, entry.parent(), &path);
        GetNodePathText(doc, &text, entry, "//");
        GetCategoryPathText(doc, &text, path, " -> ");
        GetDiscPartCount(entry);
    }

    auto io = std::make_unique<storage::MemoryFileIo>(std::make_shared<std::string>());
    std::unique_ptr<storage::CompoundFile> file = storage::CompoundFile::CreateOn(std::move(io));
    if (!file)
        return;
    storage::Storage root = file->root();
    std::vector<pugi::xml_node> all;
    SelectCategories(doc, &all, false);
    size_t operations = 0;
    for (const pugi::xml_node& category : all) {
        if (++operations > MAX_OPERATIONS)
            break;
        CategoryPath path;
        GetNodePath(doc, category, &path);
        CategoryPath target;
        MoveCategory(doc, path, target, root);
        CategoryPath added;
        AddCategory(doc, "fuzz", "", &added);
        AddDisc(doc, {}, "fuzz");
    }
    if (!all.empty()) {
        CategoryPath first;
        SelectCategories(doc, &all, true);
        if (!all.empty()) {
            GetNodePath(doc, all.front(), &first);
            DeleteCategory(doc, first, root);
        }
    }
    SelectDiscs(doc.GetRoot(), &entries, true);
    if (!entries.empty()) {
        uint16_t n = 0;
        CCatalogXmlDoc::GetAttributeU16(entries.front(), "g", &n);
        MoveDisc(doc, n, {}, {}, root);
    }
    // Selected again before each change: a change may remove entries nested
    // in a damaged catalogue's texts.
    for (size_t i = 0; i < MAX_OPERATIONS && SelectDiscs(doc.GetRoot(), &entries, false) > static_cast<int>(i); ++i) {
        doc.SetChildText(entries[i], INDEX_LABEL, i % 2 ? "fuzz & co" : "fuzz", nullptr);
        SelectDiscs(doc.GetRoot(), &entries, false);
        if (entries.size() > i)
            doc.CopyChildText(entries[i], entries[0], INDEX_COMMENT);
    }
    std::string saved;
    (void)doc.SaveXml(saved);
}

void Settings(std::string_view bytes, bool plain)
{
    std::string encoded(bytes);
    const CTextCodec codec(CTextCodec::MODE_SYMBOLS, CTextCodec::SETTINGS_KEY);
    if (plain) {
        encoded = codec.Encode(bytes);
        orbica::fuzzing::Require(codec.Decode(encoded) == bytes); // the settings file gives back what was saved
    }
    pugi::xml_document document;
    if (CSettingsStore::LoadDocumentFromBytes(document, encoded))
        CSettingsStore::SerializeDocument(document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) == 0)
        Catalogue(bytes, (data[0] & 2) ? xml::ElementText::Nodes : xml::ElementText::InElement);
    else
        Settings(bytes, (data[0] & 2) != 0);
    return 0;
}
