#include "catalogue/library/CLibraryTreeSAXHandler.h"

#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MediaTypeImages.h"
#include "platform/xml/SaxReader.h"

#include <new>

namespace orbica::library {

namespace {

uint32_t DecimalData(std::string_view text)
{
    int value = ParseCInteger(text);
    return static_cast<uint32_t>(value);
}

// The name after its prefix; the library's names have none.
std::string_view LocalNameOf(const char* name)
{
    if (name[0] != 0 && name[0] != ':' && name[1] == 0)
        return std::string_view(name, 1);
    const std::string_view qualified(name);
    const size_t colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The first count characters of text, never cutting a UTF-8 sequence.
std::string_view FirstCharacters(std::string_view text, size_t count)
{
    if (text.size() <= count)
        return text; // no more characters than bytes
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // continuation byte
        if (characters == count)
            return text.substr(0, i);
        ++characters;
    }
    return text;
}

} // namespace

void CLibraryTreeSAXHandler::SetTarget(LibraryTreeSink* tree, void* context)
{
    m_tree = tree;
    m_context = context;
}

bool CLibraryTreeSAXHandler::startDocument()
{
    if (!m_tree)
        return false;
    m_current = m_tree->GetRootItem();
    m_text.clear();
    m_pendingText.clear();
    m_depth = 0;
    m_skipped = 0;
    m_currentTold = false;
    return true;
}

bool CLibraryTreeSAXHandler::startElement(std::string_view, std::string_view localName, std::string_view,
                                          const orbica::xml::SaxAttributes& attributes)
{
    if (m_tree && (localName == "b" || localName == "e"))
        OpenItem(localName == "b", attributes.value("g"));
    return true;
}

bool CLibraryTreeSAXHandler::endElement(std::string_view, std::string_view localName, std::string_view)
{
    if (m_tree)
        CloseElement(localName);
    return true;
}

bool CLibraryTreeSAXHandler::characters(std::string_view text)
{
    m_text.append(FirstCharacters(text, MAX_ITEM_TEXT));
    return true;
}

void CLibraryTreeSAXHandler::OpenItem(bool category, std::optional<std::string_view> number)
{
    // Text before the item is not its own: a name comes from inside it, as
    // a walk starting at the item's parent reads it too.
    m_text.clear();
    m_pendingText.clear();
    if (m_skipped > 0 || (m_levels > 0 && m_depth >= m_levels)) {
        ++m_skipped;
        if (!m_currentTold) {
            m_tree->SetItemHasUnloadedChildren(m_current);
            m_currentTold = true;
        }
        return;
    }
    ++m_depth;
    LibraryTreeSink::Item item =
        m_tree->InsertItem(m_current, category ? CATEGORY_IMAGE_INDEX : GetMediaTypeImageIndex(DATA_CD_MEDIA_TYPE));
    if (!item)
        return; // the tree refused; keep walking the same level
    if (number)
        m_tree->SetItemData(item, DecimalData(*number));
    m_current = item;
    m_currentTold = false;
}

void CLibraryTreeSAXHandler::CloseElement(std::string_view localName)
{
    if (localName.size() == 1 && !m_pendingText.empty() &&
        (localName[0] == 'c' || localName[0] == 'h' || localName[0] == 'g' || localName[0] == 'p')) {
        for (const pugi::xml_node& piece : m_pendingText)
            m_text.append(FirstCharacters(piece.value(), MAX_ITEM_TEXT));
    }
    m_pendingText.clear();
    if (m_skipped > 0) {
        // Inside an item not made: its texts are not read here.
        if (localName == "b" || localName == "e")
            --m_skipped;
    } else if (m_below && m_depth == 0) {
        // The start item's own texts: its parent's walk has set them.
    } else if (localName.size() == 1) {
        switch (localName[0]) {
        case 'b':
        case 'e':
            if (m_depth > 0)
                --m_depth;
            if (LibraryTreeSink::Item parent = m_tree->GetParentItem(m_current))
                m_current = parent;
            break;
        case 'c':
            m_tree->SetItemText(m_current, m_text);
            m_tree->SetItemImage(m_current, CATEGORY_IMAGE_INDEX);
            break;
        case 'h':
            m_tree->SetItemText(m_current, m_text);
            m_tree->SetItemImage(m_current, GetMediaTypeImageIndex(DATA_CD_MEDIA_TYPE));
            break;
        case 'g': m_tree->SetItemData(m_current, DecimalData(m_text)); break;
        case 'p':
            m_tree->SetItemImage(m_current, GetMediaTypeImageIndex(static_cast<unsigned>(ParseCInteger(m_text))));
            break;
        default: break;
        }
    }
    m_text.clear();
}

Error CLibraryTreeSAXHandler::WalkDocument(const pugi::xml_node& document)
{
    // The events a SAX walk of the DOM would give, read straight from the
    // nodes: no attribute lists, namespace scopes or copies per element.
    if (!startDocument())
        return Error(ErrorCode::Cancelled, "the content handler stopped the walk");
    m_categories = 0;
    m_numberedEntries = 0;
    return Walk(document, true);
}

Error CLibraryTreeSAXHandler::WalkBelow(const pugi::xml_node& element, LibraryTreeSink::Item item)
{
    if (!m_tree || !item)
        return Error(ErrorCode::Cancelled, "no tree to fill");
    m_current = item;
    m_text.clear();
    m_pendingText.clear();
    m_depth = 0;
    m_skipped = 0;
    m_currentTold = false;
    m_below = true;
    Error error = Walk(element, false);
    m_below = false;
    return error;
}

Error CLibraryTreeSAXHandler::Walk(const pugi::xml_node& from, bool count)
{
    try {
        std::vector<const char*> open; // names of the elements entered, innermost last (open[0] the root)
        pugi::xml_node top; // the element open[0] names
        pugi::xml_node node = from.first_child();
        while (node) {
            const pugi::xml_node_type type = node.type();
            if (type == pugi::node_element) {
                const char* qualified = node.name();
                const std::string_view name = LocalNameOf(qualified);
                if (count && open.empty())
                    top = node;
                else if (count)
                    CountTowardsTotals(node, top, &m_categories, &m_numberedEntries);
                if (name == "b" || name == "e") {
                    const pugi::xml_attribute number = node.attribute("g");
                    OpenItem(name == "b", number ? std::optional<std::string_view>(number.value()) : std::nullopt);
                }
                if (*node.value()) // the text the parse kept in the element
                    m_pendingText.push_back(node);
                // An item too deep to be made is passed over whole when
                // nothing is counted: nothing in it reaches the tree.
                const bool passOver = !count && m_skipped > 0;
                if (pugi::xml_node child = node.first_child(); child && !passOver) {
                    open.push_back(qualified);
                    node = child;
                    continue;
                }
                CloseElement(name);
            } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                m_pendingText.push_back(node); // read only if an item takes it
            }
            // Climb until a next sibling exists, closing the elements left.
            pugi::xml_node next = node.next_sibling();
            while (!next) {
                node = node.parent();
                if (!node || node == from || open.empty())
                    return {};
                CloseElement(LocalNameOf(open.back()));
                open.pop_back();
                next = node.next_sibling();
            }
            node = next;
        }
        return {};
    } catch (const std::bad_alloc&) {
        return Error(ErrorCode::OutOfMemory, "out of memory while walking XML");
    }
}

Error LoadLibraryTree(const CCatalogXmlDoc& doc, LibraryTreeSink& tree, LibraryTreeCounts* counts, int levels)
{
    if (!doc.GetRoot())
        return Error(ErrorCode::NotFound, "no library catalogue is loaded");
    CLibraryTreeSAXHandler handler;
    handler.SetTarget(&tree, nullptr);
    handler.SetLevels(levels);
    Error error = handler.WalkDocument(*doc.GetDocument());
    if (counts) {
        counts->categories = handler.categoryCount();
        counts->entries = handler.numberedEntryCount();
    }
    return error;
}

Error LoadLibraryTreeLevel(const pugi::xml_node& element, LibraryTreeSink& tree, LibraryTreeSink::Item item)
{
    if (!element)
        return Error(ErrorCode::NotFound, "the item is not in the library");
    CLibraryTreeSAXHandler handler;
    handler.SetTarget(&tree, nullptr);
    handler.SetLevels(1);
    return handler.WalkBelow(element, item);
}

namespace {

// The item elements directly below element in the walk's order: wherever
// they stand below it, except inside another item. visit returns false to
// stop.
template <typename Visit>
void VisitItemElements(const pugi::xml_node& element, Visit visit)
{
    pugi::xml_node node = element.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const std::string_view name = LocalNameOf(node.name());
            if (name == "b" || name == "e") {
                if (!visit(node))
                    return;
            } else if (pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
        }
        pugi::xml_node next = node.next_sibling();
        while (!next) {
            node = node.parent();
            if (!node || node == element)
                return;
            next = node.next_sibling();
        }
        node = next;
    }
}

} // namespace

pugi::xml_node ItemElementAt(const pugi::xml_node& element, size_t place)
{
    pugi::xml_node found;
    VisitItemElements(element, [&](const pugi::xml_node& item) {
        if (place-- > 0)
            return true;
        found = item;
        return false;
    });
    return found;
}

std::vector<pugi::xml_node> ItemElementsOf(const pugi::xml_node& element)
{
    std::vector<pugi::xml_node> items;
    VisitItemElements(element, [&](const pugi::xml_node& item) {
        items.push_back(item);
        return true;
    });
    return items;
}

} // namespace orbica::library
