/*
 * Keeps the ticks and sort keys of the field chooser in memory and writes them back into the
 * document as attributes. Ticking a level builds its child nodes from the pugixml elements and
 * unticking it destroys them, so a pointer to a child dies with the next SetCheck() on its level.
 * The sort order lives in the parent's list; a child's sort position is a copy of its place there,
 * which Renumber() refreshes for SetSortKey() and ClearSortKeys().
 */
#include "reports/report/CReportFieldTree.h"

#include "platform/xml/XmlDocument.h"

#include <algorithm>

namespace orbica::report {

namespace {

void SetAttribute(pugi::xml_node node, const char* name, int value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        attribute = node.append_attribute(name);
    attribute.set_value(value);
}

} // namespace

CReportFieldNode::CReportFieldNode(pugi::xml_node element, CReportFieldNode* parent, int ownIndex)
    : m_element(element), m_parent(parent), m_ownIndex(ownIndex)
{
    m_name = xml::TextOf(element.child("n"));
    m_label = xml::TextOf(element.child("d"));
    if (m_label.empty()) {
        m_label = m_name;
        std::replace(m_label.begin(), m_label.end(), '-', ' ');
    }
    for (pugi::xml_node child = element.child("level"); child; child = child.next_sibling("level"))
        ++m_childLevelCount;
    // Needs the child count from the loop above, since isField() reads it. A field takes the flag
    // of its level, because "srt" on a field is a sort position; a top-level node without
    // sub-levels is a field with no parent and cannot be sorted.
    m_sortable = isField() ? (parent && parent->sortable()) : element.attribute("srt").as_int() == 1;
}

void CReportFieldNode::SetCheck(bool on)
{
    m_checked = on;
    // Ticking a level that is already ticked also starts over: its children are rebuilt with no
    // sort key left.
    m_children.clear();
    m_sortOrder.clear();
    if (!on) {
        if (isField() && m_parent && m_sortPosition >= 0)
            SetSortKey(false);
        return;
    }
    int index = 0;
    for (pugi::xml_node child = m_element.child("level"); child; child = child.next_sibling("level"), ++index)
        m_children.push_back(std::make_unique<CReportFieldNode>(child, this, index));
    for (auto& child : m_children)
        if (child->isField())
            child->SetCheck(true);
}

void CReportFieldNode::SetSortKey(bool on, bool descending)
{
    if (!isField() || !m_sortable || !m_parent)
        return;
    std::vector<uint8_t>& order = m_parent->m_sortOrder;
    const auto found = std::find(order.begin(), order.end(), static_cast<uint8_t>(m_ownIndex));
    m_descending = on && descending;
    if (on && m_checked) {
        // A field that is already a key keeps its place, and only its direction changes.
        if (found == order.end())
            order.push_back(static_cast<uint8_t>(m_ownIndex));
    } else if (found != order.end()) {
        // With the keys {2, 0, 3}, taking out field 0 leaves {2, 3}, and Renumber() then moves
        // field 3 from position 2 to 1.
        order.erase(found);
    }
    m_parent->Renumber();
}

void CReportFieldNode::SetDescending(bool descending)
{
    if (m_sortPosition >= 0)
        m_descending = descending;
}

void CReportFieldNode::ClearSortKeys()
{
    m_sortOrder.clear();
    Renumber();
}

void CReportFieldNode::Renumber()
{
    for (auto& child : m_children) {
        const auto found = std::find(m_sortOrder.begin(), m_sortOrder.end(), static_cast<uint8_t>(child->m_ownIndex));
        child->m_sortPosition = found == m_sortOrder.end() ? -1 : static_cast<int>(found - m_sortOrder.begin());
        if (child->m_sortPosition < 0)
            child->m_descending = false;
    }
}

CReportFieldNode* CReportFieldNode::child(const std::string& name) const
{
    for (const auto& node : m_children)
        if (node->name() == name)
            return node.get();
    return nullptr;
}

void CReportFieldNode::WriteChoices() const
{
    if (!m_element)
        return;
    SetAttribute(m_element, "sel", m_checked ? 1 : 0);
    if (isField()) {
        // Stored 1-based: the first key (position 0) becomes 1, and a field that is no key (-1)
        // becomes 0.
        SetAttribute(m_element, "srt", m_sortPosition + 1);
        SetAttribute(m_element, "dsc", m_descending ? 1 : 0);
        return;
    }
    for (const auto& node : m_children)
        node->WriteChoices();
}

CReportFieldTree::CReportFieldTree(pugi::xml_document* document) : m_document(document)
{
    const pugi::xml_node root = document ? document->child("ReportFields") : pugi::xml_node();
    int index = 0;
    for (pugi::xml_node level = root.child("level"); level; level = level.next_sibling("level"), ++index)
        m_levels.push_back(std::make_unique<CReportFieldNode>(level, nullptr, index));
}

CReportFieldNode* CReportFieldTree::level(const std::string& name) const
{
    for (const auto& node : m_levels)
        if (node->name() == name)
            return node.get();
    return nullptr;
}

CReportFieldNode* CReportFieldTree::find(const std::string& path) const
{
    const size_t slash = path.find('/');
    // Without a slash, substr() takes the whole path. "audio-details/track-item" gives null while
    // audio-details is unticked, because its children do not exist then.
    CReportFieldNode* node = level(path.substr(0, slash));
    if (!node || slash == std::string::npos)
        return node;
    return node->child(path.substr(slash + 1));
}

void CReportFieldTree::WriteChoices() const
{
    for (const auto& node : m_levels)
        node->WriteChoices();
}

} // namespace orbica::report
