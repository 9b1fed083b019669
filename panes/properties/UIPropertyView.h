// The property pane of the bottom bar: the page of the node selected in the
// library tree (library, category, or entry), filled from the library
// document, its editable fields committed back on "app:commit" and on every
// save. Leaving a node whose page holds uncommitted edits commits them; a
// value that does not read is reported and the page stays on its node, so
// no edit is dropped silently.
#pragma once

#include "catalogue/CTreePosition.h"
#include "panes/properties/PropertyPageFiller.h"
#include "platform/core/Error.h"
#include "ui/UIBaseView.h"

#include <QObject>
#include <QString>

#include <map>
#include <string>

namespace orbica::shell {
class CHtmlCtrl;
class CLibraryController;
} // namespace orbica::shell

namespace orbica::panes {

class UIPropertyView : public QObject, public UIBaseView {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 2306;
    static constexpr unsigned CAPTION_ID = 586;

    // controller: the open library (PaneLibrary() when null).
    explicit UIPropertyView(QWidget* owner, shell::CLibraryController* controller = nullptr);
    ~UIPropertyView() override;

    int ShowContent(int value, qintptr lParam) override;
    int GetPaneType() const override { return PANE_PROPERTIES; }
    qintptr OnMessage(const shell::PrivateMessageEvent& message) override;
    int GetTabImage() const override { return 4; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override;
    bool PreTranslateMessage(QWidget* focus, int key) override;
    bool IsModified() const override;
    void GetCaption(QString* out) const override;

    // Commits the page's edits; false (with a message shown) when a value
    // was refused or the library is read-only.
    bool Commit();
    // The autosave's commit: the page's edits go into the library without a
    // message and without refilling the page (the user may be typing); a
    // value that does not read keeps all edits in the page. False when
    // edits were kept.
    bool CommitQuietly();
    // Fills the page again from the library, dropping edits.
    void Refill();

    shell::CHtmlCtrl* control() const { return m_control; }
    PropertyPageKind pageKind() const { return m_kind; }
    const CTreePosition& position() const { return m_position; }

private:
    shell::CLibraryController* Library() const;
    void LoadPage(PropertyPageKind kind);
    void FillLoadedPage();
    std::map<std::string, std::string> PageTexts() const;
    // An entry or category page of an open library holds edits.
    bool HasEditsToCommit() const;
    Error CommitTexts(const std::map<std::string, std::string>& texts);

    QWidget* m_owner;
    shell::CLibraryController* m_controller;
    shell::CHtmlCtrl* m_control;
    PropertyPageKind m_kind = PropertyPageKind::Library;
    bool m_pageLoaded = false;   // a page of m_kind is loaded (its bridge has reported)
    bool m_loading = false;      // a page was asked for and has not reported yet
    bool m_filled = false;       // m_position is the node on show (remembered after a successful fill)
    CTreePosition m_position;    // the full tree position of the node on show
    std::map<std::string, std::string> m_filledTexts; // editable field -> text as filled
    bool m_shown = false;
};

} // namespace orbica::panes
