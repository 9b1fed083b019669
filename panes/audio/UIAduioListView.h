// The audio-CD pane (pane type 4): the tracks of an audio CD or CD-Extra
// entry, either as a sortable track list whose texts (title, performer,
// composer, songwriter) can be edited, or as the disc-information page that
// our stylesheet (or the user's, "DefaultXSLFile") makes of the entry.
//
// Edits stay in the pane until the user saves them with the bar below the
// list (or answers yes when leaving the entry); only then are they written
// into the entry's content document and its stream. The rules live in
// AudioPaneLogic and DiscInfoRenderer.
#pragma once

#include "panes/audio/AudioPaneLogic.h"
#include "panes/audio/DiscInfoRenderer.h"
#include "catalogue/library/LibraryStreamNames.h"
#include "ui/UIBaseListView.h"

#include <QObject>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace orbica::shell {
class CHtmlCtrl;
}

namespace orbica::panes {

class UIAduioListView : public QObject, public UIBaseListView {
    Q_OBJECT
public:
    static constexpr int CONTROL_ID = 2309;
    static constexpr unsigned CAPTION_ID = 538;
    static constexpr int TAB_IMAGE = 0;
    static constexpr int VIEW_DISC_INFO = 1;
    static constexpr int VIEW_TRACKS = 2;

    UIAduioListView(QWidget* owner, bool catalogueMode);
    ~UIAduioListView() override;

    // UIBaseView: lParam is the entry's content document (the container
    // keeps it); 0 lets go of the document shown (edits are saved or given
    // up first, as the user answers).
    int ShowContent(int kind, qintptr document) override;
    int GetPaneType() const override { return PANE_AUDIO_TRACKS; }
    qintptr OnMessage(const shell::PrivateMessageEvent& message) override;
    int GetTabImage() const override { return TAB_IMAGE; }
    unsigned GetCaptionId() const override { return CAPTION_ID; }
    void Show(bool show) override;
    void SetRect(const QRect& rect) override;
    void GetTitleText(QString* out) const override { *out = m_title; }
    bool PreTranslateMessage(QWidget*, int) override { return false; }
    bool IsModified() const override { return m_logic.modified(); }
    void GetCaption(QString* out) const override { *out = m_caption; }

    // UIBaseListView
    bool CanChangeDrive(int, QWidget*) override { return true; }
    // The add-disc dialog shows its own track list: nothing here.
    int ShowDriveContent(int, qintptr) override { return 0; }
    void SetSourceMode(int mode) override { m_sourceMode = mode; }
    int SetViewMode(int mode) override;
    int GetViewMode() const override { return m_viewMode; }
    int GetViewModes() const override { return 3; }
    void GetLocationText(QString*) const override {}

    // The stylesheet setting is read again; a changed stylesheet renders
    // the shown page anew (after the preferences were confirmed).
    void RenderDiscInfo();
    // Writes the edited track texts into the entry; false (edits kept)
    // when they could not be saved.
    bool CommitEdits();
    void DiscardEdits();
    // Asks whether to save edits not saved yet, and saves or gives them up.
    // With mayCancel the question offers Cancel too; false when the user
    // cancelled or the save failed (the edits are kept either way).
    bool SettleEdits(bool mayCancel = false);
    void SortByColumn(int column);

    const AudioPaneLogic& logic() const { return m_logic; }
    QTreeWidget* trackList() const { return m_list; }
    shell::CHtmlCtrl* page() const { return m_page; }
    QWidget* commitBar() const { return m_commitBar; }
    // The last page made of the entry (empty before the first).
    const QByteArray& renderedPage() const { return m_renderedHtml; }

signals:
    // A page of disc information was handed to the HTML control.
    void discInfoRendered();

protected:
    // A new interface language: headings, buttons and the page's captions.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RetranslateTexts();
    void FillTrackList();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void UpdateCommitBar();
    void TransformDiscInfo();
    bool LetGoOfEdits(bool mayCancel);
    bool Editable() const;

    AudioPaneLogic m_logic;
    DiscInfoRenderer m_renderer;
    QWidget* m_owner = nullptr;
    QWidget* m_listBox = nullptr;   // the list and its commit bar
    QTreeWidget* m_list = nullptr;
    QWidget* m_commitBar = nullptr;
    QLabel* m_commitText = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_discardButton = nullptr;
    shell::CHtmlCtrl* m_page = nullptr;
    QString m_caption;
    QString m_title;
    QByteArray m_renderedHtml;
    CCatalogXmlDoc* m_doc = nullptr; // lent by the container
    library::CategoryPath m_path;
    uint16_t m_entryNumber = 0;
    int m_mediaType = 2;
    int m_sourceMode = SOURCE_CATALOGUE;
    int m_viewMode = VIEW_TRACKS;
    bool m_catalogueMode = true;
    bool m_shown = false;
    bool m_listLoaded = false;
    bool m_pageRendered = false;
    bool m_filling = false;
};

} // namespace orbica::panes
