// The report field chooser: a tree of check boxes over CReportFieldTree.
// Column 0 ticks levels and fields; column 1 of a sortable field is its sort
// box, showing its place among the level's sort keys (an arrow marks a
// descending key; the row's context menu sets the direction); a sortable
// level's column 1 is its "no sort" button.
#pragma once

#include "reports/report/CReportFieldTree.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

namespace orbica::reportui {

class CReportFieldsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CReportFieldsView(QWidget* parent = nullptr);
    // The document must outlive the view; null empties the view.
    void SetDocument(pugi::xml_document* document);
    void SetTextSource(std::function<QString(int)> text) { m_text = std::move(text); }
    report::CReportFieldTree* tree() const { return m_tree.get(); }
    // Writes the current choices into the document.
    void WriteChoices() const;
    // Rebuilds the rows from the model (after the model changed).
    void Refresh();

private:
    void AddNode(QTreeWidgetItem* parentItem, report::CReportFieldNode* node);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void OnContextMenu(const QPoint& position);
    static report::CReportFieldNode* NodeOf(const QTreeWidgetItem* item);

    std::unique_ptr<report::CReportFieldTree> m_tree;
    std::function<QString(int)> m_text;
    bool m_refreshing = false;
};

} // namespace orbica::reportui
