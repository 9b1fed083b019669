#include "catalogue/library/CLibraryTreeSAXHandler.h"

#include "catalogue/library/LibraryTotals.h"
#include "catalogue/library/MediaTypeImages.h"
#include "platform/xml/SaxReader.h"

namespace orbica::library {

namespace {

uint32_t DecimalData(std::string_view text)
{
    int value = ParseCInteger(text);
    return static_cast<uint32_t>(value);
}

// The first count characters of text, never cutting a UTF-8 sequence.
std::string_view FirstCharacters(std::string_view text, size_t count)
{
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
    return true;
}

bool CLibraryTreeSAXHandler::startElement(std::string_view, std::string_view localName, std::string_view,
                                          const orbica::xml::SaxAttributes& attributes)
{
    if (!m_tree)
        return true;
    bool category = localName == "b";
    if (!category && localName != "e")
        return true;
    LibraryTreeSink::Item item =
        m_tree->InsertItem(m_current, category ? CATEGORY_IMAGE_INDEX : GetMediaTypeImageIndex(DATA_CD_MEDIA_TYPE));
    if (!item)
        return true; // the tree refused; keep walking the same level
    if (std::optional<std::string_view> number = attributes.value("g"))
        m_tree->SetItemData(item, DecimalData(*number));
    m_current = item;
    return true;
}

bool CLibraryTreeSAXHandler::endElement(std::string_view, std::string_view localName, std::string_view)
{
    if (!m_tree)
        return true;
    if (localName == "b" || localName == "e") {
        LibraryTreeSink::Item parent = m_tree->GetParentItem(m_current);
        if (parent)
            m_current = parent;
    } else if (localName == "c") {
        m_tree->SetItemText(m_current, m_text);
        m_tree->SetItemImage(m_current, CATEGORY_IMAGE_INDEX);
    } else if (localName == "h") {
        m_tree->SetItemText(m_current, m_text);
        m_tree->SetItemImage(m_current, GetMediaTypeImageIndex(DATA_CD_MEDIA_TYPE));
    } else if (localName == "g") {
        m_tree->SetItemData(m_current, DecimalData(m_text));
    } else if (localName == "p") {
        m_tree->SetItemImage(m_current, GetMediaTypeImageIndex(static_cast<unsigned>(ParseCInteger(m_text))));
    }
    m_text.clear();
    return true;
}

bool CLibraryTreeSAXHandler::characters(std::string_view text)
{
    m_text.append(FirstCharacters(text, MAX_ITEM_TEXT));
    return true;
}

Error LoadLibraryTree(const CCatalogXmlDoc& doc, LibraryTreeSink& tree)
{
    if (!doc.GetRoot())
        return Error(ErrorCode::NotFound, "no library catalogue is loaded");
    CLibraryTreeSAXHandler handler;
    handler.SetTarget(&tree, nullptr);
    return orbica::xml::WalkSax(*doc.GetDocument(), handler);
}

} // namespace orbica::library
