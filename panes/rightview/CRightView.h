// The right-hand part of the main window: a title strip with the title of
// what is shown and the read-only location line, and below it the tab
// container whose pages are the panes of the node selected in the library
// tree. The main window forwards the requests of the trees and panes here.
#pragma once

#include "ui/UIBaseView.h"

#include "catalogue/CCatalogXmlDoc.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace orbica::shell {
class CInfoDetailsTab;
}

namespace orbica::panes {

class CRightView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb STRIP_COLOUR = 0xEFEFEF;

    // Makes the pane of a type for a container (catalogueMode false in the
    // add-disc dialog's preview). The files pane is registered here; the
    // other panes register themselves.
    using PaneCreator = std::function<UIBaseView*(QWidget* owner, bool catalogueMode)>;
    static void RegisterPaneType(int type, PaneCreator creator);

    explicit CRightView(QWidget* parent = nullptr);
    ~CRightView() override;

    // Shows the pages of the node selected in the library tree (kind 0 a
    // category, 1 an entry, 2 the library); force shows it again.
    void ShowPage(int nodeKind, bool force);
    void SetTitle(const QString& text);
    void SetLocationText(const QString& text);
    QString title() const { return m_title; }
    QString locationText() const;
    // The files page lists folder and selects item (texts not null).
    void PushContentToPages(const QString* folder, const QString* item);
    // Then, when the item is an archive, its pane shows archiveFolder (names
    // joined by "/") with archiveItem selected.
    void PushArchiveContent(const QString& archiveFolder, const QString& archiveItem);
    // Pages holding edits the user has not saved ask whether to save them
    // (before the library is closed or left); with mayCancel the user may
    // stay instead. False when the edits are still there (cancelled, or a
    // save that failed).
    bool SettlePageEdits(bool mayCancel = false);
    // The library is left without saving: the pages give up what they hold
    // for it (names in the files pane, track texts), so that none of it is
    // written into the next library.
    void DiscardPageEdits();
    // Deletes every page; they are made again at the next show. The files
    // page's changed names are saved first: false, and every page kept,
    // when they could not be (or the user kept unsaved track texts).
    bool RefreshTabs();

    shell::CInfoDetailsTab* container() const { return m_tabs; }
    UIBaseView* filesPage() const;
    // The entry's main content document the pages show (null when none).
    CCatalogXmlDoc* contentDocument() const { return m_content.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutLocationLine();
    int TitleHeight() const;

    shell::CInfoDetailsTab* m_tabs = nullptr;
    QLineEdit* m_location = nullptr;
    QString m_title;
    std::unique_ptr<CCatalogXmlDoc> m_content; // the shown entry's main content document
};

} // namespace orbica::panes
