// The report field chooser without its window: a tree of check boxes over
// the report-fields document. The window draws it; the tool drives it the
// same way from its options.
//
// Invariants:
//  1. A node's children exist only while it is ticked; unticking a level
//     forgets its children's ticks and sort positions.
//  2. Ticking a level ticks every child that is a field; its sub-levels
//     stay unticked.
//  3. A sortable level's sortOrder holds the indexes of its children that
//     are sort keys, in priority order; each such child's sortPosition is
//     its place in that list, every other child's is -1.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbica::report {

class CReportFieldNode {
public:
    CReportFieldNode(pugi::xml_node element, CReportFieldNode* parent, int ownIndex);

    const std::string& name() const { return m_name; }   // "n"
    const std::string& label() const { return m_label; } // "d", or "n" with "-" as blanks
    bool isField() const { return m_childLevelCount == 0; }
    bool sortable() const { return m_sortable; }
    bool checked() const { return m_checked; }
    int depth() const { return m_parent ? m_parent->depth() + 1 : 1; }
    int ownIndex() const { return m_ownIndex; }
    CReportFieldNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<CReportFieldNode>>& children() const { return m_children; }
    // -1, or the 0-based place among the level's sort keys (fields).
    int sortPosition() const { return m_sortPosition; }
    bool descending() const { return m_descending; }
    // Sort keys of a level, as child indexes in priority order.
    const std::vector<uint8_t>& sortOrder() const { return m_sortOrder; }

    // Ticks or unticks the node (invariants 1 and 2).
    void SetCheck(bool on);
    // A field's sort box: adds it to its level's sort keys (last) or takes
    // it out (the later keys move up). Nothing for a field that is not
    // ticked or not sortable.
    void SetSortKey(bool on, bool descending = false);
    // Turns a sort key descending or ascending; keeps its place. Nothing for
    // a field that is no sort key.
    void SetDescending(bool descending);
    // A level's "no sort": no child is a sort key any more.
    void ClearSortKeys();
    // The child named name, or null.
    CReportFieldNode* child(const std::string& name) const;

    // Writes "sel" for this node and its children, and "srt"/"dsc" for fields.
    void WriteChoices() const;

private:
    void Renumber();

    pugi::xml_node m_element;
    CReportFieldNode* m_parent;
    int m_ownIndex;
    std::string m_name;
    std::string m_label;
    int m_childLevelCount = 0;
    bool m_sortable = false;
    bool m_checked = false;
    int m_sortPosition = -1;
    bool m_descending = false;
    std::vector<uint8_t> m_sortOrder;
    std::vector<std::unique_ptr<CReportFieldNode>> m_children;
};

class CReportFieldTree {
public:
    // Builds the top-level nodes of document (which must outlive the tree),
    // all unticked. Without a root "ReportFields" the tree stays empty.
    explicit CReportFieldTree(pugi::xml_document* document);

    const std::vector<std::unique_ptr<CReportFieldNode>>& levels() const { return m_levels; }
    CReportFieldNode* level(const std::string& name) const;
    // The node at "level" or "level/sub-level" (names), null when not built.
    CReportFieldNode* find(const std::string& path) const;

    // Writes every built node's choices into the document.
    void WriteChoices() const;
    // The settings document the choices are written into.
    pugi::xml_document* document() const { return m_document; }

private:
    pugi::xml_document* m_document;
    std::vector<std::unique_ptr<CReportFieldNode>> m_levels;
};

} // namespace orbica::report
