#include "reports/search/ShortNameChildren.h"

#include "platform/xml/XmlDocument.h"
#include "platform/xml/XmlText.h"

#include <cstdint>

namespace {

// Index in CatalogShortNames of a name of one or two ASCII characters
// (first * 128 + second, 0 for a single one), -1 for every other name.
class ShortNameIndexes {
public:
    ShortNameIndexes()
    {
        m_index.fill(-1);
        for (int i = 0; i < CatalogShortNamesCount; ++i) {
            const unsigned char* name = reinterpret_cast<const unsigned char*>(CatalogShortNames[i]);
            m_index[Key(name[0], name[0] ? name[1] : 0)] = static_cast<int8_t>(i);
        }
    }

    int Find(const char* text) const
    {
        const unsigned char* name = reinterpret_cast<const unsigned char*>(text);
        if (name[0] == 0 || name[0] >= 128)
            return -1;
        if (name[1] == 0)
            return m_index[Key(name[0], 0)];
        if (name[1] >= 128 || name[2] != 0)
            return -1;
        return m_index[Key(name[0], name[1])];
    }

private:
    static size_t Key(unsigned first, unsigned second) { return first * 128 + second; }

    std::array<int8_t, 128 * 128> m_index;
};

static_assert(CatalogShortNamesCount < 128, "the indexes are kept in int8_t");

} // namespace

ShortNameChildren::ShortNameChildren(const pugi::xml_node& parent)
{
    static const ShortNameIndexes indexes;
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int index = indexes.Find(child.name());
        if (index >= 0 && !m_children[static_cast<size_t>(index)])
            m_children[static_cast<size_t>(index)] = child.internal_object();
    }
}

bool ShortNameChildren::TextTrimmed(int index, std::string* out) const
{
    out->clear();
    if (index < 0 || index >= CatalogShortNamesCount || !m_children[static_cast<size_t>(index)])
        return false;
    const pugi::xml_node child(m_children[static_cast<size_t>(index)]);
    // A text child alone (the common case) is trimmed in place, not copied first.
    const pugi::xml_node text = child.first_child();
    if (text && !text.next_sibling() && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata))
        out->assign(orbica::xml::TrimXmlSpace(text.value()));
    else
        out->assign(orbica::xml::TrimXmlSpace(orbica::xml::TextOf(child)));
    return true;
}
